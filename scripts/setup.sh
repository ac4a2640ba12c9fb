#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, then
# configures the build folder. Run as root or with sudo available.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6serialport6 qt6-qpa-plugins
    libpugixml-dev libbenchmark-dev
    socat fonts-liberation fonts-dejavu
    # The desktop run of the widget tests: an X server, a window manager, and
    # Qt's xcb platform plugin (in libqt6gui6) with what it loads.
    xvfb openbox libqt6gui6 libxkbcommon-x11-0
)

scripts/install-packages.sh "${packages[@]}"

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_WERROR="$werror" >/dev/null
