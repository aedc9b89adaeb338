#!/usr/bin/env bash
# The main window on a screen of E2E_SCREEN pixels (with QT_SCALE_FACTOR
# when set): it appears once, framed and at its final place and size, and
# stays so; its frame lies inside the screen (E2E_EXPECT_FRAME, when given,
# is the exact "x y width height"), the launcher stands at the bottom middle
# of the play area, and Enter starts a round that can be seen.
#
#   screen_fit_test.sh <game binary>
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_display --wm
e2e_watch_frames
e2e_start_game "$E2E_ASSETS"
e2e_wait_window "$E2E_CAPTION_PART"
win=$WIN_ID
read -r sw sh < <(e2e_screen_size)
e2e_log "screen ${sw}x$sh, scale factor ${QT_SCALE_FACTOR:-1}"

# A second after it is first on screen, the frame is where it was mapped:
# nothing moved or resized it in between.
sleep 1
frame=$(e2e_frame_window "$win")
mapfile -t history < <(e2e_frame_history "$frame")
e2e_log "frame $frame: mapped at ${history[0]:-?}, then ${#history[@]} lines in all"
e2e_check "the frame was seen mapped" [ "${#history[@]}" -ge 1 ]
for g in "${history[@]:1}"; do
  e2e_check "the frame keeps its mapped geometry (changed to $g)" [ "$g" = "${history[0]}" ]
done
e2e_check "the frame was mapped where it is now ($(e2e_frame_geometry "$win"))" \
  [ "${history[0]}" = "$(e2e_frame_geometry "$win")" ]

read -r fx fy fw fh < <(e2e_frame_geometry "$win")
e2e_check "the frame $fx,$fy ${fw}x$fh lies inside the screen" \
  eval '[ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le "$sw" ] && [ $((fy + fh)) -le "$sh" ]'
if [ -n "${E2E_EXPECT_FRAME:-}" ]; then
  e2e_check "the frame is $E2E_EXPECT_FRAME" [ "$fx $fy $fw $fh" = "$E2E_EXPECT_FRAME" ]
fi
read -r l r t b < <(e2e_frame_extents "$win")
e2e_check "the window manager drew a real frame" [ $((l + r + t + b)) -gt 0 ]

# The dome's olive at the bottom middle of the play area, which is on screen.
e2e_wait_until 15 "the launcher at the bottom middle" e2e_launcher_drawn "$win" 5
# shellcheck disable=SC2034  # read in the eval'd check below
read -r cx cy cw ch < <(e2e_geometry "$win")
e2e_check "the play area lies on screen" eval '[ $((cy + ch)) -le "$sh" ] && [ $((cx + cw)) -le "$sw" ]'
e2e_check "olive at the middle of the bottom row" [ "$(e2e_cpx $((CLIENT_W / 2)) $((CLIENT_H - 1)))" = "$E2E_OLIVE" ]

# A round: the ship comes into the play area from the right.
band=$(awk -v s="${QT_SCALE_FACTOR:-1}" 'BEGIN { printf "%d", (5 + 299 + 32 + 2) * s + 0.5 }')
e2e_key "$win" Return
ship_inside() {
  e2e_snap "$win"
  local box
  box=$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$band")
  [ "$box" != none ] || return 1
  read -r sl _ sr _ _ <<<"$box"
  [ "$sr" -le $((CLIENT_W - 4)) ]
}
e2e_wait_until 30 "the ship inside the play area" ship_inside
e2e_log "ship at x $sl to $sr of $CLIENT_W"
e2e_check "the game still runs" e2e_game_running
