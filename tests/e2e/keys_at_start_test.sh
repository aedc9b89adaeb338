#!/usr/bin/env bash
# The window takes the keyboard as it first appears: a player who starts
# the game and presses keys, without a click and with no window manager to
# hand the focus over, turns the barrel.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_display
# The pointer away from where the window opens: where no window has the
# focus, the server gives the keys to the window under the pointer.
timeout 10 xdotool mousemove 0 0 || e2e_fail "xdotool mousemove failed"
e2e_start_game "$E2E_ASSETS"
e2e_wait_window "$E2E_CAPTION_PART"
win=$WIN_ID
e2e_wait_until 60 "the launcher" e2e_launcher_drawn "$win"

focused() { [ "$(timeout 10 xdotool getwindowfocus 2>/dev/null)" = "$win" ]; }
e2e_wait_until 30 "the game's window to have the keyboard focus" focused

# Keys as a real keyboard types them (XTEST), to whichever window has the
# focus: five presses of Left turn the barrel 0.5 rad away from vertical.
timeout 20 xdotool key --delay 40 Left Left Left Left Left || e2e_fail "xdotool key failed"
cx=$((CLIENT_W / 2))
turned() { e2e_snap "$win"; [ "$(e2e_cpx "$cx" $((CLIENT_H - 75)))" = "$E2E_SEA" ]; }
e2e_wait_until 60 "the vertical barrel to be gone" turned
e2e_check "the game still runs" e2e_game_running
