#!/usr/bin/env bash
# Static checks over the whole tree: clang-tidy with the checks in .clang-tidy
# and clazy's Qt-aware checks, on every source file of the program, its tests
# and its benchmarks. Works in its own build folder (build-lint), which is
# configured and has its generated sources made, but is not compiled.
#
#   scripts/lint.sh              # every source file
#   scripts/lint.sh src/core     # the files under the given paths
#
# Exits non-zero when either tool reports a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh clang-tidy clazy libbenchmark-dev
scripts/setup.sh --install-only
cmake -S . -B build-lint -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVEL_BUILD_BENCH=ON \
    -DTARVEL_PRECOMPILE_HEADERS=OFF >/dev/null
# The tests include their moc output; make every generated source first.
mapfile -t generators < <(ninja -C build-lint -t targets all | sed -n 's/^\([^:]*_autogen\): phony$/\1/p')
ninja -C build-lint "${generators[@]}" >/dev/null

paths=("$@")
[ ${#paths[@]} -gt 0 ] || paths=(src tests bench)
mapfile -t files < <(python3 - "$PWD" "${paths[@]}" <<'EOF'
import json, os, sys
root, paths = sys.argv[1], [os.path.join(sys.argv[1], p) for p in sys.argv[2:]]
seen = set()
for entry in json.load(open(os.path.join(root, "build-lint", "compile_commands.json"))):
    name = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if name in seen or "/build-lint/" in name:
        continue
    if any(name.startswith(os.path.normpath(p)) for p in paths):
        seen.add(name)
        print(name)
EOF
)
[ ${#files[@]} -gt 0 ] || { echo "lint: no source files under ${paths[*]}" >&2; exit 2; }

status=0
echo "clang-tidy: ${#files[@]} files"
run-clang-tidy -quiet -p build-lint -j "$(nproc)" "${files[@]}" >build-lint/clang-tidy.log 2>&1 || status=1
sed 's/\x1b\[[0-9;]*m//g' build-lint/clang-tidy.log | grep -E "(warning|error):" | sort -u || true

# clazy: levels 0 and 1, less the checks that do not fit this code:
# qstring-ref advises Qt 5's midRef, which Qt 6 no longer has;
# qproperty-without-notify: the widgets' properties are set by the language
# files and read by nobody who would need to be told of a change;
# non-pod-global-static: the tests' constant frames and the benchmarks'
# registrations are such globals on purpose (the program has none).
clazy_checks="level0,level1,no-qstring-ref,no-qproperty-without-notify,no-non-pod-global-static"
echo "clazy: ${#files[@]} files"
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 8 clazy-standalone -p build-lint \
    --checks="$clazy_checks" --ignore-dirs="build-lint|/usr/" >build-lint/clazy.log 2>&1 || true
# clazy's own "internal error" notes (a connect it cannot follow) are not
# findings about the code.
if grep -E "warning:|error:" build-lint/clazy.log | grep -v "internal error:" | sort -u | grep .; then
    status=1
fi

[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"
