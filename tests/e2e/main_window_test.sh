#!/usr/bin/env bash
# The real game started from assets/ under a window manager: its frame, its
# caption, the sea, the launcher and the menu bar, read back from the screen.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_open_game

e2e_check "the caption keeps its two leading blanks" \
  [ "$(e2e_window_name "$win")" = "$E2E_CAPTION" ]

# The frame is placed and sized once the window manager has framed the
# window, so give it a moment to settle.
e2e_wait_until 15 "the frame at 692,279 of 862x661 (now $(e2e_frame_geometry "$win"))" \
  eval '[ "$(e2e_frame_geometry "$win")" = "692 279 862 661" ]'
e2e_log "ok: frame $(e2e_frame_geometry "$win"), extents $(e2e_frame_extents "$win")"
read -r fl fr ft fb < <(e2e_frame_extents "$win")
e2e_check "the window manager drew a real frame" [ $((fl + fr + ft + fb)) -gt 0 ]

# The launcher is drawn by the first paint; wait for its olive.
sea_and_launcher() {
  e2e_snap "$win"
  e2e_find_client_top 2>/dev/null || return 1
  [ "$(e2e_cpx $((CLIENT_W / 2)) $((CLIENT_H - 1)))" = "$E2E_OLIVE" ]
}
e2e_wait_until 15 "the launcher on the sea" sea_and_launcher
e2e_log "client area ${CLIENT_W}x$CLIENT_H below a menu bar of $CLIENT_TOP rows"
e2e_check "the menu bar is a few rows high" eval '[ "$CLIENT_TOP" -ge 10 ] && [ "$CLIENT_TOP" -le 60 ]'

cx=$((CLIENT_W / 2))
bottom=$CLIENT_H

# The sea: corners and the middle of the play area.
for p in "0 0" "$((CLIENT_W - 1)) 0" "0 $((bottom - 1))" "$((CLIENT_W - 1)) $((bottom - 1))" \
  "$cx $((bottom / 2))" "100 100"; do
  read -r x y <<<"$p"
  e2e_check "sea at $x,$y" [ "$(e2e_cpx "$x" "$y")" = "$E2E_SEA" ]
done

# The dome: a half disc of radius 30 on the bottom edge, outlined with the
# 12-pixel pen (so 36 out to its edge); the barrel: 12
# pixels wide, straight up, 80 long from the launcher centre.
for p in "$cx $((bottom - 1))" "$((cx - 25)) $((bottom - 2))" "$((cx + 25)) $((bottom - 2))" \
  "$cx $((bottom - 28))" "$cx $((bottom - 60))" "$((cx - 4)) $((bottom - 60))" \
  "$((cx + 4)) $((bottom - 60))" "$cx $((bottom - 78))"; do
  read -r x y <<<"$p"
  e2e_check "olive at $x,$y" [ "$(e2e_cpx "$x" "$y")" = "$E2E_OLIVE" ]
done
for p in "$((cx - 40)) $((bottom - 2))" "$((cx + 40)) $((bottom - 2))" \
  "$((cx - 10)) $((bottom - 60))" "$((cx + 10)) $((bottom - 60))" "$cx $((bottom - 90))"; do
  read -r x y <<<"$p"
  e2e_check "sea beside the launcher at $x,$y" [ "$(e2e_cpx "$x" "$y")" = "$E2E_SEA" ]
done
box=$(e2e_colour_box "$E2E_OLIVE" 0 0 "$CLIENT_W" "$CLIENT_H")
e2e_log "olive pixels span $box"
read -r l t r b _ <<<"$box"
e2e_check "the launcher is centred, as wide as the dome, as tall as the barrel" eval '
  [ $((l + r)) -ge $((2 * cx - 1)) ] && [ $((l + r)) -le $((2 * cx + 1)) ] &&
  [ $((r - l)) -ge 70 ] && [ $((r - l)) -le 74 ] && [ "$b" -eq "$bottom" ] &&
  [ "$t" -ge $((bottom - 87)) ] && [ "$t" -le $((bottom - 79)) ]'

# The menu bar keeps the desktop's look: not the sea, with three captions.
e2e_check "the menu bar is not dark blue" [ "$(e2e_px 2 2)" != "$E2E_SEA" ]
mapfile -t captions < <(e2e_menu_captions)
e2e_log "menu captions at x (left right): ${captions[*]}"
e2e_check "three captions on the menu bar" [ "${#captions[@]}" -eq 3 ]

# "Действия:" opens its drop-down over the play area; Escape closes it and
# the play area comes back.
read -r l r <<<"${captions[0]}"
e2e_click "$win" $(((l + r) / 2)) $((CLIENT_TOP / 2))
dropdown_open() { e2e_snap "$win"; [ "$(e2e_cpx $((l + 10)) 10)" != "$E2E_SEA" ]; }
e2e_wait_until 10 "the drop-down of the first menu" dropdown_open
e2e_key "$win" Escape
dropdown_closed() { e2e_snap "$win"; [ "$(e2e_cpx $((l + 10)) 10)" = "$E2E_SEA" ]; }
e2e_wait_until 10 "the drop-down to close" dropdown_closed
e2e_check "the launcher is still there" [ "$(e2e_cpx "$cx" $((bottom - 60)))" = "$E2E_OLIVE" ]

e2e_check "the game is still running" e2e_game_running

# The close box (here the window manager's Alt+F4, which asks the window to
# close the same way) ends the game like "Выход", with exit code 0.
e2e_key "$win" alt+F4
e2e_wait_exit 15
e2e_check "closing the window ends the game with exit code 0 (got $GAME_RC)" [ "$GAME_RC" -eq 0 ]
