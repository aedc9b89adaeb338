#!/usr/bin/env bash
# The game started with a hostile ship picture (korabl.bmp) next to the real
# torpedo and explosion, under Xvfb with a window manager: for each source,
# what appears first (the error box or the window), how long after the
# process started, and the process's peak resident memory. Each process is
# ended half a second after its window's first paint (an error box is
# closed with Enter first); one that shows neither within TIMEOUT seconds
# (10) is killed and reported as hung.
#
#   bench/hostile_sprites.sh <build dir> [game binary]
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:?usage: hostile_sprites.sh <build dir> [game]}" && pwd)
GAME=${2:-$BUILD/src/torpedo}
STAMP=$BUILD/bench/stamp_exec
TIMEOUT=${TIMEOUT:-10}

now_us() { local t=${EPOCHREALTIME/./}; echo "$t"; }

# make_source <name> <dir>: puts korabl.bmp in <dir>; may start a feeder,
# whose pid it writes to <dir>/feeder.
make_source() {
  local dir=$2
  cp "$BENCH_ASSETS/krug.bmp" "$BENCH_ASSETS/bumm.bmp" "$dir/"
  case $1 in
    pipe-without-writer) mkfifo "$dir/korabl.bmp" ;;
    pipe-fed-endlessly)
      mkfifo "$dir/korabl.bmp"
      (exec cat /dev/zero >"$dir/korabl.bmp") 2>/dev/null &
      echo $! >"$dir/feeder"
      ;;
    link-to-dev-zero) ln -s /dev/zero "$dir/korabl.bmp" ;;
    link-to-dev-urandom) ln -s /dev/urandom "$dir/korabl.bmp" ;;
    sparse-256MiB)
      cp "$BENCH_ASSETS/korabl.bmp" "$dir/korabl.bmp"
      truncate -s 256M "$dir/korabl.bmp"
      ;;
    plain-sprites) cp "$BENCH_ASSETS/korabl.bmp" "$dir/" ;;
  esac
}

# run <source>: prints "<source> <first thing> <ms to it> <peak kB>".
run() {
  local source=$1 dir=$BENCH_TMP/run.$RANDOM err times timer child start first="" at="" box
  mkdir -p "$dir"
  err=$dir/err times=$dir/times
  : >"$err"  # polled below before the program may have written to it
  make_source "$source" "$dir"
  start=$(now_us)
  (cd "$dir" && TORPEDO_BENCH_REPORT_FIRST_PAINT=1 exec /usr/bin/time -v -o "$times" "$STAMP" "$GAME") 2>"$err" &
  timer=$!
  BENCH_PIDS+=("$timer")
  local deadline=$((SECONDS + TIMEOUT))
  while [ $SECONDS -lt $deadline ]; do
    if grep -q first-paint-monotonic-ns "$err"; then
      first=window
      local s p
      s=$(awk '/^start-monotonic-ns/ {print $2; exit}' "$err")
      p=$(awk '/^first-paint-monotonic-ns/ {print $2; exit}' "$err")
      at=$(((p - s) / 1000))
      break
    fi
    box=$(xdotool search --onlyvisible --name '^torpedo$' 2>/dev/null | head -n1)
    if [ -n "$box" ]; then
      first=box
      at=$(($(now_us) - start))
      # Enter closes the box once it has the focus: press until the window paints.
      local tries=0
      until grep -q first-paint-monotonic-ns "$err"; do
        if ((tries++ > TIMEOUT * 4)); then first="box, then no window"; break; fi
        xdotool windowactivate "$box" key Return 2>/dev/null
        sleep 0.25
      done
      break
    fi
    sleep 0.01
  done
  child=$(cat "/proc/$timer/task/$timer/children" 2>/dev/null | awk '{print $1}')
  if [ -z "$first" ]; then
    first=hung
    [ -n "$child" ] && kill -KILL "$child" 2>/dev/null
  else
    sleep 0.5
    [ -n "$child" ] && kill -TERM "$child" 2>/dev/null
  fi
  wait "$timer" 2>/dev/null
  [ -f "$dir/feeder" ] && kill -TERM "$(cat "$dir/feeder")" 2>/dev/null
  local kb
  kb=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$times")
  if [ "$first" = hung ]; then
    printf '%-22s %-22s %9s %9s\n' "$source" "hung (killed)" ">${TIMEOUT}000" "${kb:-?}"
  else
    printf '%-22s %-22s %9.1f %9s\n' "$source" "$first" "$(awk -v u="$at" 'BEGIN {print u / 1000}')" "${kb:-?}"
  fi
  rm -rf "$dir"
}

bench_start_display --wm || exit 1
# The first window after openbox's start is sometimes never managed (see
# docs/PERFORMANCE.md): a run of the plain game first, not shown.
run plain-sprites >/dev/null
echo "Hostile ship pictures under Xvfb + openbox: $GAME"
printf '%-22s %-22s %9s %9s\n' "korabl.bmp" "first shown" "ms" "peak kB"
for source in plain-sprites pipe-without-writer pipe-fed-endlessly link-to-dev-zero link-to-dev-urandom sparse-256MiB; do
  run "$source"
done
