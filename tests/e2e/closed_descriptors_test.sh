#!/usr/bin/env bash
# The game started with standard input, output or error closed, and with
# all three closed, and with standard error a pipe that no one reads, and
# with no XDG_RUNTIME_DIR (so that Qt has a warning to
# write on standard error): each time its window comes up, Enter sends a
# ship across the sky, and Alt+F4 ends it with exit code 0. A descriptor
# left closed would be taken by the X connection, and what is written to it
# would go into the X socket.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_display --wm

# One run: the redirections that close the descriptors, in the shell that
# becomes the game.
play_with() {
  local what=$1 closing=$2
  e2e_log "--- the game with $what"
  e2e_spawn "game-$3" env -u XDG_RUNTIME_DIR bash -c 'cd "$1" && exec "$2" '"$closing" game "$E2E_ASSETS" "$E2E_GAME"
  GAME_PID=$E2E_LAST_PID
  e2e_wait_window "$E2E_CAPTION_PART" 30
  local win=$WIN_ID
  # Each descriptor it was started without is /dev/null in the game, not
  # whatever it opened next (its X connection, a file of Qt's).
  local game fd held
  game=$(pgrep -P "$GAME_PID" | head -n 1)
  for fd in 0 1 2; do
    [[ $closing == *"$fd"[\<\>]"&-"* ]] || continue
    held=$(readlink "/proc/$game/fd/$fd")
    e2e_check "descriptor $fd of the game with $what is /dev/null (it is ${held:-closed})" [ "$held" = /dev/null ]
  done
  e2e_wait_until 30 "the launcher, with $what" e2e_launcher_drawn "$win"
  local sky=$((CLIENT_H - 88 - 1))
  e2e_check "the sky is empty before Enter" [ "$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$sky")" = none ]
  ship_seen() { e2e_snap "$win" && [ "$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$sky")" != none ]; }
  e2e_key "$win" Return
  e2e_wait_until 15 "a ship in the sky after Enter, with $what" ship_seen
  e2e_key "$win" alt+F4
  e2e_wait_exit 15
  e2e_check "the game with $what ended with exit code 0 (got $GAME_RC)" [ "$GAME_RC" -eq 0 ]
}

play_with "standard input closed" '0<&-' stdin
play_with "standard output closed" '1>&-' stdout
play_with "standard error closed" '2>&-' stderr
play_with "all three standard descriptors closed" '0<&- 1>&- 2>&-' all
# Standard error a pipe whose reader is gone: each write to it fails, and
# the game goes on. The pipe is opened for reading and writing, then for
# writing, then the reading end is closed.
mkfifo "$E2E_TMP/no-reader"
play_with "standard error a pipe with no reader" "3<>'$E2E_TMP/no-reader' 2>'$E2E_TMP/no-reader' 3<&-" pipe
e2e_log "ok: the game played with each standard descriptor closed"
