#!/usr/bin/env bash
# Runs a test program on the desktop that desktop.sh started in STATE, as a
# window of the X server (the xcb platform) under its window manager.
#   on-desktop.sh STATE PROGRAM [ARGUMENTS...]
set -euo pipefail
state=${1:?usage: on-desktop.sh STATE PROGRAM [ARGUMENTS...]}
shift
[ -s "$state/display" ] || { echo "on-desktop.sh: no desktop in $state (desktop.sh start)" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$state/display")"
export QT_QPA_PLATFORM=xcb
exec "$@"
