#!/usr/bin/env bash
# The game under Wayland against the game under X11: start-up to the end of
# its first paint and peak and steady resident memory one second later
# (first_pixel --stamp: this tool cannot read a Wayland screen, so every
# start-up here, X11's too, is the program's own report, on the same clock
# as its exec), under Xvfb + openbox, under Weston's headless backend and
# under GNOME's compositor, mutter, headless (neither draws window frames:
# Qt draws the frame), and under sway's headless backend (the compositor
# draws frames). The compositors render in software. And whether the game
# maps a GPU driver under each. BENCH_RUNS rounds (11) of them all, in
# turning order; ratios within a round. A compositor that is not installed
# is left out, and said so.
#
#   bench/wayland.sh <build dir> [game binary]
source "$(dirname "$0")/lib.sh"
missing=()
BUILD=$(cd "${1:?usage: wayland.sh <build dir> [game binary]}" && pwd)
GAME=$(bench_game "$BUILD" "${2:-}")
RUNS=${BENCH_RUNS:-11}
PROBE=$BUILD/bench/first_pixel

bench_start_display --wm || exit 1
bench_start_weston || exit 1
names=(x11 weston)
if ! command -v mutter >/dev/null; then
  missing+=(mutter)
elif bench_start_mutter; then
  names+=(mutter)
else
  exit 1
fi
if ! command -v sway >/dev/null; then
  missing+=(sway)
elif bench_start_sway; then
  names+=(sway)
else
  exit 1
fi
sleep 1
export XDG_RUNTIME_DIR=$BENCH_TMP/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

environment() {  # environment <name>: the window system's variables
  case $1 in
    x11) echo "QT_QPA_PLATFORM=xcb DISPLAY=$DISPLAY" ;;
    weston) echo "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$WESTON_DISPLAY" ;;
    mutter) echo "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$MUTTER_DISPLAY" ;;
    sway) echo "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$SWAY_DISPLAY" ;;
  esac
}
measure() {  # measure <name>: "<ms> <peak kB> <steady kB> <CPU ms>"
  local line
  for _ in 1 2 3 4; do
    # shellcheck disable=SC2046
    line=$(cd "$BENCH_ASSETS" && env $(environment "$1") taskset -c "$BENCH_OTHERS" \
      "$PROBE" --cpus "$BENCH_PAIR" --stamp -- "$GAME" 2>/dev/null) && { echo "$line"; return 0; }
  done
  echo "bench: the game never painted under $1" >&2
  exit 1
}

started=$(bench_load start)
n=${#names[@]}
for ((r = 0; r < RUNS; r++)); do
  for ((k = 0; k < n; k++)); do
    name=${names[$(((r + k) % n))]}
    echo "$r $(measure "$name")" >>"$BENCH_TMP/$name"
  done
done

column() { sort -n "$BENCH_TMP/$1" | awk -v f=$(($2 + 1)) '{ print $f }'; }
ratio() { paste <(column "$1" "$3") <(column "$2" "$3") | awk '{ printf "%.4f\n", $1 / $2 }'; }
# gpu <name>: the GPU driver libraries the game has mapped there one second
# after its first paint ("none", or "no first paint" when it never painted).
gpu() {
  local pid found err=$BENCH_TMP/gpu.$1
  # shellcheck disable=SC2046
  (cd "$BENCH_ASSETS" && exec env $(environment "$1") TORPEDO_BENCH_REPORT_FIRST_PAINT=1 "$GAME") >/dev/null 2>"$err" &
  pid=$!
  BENCH_PIDS+=("$pid")
  if bench_wait_for "grep -q first-paint-monotonic-ns '$err'" 10; then
    sleep 1
    found=$(grep -o -E 'libEGL_mesa[^ ]*|libLLVM[^ ]*|libgallium[^ ]*|[a-z0-9_]*_dri\.so' "/proc/$pid/maps" 2>/dev/null | sort -u | paste -sd' ' -)
    found=${found:-none}
  else
    found="no first paint"
  fi
  kill -TERM $pid 2>/dev/null
  wait $pid 2>/dev/null
  echo "$found"
}

echo "The game under Wayland and X11: $RUNS rounds, turning order; median (min-max)"
echo "  game: $GAME"
echo "  $started; $(bench_load end)"
printf '  %-10s %-24s %-24s %-24s %s\n' "" "first paint (ms)" "peak memory (kB)" "steady memory (kB)" "GPU driver mapped"
for name in "${names[@]}"; do
  printf '  %-10s %-24s %-24s %-24s %s\n' "$name" "$(column "$name" 1 | bench_spread %.1f)" \
    "$(column "$name" 2 | bench_spread %.0f)" "$(column "$name" 3 | bench_spread %.0f)" "$(gpu "$name")"
done
echo "  ratios to X11 within a round, median (min-max) [q1-q3]; goals: memory <= 1.10, start-up <= 1.00"
quartiles() { bench_stats | awk '{ printf "%.3f-%.3f", $2, $3 }'; }
for name in "${names[@]:1}"; do
  printf '    %-8s first paint %s [%s]   peak memory %s [%s]   steady memory %s\n' "$name" \
    "$(ratio "$name" x11 1 | bench_spread %.3f)" "$(ratio "$name" x11 1 | quartiles)" \
    "$(ratio "$name" x11 2 | bench_spread %.3f)" "$(ratio "$name" x11 2 | quartiles)" \
    "$(ratio "$name" x11 3 | bench_spread %.3f)"
done
for name in "${missing[@]}"; do echo "  ($name is not installed: no figures under it)"; done
