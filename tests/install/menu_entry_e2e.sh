#!/usr/bin/env bash
# The installed game started the way its menu entry says, under a private X
# server: the entry's Exec run in the entry's Path. The window must open with
# its launcher and no error box (so the pictures were found there), and a
# round must show the installed ship. With --command, the installed command
# typed in an empty folder instead, which must find the pictures itself.
#
#   menu_entry_e2e.sh <install prefix>
#   menu_entry_e2e.sh --command <command> <folder of the installed pictures>
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop_entry.sh"
if [ "${1:-}" = --command ]; then
  argv=("${2:?the command}")
  pictures=${3:?the folder of the installed pictures}
  path=""
  # The pictures lie in <prefix>/share/torpedo (a source install) or in
  # <prefix>/share/games/torpedo (the package), beside the entry.
  prefix=$(cd "$pictures/../.." && pwd)
  [ "$(basename "$prefix")" = share ] && prefix=$(dirname "$prefix")
  entry=$prefix/share/applications/io.github.torpedo.Torpedo.desktop
  [ -f "$entry" ] || { echo "no menu entry at $entry" >&2; exit 1; }
else
  prefix=${1:?the install prefix}
  entry=$prefix/share/applications/io.github.torpedo.Torpedo.desktop
  [ -f "$entry" ] || { echo "no menu entry at $entry" >&2; exit 1; }
  entry_exec "$entry" || { echo "no usable Exec in $entry" >&2; exit 1; }
  path=$(entry_value "$entry" Path) || { echo "no Path in $entry" >&2; exit 1; }
  argv=("${ENTRY_ARGV[@]}")
  pictures=$path
fi

# shellcheck source=tests/e2e/lib.sh
source "$here/../e2e/lib.sh"
e2e_init "${argv[0]}"
if [ -z "$path" ]; then
  path=$E2E_TMP/somewhere
  mkdir "$path"
  e2e_log "command ${argv[*]} typed in an empty folder"
else
  e2e_log "menu entry: Exec ${argv[*]} in $path"
fi
e2e_start_display --wm

# The installed icon theme, as a desktop session would list the prefix.
export XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
e2e_spawn game bash -c 'cd "$1" && shift && exec "$@"' game "$path" "${argv[@]}"
GAME_PID=$E2E_LAST_PID

# A missing picture shows the error box before the main window: whichever
# comes first decides.
first_window() {
  e2e_game_running || e2e_fail "the game ended"
  [ -z "$(e2e_find_window "^$E2E_BOX_TITLE\$")" ] || e2e_fail "an error box came up"
  [ -n "$(e2e_find_window "$E2E_CAPTION_PART")" ]
}
e2e_wait_until 60 "the main window" first_window
e2e_wait_window "$E2E_CAPTION_PART"
win=$WIN_ID

e2e_wait_until 60 "the launcher at the bottom middle" e2e_launcher_drawn "$win" 5
e2e_check "the sea around the launcher" [ "$(e2e_cpx $((CLIENT_W / 2 - 100)) $((CLIENT_H - 5)))" = "$E2E_SEA" ]
e2e_check "no error box" [ -z "$(e2e_find_window "^$E2E_BOX_TITLE\$")" ]

# A dock matches the window to this entry by its class, and shows its icon.
wm_class=$(entry_value "$entry" StartupWMClass) || e2e_fail "no StartupWMClass in $entry"
e2e_check "the window's class is the entry's StartupWMClass \"$wm_class\"" [ "$(e2e_wm_class "$win")" = "$wm_class" ]
mapfile -t sizes < <(e2e_icon_sizes "$win")
e2e_log "icon sizes: ${sizes[*]}"
e2e_wait_until 60 "the window's 48 x 48 icon, the installed one" \
  e2e_icon_is "$win" "$prefix/share/icons/hicolor/48x48/apps/io.github.torpedo.Torpedo.png"

# The ship's main colour: the commonest one of the installed picture that is
# not the sea.
hull=$(convert "$pictures/korabl.bmp" -depth 8 -format %c histogram:info:- |
  sed -n 's/^ *\([0-9]*\):.*#\([0-9A-Fa-f]\{6\}\).*/\1 \2/p' | sort -rn |
  awk -v sea="$E2E_SEA" 'tolower($2) != sea { print tolower($2); exit }')
[ -n "$hull" ] || e2e_fail "no colour in $pictures/korabl.bmp"
hull_pixels=$(convert "$pictures/korabl.bmp" -depth 8 -format %c histogram:info:- |
  grep -i "#$hull" | awk -F: '{ s += $1 } END { print s + 0 }')

e2e_key "$win" Return
ship_drawn() {
  local l t r b n
  e2e_snap "$win"
  read -r l t r b n < <(e2e_colour_box "$hull" 0 0 "$CLIENT_W" "$CLIENT_H")
  [ "$l" != none ] && [ "$n" -ge "$hull_pixels" ]
}
e2e_wait_until 60 "the whole ship (#$hull x $hull_pixels) on the sea after Enter" ship_drawn
e2e_check "the game still runs" e2e_game_running
e2e_check "still no error box" [ -z "$(e2e_find_window "^$E2E_BOX_TITLE\$")" ]
e2e_check "the game printed nothing" eval '[ ! -s "$E2E_TMP/game.log" ]'
