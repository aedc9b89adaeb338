#!/usr/bin/env bash
# Everything `make bench` prints: the machine; the whole program against
# its floor programs (start-up and memory under X11, CPU in play, Wayland
# against X11); timer fidelity; idle cost; the first beep; and, last, the
# handlers alone against their floors, a diagnosis without the paint.
#
#   bench/run-all.sh <build dir> [game binary]
#
# The game binary defaults to the build's own; give another build's to
# measure it against the same floors.
set -uo pipefail
BUILD=$(cd "${1:?usage: run-all.sh <build dir> [game binary]}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
trap - EXIT
rm -rf "$BENCH_TMP"
GAME=$(bench_game "$BUILD" "${2:-}")

# Each part's heading says how long the run has taken so far, so that a
# reader sees it move on (the whole takes about ten minutes).
section() { printf '\n== %s == (%d min %02d s in)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

bench_machine
bench_load start
section "Start-up and memory against the floors (X11)"
"$HERE/startup.sh" "$BUILD" "$GAME"
bench_load
section "CPU in play against the floor"
"$HERE/cpu.sh" "$BUILD" "$GAME"
bench_load
section "Wayland against X11"
"$HERE/wayland.sh" "$BUILD" "$GAME"
bench_load
section "Hostile ship pictures"
"$HERE/hostile_sprites.sh" "$BUILD" "$GAME"
bench_load
section "Timer fidelity"
"$HERE/fidelity.sh" "$BUILD"
bench_load
section "Idle"
"$HERE/idle.sh" "$BUILD" "$GAME"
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
printf '\nmake bench: done in %d min %02d s\n' $((SECONDS / 60)) $((SECONDS % 60))
