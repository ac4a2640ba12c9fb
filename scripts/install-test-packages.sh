#!/usr/bin/env bash
# Installs what the tests need beyond the build: socat for the pseudo-terminal
# pairs; for the desktop run of the widget tests an X server, a window
# manager, and Qt's xcb platform plugin (in libqt6gui6) with what it loads;
# the validators of the launcher entry and the AppStream description;
# lintian, with dpkg-dev and file that CPack needs to make the Debian package
# it checks; clang-format for the format check; tshark, which reads the
# program's pcapng captures with the Wireshark dissector.
set -euo pipefail
cd "$(dirname "$0")/.."
# tshark's package asks whether users outside the wireshark group may
# capture; answered no beforehand, so that nothing is asked.
if ! dpkg-query -W -f='${Status}' tshark 2>/dev/null | grep -q "ok installed"; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "wireshark-common wireshark-common/install-setuid boolean false" |
        $sudo debconf-set-selections
fi
scripts/install-packages.sh socat xvfb openbox libqt6gui6 libxkbcommon-x11-0 \
    desktop-file-utils appstream lintian dpkg-dev file clang-format tshark
