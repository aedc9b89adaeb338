#!/usr/bin/env bash
# The menu bar from the keyboard: F10 (and Alt) hand it the keys, with its
# current title highlighted; the arrows then move along the bar and do not
# turn the barrel; Esc gives the keys back to the game.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_open_game
e2e_wait_until 60 "the launcher" e2e_launcher_drawn "$win"
cx=$((CLIENT_W / 2))
by=$CLIENT_H

# Fingerprints of the menu bar's rows and of the launcher's box, in the last
# capture.
menu_print() { e2e_rows 0 "$CLIENT_TOP" | md5sum; }
launcher_print() { e2e_rows $((CLIENT_TOP + by - 100)) $((CLIENT_TOP + by)) | md5sum; }
e2e_snap "$win"
plain_menu=$(menu_print)
upright=$(launcher_print)
e2e_check "the barrel stands upright" [ "$(e2e_cpx "$cx" $((by - 75)))" = "$E2E_OLIVE" ]

f10=$(e2e_keycode F10) || e2e_fail "no key gives F10 in the X server's keymap"
e2e_key "$win" "$f10"
menu_lit() { e2e_snap "$win"; [ "$(menu_print)" != "$plain_menu" ]; }
e2e_wait_until 60 "a highlighted title on the menu bar after F10" menu_lit
first_lit=$(menu_print)
e2e_check "no drop-down opened: the play area below the bar is sea" [ "$(e2e_cpx 20 10)" = "$E2E_SEA" ]

# Left moves the highlight along the bar (to the last title), not the barrel.
e2e_key "$win" Left
moved_on() { e2e_snap "$win"; [ "$(menu_print)" != "$first_lit" ] && [ "$(menu_print)" != "$plain_menu" ]; }
e2e_wait_until 60 "Left to move the highlight along the menu bar" moved_on
e2e_check "Left on the menu bar leaves the barrel as it was" [ "$(launcher_print)" = "$upright" ]
e2e_check "the game still runs" e2e_game_running

# Esc, as often as needed, leaves the menu bar; then Left turns the barrel.
# Each press is given its time to show, however long a busy machine takes.
menu_plain() { e2e_snap "$win"; [ "$(menu_print)" = "$plain_menu" ]; }
for _ in 1 2 3; do
  e2e_key "$win" Escape
  deadline=$((SECONDS + 20))
  until menu_plain || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
  [ "$(menu_print)" = "$plain_menu" ] && break
done
e2e_check "Esc took the highlight away" [ "$(menu_print)" = "$plain_menu" ]
e2e_key "$win" Left
turned() { e2e_snap "$win"; [ "$(e2e_cpx "$cx" $((by - 75)))" = "$E2E_SEA" ] && [ "$(e2e_cpx $((cx - 7)) $((by - 75)))" = "$E2E_OLIVE" ]; }
e2e_wait_until 60 "Left after Esc to turn the barrel left by 0.1 rad" turned

# Alt, pressed and released alone, does the same as F10.
e2e_key "$win" alt
e2e_wait_until 60 "a highlighted title on the menu bar after Alt" menu_lit
e2e_check "Alt lights the first title, as F10 does" [ "$(menu_print)" = "$first_lit" ]
e2e_key "$win" Escape
e2e_wait_until 60 "Esc to take the highlight away" eval 'e2e_snap "$win"; [ "$(menu_print)" = "$plain_menu" ]'
e2e_check "the game still runs" e2e_game_running
