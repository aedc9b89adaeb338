#!/usr/bin/env bash
# The game on a Wayland compositor that draws window frames itself (sway's
# headless backend, software rendering): the frame is the compositor's, the
# game draws into shared memory only, and no GPU driver is loaded into it:
# no libEGL_mesa, no libLLVM, no *_dri.so (the small dispatch libraries Qt
# links, such as libEGL.so.1, may stay). It still opens, plays a round and
# quits from its close request, printing nothing.
#
#   wayland_raster_e2e.sh <game binary> <folder with the pictures>
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1"
assets=${2:?the folder with the pictures}

for tool in sway swaymsg grim wtype convert identify; do
  command -v "$tool" >/dev/null || { e2e_log "missing tool: $tool (scripts/install-deps)"; exit 2; }
done

# The compositor's own runtime folder, with a short path (socket paths are
# limited to about a hundred bytes); sway refuses to run as root, so under
# root it runs as nobody. The game keeps the runtime folder e2e_init gave it
# and finds the compositor by the socket's full path.
run=$(mktemp -d /tmp/torpedo-sway.XXXXXX) || e2e_fail "no runtime folder"
trap 'e2e_cleanup; rm -rf "$run"' EXIT
e2e_start_sway "$run"
export QT_QPA_PLATFORM=wayland

timeout -k 5 "$E2E_MAX_SECONDS" bash -c 'cd "$1" && exec "$2"' game "$assets" "$E2E_GAME" \
  >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.log" &
GAME_PID=$!
E2E_PIDS+=("$GAME_PID")

shot() {
  local png=$E2E_TMP/screen.png
  timeout 10 grim "$png" 2>/dev/null || return 1
  SNAP_FILE=$E2E_TMP/screen.rgb
  read -r SNAP_W SNAP_H < <(identify -format '%w %h\n' "$png")
  convert "$png" -depth 8 "rgb:$SNAP_FILE"
}
CLIENT_TOP=0
sea() {  # sea: the sea's box on the screen in SEA_L, SEA_T, SEA_R, SEA_B
  e2e_game_running || e2e_fail "the game ended"
  shot || return 1
  read -r SEA_L SEA_T SEA_R SEA_B _ < <(e2e_colour_box "$E2E_SEA" 0 0 "$SNAP_W" "$SNAP_H")
  [ "$SEA_L" != none ] && [ $((SEA_R - SEA_L)) -gt 400 ]
}
e2e_wait_until 30 "the sea on the screen" sea

game=$(pgrep -P "$GAME_PID" | head -n 1)
e2e_check "the game loaded Qt's Wayland platform plugin" grep -q '/platforms/libqwayland' "/proc/$game/maps"
for driver in 'libEGL_mesa' 'libLLVM' '_dri\.so'; do
  e2e_check "no $driver in the game's memory maps" eval "! grep -q '$driver' /proc/$game/maps"
done

# The frame with the caption is the compositor's ("normal" border; "csd"
# when the client draws its own), so the player sees the caption and the
# close box as with any window there.
tree=$(swaymsg -t get_tree | tr -d '\n')
e2e_check "the window carries the game's caption" eval '[[ "$tree" == *"\"name\": \"$E2E_CAPTION\""* ]]'
# The last border named before the caption is the window's own.
border=$(sed "s/\"name\": \"$E2E_CAPTION\".*//" <<<"$tree" | grep -o '"border": "[a-z]*"' | tail -n 1)
e2e_log "the window's $border"
e2e_check "the compositor draws the window's frame" [ "$border" = '"border": "normal"' ]

# shellcheck disable=SC2034  # read in the eval'd check below
read -r ol _ _ ob _ < <(e2e_colour_box "$E2E_OLIVE" "$SEA_L" "$SEA_T" "$SEA_R" "$SEA_B")
e2e_check "the launcher stands on the sea's bottom edge" eval '[ "$ol" != none ] && [ $ob -eq $SEA_B ]'

# A round: Enter sends a ship across the sky, Up fires a torpedo at it. The
# typing tool's keyboard is new to the seat each time: it waits a little
# before each key, so that the game has the keyboard's focus first.
sky=$((SEA_B - 88 - 1))
ship_seen() {
  sea || return 1
  [ "$(e2e_box_where "$E2E_NOT_SEA" "$SEA_L" "$SEA_T" "$SEA_R" "$sky")" != none ]
}
timeout 10 wtype -s 700 -k Return || e2e_fail "could not type Enter"
e2e_wait_until 60 "a ship in the sky after Enter" ship_seen
# The torpedo is in the sky for about two and a half seconds: the screen
# is taken four times in a row and only then looked at, as looking costs
# more than taking, and on a busy machine (a sanitizer build beside other
# tests) one look after each capture has missed the whole flight. The
# window stays where the sea was found.
torpedo_seen() {
  local i
  e2e_game_running || e2e_fail "the game ended"
  for i in 1 2 3 4; do timeout 10 grim "$E2E_TMP/flight$i.png" 2>/dev/null || return 1; done
  for i in 1 2 3 4; do
    SNAP_FILE=$E2E_TMP/flight$i.rgb
    convert "$E2E_TMP/flight$i.png" -depth 8 "rgb:$SNAP_FILE" || return 1
    [ "$(stat -c %s "$SNAP_FILE")" -eq $((SNAP_W * SNAP_H * 3)) ] || return 1
    [ "$(e2e_box_where "$E2E_TORPEDO_GOLD" "$SEA_L" "$SEA_T" "$SEA_R" "$sky")" != none ] && return 0
  done
  return 1
}
timeout 10 wtype -s 700 -k Up || e2e_fail "could not type Up"
e2e_wait_until 60 "a torpedo in flight after Up" torpedo_seen

# The close box's request ends the game, with nothing printed. A game
# still running long after the request is a fault, never a skip (the close
# under load is tested fifty times over in close_under_load_e2e.sh): its
# threads are written down and the test fails.
timeout 10 swaymsg "[title=\"Новый старт\"] kill" >/dev/null || e2e_fail "swaymsg kill failed"
for _ in $(seq 300); do
  e2e_game_running || break
  sleep 0.1
done
if e2e_game_running; then
  e2e_log "the game still runs 30 s after the close request; its threads (name, wait channel, system call):"
  for game in $(e2e_game_process); do
    for task in /proc/"$game"/task/*; do
      e2e_log "  $(cat "$task/comm") $(cat "$task/wchan") $(cut -d' ' -f1 "$task/syscall")"
    done
  done
  e2e_fail "the game did not end on the close request"
fi
e2e_log "ok: the game ended on the close request"
wait "$GAME_PID"
rc=$?
e2e_check "the game exited with 0 (it gave $rc)" [ "$rc" -eq 0 ]
e2e_check "the game printed nothing on stderr" eval '[ -z "$(e2e_sway_stderr "$E2E_TMP/game.log")" ]'
e2e_check "the game printed nothing on stdout" eval '[ ! -s "$E2E_TMP/game.out" ]'
