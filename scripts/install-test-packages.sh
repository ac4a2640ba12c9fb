#!/usr/bin/env bash
# Installs what the tests need beyond the build: socat for the pseudo-terminal
# pairs; for the desktop run of the widget tests an X server, a window
# manager, and Qt's xcb platform plugin (in libqt6gui6) with what it loads;
# the validators of the launcher entry and the AppStream description;
# lintian, with dpkg-dev and file that CPack needs to make the Debian package
# it checks; clang-format for the format check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh socat xvfb openbox libqt6gui6 libxkbcommon-x11-0 \
    desktop-file-utils appstream lintian dpkg-dev file clang-format
