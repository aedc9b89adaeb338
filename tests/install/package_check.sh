#!/usr/bin/env bash
# Builds the Debian package as `make package` does (into a folder of its
# own) and checks what it holds and what it asks for.
#
#   package_check.sh <build dir> <output dir> <version>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_entry.sh"
build=${1:?the build dir}
out=${2:?the output dir}
version=${3:?the version}
id=io.github.torpedo.Torpedo
failed=0

check() {  # check <description> <command...>
  if "${@:2}"; then
    echo "ok: $1"
  else
    echo "FAIL: $1"
    failed=1
  fi
}

rm -rf "$out" && mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$out"/torpedo_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$out/cpack.log"; echo "FAIL: no package in $out"; exit 1; }
echo "package: $deb, $(stat -c %s "$deb") bytes"

field() { dpkg-deb --field "$deb" "$1"; }
depends=$(field Depends)
echo "Depends: $depends"
echo "Recommends: $(field Recommends)"
check "the package is torpedo $version" [ "$(field Package) $(field Version)" = "torpedo $version" ]
check "it is a game" [ "$(field Section)" = games ]
# Each dependency, one per comma-separated group, by name.
groups=$(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/([^)]*)//g; s/ //g')
needs() { printf '%s\n' "$groups" | tr '|' '\n' | grep -qx "$1"; }
for p in libqt6widgets6 libqt6gui6 libqt6core6 libc6 qt6-wayland sound-theme-freedesktop fonts-dejavu-core; do
  check "it depends on $p" needs "$p"
done

contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
for f in usr/bin/torpedo usr/share/torpedo/krug.bmp usr/share/torpedo/korabl.bmp \
  usr/share/torpedo/bumm.bmp usr/share/applications/$id.desktop \
  usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg \
  usr/share/icons/hicolor/48x48/apps/$id.png usr/share/doc/torpedo/copyright; do
  check "it holds /$f" eval 'printf "%s\n" "$contents" | grep -qx "\./$f"'
done
check "everything is under /usr" eval '! printf "%s\n" "$contents" | grep -v "^\./usr/" | grep -qvx "\./"'

# The menu entry inside must name the package's own places, not the build's.
tree=$out/tree
dpkg-deb --extract "$deb" "$tree"
entry=$tree/usr/share/applications/$id.desktop
entry_exec "$entry"
check "its menu entry starts /usr/bin/torpedo" [ "${ENTRY_ARGV[*]}" = /usr/bin/torpedo ]
check "its menu entry starts it in /usr/share/torpedo" [ "$(entry_value "$entry" Path)" = /usr/share/torpedo ]
check "the program is stripped" eval '! readelf -S "$tree/usr/bin/torpedo" | grep -q "\.symtab"'

# Installable here: every dependency group has a member that dpkg knows as
# installed (the tests' machine has what scripts/install-deps installs).
installed() { dpkg-query -W -f '${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }
while IFS= read -r group; do
  [ -n "$group" ] || continue
  ok=0
  for p in ${group//|/ }; do installed "$p" && ok=1; done
  check "installed here: $group" [ $ok -eq 1 ]
done <<<"$groups"
exit $failed
