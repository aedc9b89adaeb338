#!/usr/bin/env bash
# Under a window manager that announces frames, but frames that make no
# sense (sides beyond any screen, beyond a 32-bit int, "negative", or
# within the screen but leaving the window less than half of itself), the
# game trusts none of them: the window is placed as under a manager that
# announces nothing, at its bounds, wholly on the screen, and its launcher
# is drawn; nothing goes wrong in its arithmetic (a sanitizer build says
# so on its standard error and stops). A frame that makes sense is trusted
# as before. A manager that says it announces frames but never answers is
# waited for two seconds at most: the window is then shown as under one
# that announces nothing, and once the manager has set its frame (when it
# maps the window) it is sized and moved so that the frame has the bounds.
# The stand-in manager (stand_in_wm) draws no frame, so the window is where
# the game put it.
#
#   absurd_frame_test.sh <game binary> <stand_in_wm binary>
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
wm=${2:?the stand-in window manager}
e2e_start_display
# shellcheck disable=SC2034  # sw is read in the eval'd check below
read -r sw sh < <(e2e_screen_size)

# left right top bottom as announced | the window's own geometry expected
cases=(
  "2147483648 2147483648 2147483648 2147483648|692 279 862 661"
  "4294967295 4294967295 4294967295 4294967295|692 279 862 661"
  "5000 5000 5000 5000|692 279 862 661"
  "0 0 $((sh + 1)) 0|692 279 862 661"
  "1000 900 500 500|692 279 862 661"
  "0 0 0 $((sh - 1))|692 279 862 661"
  "1000 900 500 500 silent|692 279 862 661"
  "4 4 30 4|696 309 854 627"
  "4 4 30 4 silent|696 309 854 627"
)
for entry in "${cases[@]}"; do
  sides=${entry%|*} expected=${entry#*|}
  e2e_log "--- frame announced as $sides"
  # shellcheck disable=SC2086
  e2e_spawn wm "$wm" $sides
  wm_pid=$E2E_LAST_PID
  e2e_wait_until 15 "the stand-in manager" \
    eval "xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_REQUEST_FRAME_EXTENTS"
  e2e_start_game "$E2E_ASSETS"
  e2e_wait_window "$E2E_CAPTION_PART"
  win=$WIN_ID
  e2e_wait_until 15 "the launcher at the bottom middle" e2e_launcher_drawn "$win" 5
  read -r x y w h < <(e2e_geometry "$win")
  e2e_check "the window $x,$y ${w}x$h lies on the screen" \
    eval '[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ]'
  e2e_wait_until 15 "the window at $expected (first seen at $(e2e_geometry "$win"))" \
    eval '[ "$(e2e_geometry "$win")" = "$expected" ]'
  e2e_check "the game still runs" e2e_game_running
  e2e_check "the game reported no runtime error" eval '! grep -q "runtime error" "$E2E_TMP/game.log"'
  kill -TERM "$GAME_PID"
  e2e_wait_exit 15
  kill -TERM "$wm_pid"
  wait "$wm_pid" 2>/dev/null
  e2e_check "nothing on the game's standard error" eval '[ ! -s "$E2E_TMP/game.log" ]'
done
