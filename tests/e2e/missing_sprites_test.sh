#!/usr/bin/env bash
# Started where there are no pictures: the error box comes before the main
# window, the window opens after OK and still works, and "Выход" ends the
# game with exit code 0.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_display --wm
empty=$E2E_TMP/empty
mkdir "$empty"
e2e_start_game "$empty"

e2e_wait_window "^$E2E_BOX_TITLE\$"
box=$WIN_ID
e2e_check "the main window is not shown while the box is open" \
  [ -z "$(e2e_find_window "$E2E_CAPTION_PART")" ]
# The box has the game's icon although the main window, after whose first
# paint the icon is otherwise given, is not there yet; and, of fixed size,
# it asks for no minimise or maximise button.
e2e_wait_until 15 "the game's icon on the error box" e2e_icon_is "$box" "$E2E_ICON_48"
e2e_check "the error box asks for no minimise or maximise" e2e_no_minimise_or_maximise "$box"
read -r _ _ bw bh < <(e2e_geometry "$box")
e2e_log "error box ${bw}x$bh"
# The box holds the message, an icon and an OK button: lighter than the sea
# and not empty.
e2e_snap "$box"
e2e_check "the box is not the play area" [ "$(e2e_px $((bw / 2)) $((bh / 2)))" != "$E2E_SEA" ]

# The box stays until it is answered.
sleep 1
e2e_check "the box waits for an answer" [ -n "$(e2e_find_window "^$E2E_BOX_TITLE\$")" ]
e2e_check "still no main window" [ -z "$(e2e_find_window "$E2E_CAPTION_PART")" ]

e2e_key "$box" Return
e2e_wait_no_window "^$E2E_BOX_TITLE\$"
e2e_wait_window "$E2E_CAPTION_PART"
win=$WIN_ID
e2e_log "main window after OK"
e2e_check "only one box was shown" [ -z "$(e2e_find_window "^$E2E_BOX_TITLE\$")" ]

# Without sprites the window still has its sea and launcher.
sea_and_launcher() {
  e2e_snap "$win"
  e2e_find_client_top 2>/dev/null || return 1
  [ "$(e2e_cpx $((CLIENT_W / 2)) $((CLIENT_H - 60)))" = "$E2E_OLIVE" ]
}
e2e_wait_until 15 "the launcher on the sea" sea_and_launcher
e2e_check "sea in the play area" [ "$(e2e_cpx 100 100)" = "$E2E_SEA" ]

# "Выход" is the third entry of the menu bar, a command of its own.
mapfile -t captions < <(e2e_menu_captions)
e2e_check "three captions on the menu bar (${captions[*]})" [ "${#captions[@]}" -eq 3 ]
read -r l r <<<"${captions[2]}"
e2e_click "$win" $(((l + r) / 2)) $((CLIENT_TOP / 2))
e2e_wait_exit 15
e2e_check "\"Выход\" ends the game with exit code 0 (got $GAME_RC)" [ "$GAME_RC" -eq 0 ]
