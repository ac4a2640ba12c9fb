#!/usr/bin/env bash
# Sets up, builds and starts Tarvel Terminal. It works in the user's folder
# for the program ($XDG_CONFIG_HOME/tarvel-terminal), as when started from
# the launcher, unless the arguments name a folder (-C DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --build build --target tarvel-terminal
folder=(--launcher)
for argument in "$@"; do
    case "$argument" in
    -C | --directory | --directory=* | --launcher) folder=() ;;
    esac
done
exec build/src/tarvel-terminal "${folder[@]}" "$@"
