#!/usr/bin/env bash
# Makes the Debian package from an already built tree, as scripts/package.sh
# does from its own (nothing is compiled), and checks it:
#   - lintian --pedantic finds no error and no warning (its info and pedantic
#     tags are shown, not failed on);
#   - one version: the packaged program's --version, the manual page and the
#     newest AppStream release name the package's version without its Debian
#     revision, and the change log's newest entry is the package's version;
#   - one licence: the copyright file carries the text of LICENSE and the
#     AppStream file names the licence LICENSE names;
#   - the launcher entry's StartupWMClass is the program's file name, which
#     the program gives the window system as its WM_CLASS instance.
#
#   package-check.sh CPACK BUILD_DIR SOURCE_DIR
set -euo pipefail
cpack=${1:?usage: package-check.sh CPACK BUILD_DIR SOURCE_DIR}
build=${2:?usage: package-check.sh CPACK BUILD_DIR SOURCE_DIR}
source=${3:?usage: package-check.sh CPACK BUILD_DIR SOURCE_DIR}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack could not make the package" >&2
    exit 1
fi
debs=("$work"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack made no single .deb" >&2
    exit 1
fi
deb=${debs[0]}
echo "== ${deb##*/}"

echo "== lintian"
lintian --pedantic --display-info --display-experimental --tag-display-limit 0 \
    --fail-on error,warning "$deb" || fail "lintian reports errors or warnings (E:/W: above)"

root=$work/root
dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
metainfo=$(echo "$root"/usr/share/metainfo/*.metainfo.xml)

echo "== version $version"
printed=$("$root/usr/bin/tarvel-terminal" --version)
[ "$printed" = "tarvel-terminal $upstream" ] ||
    fail "the program prints '$printed' for --version, the package is $version"
title=$(zcat "$root/usr/share/man/man1/tarvel-terminal.1.gz" | head -n 1)
[[ "$title" == *"\"tarvel-terminal $upstream\""* ]] ||
    fail "the manual page's title line names another version: $title"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$release" = "$upstream" ] || fail "the newest AppStream release is '$release', not $upstream"
entry=$(zcat "$root/usr/share/doc/tarvel-terminal/changelog.Debian.gz" | head -n 1)
[[ "$entry" == "tarvel-terminal ($version) "* ]] ||
    fail "the change log's newest entry is not $version: $entry"

echo "== licence"
# The licence's text with its line breaks and paragraph marks taken out.
flatten() { sed -e 's/^ //' -e 's/^\.$//' | tr -s ' \n' '  '; }
licence=$(sed -n '/^Permission is hereby/,$p' "$source/LICENSE" | flatten)
copyright=$(sed -n '/^License:/,$p' "$root/usr/share/doc/tarvel-terminal/copyright" |
    tail -n +2 | flatten)
[ -n "$licence" ] && [ "$copyright" = "$licence" ] ||
    fail "the copyright file's licence text is not that of LICENSE"
spdx=$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' "$metainfo")
[ "$(head -n 1 "$source/LICENSE")" = "$spdx License" ] ||
    fail "the AppStream file names the licence '$spdx', LICENSE begins '$(head -n 1 "$source/LICENSE")'"

echo "== launcher entry"
desktop=$(echo "$root"/usr/share/applications/*.desktop)
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
grep -qx "StartupWMClass=${program##*/}" "$desktop" ||
    fail "the launcher entry's StartupWMClass is not the program's name ${program##*/}"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The package is clean."
