#!/usr/bin/env bash
# Checks what `cmake --install` put into a prefix.
#
#   check_installed.sh entry <prefix> <source dir>     the menu entry
#   check_installed.sh metainfo <prefix> <version>     the AppStream metainfo
#   check_installed.sh manual <prefix>                 the manual page
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_entry.sh"

what=${1:?entry or metainfo}
prefix=${2:?the install prefix}
id=io.github.torpedo.Torpedo
entry=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
failed=0

check() {  # check <description> <command...>
  if "${@:2}"; then
    echo "ok: $1"
  else
    echo "FAIL: $1"
    failed=1
  fi
}

# png_size <file>: "width height" from the PNG header.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return 1
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4,
                                           $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

case $what in
entry)
  source=${3:?the source dir}
  [ -f "$entry" ] || { echo "FAIL: no menu entry at $entry"; exit 1; }
  # Warnings and hints count too: a clean entry prints nothing.
  out=$(desktop-file-validate "$entry" 2>&1)
  rc=$?
  [ -z "$out" ] || printf '%s\n' "$out"
  check "desktop-file-validate accepts the entry" [ $rc -eq 0 ]
  check "desktop-file-validate accepts the entry without remarks" [ -z "$out" ]

  for key in Name 'Name\[ru\]' Comment 'Comment\[ru\]'; do
    check "the entry has $key" eval 'entry_value "$entry" "$key" >/dev/null'
  done
  check "the Russian name is in Cyrillic" eval '[[ $(entry_value "$entry" "Name\[ru\]") == *Т* ]]'
  # shellcheck disable=SC2034  # read in the eval'd checks below
  categories=";$(entry_value "$entry" Categories)"
  check "the entry is a game" eval '[[ $categories == *";Game;"* ]]'
  check "the entry is an arcade game" eval '[[ $categories == *";ArcadeGame;"* ]]'

  entry_exec "$entry"
  check "Exec is the installed command" [ "${ENTRY_ARGV[0]}" = "$prefix/bin/torpedo" ]
  check "Exec names an executable file" test -f "${ENTRY_ARGV[0]}" -a -x "${ENTRY_ARGV[0]}"
  check "Exec takes no arguments" [ ${#ENTRY_ARGV[@]} -eq 1 ]

  path=$(entry_value "$entry" Path)
  check "Path is the game's data folder" [ "$path" = "$prefix/share/torpedo" ]
  for f in krug.bmp korabl.bmp bumm.bmp; do
    check "Path holds $f as in assets/" cmp -s "$path/$f" "$source/assets/$f"
  done

  icon=$(entry_value "$entry" Icon)
  check "the icon is named after the application" [ "$icon" = "$id" ]
  hicolor=$prefix/share/icons/hicolor
  for size in 16 32 48 64 128 256; do
    png=$hicolor/${size}x$size/apps/$icon.png
    check "a ${size}x$size icon" [ "$(png_size "$png" 2>/dev/null)" = "$size $size" ]
  done
  check "a scalable icon" grep -q '<svg' "$hicolor/scalable/apps/$icon.svg"
  ;;
metainfo)
  version=${3:?the version}
  [ -f "$metainfo" ] || { echo "FAIL: no metainfo at $metainfo"; exit 1; }
  # The tree's check also finds the menu entry that the metainfo launches.
  check "appstreamcli validates the installed tree" \
    appstreamcli validate-tree --no-net --strict --explain "$prefix"
  check "the metainfo names its developer" grep -q '>The torpedo developers</' "$metainfo"
  check "the metainfo launches the installed entry" \
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
  check "the newest release is version $version" \
    eval '[ "$(grep -o "<release [^>]*version=\"[^\"]*\"" "$metainfo" | head -n 1 |
               sed "s/.*version=\"//; s/\"//")" = "$version" ]'
  ;;
manual)
  page=$prefix/share/man/man6/torpedo.6
  [ -f "$page" ] || { echo "FAIL: no manual page at $page"; exit 1; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || printf '%s\n' "$warnings"
  check "man renders the page without warnings" [ -z "$warnings" ]
  # Wide enough that no path is broken across lines.
  # shellcheck disable=SC2034  # read in the eval'd checks below
  text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -E UTF-8 -l "$page" 2>/dev/null)
  check "the page names the pictures' folder, $prefix/share/torpedo" \
    eval 'printf "%s\n" "$text" | grep -qF "installed in $prefix/share/torpedo."'
  check "the page says the command starts the game there" \
    eval 'printf "%s\n" "$text" | grep -q "starts the game in that folder, from wherever it is typed"'
  # The page's OPTIONS describe each option the program's --help lists.
  # shellcheck disable=SC2034  # read in the eval'd check below
  options=$(printf "%s\n" "$text" | sed -n '/^OPTIONS/,/^[A-Z]/p')
  for option in $("$prefix/libexec/torpedo/torpedo" --help | grep -oE -- '--[a-z]+' | sort -u); do
    check "the page's OPTIONS describe $option" eval 'printf "%s\n" "$options" | grep -qE -- "^ +$option( |\$)"'
  done
  ;;
*)
  echo "usage: $0 entry|metainfo|manual <prefix> [<source dir|version>]" >&2
  exit 2
  ;;
esac
exit $failed
