#!/usr/bin/env bash
# Everything `make bench` prints: the machine; the whole program against
# its floor programs (start-up and memory under X11, CPU in play, Wayland
# against X11); timer fidelity; idle cost; the first beep; and, last, the
# handlers alone against their floors, a diagnosis without the paint.
#
#   bench/run-all.sh [--quick] <build dir> [game binary]
#
# The game binary defaults to the build's own; give another build's to
# measure it against the same floors. With --quick, only start-up against
# the floors, CPU in play under Wayland against X11 and key to frame, with
# fewer rounds: about three and a half minutes instead of about fifteen.
set -uo pipefail
quick=0
if [ "${1:-}" = --quick ]; then
  quick=1
  shift
fi
BUILD=$(cd "${1:?usage: run-all.sh [--quick] <build dir> [game binary]}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
trap - EXIT
rm -rf "$BENCH_TMP"
GAME=$(bench_game "$BUILD" "${2:-}")

# Each part's heading says how long the run has taken so far, so that a
# reader sees it move on.
section() { printf '\n== %s == (%d min %02d s in)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

bench_machine
bench_load start
failed=0
if [ $quick -eq 1 ]; then
  echo "the quick subset, about three and a half minutes (make bench takes about fifteen)"
  section "Start-up and memory against the floors (X11), 5 rounds"
  BENCH_RUNS=5 "$HERE/startup.sh" "$BUILD" "$GAME" || failed=1
  section "CPU in play, Wayland against X11, 3 rounds"
  BENCH_PLAY_RUNS=3 "$HERE/play_wayland.sh" "$BUILD" "$GAME" || failed=1
  section "Key to frame under Wayland"
  BENCH_KEYS=12 "$HERE/key_to_frame.sh" "$BUILD" "$GAME" || failed=1
  bench_load end
  printf '\nmake bench-quick: done in %d min %02d s%s\n' $((SECONDS / 60)) $((SECONDS % 60)) \
    "$([ $failed -eq 0 ] || echo '; a goal was missed')"
  exit $failed
fi
echo "the whole run takes about fifteen minutes; make bench-quick gives the main figures in about three and a half"
section "Start-up and memory against the floors (X11)"
"$HERE/startup.sh" "$BUILD" "$GAME" || failed=1
bench_load
section "CPU in play against the floor"
"$HERE/cpu.sh" "$BUILD" "$GAME" || failed=1
bench_load
section "Wayland against X11"
"$HERE/wayland.sh" "$BUILD" "$GAME"
bench_load
section "CPU in play, Wayland against X11"
"$HERE/play_wayland.sh" "$BUILD" "$GAME" || failed=1
bench_load
section "Key to frame under Wayland"
"$HERE/key_to_frame.sh" "$BUILD" "$GAME" || failed=1
bench_load
section "Hostile ship pictures"
"$HERE/hostile_sprites.sh" "$BUILD" "$GAME"
bench_load
section "Timer fidelity"
"$HERE/fidelity.sh" "$BUILD"
bench_load
section "Idle"
"$HERE/idle.sh" "$BUILD" "$GAME" || failed=1
bench_load
section "First beep"
"$HERE/beep.sh" "$BUILD"
bench_load
section "Handlers alone against their floors (offscreen, without the paint)"
# On a screen as large as a desktop's, so that the window keeps its bounds
# (the offscreen platform's own screen is 800 x 800, and the window would be
# fitted to it).
screen=$(mktemp --suffix=.json)
echo '{"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}' >"$screen"
QT_QPA_PLATFORM="offscreen:configfile=$screen" "$BUILD/bench/handler_bench" --benchmark_color=false 2>/dev/null
rm -f "$screen"
bench_load end
printf '\nmake bench: done in %d min %02d s%s\n' $((SECONDS / 60)) $((SECONDS % 60)) \
  "$([ $failed -eq 0 ] || echo '; a goal was missed')"
exit $failed
