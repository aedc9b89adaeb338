#!/usr/bin/env bash
# CPU per second in play under Wayland against X11: the game under Xvfb +
# openbox, under sway's headless backend (the compositor draws the frame),
# under Weston nested in an Xvfb of its own and under GNOME's mutter
# headless (Qt draws the frame), all rendering in software: sway and Weston
# with their pixman renderers, which read the client's buffer where it is,
# mutter through GL (Mesa's llvmpipe), which takes a copy of it. Each is
# driven by the keys a player types: Enter
# (a ship crosses), Up (a torpedo flies), Up again every second so that the
# torpedo never reaches the ship's band, and Enter halfway (a new ship
# period). X11 and nested Weston get their keys through the X server
# (xdotool), sway through one virtual keyboard for the whole play (wtype),
# mutter through one remote-desktop session for the whole play
# (bench/mutter_keys).
# CPU time of all the
# game's threads over BENCH_PLAY_SECONDS (10), from
# /proc/<pid>/task/*/schedstat; the game on two CPUs of its own, the
# compositors and tools on the others. BENCH_PLAY_RUNS rounds (5) of all
# of them in turning order; ratios to X11 within a round.
#
# Exits 1 when a goal is missed: under each compositor the median ratio
# to X11 at most 1.2 with Qt 6.8 or later, at most 1.5 with an older Qt.
# A compositor that is not installed is left out, and said so.
#
#   bench/play_wayland.sh <build dir> [game binary | floor]
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:?usage: play_wayland.sh <build dir> [game binary]}" && pwd)
if [ "${2:-}" = floor ]; then
  # The floor instead of the game: two timers moving two sprite-sized
  # rectangles with update(rect), driven by the same keys.
  PROGRAM=("$BUILD/bench/floor_window" --menu --sprites)
  GAME="${PROGRAM[*]}"
else
  GAME=$(bench_game "$BUILD" "${2:-}")
  PROGRAM=("$GAME")
fi
RUNS=${BENCH_PLAY_RUNS:-5}
PLAY=${BENCH_PLAY_SECONDS:-10}
# Every run draws the same ships (TORPEDO_BENCH_RANDOM_SEED), so that the ship's
# period, 15 to 44 ms at random, is the same in every round and under
# every window system, and the ratios compare like with like.
SEED=${BENCH_SEED:-1}

qt=$(pkg-config --modversion Qt6Core 2>/dev/null || echo 0)
case $qt in
  6.[0-7] | 6.[0-7].*) goal=1.5 ;;
  *) goal=1.2 ;;
esac

names=(x11)
missing=()
bench_start_display --wm || exit 1
X11_DISPLAY=$DISPLAY
if command -v sway >/dev/null && command -v wtype >/dev/null; then
  bench_start_sway || exit 1
  names+=(sway)
else
  missing+=("sway (with wtype)")
fi
if command -v weston >/dev/null; then
  bench_start_weston_nested || exit 1
  names+=(weston)
else
  missing+=(weston)
fi
if bench_has_mutter "$BUILD"; then
  bench_start_mutter || exit 1
  names+=(mutter)
else
  missing+=("mutter (with dbus-run-session, and bench/mutter_keys built)")
fi
sleep 1
export XDG_RUNTIME_DIR=$BENCH_TMP/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

oncpu() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { printf "%.0f\n", s }'; }

# keys <name> <key...>: types the keys to the game under that window system.
keys() {
  local name=$1
  shift
  # shellcheck disable=SC2046  # the keys' flags, split into words on purpose
  case $name in
    x11) DISPLAY=$X11_DISPLAY taskset -c "$BENCH_OTHERS" xdotool key "$@" 2>/dev/null ;;
    sway) WAYLAND_DISPLAY=$SWAY_DISPLAY taskset -c "$BENCH_OTHERS" timeout 10 wtype -s 300 $(printf -- '-k %s ' "$@") 2>/dev/null ;;
    weston)
      # With no window manager, the X keyboard goes to the window under the
      # pointer: Weston's output.
      DISPLAY=$WESTON_X taskset -c "$BENCH_OTHERS" xdotool mousemove 1900 1020 key "$@" 2>/dev/null
      ;;
    mutter) bench_mutter_keys "$BUILD" 10 $(printf -- '-k %s -s 300 ' "$@") ;;
  esac
}

