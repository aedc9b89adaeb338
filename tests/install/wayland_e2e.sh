#!/usr/bin/env bash
# The game on a Wayland compositor, natively (no X server anywhere): Weston's
# headless backend, the game started from the pictures' folder with Qt's
# Wayland platform. It must keep running, print nothing, and show its sea
# with the launcher at the bottom middle in a window of its own size.
#
#   wayland_e2e.sh <game binary> <folder with the pictures>
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1"
assets=${2:?the folder with the pictures}

command -v weston >/dev/null || { e2e_log "missing tool: weston (scripts/install-deps)"; exit 2; }
command -v weston-screenshooter >/dev/null || { e2e_log "missing tool: weston-screenshooter"; exit 2; }
command -v convert >/dev/null || { e2e_log "missing tool: convert"; exit 2; }

# A private runtime folder (0700, as Weston and Qt want it) with a short
# path: the compositor's socket lives there, and socket paths are limited to
# about a hundred bytes, less than a deep build tree may need.
XDG_RUNTIME_DIR=$(mktemp -d /tmp/torpedo-wl.XXXXXX) || e2e_fail "no runtime folder"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
trap 'e2e_cleanup; rm -rf "$XDG_RUNTIME_DIR"' EXIT
socket=wayland-torpedo
e2e_spawn weston weston --backend=headless-backend.so --use-pixman --no-config \
  --socket="$socket" --idle-time=0 --width=1280 --height=1024 --debug
weston_pid=$E2E_LAST_PID
e2e_wait_until 30 "Weston's socket" \
  eval "[ -S '$XDG_RUNTIME_DIR/$socket' ] || { kill -0 $weston_pid 2>/dev/null || e2e_fail 'Weston ended'; false; }"
e2e_log "Weston on $socket"

export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
# stderr alone, so that nothing the game prints goes unnoticed.
timeout -k 5 "$E2E_MAX_SECONDS" bash -c 'cd "$1" && exec "$2"' game "$assets" "$E2E_GAME" \
  >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.log" &
GAME_PID=$!
E2E_PIDS+=("$GAME_PID")

# The screen as Weston composes it, as raw RGB for the pixel helpers.
shot() {
  local dir=$E2E_TMP/shots
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && timeout 10 weston-screenshooter >/dev/null 2>&1) || return 1
  local png
  png=$(ls "$dir"/*.png 2>/dev/null | head -n 1)
  [ -n "$png" ] || return 1
  SNAP_FILE=$E2E_TMP/screen.rgb
  read -r SNAP_W SNAP_H < <(identify -format '%w %h\n' "$png")
  convert "$png" -depth 8 "rgb:$SNAP_FILE" && cp "$png" "$E2E_TMP/screen.png"
}
CLIENT_TOP=0

sea_shown() {
  e2e_game_running || e2e_fail "the game ended"
  shot || return 1
  local l t r b
  read -r l t r b _ < <(e2e_colour_box "$E2E_SEA" 0 0 "$SNAP_W" "$SNAP_H")
  [ "$l" != none ] && [ $((r - l)) -gt 400 ]
}
e2e_wait_until 30 "the sea on the screen" sea_shown

# A few seconds of running, with nothing started: no crash, no output.
sleep 3
e2e_check "the game still runs" e2e_game_running
# GAME_PID is the time limit's; the game is its child.
game=$(pgrep -P "$GAME_PID" | head -n 1)
e2e_check "the game loaded Qt's Wayland platform plugin" \
  grep -q '/platforms/libqwayland' "/proc/$game/maps"
e2e_check "the game printed nothing on stderr" eval '[ ! -s "$E2E_TMP/game.log" ]'
e2e_check "the game printed nothing on stdout" eval '[ ! -s "$E2E_TMP/game.out" ]'

shot || e2e_fail "no screenshot"
read -r l t r b _ < <(e2e_colour_box "$E2E_SEA" 0 0 "$SNAP_W" "$SNAP_H")
# The window's icon, at the left of its title bar, has the sea's colour
# too: the sea's top is looked for right of it.
read -r _ t _ _ _ < <(e2e_colour_box "$E2E_SEA" $((l + 40)) 0 "$r" "$SNAP_H")
e2e_log "sea: $l $t $r $b on a ${SNAP_W}x$SNAP_H screen"
# The window is 862 x 661 with its decorations, which Qt draws itself here:
# the sea is a little narrower and, below the title and the menu bar, lower.
w=$((r - l))
h=$((b - t))
e2e_check "the sea is about as wide as the window ($w)" eval '[ $w -ge 842 ] && [ $w -le 862 ]'
e2e_check "the sea is about as high as the window ($h)" eval '[ $h -ge 540 ] && [ $h -le 661 ]'

read -r ol ot or ob _ < <(e2e_colour_box "$E2E_OLIVE" "$l" "$t" "$r" "$b")
e2e_check "there is an olive launcher on the sea" eval '[ "$ol" != none ]'
e2e_log "launcher: $ol $ot $or $ob"
e2e_check "the launcher stands on the bottom edge" eval '[ $ob -eq $b ]'
e2e_check "the launcher stands in the middle" eval '[ $(((ol + or) / 2 - (l + r) / 2)) -ge -2 ] && [ $(((ol + or) / 2 - (l + r) / 2)) -le 2 ]'

# Weston draws no window frames: Qt's own, with the caption and the close
# box, stays above the menu bar, a light band more than twice the menu bar's
# height (about 49 rows with it, 19 for the menu bar alone).
band=$(e2e_rows $((t - 80)) "$t" | awk -v l="$l" -v r="$r" '
  { for (x = l; x < r; x += 5) light[NR, x] = $(3 * x + 1) >= 200 && $(3 * x + 2) >= 200 && $(3 * x + 3) >= 200 }
  END { for (x = l; x < r; x += 5) { n = 0; for (y = NR; y >= 1 && light[y, x]; y--) n++; if (n > best) best = n }
        print best + 0 }')
e2e_check "Qt's frame stands above the menu bar ($band light rows)" [ "$band" -ge 35 ]

# The app_id the game gives its window, as the compositor is told it: the
# menu entry's name, so that a dock can match the window to the entry. A
# second run of the game, with the client's side of the protocol logged.
WAYLAND_DEBUG=client timeout -k 5 "$E2E_MAX_SECONDS" bash -c 'cd "$1" && exec "$2"' game "$assets" "$E2E_GAME" \
  >/dev/null 2>"$E2E_TMP/protocol.log" &
traced=$!
E2E_PIDS+=("$traced")
app_id_set() {
  kill -0 "$traced" 2>/dev/null || e2e_fail "the traced game ended"
  grep -q 'xdg_toplevel@[0-9]*\.set_app_id(' "$E2E_TMP/protocol.log"
}
e2e_wait_until 30 "the traced game to set its app_id" app_id_set
app_id=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$E2E_TMP/protocol.log" | tail -n 1)
e2e_check "the app_id is io.github.torpedo.Torpedo (got \"$app_id\")" [ "$app_id" = io.github.torpedo.Torpedo ]
