#!/usr/bin/env bash
# Start-up of the whole program against its floors, under Xvfb with a
# window manager: the time from the program's exec to its first dark-blue
# pixel on the screen, read by an X client of our own (first_pixel), and
# its peak and steady resident memory one second later (and, to tell
# where the time goes, the CPU time it had used by then), for the game,
# floor_window (one bare dark-blue window) and floor_window --menu (the
# same with the game's menu bar and drop-downs). BENCH_RUNS rounds (11);
# each round runs the three once, in an order that turns by one each
# round, so that none always runs first or right after another. Ratios
# are taken within a round.
#
#   bench/startup.sh <build dir> [game binary]
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:?usage: startup.sh <build dir> [game binary]}" && pwd)
GAME=$(bench_game "$BUILD" "${2:-}")
RUNS=${BENCH_RUNS:-11}
PROBE=$BUILD/bench/first_pixel
# A point inside every program's dark-blue area: the windows stand at
# 692, 279 with 862 x 661 pixels.
PIXEL=1123,620,000099

names=(game floor menu)
commands=("$GAME" "$BUILD/bench/floor_window" "$BUILD/bench/floor_window --menu")

# One run, the program on the pair of CPUs and the probe on the others:
# prints "<ms> <peak kB> <steady kB> <CPU ms>".
measure() {  # measure <index>
  local line
  for _ in 1 2 3 4; do
    # shellcheck disable=SC2086
    line=$(cd "$BENCH_ASSETS" && taskset -c "$BENCH_OTHERS" "$PROBE" --cpus "$BENCH_PAIR" --pixel "$PIXEL" -- ${commands[$1]} 2>/dev/null) &&
      { echo "$line"; return 0; }
    # Seen now and then with a window manager just started: the window
    # stays unmanaged and is never painted. Such a run is made again.
    echo "${names[$1]}" >>"$BENCH_TMP/unpainted"
  done
  echo "bench: ${names[$1]} never painted" >&2
  exit 1
}

bench_start_display --wm || exit 1
sleep 1
for ((r = 0; r < RUNS; r++)); do
  for ((k = 0; k < 3; k++)); do
    i=$(((r + k) % 3))
    echo "$r $(measure $i)" >>"$BENCH_TMP/${names[$i]}"
  done
done

# column <name> <field>: that figure of every run, in round order.
column() { sort -n "$BENCH_TMP/$1" | awk -v f=$(($2 + 1)) '{ print $f }'; }
# ratio <a> <b> <field>: a / b within each round.
ratio() { paste <(column "$1" "$3") <(column "$2" "$3") | awk '{ printf "%.4f\n", $1 / $2 }'; }

echo "Start-up under Xvfb + openbox: $RUNS rounds of the three, in turning order; median (min-max)"
echo "  game: $GAME"
printf '  %-34s %-22s %-22s %-22s\n' "" "game" "floor" "floor + menu bar"
printf '  %-34s %-22s %-22s %-22s\n' "to the first dark-blue pixel (ms)" \
  "$(column game 1 | bench_spread %.1f)" "$(column floor 1 | bench_spread %.1f)" "$(column menu 1 | bench_spread %.1f)"
printf '  %-34s %-22s %-22s %-22s\n' "CPU time to that pixel (ms)" \
  "$(column game 4 | bench_spread %.1f)" "$(column floor 4 | bench_spread %.1f)" "$(column menu 4 | bench_spread %.1f)"
printf '  %-34s %-22s %-22s %-22s\n' "peak resident memory (kB)" \
  "$(column game 2 | bench_spread %.0f)" "$(column floor 2 | bench_spread %.0f)" "$(column menu 2 | bench_spread %.0f)"
printf '  %-34s %-22s %-22s %-22s\n' "steady resident memory (kB)" \
  "$(column game 3 | bench_spread %.0f)" "$(column floor 3 | bench_spread %.0f)" "$(column menu 3 | bench_spread %.0f)"
echo "  ratios within a round, median (min-max) [q1-q3]:"
failed=0
for f in 1:start-up:1.05 2:peak\ memory:1.10 3:steady\ memory:- 4:CPU\ to\ pixel:-; do
  IFS=: read -r field what goal <<<"$f"
  verdict=none
  [ "$goal" = - ] || verdict="<= $goal: $(bench_verdict "$(ratio game menu "$field" | bench_stats | awk '{ print $1 }')" "$goal")" || failed=1
  printf '    game / floor + menu bar, %-14s %s [%s]   goal %s\n' "$what" \
    "$(ratio game menu "$field" | bench_spread %.3f)" "$(ratio game menu "$field" | bench_stats | awk '{ printf "%.3f-%.3f", $2, $3 }')" \
    "$verdict"
done
for f in 1:start-up 2:peak\ memory; do
  IFS=: read -r field what <<<"$f"
  printf '    game / bare floor,        %-14s %s\n' "$what" "$(ratio game floor "$field" | bench_spread %.3f)"
done
if [ -s "$BENCH_TMP/unpainted" ]; then
  echo "  runs made again for want of a first paint: $(sort "$BENCH_TMP/unpainted" | uniq -c | tr -s ' ' | paste -sd, -)"
fi
exit $failed
