#!/usr/bin/env bash
# Installs what building and running the program need on a Debian machine,
# then configures the build folder. Run as root or with sudo available. The
# tests' and the benchmarks' extras come with scripts/test.sh and
# scripts/bench.sh. With --install-only it installs and configures nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake ninja-build g++ lld pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6serialport6 qt6-qpa-plugins
    libpugixml-dev liblua5.4-dev fonts-liberation fonts-dejavu
)

scripts/install-packages.sh "${packages[@]}"
[ "${1:-}" = "--install-only" ] && exit 0

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_WERROR="$werror" >/dev/null
