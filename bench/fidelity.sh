#!/usr/bin/env bash
# Timer fidelity on the real event loop: offscreen and in a real window
# under Xvfb, the program on two CPUs of its own (taskset), idle and with
# two busy loops pinned to those same two CPUs, so that the load is on the
# program's cores and not on some of the machine's many others.
# BENCH_SECONDS per ship interval (10).
#
#   bench/fidelity.sh <build dir>
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:?usage: fidelity.sh <build dir>}" && pwd)
PROGRAM=$BUILD/bench/timer_fidelity
SECONDS_EACH=${BENCH_SECONDS:-10}

# A window that is never painted (seen now and then with a window manager
# just started: the window stays unmanaged) ends the program with 3; the
# run is then made again, up to twice.
run() {  # run <label> [taskset cpus]
  local label=$1 cpus=${2:-} rc
  local pin=()
  [ -n "$cpus" ] && pin=(taskset -c "$cpus")
  for _ in 1 2 3; do
    "${pin[@]}" "$PROGRAM" --seconds "$SECONDS_EACH" --label "$label" 15 44 2>/dev/null
    rc=$?
    [ $rc -ne 3 ] && return $rc
    echo "  ($label: the window was never painted; run again)"
  done
}

echo "Timer fidelity: $SECONDS_EACH s per ship interval, the program on CPUs $BENCH_PAIR; goal: TM1 >= 0.99 of nominal, p99 gap < 12 ms"
QT_QPA_PLATFORM=offscreen run idle "$BENCH_PAIR"
bench_busy_start 2 "$BENCH_PAIR"
QT_QPA_PLATFORM=offscreen run "2 busy on its cpus" "$BENCH_PAIR"
bench_busy_stop

bench_start_display --wm || exit 1
QT_QPA_PLATFORM=xcb run idle "$BENCH_PAIR"
bench_busy_start 2 "$BENCH_PAIR"
QT_QPA_PLATFORM=xcb run "2 busy on its cpus" "$BENCH_PAIR"
bench_busy_stop
