#!/usr/bin/env bash
# The Debian package (debian/), built the way `make package` builds it, and
# checked by what a Debian packager would run on it.
#
#   package_check.sh build <source dir> <out dir>   builds the source and binary
#                                                  packages, unpacks the .deb
#   package_check.sh lintian <out dir>              lintian --pedantic: no E: or W:
#   package_check.sh hardening <out dir>            hardening-check on the program
#   package_check.sh contents <out dir> <source dir> <version>
#                                                  fields, files, menu entry, manual
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_entry.sh"
source "$here/hardening.sh"
what=${1:?build, lintian, hardening or contents}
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

# The package's files in <out dir>: DEB, CHANGES, and TREE, the unpacked .deb.
find_package() {
  out=${1:?the out dir}
  DEB=$(ls "$out"/torpedo_*.deb 2>/dev/null | head -n 1)
  CHANGES=$(ls "$out"/torpedo_*.changes 2>/dev/null | head -n 1)
  TREE=$out/tree
  [ -n "$DEB" ] && [ -n "$CHANGES" ] && [ -d "$TREE/usr" ] ||
    { echo "FAIL: no built package in $out (debian_package_builds)"; exit 1; }
}

case $what in
build)
  source=${2:?the source dir}
  out=${3:?the out dir}
  rm -rf "$out" && mkdir -p "$out"
  # Cut off from the network where this machine lets us: the build needs none.
  offline=()
  if unshare --net true 2>/dev/null; then
    offline=(unshare --net)
  else
    echo "note: building with the network, unshare --net is not allowed here"
  fi
  if ! "${offline[@]}" "$source/scripts/build-package" "$out" >"$out/build.log" 2>&1; then
    tail -n 60 "$out/build.log"
    echo "FAIL: the package build (whole log: $out/build.log)"
    exit 1
  fi
  grep '^build-package:' "$out/build.log"
  deb=$(sed -n 's/^build-package: the package is //p' "$out/build.log")
  dpkg-deb --extract "$deb" "$out/tree" || { echo "FAIL: dpkg-deb --extract $deb"; exit 1; }
  dbgsym=$(ls "$out"/torpedo-dbgsym_*.deb 2>/dev/null | head -n 1)
  [ -z "$dbgsym" ] || dpkg-deb --extract "$dbgsym" "$out/dbgsym" ||
    { echo "FAIL: dpkg-deb --extract $dbgsym"; exit 1; }
  echo "ok: built and unpacked into $out/tree"
  ;;
lintian)
  find_package "${2:-}"
  # The .changes names the source package, the .deb and its debug symbols.
  report=$(lintian --pedantic --display-info "$CHANGES" 2>&1)
  rc=$?
  [ -z "$report" ] || printf '%s\n' "$report"
  check "lintian ran ($rc)" [ $rc -eq 0 ]
  check "lintian --pedantic finds no error and no warning" \
    eval '! grep -q "^[EW]: " <<<"$report"'
  ;;
hardening)
  find_package "${2:-}"
  program=$TREE/usr/lib/games/torpedo/torpedo
  report=$(hardening_check "$program" 2>&1)
  rc=$?
  printf '%s\n' "$report"
  check "hardening-check passes" [ $rc -eq 0 ]
  for feature in "Position Independent Executable" "Stack protected" \
    "Fortify Source functions" "Read-only relocations" "Immediate binding"; do
    check "$feature: yes" eval 'grep -q "^ $feature: yes" <<<"$report"'
  done
  # hardening-check finds stack clash protection only in functions with big
  # frames, and the C library's start files carry no control-flow marks, so the
  # program cannot have them: that the compiler was asked for both shows in
  # each compilation unit's record in the debug symbols.
  debug=$(find "$out/dbgsym" -name '*.debug' -type f 2>/dev/null | head -n 1)
  check "the debug symbols are there" [ -n "$debug" ]
  producers=$(readelf --debug-dump=info "$debug" 2>/dev/null | grep DW_AT_producer | grep 'GNU C++' | sed 's/.*GNU C++/GNU C++/' | sort -u)
  check "every unit names its flags" [ -n "$producers" ]
  flags=(-fstack-protector-strong -fstack-clash-protection)
  case $(dpkg --print-architecture) in amd64 | i386) flags+=(-fcf-protection=full) ;; esac
  for flag in "${flags[@]}"; do
    check "every unit was compiled with $flag" \
      eval '! grep -qv -- " $flag\( \|$\)" <<<"$producers"'
  done
  ;;
