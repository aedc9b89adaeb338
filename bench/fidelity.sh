#!/usr/bin/env bash
# Timer fidelity on the real event loop: offscreen and in a real window
# under Xvfb, idle and with two other cores busy, and squeezed onto two
# cores with both of them busy. BENCH_SECONDS per ship interval (10).
#
#   bench/fidelity.sh <build dir>
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:?usage: fidelity.sh <build dir>}" && pwd)
PROGRAM=$BUILD/bench/timer_fidelity
SECONDS_EACH=${BENCH_SECONDS:-10}

run() {  # run <label> [taskset cpus]
  local label=$1 cpus=${2:-}
  if [ -n "$cpus" ]; then
    taskset -c "$cpus" "$PROGRAM" --seconds "$SECONDS_EACH" --label "$label" 15 44 2>/dev/null
  else
    "$PROGRAM" --seconds "$SECONDS_EACH" --label "$label" 15 44 2>/dev/null
  fi
}

echo "Timer fidelity: $SECONDS_EACH s per ship interval; goal: TM1 >= 0.99 of nominal, p99 gap < 12 ms"
QT_QPA_PLATFORM=offscreen run idle
bench_busy_start 2
QT_QPA_PLATFORM=offscreen run "2 busy"
bench_busy_stop

bench_start_display --wm || exit 1
QT_QPA_PLATFORM=xcb run idle
bench_busy_start 2
QT_QPA_PLATFORM=xcb run "2 busy"
bench_busy_stop
bench_busy_start 2 0,1
QT_QPA_PLATFORM=xcb run "2 cpus busy" 0,1
bench_busy_stop
