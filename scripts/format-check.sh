#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says;
# names each file that is not and exits non-zero. With --fix it formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' 2>/dev/null ||
    find src tests bench -name '*.cpp' -o -name '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
# One run over all files; the files it complains about are named in its
# messages.
status=0
report="$(clang-format --dry-run -Werror "${files[@]}" 2>&1)" || status=$?
mapfile -t unformatted < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if [ "$status" -ne 0 ] && ((${#unformatted[@]} == 0)); then
    echo "clang-format failed: $report" >&2
    exit "$status"
fi
if ((${#unformatted[@]})); then
    echo "Not formatted as .clang-format says (scripts/format-check.sh --fix formats them):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
