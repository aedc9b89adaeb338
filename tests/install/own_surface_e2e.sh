#!/usr/bin/env bash
# The client area's own Wayland surface under sway: a probe window changes
# its image in steps, each of which finds the other buffer a step behind,
# and the screen must show the last step exactly: green, with the two red
# squares and no trace of the black one drawn and wiped before. Skipped
# where the surface is not used (a Qt that copies only what changed).
#
#   own_surface_e2e.sh <probe binary>
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1"
for tool in sway swaymsg grim convert identify; do
  command -v "$tool" >/dev/null || { e2e_log "missing tool: $tool (scripts/install-deps)"; exit 2; }
done
run=$(mktemp -d /tmp/torpedo-own.XXXXXX) || e2e_fail "no runtime folder"
trap 'e2e_cleanup; rm -rf "$run"' EXIT
e2e_start_sway "$run"
export QT_QPA_PLATFORM=wayland

timeout -k 5 "$E2E_MAX_SECONDS" "$E2E_GAME" >"$E2E_TMP/probe.out" 2>"$E2E_TMP/probe.log" &
GAME_PID=$!
E2E_PIDS+=("$GAME_PID")
done_or_skipped() {
  grep -q -E '^(shown|the client area)' "$E2E_TMP/probe.out" && return 0
  kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the probe ended: $(cat "$E2E_TMP/probe.out" "$E2E_TMP/probe.log")"
  return 1
}
e2e_wait_until 30 "the probe's last step" done_or_skipped
if ! grep -q '^shown' "$E2E_TMP/probe.out"; then
  e2e_log "SKIPPED: $(cat "$E2E_TMP/probe.out")"
  exit 77
fi
# The compositor redraws only what was damaged: a buffer's stale pixels
# elsewhere would not show where the window stands. Moved, the window is
# drawn whole from the buffer it was last given.
sleep 0.5
timeout 10 swaymsg '[title="own-surface-probe"] move position 300 200' >/dev/null || e2e_fail "swaymsg move failed"
sleep 0.5
timeout 10 grim "$E2E_TMP/screen.png" || e2e_fail "grim failed"
SNAP_FILE=$E2E_TMP/screen.rgb
read -r SNAP_W SNAP_H < <(identify -format '%w %h\n' "$E2E_TMP/screen.png")
convert "$E2E_TMP/screen.png" -depth 8 "rgb:$SNAP_FILE"
CLIENT_TOP=0
read -r l t r b n < <(e2e_colour_box 00ff00 0 0 "$SNAP_W" "$SNAP_H")
e2e_check "the probe's green image is on the screen ($l $t $r $b)" [ "$l" != none ]
e2e_check "it is the image's size, 240 x 160 ($((r - l)) x $((b - t)))" [ $((r - l)) -eq 240 ] && [ $((b - t)) -eq 160 ]
read -r black _ < <(e2e_colour_box 000000 "$l" "$t" "$r" "$b")
e2e_check "no trace of the wiped black square" [ "$black" = none ]
read -r rl rt rr rb rn < <(e2e_colour_box ff0000 "$l" "$t" "$r" "$b")
e2e_check "the two red squares, 800 pixels, from (100, 100) to (200, 120) ($((rl - l)) $((rt - t)) $((rr - l)) $((rb - t)), $rn)" \
  [ "$((rl - l)) $((rt - t)) $((rr - l)) $((rb - t)) $rn" = "100 100 200 120 800" ]
e2e_check "the probe printed nothing on stderr" eval '[ ! -s "$E2E_TMP/probe.log" ]'
