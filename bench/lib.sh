# shellcheck shell=bash
# Helpers of the measuring scripts: a private X server (and window
# manager), busy loops, and clean-up of every process started here, by
# its own id, when the script exits. Source it; needs no display.

set -uo pipefail
# The same in any locale the caller has: the game's caption and menus are
# Russian, and the tools that read them back must take them as UTF-8.
export LC_ALL=C.UTF-8 LANG=C.UTF-8

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BENCH_REPO=$(cd "$BENCH_DIR/.." && pwd)
# shellcheck disable=SC2034  # read by the scripts that source this file
BENCH_ASSETS=$BENCH_REPO/assets
BENCH_PIDS=()
BENCH_BUSY=()
BENCH_DIRS=()
BENCH_LATE=()
BENCH_TMP=$(mktemp -d "${TMPDIR:-/tmp}/torpedo-bench.XXXXXX")

bench_cleanup() {
  local pid
  for pid in "${BENCH_BUSY[@]}" "${BENCH_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${BENCH_BUSY[@]}" "${BENCH_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  # Processes that end by themselves once those above have ended (a session
  # bus runner, which takes its bus down when its program exits); ended
  # after two seconds if they did not.
  for pid in "${BENCH_LATE[@]}"; do
    bench_wait_for "! kill -0 $pid 2>/dev/null" 2 || kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  [ -n "${BENCH_KEEP:-}" ] && cp -r "$BENCH_TMP" "$BENCH_KEEP"; rm -rf "$BENCH_TMP" "${BENCH_DIRS[@]}"
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to $2 seconds (default 10) for the command in $1 to succeed.
bench_wait_for() {
  local deadline=$((SECONDS + ${2:-10}))
  until eval "$1"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.05
  done
}

# Starts Xvfb on a free display and exports DISPLAY; with --wm, openbox too.
bench_start_display() {
  local fdfile=$BENCH_TMP/display.$RANDOM
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
  BENCH_PIDS+=($!)
  bench_wait_for "[ -s '$fdfile' ]" 10 || { echo "bench: Xvfb did not start" >&2; return 1; }
  DISPLAY=":$(head -n1 "$fdfile")"; export DISPLAY
  if [ "${1:-}" = "--wm" ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    BENCH_PIDS+=($!)
    # Managing is not all: a window that asks for its frame before openbox
    # has loaded its theme (_OB_THEME on the root window) may be framed
    # otherwise than announced.
    bench_wait_for "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && xprop -root _OB_THEME 2>/dev/null | grep -q ' = '" 10 ||
      echo "bench: openbox did not come up" >&2
  fi
}

# Starts $1 busy loops, pinned with taskset to the CPU list $2 if given.
bench_busy_start() {
  local i
  for ((i = 0; i < $1; i++)); do
    if [ -n "${2:-}" ]; then
      taskset -c "$2" sh -c 'while :; do :; done' &
    else
      sh -c 'while :; do :; done' &
    fi
    BENCH_BUSY+=($!)
  done
}

bench_busy_stop() {
  local pid
  for pid in "${BENCH_BUSY[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${BENCH_BUSY[@]}"; do wait "$pid" 2>/dev/null; done
  BENCH_BUSY=()
}

# The game binary of a script's arguments: the second one if given, so that
# figures can be taken of another build of the game against the same floors.
bench_game() {  # bench_game <build dir> [game binary]
  local game=${2:-$1/src/torpedo}
  [ -x "$game" ] || { echo "bench: not an executable: $game" >&2; exit 2; }
  echo "$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"
}

# Two CPUs for a program and the busy loops that load it, the last two of
# the machine (away from CPU 0, where interrupts tend to go); the measuring
# tools run on the others.
# shellcheck disable=SC2034  # read by the scripts that source this file
BENCH_PAIR=$(($(nproc) - 2)),$(($(nproc) - 1))
BENCH_OTHERS=0-$(($(nproc) - 3))

# Statistics of the numbers on standard input, one a line:
# "median q1 q3 min max" (quartiles by linear interpolation).
bench_stats() {
  sort -g | awk '{ v[NR] = $1 }
    function q(p,  h, l) { h = 1 + (NR - 1) * p; l = int(h); return l >= NR ? v[NR] : v[l] + (h - l) * (v[l + 1] - v[l]) }
    END { if (NR == 0) print "nan nan nan nan nan"; else print q(0.5), q(0.25), q(0.75), v[1], v[NR] }'
}

# bench_verdict <figure> <goal>: "met" where the figure is at most the
# goal; "MISSED" and a status of 1 where it is over, or is no number at all
# (nothing measured: "nan", "inf").
bench_verdict() {
  if awk -v v="$1" -v g="$2" 'BEGIN { exit !(v ~ /^[-+]?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?$/ && v + 0 <= g + 0) }'; then
    echo met
  else
    echo MISSED
    return 1
  fi
}

# "median (min-max)" of the numbers on standard input, with the format.
bench_spread() {  # bench_spread <printf format of one number>
  bench_stats | awk -v f="$1" '{ printf f " (" f "-" f ")\n", $1, $4, $5 }'
}

# Starts Weston's headless backend (software rendering) on a private
# socket; exports WESTON_DISPLAY, the socket's full path.
bench_start_weston() {
  local run
  run=$(mktemp -d /tmp/torpedo-bench-wl.XXXXXX) && chmod 700 "$run"
  BENCH_DIRS+=("$run")
  XDG_RUNTIME_DIR=$run weston --backend=headless-backend.so --use-pixman --no-config \
    --socket=wayland-bench --idle-time=0 --width=1920 --height=1080 >/dev/null 2>&1 &
  BENCH_PIDS+=($!)
  bench_wait_for "[ -S '$run/wayland-bench' ]" 10 || { echo "bench: Weston did not start" >&2; return 1; }
  export WESTON_DISPLAY=$run/wayland-bench
}

# Starts sway's headless backend (software rendering), a compositor that
# draws window frames itself; as nobody under root, which sway refuses.
# Exports SWAY_DISPLAY, the socket's full path.
bench_start_sway() {
  local run as=()
  run=$(mktemp -d /tmp/torpedo-bench-sw.XXXXXX) && chmod 700 "$run"
  BENCH_DIRS+=("$run")
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$run"
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  printf '%s\n' 'output HEADLESS-1 resolution 1920x1080' 'for_window [shell="xdg_shell"] floating enable' >"$run/config"
  env XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless WLR_RENDERER=${BENCH_SWAY_RENDERER:-pixman} WLR_LIBINPUT_NO_DEVICES=1 \
    "${as[@]}" sway --config "$run/config" >/dev/null 2>&1 &
  BENCH_PIDS+=($!)
  bench_wait_for "compgen -G '$run/wayland-[0-9]' >/dev/null" 10 || { echo "bench: sway did not start" >&2; return 1; }
  SWAY_DISPLAY=$(compgen -G "$run/wayland-[0-9]" | head -n 1)
  export SWAY_DISPLAY
}

# Starts GNOME's compositor, mutter, headless on a virtual 1920x1080
# monitor without Xwayland, on a session bus of its own (dbus-run-session),
# rendering in software; a compositor that draws no window frames. Exports
# MUTTER_DISPLAY, the socket's full path, and MUTTER_BUS, the address of
# its session bus (for bench/mutter_keys). Mutter's own id is the one ended
# at exit: the bus runner then takes its bus down and exits.
bench_start_mutter() {
  local run pid
  run=$(mktemp -d /tmp/torpedo-bench-mu.XXXXXX) && chmod 700 "$run"
  BENCH_DIRS+=("$run")
  # shellcheck disable=SC2016
  env XDG_RUNTIME_DIR="$run" LIBGL_ALWAYS_SOFTWARE=1 dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1/bus"; echo $$ >"$1/pid"; shift; exec "$@"' sh "$run" \
    mutter --headless --wayland --no-x11 --virtual-monitor 1920x1080 --wayland-display=wayland-bench >/dev/null 2>&1 &
  BENCH_LATE+=($!)
  bench_wait_for "[ -s '$run/pid' ]" 10 && pid=$(cat "$run/pid") && BENCH_PIDS+=("$pid")
  bench_wait_for "[ -S '$run/wayland-bench' ]" 15 || { echo "bench: mutter did not start" >&2; return 1; }
  MUTTER_BUS=$(cat "$run/bus")
  export MUTTER_DISPLAY=$run/wayland-bench MUTTER_BUS
}

# bench_has_mutter <build dir>: whether play under mutter can be measured:
# mutter, a session bus of its own and bench/mutter_keys built.
bench_has_mutter() {
  command -v mutter >/dev/null && command -v dbus-run-session >/dev/null && [ -x "$1/bench/mutter_keys" ]
}

# bench_mutter_keys <build dir> <seconds> <argument...>: keys typed into
# the mutter of bench_start_mutter (bench/mutter_keys, from the other CPUs),
# given that many seconds at the most.
bench_mutter_keys() {
  local build=$1 seconds=$2
  shift 2
  DBUS_SESSION_BUS_ADDRESS=$MUTTER_BUS taskset -c "$BENCH_OTHERS" timeout "$seconds" "$build/bench/mutter_keys" "$@" 2>/dev/null
}

# The machine, for the record.
bench_machine() {
  printf 'machine: %s, nproc %s, %s, %s, Qt %s\n' "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')" \
    "$(nproc)" "$(uname -sr)" "$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-?}")" \
    "$(pkg-config --modversion Qt6Core 2>/dev/null || echo '?')"
}

# The time and the machine's load averages (1, 5, 15 minutes), for the
# record: the machine is shared, and its load is part of every figure.
bench_load() {
  printf '%s: %s, load average %s\n' "${1:-now}" "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

# Starts Weston nested in an Xvfb of its own (the X11 backend, software
# rendering), so that keys typed into that X server reach Weston's clients
# as a real keyboard's would. Exports WESTON_X (the X display) and
# WESTON_DISPLAY (the Wayland socket's full path).
bench_start_weston_nested() {
  local run fdfile=$BENCH_TMP/display.$RANDOM
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
  BENCH_PIDS+=($!)
  bench_wait_for "[ -s '$fdfile' ]" 10 || { echo "bench: Xvfb for Weston did not start" >&2; return 1; }
  WESTON_X=":$(head -n1 "$fdfile")"
  run=$(mktemp -d /tmp/torpedo-bench-wn.XXXXXX) && chmod 700 "$run"
  BENCH_DIRS+=("$run")
  printf '%s\n' '[shell]' 'panel-position=none' >"$run/weston.ini"
  DISPLAY=$WESTON_X XDG_RUNTIME_DIR=$run taskset -c "$BENCH_OTHERS" weston --backend=x11-backend.so --use-pixman \
    --config="$run/weston.ini" --socket=wayland-bench --idle-time=0 --width=1920 --height=1040 >/dev/null 2>&1 &
  BENCH_PIDS+=($!)
  bench_wait_for "[ -S '$run/wayland-bench' ]" 10 || { echo "bench: nested Weston did not start" >&2; return 1; }
  export WESTON_X WESTON_DISPLAY=$run/wayland-bench
}
