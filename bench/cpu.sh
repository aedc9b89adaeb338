#!/usr/bin/env bash
# CPU per second in play, the whole program against its floor, under Xvfb
# with a window manager: the game, and floor_window --menu --sprites (the
# menu bar and two timers moving a torpedo-sized and a ship-sized
# rectangle with update(rect)), driven by the same keys through the X
# server as a player would type them: Enter (a ship crosses), Up (a
# torpedo flies), then Up every second, so that the torpedo never reaches
# the ship's band and the round never ends, and Enter again halfway (a new
# ship period, 15 to 44 ms in both programs). CPU time of all the
# program's threads over BENCH_CPU_SECONDS (10), from
# /proc/<pid>/task/*/schedstat. BENCH_CPU_RUNS rounds (7), the two in
# turning order. Each program runs on two CPUs of its own (taskset); the
# loaded rows put two busy loops on those same two CPUs.
#
#   bench/cpu.sh <build dir> [game binary]
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:?usage: cpu.sh <build dir> [game binary]}" && pwd)
GAME=$(bench_game "$BUILD" "${2:-}")
RUNS=${BENCH_CPU_RUNS:-7}
PLAY=${BENCH_CPU_SECONDS:-10}

names=(game floor)
commands=("$GAME" "$BUILD/bench/floor_window --menu --sprites")

oncpu() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { printf "%.0f\n", s }'; }

# start_round <pid> <window>: types Enter and Up until the program's timers
# run (it wakes more than 60 times in half a second): a window just
# activated may not have the keyboard yet.
start_round() {
  local w0
  for _ in 1 2 3 4 5; do
    timeout 10 xdotool windowactivate --sync "$2" 2>/dev/null
    sleep 0.3
    taskset -c "$BENCH_OTHERS" xdotool key Return Up
    w0=$(switches "$1")
    sleep 0.5
    [ $(($(switches "$1") - w0)) -gt 60 ] && return 0
  done
  return 1
}

# One run: prints the program's CPU milliseconds per second of play.
measure() {  # measure <index>
  local pid win t0 c0 t1 c1 s
  for _ in 1 2 3; do
    # shellcheck disable=SC2086
    (cd "$BENCH_ASSETS" && exec taskset -c "$BENCH_PAIR" ${commands[$1]}) >/dev/null 2>&1 &
    pid=$!
    BENCH_PIDS+=("$pid")
    win=$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    if [ -n "$win" ] && start_round "$pid" "$win"; then
      t0=$(date +%s%N) c0=$(oncpu $pid)
      for ((s = 1; s <= PLAY; s++)); do
        sleep 1
        if [ $s -eq $((PLAY / 2)) ]; then
          taskset -c "$BENCH_OTHERS" xdotool key Return Up
        else
          taskset -c "$BENCH_OTHERS" xdotool key Up
        fi
      done
      t1=$(date +%s%N) c1=$(oncpu $pid)
      kill -TERM $pid 2>/dev/null
      wait $pid 2>/dev/null
      awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.3f\n", c / t * 1000 }'
      return 0
    fi
    # A window lost by a window manager just started, or one that never
    # took the keys: made again.
    kill -TERM $pid 2>/dev/null
    wait $pid 2>/dev/null
  done
  echo "bench: ${names[$1]} showed no window" >&2
  exit 1
}

# rounds <label>: RUNS rounds of both; the figures in $BENCH_TMP/<label>.<name>.
rounds() {
  local r k i
  for ((r = 0; r < RUNS; r++)); do
    for ((k = 0; k < 2; k++)); do
      i=$(((r + k) % 2))
      echo "$r $(measure $i)" >>"$BENCH_TMP/$1.${names[$i]}"
    done
  done
}
column() { sort -n "$BENCH_TMP/$1" | awk '{ print $2 }'; }
report() {  # report <label> <description> [goal of the ratio's median]
  local ratio verdict="" status=0
  ratio=$(paste <(column "$1.game") <(column "$1.floor") | awk '{ printf "%.4f\n", $1 / $2 }')
  [ -z "${3:-}" ] || verdict="   goal <= $3: $(bench_verdict "$(bench_stats <<<"$ratio" | awk '{ print $1 }')" "$3")" || status=1
  printf '  %-36s %-20s %-20s %s [%s]%s\n' "$2" "$(column "$1.game" | bench_spread %.2f)" \
    "$(column "$1.floor" | bench_spread %.2f)" "$(bench_spread %.3f <<<"$ratio")" \
    "$(bench_stats <<<"$ratio" | awk '{ printf "%.3f-%.3f", $2, $3 }')" "$verdict"
  return $status
}

bench_start_display --wm || exit 1
sleep 1
rounds idle
bench_busy_start 2 "$BENCH_PAIR"
rounds loaded
bench_busy_stop

echo "CPU in play under Xvfb + openbox, ms of CPU per second: $RUNS rounds of both, turning order, $PLAY s each; median (min-max)"
echo "  game: $GAME; programs on CPUs $BENCH_PAIR"
printf '  %-36s %-20s %-20s %s\n' "" "game" "floor (2 timers)" "game / floor [q1-q3]"
failed=0
report idle "idle machine" 1.0 || failed=1
report loaded "2 busy loops on the program's CPUs"
exit $failed
