#!/usr/bin/env bash
# Start-up against the floor, under Xvfb with a window manager: the time
# from process start to the end of the first paint, and the peak resident
# memory, for the game, for floor_window (one empty window) and for
# floor_window --menu (the same with the game's menu bar), run in turn
# BENCH_RUNS times each (7). Each process is ended half a second after its
# first paint.
#
#   bench/startup.sh <build dir>
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:?usage: startup.sh <build dir>}" && pwd)
RUNS=${BENCH_RUNS:-7}
STAMP=$BUILD/bench/stamp_exec

# One run: prints "<startup ms> <peak kB>".
measure() {  # measure <program> [argument]
  local program=$1 arg=${2:-} err=$BENCH_TMP/err.$RANDOM times=$BENCH_TMP/time.$RANDOM timer child
  (cd "$BENCH_ASSETS" && TORPEDO_REPORT_FIRST_PAINT=1 exec /usr/bin/time -v -o "$times" "$STAMP" "$program" $arg) 2>"$err" &
  timer=$!
  BENCH_PIDS+=($timer)
  local painted=1
  bench_wait_for "grep -q first-paint-monotonic-ns '$err'" 5 || painted=0
  [ $painted = 1 ] && sleep 0.5
  child=$(cat "/proc/$timer/task/$timer/children" 2>/dev/null | awk '{print $1}')
  [ -n "$child" ] && kill -TERM "$child" 2>/dev/null
  wait "$timer" 2>/dev/null
  local start paint kb
  start=$(awk '/^start-monotonic-ns/ {print $2; exit}' "$err")
  paint=$(awk '/^first-paint-monotonic-ns/ {print $2; exit}' "$err")
  kb=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$times")
  if [ $painted = 0 ] || [ -z "$start" ] || [ -z "$paint" ] || [ -z "$kb" ]; then
    echo "$(basename "$program") $arg: no first paint within 5 s" >>"$BENCH_TMP/unpainted"
    RETRIES=$((${RETRIES:-0} + 1))
    [ $RETRIES -le 5 ] || { echo "bench: too many runs without a first paint" >&2; exit 1; }
    measure "$@"  # once more: see the note on unpainted runs below
  else
    echo "$(( (paint - start) / 1000 )) $kb" | awk '{printf "%.1f %d\n", $1 / 1000, $2}'
  fi
}

median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

bench_start_display --wm || exit 1
game=() floor=() menu=()
for ((i = 0; i < RUNS; i++)); do
  floor+=("$(measure "$BUILD/bench/floor_window")")
  game+=("$(measure "$BUILD/src/torpedo")")
  menu+=("$(measure "$BUILD/bench/floor_window" --menu)")
done

column() { printf '%s\n' "${@:2}" | cut -d' ' -f"$1" | median; }
gt=$(column 1 "${game[@]}") gm=$(column 2 "${game[@]}")
ft=$(column 1 "${floor[@]}") fm=$(column 2 "${floor[@]}")
mt=$(column 1 "${menu[@]}") mm=$(column 2 "${menu[@]}")
echo "Start-up under Xvfb + openbox, $RUNS runs each, in turn (median; goal: game <= 1.15 x floor)"
echo "  runs, game (ms kB):         ${game[*]}"
echo "  runs, floor (ms kB):        ${floor[*]}"
echo "  runs, floor + menu (ms kB): ${menu[*]}"
if [ -s "$BENCH_TMP/unpainted" ]; then
  # Seen now and then with a window manager just started: the window stays
  # unmanaged and is never painted. Such runs are left out and repeated.
  echo "  runs repeated for want of a first paint: $(wc -l <"$BENCH_TMP/unpainted") ($(sort "$BENCH_TMP/unpainted" | uniq -c | tr -s ' ' | paste -sd, -))"
fi
awk -v gt="$gt" -v ft="$ft" -v mt="$mt" -v gm="$gm" -v fm="$fm" -v mm="$mm" 'BEGIN {
  printf "  %-28s %9s %9s %7s %12s %7s\n", "", "game", "floor", "ratio", "floor+menu", "ratio"
  printf "  %-28s %9.1f %9.1f %7.2f %12.1f %7.2f\n", "to first painted frame (ms)", gt, ft, gt / ft, mt, gt / mt
  printf "  %-28s %9d %9d %7.2f %12d %7.2f\n", "peak resident memory (kB)", gm, fm, gm / fm, mm, gm / mm
}'
