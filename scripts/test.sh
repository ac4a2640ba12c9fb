#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
# The validators of the launcher entry and the AppStream description.
scripts/install-packages.sh desktop-file-utils appstream
scripts/setup.sh
cmake --build build
ctest --test-dir build --output-on-failure --timeout 600 -j2
