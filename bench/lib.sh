# Helpers of the measuring scripts: a private X server (and window
# manager), busy loops, and clean-up of every process started here, by
# its own id, when the script exits. Source it; needs no display.

set -uo pipefail

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BENCH_REPO=$(cd "$BENCH_DIR/.." && pwd)
BENCH_ASSETS=$BENCH_REPO/assets
BENCH_PIDS=()
BENCH_BUSY=()
BENCH_TMP=$(mktemp -d "${TMPDIR:-/tmp}/torpedo-bench.XXXXXX")

bench_cleanup() {
  local pid
  for pid in "${BENCH_BUSY[@]}" "${BENCH_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${BENCH_BUSY[@]}" "${BENCH_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$BENCH_TMP"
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
  export DISPLAY=":$(head -n1 "$fdfile")"
  if [ "${1:-}" = "--wm" ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    BENCH_PIDS+=($!)
    bench_wait_for "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window" 10 ||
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

# The machine, for the record.
bench_machine() {
  printf 'machine: %s, nproc %s, %s, Qt %s\n' "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')" \
    "$(nproc)" "$(uname -sr)" "$(pkg-config --modversion Qt6Core 2>/dev/null || echo '?')"
}
