#!/usr/bin/env bash
# How a desktop recognises the game run from the build tree: the window
# carries its own icon (_NET_WM_ICON, built into the program) and the window
# class that the menu entry names in StartupWMClass.
#
#   desktop_identity_test.sh <game binary>
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_open_game

# The game's own icon, given after the first paint: not one the window
# manager puts in for a window without any, its 48 x 48 image has the pixels
# of the icon's picture.
e2e_wait_until 60 "the game's 48 x 48 icon on the window" \
  e2e_icon_is "$win" "$E2E_REPO/data/icons/hicolor/48x48/apps/io.github.torpedo.Torpedo.png"
mapfile -t sizes < <(e2e_icon_sizes "$win")
e2e_log "icon sizes: ${sizes[*]}"
largest=0
for s in "${sizes[@]}"; do
  w=${s%x*} h=${s#*x}
  [ "$w" -eq "$h" ] && [ "$w" -gt "$largest" ] && largest=$w
done
e2e_check "the window has an icon of 48 x 48 or larger (largest ${largest})" [ "$largest" -ge 48 ]
wanted=$(sed -n 's/^StartupWMClass=//p' "$E2E_REPO/data/torpedo.desktop.in")
class=$(e2e_wm_class "$win")
e2e_check "the menu entry names a window class" [ -n "$wanted" ]
e2e_check "the window's class \"$class\" is the entry's StartupWMClass \"$wanted\"" [ "$class" = "$wanted" ]

# Every picture the game has shown by now (its sprites, its icon) was read
# by Qt's own decoders, named by format: not one of Qt's image format
# plugins, which reading a file of unnamed format loads all of, with the
# libraries under them, is in the game's memory.
game=$(e2e_game_process)
plugins=$(grep '/imageformats/' "/proc/${game:-none}/maps" 2>/dev/null | awk '{ print $NF }' | sort -u | tr '\n' ' ')
e2e_check "the game's process is found" test -r "/proc/${game:-none}/maps"
e2e_check "no image format plugin loaded (${plugins:-none})" [ -z "$plugins" ]

# The old-style title (WM_NAME), for whatever reads no UTF-8 title, holds
# the caption in a form X defines (compound text, for its Cyrillic), in a
# UTF-8 locale and in the C locale alike: not the UTF-8 bytes labelled as
# Latin-1.
old_title() { timeout 10 xprop -id "$1" WM_NAME; }
# shellcheck disable=SC2034  # read in the eval'd checks below
wanted_title="WM_NAME(COMPOUND_TEXT) = \"$E2E_CAPTION\""
e2e_check "the old-style title in a UTF-8 locale is the caption ($(old_title "$win"))" \
  eval '[ "$(old_title "$win")" = "$wanted_title" ]'
kill -TERM "$GAME_PID"
e2e_wait_exit 15
LC_ALL=C e2e_start_game "$E2E_ASSETS"
# Found by its process, not by its name: a search by name reads WM_NAME.
e2e_wait_until 60 "the game's window in the C locale" \
  eval 'win=$(timeout 10 xdotool search --onlyvisible --pid "$(e2e_game_process)" 2>/dev/null | head -n 1); [ -n "$win" ]'
e2e_check "the old-style title in the C locale is the caption ($(old_title "$win"))" \
  eval '[ "$(old_title "$win")" = "$wanted_title" ]'