contents)
  find_package "${2:-}"
  source=${3:?the source dir}
  version=${4:?the version}
  field() { dpkg-deb --field "$DEB" "$1"; }
  depends=$(field Depends)
  recommends=$(field Recommends)
  echo "Depends: $depends"
  echo "Recommends: $recommends"
  # The binary package's version names the release it was built on.
  release_version=$("$source/debian/version-for-release" "$version")
  check "the package is torpedo $release_version" \
    [ "$(field Package) $(field Version)" = "torpedo $release_version" ]
  check "it is a game" [ "$(field Section)" = games ]
  # Each relation by name, one per comma-separated group. Debian 13 renamed
  # the libraries whose interface has a time_t with a "t64" suffix
  # (libqt6core6t64): either name is the library.
  names() { printf '%s\n' "$1" | tr ',|' '\n\n' | sed 's/([^)]*)//g; s/ //g'; }
  has() { names "$1" | grep -qx -e "$2" -e "${2}t64"; }
  for p in libqt6widgets6 libqt6gui6 libqt6core6 libcanberra0 libc6 sound-theme-freedesktop fonts-dejavu-core; do
    check "it depends on $p" has "$depends" "$p"
  done
  check "Qt's Wayland plugin is only recommended" eval '! has "$depends" qt6-wayland && has "$recommends" qt6-wayland'
  # libcanberra's PulseAudio output depends on a sound server, which it pulls
  # in where there is none: only suggested.
  check "libcanberra's PulseAudio output is only suggested" \
    eval '! has "$depends,$recommends" libcanberra-pulse && has "$(field Suggests)" libcanberra-pulse'

  contents=$(dpkg-deb --contents "$DEB" | awk '{ print $NF }')
  for f in usr/games/torpedo usr/lib/games/torpedo/torpedo usr/share/applications/$id.desktop \
    usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg \
    usr/share/icons/hicolor/48x48/apps/$id.png usr/share/man/man6/torpedo.6.gz \
    usr/share/doc/torpedo/copyright usr/share/doc/torpedo/changelog.gz; do
    check "it holds /$f" eval 'grep -qx "\./$f" <<<"$contents"'
  done
  for f in krug.bmp korabl.bmp bumm.bmp; do
    check "/usr/share/games/torpedo/$f is the one of assets/" \
      cmp -s "$TREE/usr/share/games/torpedo/$f" "$source/assets/$f"
  done
  check "nothing in /usr/bin" eval '! grep -q "^\./usr/bin/" <<<"$contents"'
  check "everything is under /usr" awk '!/^\.\/usr\// && $0 != "./" { found = 1 } END { exit found }' <<<"$contents"
  check "the copyright file is debian/copyright" cmp -s "$TREE/usr/share/doc/torpedo/copyright" "$source/debian/copyright"

  program=$TREE/usr/lib/games/torpedo/torpedo
  check "the command is executable" test -x "$TREE/usr/games/torpedo"
  check "the program is stripped" eval '! readelf -S "$program" | grep -q "\.symtab"'
  check "the program has no .comment" eval '! readelf -S "$program" | grep -q "\.comment"'

  entry=$TREE/usr/share/applications/$id.desktop
  remarks=$(desktop-file-validate "$entry" 2>&1)
  rc=$?
  [ -z "$remarks" ] || printf '%s\n' "$remarks"
  check "desktop-file-validate accepts the menu entry without remarks" eval '[ $rc -eq 0 ] && [ -z "$remarks" ]'
  entry_exec "$entry"
  check "its menu entry starts /usr/games/torpedo" [ "${ENTRY_ARGV[*]}" = /usr/games/torpedo ]
  check "its menu entry starts it in /usr/share/games/torpedo" \
    [ "$(entry_value "$entry" Path)" = /usr/share/games/torpedo ]

  check "appstreamcli validates the unpacked tree" appstreamcli validate-tree --no-net --strict --explain "$TREE"

  page=$TREE/usr/share/man/man6/torpedo.6.gz
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  check "man renders the manual page without warnings" [ -z "$warnings" ]
  [ -z "$warnings" ] || printf '%s\n' "$warnings"
  # shellcheck disable=SC2034  # read in the eval'd checks below
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null)
  check "the manual page names the pictures' folder" eval 'grep -q "/usr/share/games/torpedo" <<<"$text"'
  # Its OPTIONS describe each option the packaged program's --help lists.
  # shellcheck disable=SC2034  # read in the eval'd check below
  options=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$text")
  for option in $("$TREE/usr/lib/games/torpedo/torpedo" --help | grep -oE -- '--[a-z]+' | sort -u); do
    check "the manual page's OPTIONS describe $option" eval 'grep -qE -- "^ +$option( |\$)" <<<"$options"'
  done

  # Installable here: every dependency group has a member that dpkg knows as
  # installed (the tests' machine has what scripts/install-deps installs), or
  # that an installed package provides, version and all (qt6-base-abi).
  installed() { dpkg-query -W -f '${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }
  provided() {
    dpkg-query -W -f '${db:Status-Abbrev}|${Provides}\n' 2>/dev/null | awk -F'|' -v want="$1" '
      $1 ~ /^ii/ { n = split($2, p, /, */); for (i = 1; i <= n; i++) if (p[i] == want) found = 1 }
      END { exit !found }'
  }
  while IFS= read -r group; do
    [ -n "$group" ] || continue
    ok=0
    while IFS= read -r member; do
      member=$(sed 's/^ *//; s/ *$//' <<<"$member")
      { installed "$(sed 's/([^)]*)//; s/ //g' <<<"$member")" || provided "$member"; } && ok=1
    done < <(tr '|' '\n' <<<"$group")
    check "installed here: $group" [ $ok -eq 1 ]
  done < <(tr ',' '\n' <<<"$depends")
  ;;
*)
  echo "usage: $0 build|lintian|hardening|contents ..." >&2
  exit 2
  ;;
esac
exit $failed
