#!/usr/bin/env bash
# Builds and runs the tests under sanitizers (CMakePresets.json):
#   scripts/sanitize.sh address   # the whole suite with AddressSanitizer and UBSan (build-asan)
#   scripts/sanitize.sh thread    # the display-free tests of the TCP and serial reader threads,
#                                 # injection and recording with ThreadSanitizer (build-tsan)
#   scripts/sanitize.sh           # both
# Exits non-zero when a sanitizer reports a fault or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-test-packages.sh
scripts/setup.sh
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(address thread)
for kind in "${kinds[@]}"; do
    case "$kind" in
    address) preset=asan ;;
    thread) preset=tsan ;;
    *)
        echo "usage: $0 [address|thread]..." >&2
        exit 2
        ;;
    esac
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    QT_QPA_PLATFORM=offscreen ctest --preset "$preset"
done
