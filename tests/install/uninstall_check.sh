#!/usr/bin/env bash
# A source install into a prefix, then the uninstall: every file the
# install listed is gone, nothing else in the prefix was touched, and the
# game's own folders are gone with their files.
#
#   uninstall_check.sh <build dir> <prefix> <uninstall.cmake>
set -uo pipefail
build=${1:?build dir}
prefix=${2:?prefix}
script=${3:?uninstall.cmake}
failed=0
check() {  # check <description> <command...>
  if "${@:2}"; then echo "ok: $1"; else echo "FAIL: $1"; failed=1; fi
}

rm -rf "$prefix"
mkdir -p "$prefix/share/applications"
echo keep >"$prefix/share/applications/someone-else.desktop"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
check "the command was installed" test -x "$prefix/bin/torpedo"
check "the pictures were installed" test -f "$prefix/share/torpedo/korabl.bmp"
cmake -DMANIFEST="$build/install_manifest.txt" -P "$script" >/dev/null || { echo "FAIL: the uninstall"; exit 1; }
left=$(cd "$prefix" && find . -type f ! -path ./share/applications/someone-else.desktop)
[ -z "$left" ] || printf 'left behind:\n%s\n' "$left"
check "no file of the install is left" [ -z "$left" ]
check "another program's file is kept" test -f "$prefix/share/applications/someone-else.desktop"
check "the pictures' folder is gone" test ! -e "$prefix/share/torpedo"
check "the program's folder is gone" test ! -e "$prefix/libexec/torpedo"
rm -rf "$prefix"
exit $failed
