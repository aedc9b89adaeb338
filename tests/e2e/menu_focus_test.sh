#!/usr/bin/env bash
# The keys come back after the menu bar had them and the window lost the
# focus: F10 (or Alt) hands the keys to the menu bar, then something takes
# the focus away and gives it back (another window activated, a click on
# another window, the window minimised and restored, Alt+Tab there and
# back). Once the window is active again, the highlight is gone and the
# next keys reach the game: five presses of Left turn the barrel as five
# presses turn it without the menu bar, and five of Right stand it upright.
# Every row of the table is tried; the ones that failed are named at the end.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_open_game
e2e_wait_until 60 "the launcher" e2e_launcher_drawn "$win"
by=$CLIENT_H

# The other window, away from the game's (at the screen's top left); a
# click on its text does nothing but activate it.
e2e_spawn other xmessage -geometry 300x150+10+10 -buttons '' "another window"
e2e_wait_window "^xmessage$" 30
other=$WIN_ID

# Fingerprints of the menu bar's rows and of the launcher's box, in the last
# capture.
menu_print() { e2e_rows 0 "$CLIENT_TOP" | md5sum; }
launcher_print() { e2e_rows $((CLIENT_TOP + by - 100)) $((CLIENT_TOP + by)) | md5sum; }
active() { [ "$(timeout 10 xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
inactive() { ! active "$1"; }
e2e_focus "$win"
e2e_wait_until 30 "the game's window to be active" active "$win"
e2e_snap "$win"
plain_menu=$(menu_print)
upright=$(launcher_print)
lit() { e2e_snap "$win"; [ "$(menu_print)" != "$plain_menu" ]; }
unlit() { e2e_snap "$win"; [ "$(menu_print)" = "$plain_menu" ]; }
launcher_is() { e2e_snap "$win"; [ "$(launcher_print)" = "$1" ]; }
launcher_is_not() { ! launcher_is "$1"; }

# Without the menu bar first: the barrel five steps to the left, and back.
press5() { timeout 20 xdotool key --delay 40 "$1" "$1" "$1" "$1" "$1" || e2e_fail "could not type $1"; }
press5 Left
e2e_wait_until 60 "five presses of Left to turn the barrel" launcher_is_not "$upright"
sleep 1
e2e_snap "$win"
turned_left=$(launcher_print)
press5 Right
e2e_wait_until 60 "five presses of Right to stand the barrel upright" launcher_is "$upright"

# The ways the focus goes away and comes back. Qt takes a focus that comes
# back within a moment as never gone (and the menu bar keeps the keys, with
# its highlight); a player looks at the other window longer: while it is
# active, the game is given the time to see the focus go, which takes its
# highlight away.
away_other() {
  e2e_focus "$other"
  e2e_within 30 "the other window to be active" active "$other" &&
    e2e_within 60 "the highlight to go with the focus" unlit &&
    e2e_focus "$win"
}
away_click() {
  timeout 10 xdotool mousemove --window "$other" 150 30 click 1 || e2e_fail "could not click the other window"
  e2e_within 30 "the other window to be active after a click on it" active "$other" &&
    e2e_within 60 "the highlight to go with the focus" unlit || return 1
  # Back by a click on the game's title bar (a click on the sea would give
  # the keys back by itself).
  local x y w _
  read -r x y w _ < <(e2e_frame_geometry "$win")
  timeout 10 xdotool mousemove $((x + w / 2)) $((y + 5)) click 1 || e2e_fail "could not click the title bar"
}
away_minimise() {
  timeout 10 xdotool windowminimize --sync "$win" || e2e_fail "could not minimise the window"
  e2e_within 30 "the window to be minimised" inactive "$win" &&
    e2e_focus "$win"
}
away_alt_tab() {
  timeout 10 xdotool key alt+Tab || e2e_fail "could not type Alt+Tab"
  e2e_within 30 "Alt+Tab to activate the other window" active "$other" &&
    e2e_within 60 "the highlight to go with the focus" unlit &&
    timeout 10 xdotool key alt+Tab
}

# row <key> <away>: the menu bar lit by the key, the focus away and back,
# then the barrel turned by keys.
row() {
  if [ "$1" = F10 ]; then e2e_key "$win" "$f10"; else e2e_key "$win" "$1"; fi
  e2e_within 60 "a highlighted title on the menu bar after $1" lit &&
    "away_$2" &&
    e2e_within 30 "the game's window to be active again" active "$win" &&
    e2e_within 60 "no highlight on the menu bar" unlit &&
    press5 Left && e2e_within 30 "five presses of Left to turn the barrel" launcher_is "$turned_left" &&
    press5 Right && e2e_within 30 "five presses of Right to stand it upright" launcher_is "$upright"
}

# F10 by its keycode, so that it goes alone under any keymap (lib.sh).
f10=$(e2e_keycode F10) || e2e_fail "no key gives F10 in the X server's keymap"
failed=()
for key in F10 alt; do
  for away in other click minimise alt_tab; do
    e2e_log "--- $key, then the focus away and back ($away)"
    row "$key" "$away" && continue
    failed+=("$key/$away")
    # A click on the sea gives the keys back (and starts a new round); the
    # barrel is stood upright again for the next row.
    e2e_focus "$win"
    e2e_click "$win" 20 $((CLIENT_TOP + 20))
    e2e_within 30 "the barrel to stand upright again" launcher_is "$upright" ||
      { press5 Right; e2e_wait_until 30 "the barrel to stand upright again" launcher_is "$upright"; }
  done
done
e2e_check "the keys came back in every row (failed: ${failed[*]:-none})" [ "${#failed[@]}" -eq 0 ]

# The menu bar still takes the keys from the keyboard, and gives them back.
e2e_key "$win" "$f10"
e2e_wait_until 60 "a highlighted title on the menu bar after F10" lit
e2e_key "$win" Escape
e2e_wait_until 60 "Esc to take the highlight away" unlit
press5 Left
e2e_wait_until 60 "five presses of Left to turn the barrel" launcher_is "$turned_left"
e2e_check "the game still runs" e2e_game_running