start() {  # start <name>: the game, its pid in PID once it has painted
  local err=$BENCH_TMP/play.err
  : >"$err"
  case $1 in
    x11) (cd "$BENCH_ASSETS" && exec env -u WAYLAND_DISPLAY DISPLAY="$X11_DISPLAY" QT_QPA_PLATFORM=xcb \
      TORPEDO_BENCH_REPORT_FIRST_PAINT=1 TORPEDO_BENCH_RANDOM_SEED="$SEED" taskset -c "$BENCH_PAIR" "${PROGRAM[@]}") >/dev/null 2>"$err" & ;;
    sway) (cd "$BENCH_ASSETS" && exec env -u DISPLAY WAYLAND_DISPLAY="$SWAY_DISPLAY" QT_QPA_PLATFORM=wayland \
      TORPEDO_BENCH_REPORT_FIRST_PAINT=1 TORPEDO_BENCH_RANDOM_SEED="$SEED" taskset -c "$BENCH_PAIR" "${PROGRAM[@]}") >/dev/null 2>"$err" & ;;
    weston) (cd "$BENCH_ASSETS" && exec env -u DISPLAY WAYLAND_DISPLAY="$WESTON_DISPLAY" QT_QPA_PLATFORM=wayland \
      TORPEDO_BENCH_REPORT_FIRST_PAINT=1 TORPEDO_BENCH_RANDOM_SEED="$SEED" taskset -c "$BENCH_PAIR" "${PROGRAM[@]}") >/dev/null 2>"$err" & ;;
    mutter) (cd "$BENCH_ASSETS" && exec env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY="$MUTTER_DISPLAY" QT_QPA_PLATFORM=wayland \
      TORPEDO_BENCH_REPORT_FIRST_PAINT=1 TORPEDO_BENCH_RANDOM_SEED="$SEED" taskset -c "$BENCH_PAIR" "${PROGRAM[@]}") >/dev/null 2>"$err" & ;;
  esac
  PID=$!
  BENCH_PIDS+=("$PID")
  bench_wait_for "grep -q first-paint-monotonic-ns '$err'" 10
}

stop() { kill -TERM "$PID" 2>/dev/null; wait "$PID" 2>/dev/null; }

# start_round <name>: Enter and Up until the game's timers run (it wakes
# more than 60 times in half a second): a window just shown may not have
# the keyboard yet.
start_round() {
  local w0
  for _ in 1 2 3 4 5; do
    [ "$1" = x11 ] && timeout 10 xdotool search --sync --onlyvisible --pid "$PID" windowactivate --sync 2>/dev/null
    sleep 0.3
    keys "$1" Return Up
    w0=$(switches "$PID")
    sleep 0.5
    [ $(($(switches "$PID") - w0)) -gt 60 ] && return 0
  done
  return 1
}

measure() {  # measure <name>: ms of CPU per second of play
  local t0 c0 t1 c1 s
  for _ in 1 2 3; do
    if start "$1" && start_round "$1"; then
      t0=$(date +%s%N) c0=$(oncpu "$PID")
      if [ "$1" = sway ] || [ "$1" = mutter ]; then
        # One virtual keyboard for the whole play, as a player has one: a
        # new one each second would hand the game a new keymap each time.
        local typed=()
        for ((s = 1; s <= PLAY; s++)); do
          typed+=(-s 1000)
          [ $s -eq $((PLAY / 2)) ] && typed+=(-k Return)
          typed+=(-k Up)
        done
        if [ "$1" = sway ]; then
          WAYLAND_DISPLAY=$SWAY_DISPLAY taskset -c "$BENCH_OTHERS" timeout $((PLAY + 10)) wtype "${typed[@]}" 2>/dev/null
        else
          bench_mutter_keys "$BUILD" $((PLAY + 10)) "${typed[@]}"
        fi
      else
        for ((s = 1; s <= PLAY; s++)); do
          sleep 1
          if [ $s -eq $((PLAY / 2)) ]; then keys "$1" Return Up; else keys "$1" Up; fi &
        done
        wait $! 2>/dev/null
      fi
      t1=$(date +%s%N) c1=$(oncpu "$PID")
      stop
      awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.3f\n", c / t * 1000 }'
      return 0
    fi
    stop
  done
  echo "bench: the game did not play under $1" >&2
  exit 1
}

n=${#names[@]}
for ((r = 0; r < RUNS; r++)); do
  for ((k = 0; k < n; k++)); do
    name=${names[$(((r + k) % n))]}
    figure=$(measure "$name") || exit 1
    echo "$r $figure" >>"$BENCH_TMP/$name"
  done
done

column() { sort -n "$BENCH_TMP/$1" | awk '{ print $2 }'; }
ratio() { paste <(column "$1") <(column x11) | awk '{ printf "%.4f\n", $1 / $2 }'; }
echo "CPU in play, Wayland against X11: $RUNS rounds, turning order, $PLAY s each; median (min-max)"
echo "  game: $GAME (Qt $qt); game on CPUs $BENCH_PAIR; ships of seed $SEED"
printf '  %-40s %s\n' "x11 (Xvfb + openbox), ms per s" "$(column x11 | bench_spread %.2f)"
failed=0
for name in "${names[@]:1}"; do
  case $name in
    sway) what="sway headless (its own frame)" ;;
    weston) what="Weston nested (Qt's frame)" ;;
    mutter) what="mutter headless (Qt's frame)" ;;
  esac
  median=$(ratio "$name" | bench_stats | awk '{ print $1 }')
  verdict=$(bench_verdict "$median" "$goal") || failed=1
  printf '  %-40s %-22s ratio to x11 %s [%s], goal <= %s: %s\n' "$what, ms per s" \
    "$(column "$name" | bench_spread %.2f)" "$(ratio "$name" | bench_spread %.3f)" \
    "$(ratio "$name" | bench_stats | awk '{ printf "%.3f-%.3f", $2, $3 }')" "$goal" "$verdict"
done
for name in "${missing[@]}"; do echo "  ($name is not installed: no figures under it)"; done
exit $failed
