#!/usr/bin/env bash
# Builds a Release tree in build-package and makes the Debian package
# tarvel-terminal_<version>-<revision>_<arch>.deb there. Install it with
#   sudo apt-get install ./build-package/tarvel-terminal_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --install-only
scripts/install-packages.sh dpkg-dev file
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTARVEL_BUILD_TESTS=OFF -DTARVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-package
rm -f build-package/tarvel-terminal_*.deb
(cd build-package && cpack -G DEB)
ls build-package/tarvel-terminal_*.deb
