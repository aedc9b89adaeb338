#!/usr/bin/env bash
# Idle cost: the game started with no round running, under Xvfb (with and
# without a window manager) and under the Wayland compositors that are
# installed (sway headless, Weston nested, mutter headless); 3 s after its
# first paint, the CPU time it uses and the times its threads wake over
# the next BENCH_IDLE_SECONDS (10). CPU time from /proc/<pid>/stat (utime
# + stime, in clock ticks) and, finer, from /proc/<pid>/task/*/schedstat
# (nanoseconds on a CPU); wake-ups are the context switches of all its
# threads. Exits 1 when the goal is missed anywhere: under 10 ms of CPU
# and less than one wake-up a second.
#
#   bench/idle.sh <build dir> [game binary]
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:?usage: idle.sh <build dir> [game binary]}" && pwd)
GAME=$(bench_game "$BUILD" "${2:-}")
IDLE=${BENCH_IDLE_SECONDS:-10}
HZ=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
oncpu() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END { printf "%.0f\n", s }'; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END { printf "%.0f\n", s }'; }

# The window system the game is started on: env's arguments.
ON=()

measure() {  # measure <label> [--round]
  local err=$BENCH_TMP/idle.$RANDOM pid
  (cd "$BENCH_ASSETS" && TORPEDO_BENCH_REPORT_FIRST_PAINT=1 exec env "${ON[@]}" "$GAME") 2>"$err" &
  pid=$!
  BENCH_PIDS+=("$pid")
  if ! bench_wait_for "grep -q first-paint-monotonic-ns '$err'" 5; then
    # Seen now and then with a window manager just started: the window
    # stays unmanaged and is never painted. Start again.
    echo "  (no first paint within 5 s: started again)"
    RETRIES=$((${RETRIES:-0} + 1))
    [ $RETRIES -le 3 ] || { echo "bench: the game never painted" >&2; exit 1; }
    kill -TERM $pid 2>/dev/null
    wait $pid 2>/dev/null
    measure "$@"
    return
  fi
  if [ "${2:-}" = "--round" ]; then
    # For contrast: Enter starts a round (only the ship moves; TM2 ticks).
    # Found by its process, not by its Russian caption, which a search
    # outside a UTF-8 locale cannot match; never waited for without end.
    local win
    win=$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    { [ -n "$win" ] && timeout 10 xdotool windowactivate --sync "$win" key Return 2>/dev/null; } ||
      echo "bench: could not press Enter in the game" >&2
  fi
  sleep 3
  local t0 c0 s0 t1 c1 s1
  t0=$(ticks $pid) c0=$(oncpu $pid) s0=$(switches $pid)
  sleep "$IDLE"
  t1=$(ticks $pid) c1=$(oncpu $pid) s1=$(switches $pid)
  kill -TERM $pid 2>/dev/null
  wait $pid 2>/dev/null
  # A round is there for contrast: it has no goal.
  local judged=1
  [ "${2:-}" = --round ] && judged=0
  awk -v l="$1" -v s="$IDLE" -v t=$((t1 - t0)) -v hz="$HZ" -v c=$((c1 - c0)) -v w=$((s1 - s0)) -v judged=$judged 'BEGIN {
    met = c / 1e6 < 10 && w < s
    printf "  %-24s %8.1f ms (stat) %9.3f ms (schedstat) %6d wake-ups (%.1f/s)%s\n", l, 1000 * t / hz, c / 1e6, w, w / s,
      judged ? (met ? "   met" : "   MISSED") : ""
    exit judged && !met
  }'
}

echo "Idle cost over $IDLE s with no round running (goal: under 10 ms of CPU, less than one wake-up a second)"
failed=0
bench_start_display --wm || exit 1
ON=(QT_QPA_PLATFORM=xcb)
measure "Xvfb + openbox" || failed=1
measure "for contrast: a round" --round
bench_start_display || exit 1
measure "Xvfb, no window manager" || failed=1
export XDG_RUNTIME_DIR=$BENCH_TMP/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
if command -v sway >/dev/null; then
  bench_start_sway || exit 1
  ON=(-u DISPLAY WAYLAND_DISPLAY="$SWAY_DISPLAY" QT_QPA_PLATFORM=wayland)
  measure "sway headless" || failed=1
fi
if command -v weston >/dev/null; then
  bench_start_weston_nested || exit 1
  ON=(-u DISPLAY WAYLAND_DISPLAY="$WESTON_DISPLAY" QT_QPA_PLATFORM=wayland)
  measure "Weston nested" || failed=1
fi
if bench_has_mutter "$BUILD"; then
  bench_start_mutter || exit 1
  ON=(-u DISPLAY -u DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY="$MUTTER_DISPLAY" QT_QPA_PLATFORM=wayland)
  measure "mutter headless" || failed=1
fi
exit $failed
