#!/usr/bin/env bash
# The game closed many times in a row on a busy machine: every close must
# end its process. The game runs pinned to two cores beside three busy
# loops pinned to the same two, and is closed the way a player closes it:
# under sway through the compositor's close request (what its "kill"
# command and the window's close binding send); under Weston, which draws
# no frames, by a click on the close box of the frame Qt draws; under X11
# (Xvfb and openbox) by the window manager's Alt+F4, which asks the window
# to close (WM_DELETE_WINDOW). Each run must map its window, end within a
# deadline of the close with exit code 0 and print nothing. A process still
# there at the deadline is a hang: its threads are written down (their
# stacks too where gdb is installed), it is killed, and the test fails.
#
# Under Wayland one more run comes last, with its standard output and error
# fully buffered (stdbuf) and the client's side of the protocol logged on
# standard error (WAYLAND_DEBUG): the log must reach the file whole, down to
# the requests that destroy the window, as the game ends there before Qt's
# own clean-up and must lose nothing it wrote on the way.
#
#   close_under_load_e2e.sh sway|weston|x11 <program> <folder with the pictures> [closes]
#
# The closes are 50 unless told (E2E_CLOSES or the fourth argument). The
# test stops at the first hang, or with E2E_CLOSE_ALL=1 goes through all
# the closes to count them. E2E_CLOSE_CPUS=a,b names the two cores instead
# of the last two. The program may be another Qt program with one window
# (a bare one to compare the game with; leave out the last run for it
# with E2E_CLOSE_TRACE=0).
compositor=${1:-}
case $compositor in
  sway | weston | x11) ;;
  *) echo "usage: $0 sway|weston|x11 <program> <folder with the pictures> [closes]" >&2; exit 2 ;;
esac
shift
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1"
assets=${2:?the folder with the pictures}
closes=${3:-${E2E_CLOSES:-50}}
# A close that reached the program ends it well within this, on two busy
# cores; a hung program never ends.
deadline=30
# Every helper's own time limit, hangs and all.
E2E_MAX_SECONDS=$((120 + closes * (deadline + 10)))

tools=(taskset stdbuf)
case $compositor in
  sway) tools+=(sway swaymsg) ;;
  weston) tools+=(weston convert) ;;
esac
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { e2e_log "missing tool: $tool (scripts/install-deps)"; exit 2; }
done

# Two of the cores this test may use: the last two (the only two on a
# two-core machine). Every process of the game and the busy loops share them.
cpus=()
while IFS=- read -r from to; do
  for ((c = from; c <= ${to:-$from}; c++)); do cpus+=("$c"); done
done < <(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' '\n')
[ ${#cpus[@]} -ge 2 ] || { e2e_log "fewer than two cores to run on"; exit 2; }
pair=${E2E_CLOSE_CPUS:-${cpus[-2]},${cpus[-1]}}

# A runtime folder with a short path (socket paths are limited to about a
# hundred bytes); under root the compositor runs as nobody (sway refuses
# root). The game keeps the runtime folder e2e_init gave it and finds the
# compositor by the socket's full path.
run=$(mktemp -d /tmp/torpedo-close.XXXXXX) || e2e_fail "no runtime folder"
chmod 700 "$run"
trap 'e2e_cleanup; rm -rf "$run"' EXIT
case $compositor in
  sway)
    e2e_start_sway "$run"
    ;;
  weston)
    # Nested in this test's own Xvfb, as a window at its top left, so that
    # xdotool's clicks reach it as a real mouse's; without its panel, whose
    # launchers must not take a click that went astray.
    OUT_W=1280 OUT_H=1024
    E2E_SCREEN=${OUT_W}x$((OUT_H + 40))
    e2e_start_display
    printf '%s\n' '[shell]' 'panel-position=none' >"$run/weston.ini"
    e2e_spawn weston env XDG_RUNTIME_DIR="$run" weston --backend=x11-backend.so --use-pixman \
      --config="$run/weston.ini" --socket=wayland-torpedo --idle-time=0 --width=$OUT_W --height=$OUT_H
    weston_pid=$E2E_LAST_PID
    e2e_wait_until 30 "Weston's socket" \
      eval "[ -S '$run/wayland-torpedo' ] || { kill -0 $weston_pid 2>/dev/null || e2e_fail 'weston ended'; false; }"
    WAYLAND_DISPLAY=$run/wayland-torpedo
    ;;
  x11)
    e2e_start_display --wm
    ;;
esac
e2e_log "$compositor on ${WAYLAND_DISPLAY:-$DISPLAY}; the program and three busy loops on cores $pair"

for _ in 1 2 3; do
  e2e_spawn busy taskset -c "$pair" bash -c 'while :; do :; done'
done

# start <n> [command...]: one run of the program, through the command if
# given; its own pid (the shells that start it become it), its output in
# run<n>.out and run<n>.err.
start() {
  local n=$1 window_system
  shift
  case $compositor in
    x11) window_system=(env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb) ;;
    *) window_system=(env -u DISPLAY WAYLAND_DISPLAY="$WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland) ;;
  esac
  "${window_system[@]}" taskset -c "$pair" bash -c 'cd "$1" && shift && exec "$@"' program "$assets" "$@" "$E2E_GAME" \
    >"$E2E_TMP/run$n.out" 2>"$E2E_TMP/run$n.err" &
  GAME_PID=$!
  E2E_PIDS+=("$GAME_PID")
}

# Under sway: the window is in the compositor's tree with the program's pid.
sway_window_up() {
  e2e_game_running || { [ -n "$CLOSING" ] || e2e_fail "run $n: the program ended before its window came up"; return 1; }
  timeout 10 swaymsg -t get_tree 2>/dev/null | grep -q "\"pid\": $GAME_PID,"
}
sway_close() { timeout 10 swaymsg "[pid=$GAME_PID] kill" >/dev/null; }

# Under Weston: the sea on the X screen, and the close box at the right of
# the light title bar above it (the compositor places each window anew).
shot() {
  SNAP_FILE=$E2E_TMP/screen.rgb
  timeout 20 import -window root -depth 8 "rgb:$SNAP_FILE" 2>/dev/null || return 1
  read -r SNAP_W SNAP_H < <(e2e_screen_size)
  [ "$(stat -c %s "$SNAP_FILE")" -eq $((SNAP_W * SNAP_H * 3)) ]
}
# sea_in <left> <width>: the box of the sea's colour in those columns of
# the compositor's output, as "left top right bottom" (ImageMagick finds
# it: a look at every pixel from here costs seconds); nothing without sea.
sea_in() {
  local g w h x y
  g=$(convert -size "${SNAP_W}x$SNAP_H" -depth 8 "rgb:$SNAP_FILE" -crop "${2}x$OUT_H+$1+0" +repage \
    -fill black +opaque "#$E2E_SEA" -bordercolor black -border 1 -format '%@' info: 2>/dev/null) || return 1
  [[ $g =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  [ "$w" -gt 0 ] || return 1
  # (less the border of one pixel)
  echo $(($1 + x - 1)) $((y - 1)) $(($1 + x - 1 + w)) $((y - 1 + h))
}
CLIENT_TOP=0
close_box_found() {
  e2e_game_running || { [ -n "$CLOSING" ] || e2e_fail "run $n: the program ended before its window came up"; return 1; }
  shot || return 1
  local l t r b
  read -r l t r b < <(sea_in 0 $OUT_W)
  [ -n "$l" ] && [ $((r - l)) -gt 400 ] || return 1
  # The window's icon, at the left of its title bar, has the sea's colour
  # too: the sea's top is looked for right of it.
  read -r _ t _ _ < <(sea_in $((l + 40)) $((r - l - 40)))
  [ -n "$t" ] && [ "$t" -ge 40 ] || return 1
  # The title bar: the light rows above the menu bar's 19 (Qt's frame and
  # the menu bar are light, about 49 rows together); the close box is the
  # rightmost group of pixels darker than the bar in them (dark on an
  # active window, grey on one without the focus, as Qt 6.8 draws them).
  local band box
  band=$(e2e_rows $((t > 80 ? t - 80 : 0)) "$t" | awk -v l="$l" -v r="$r" '
    { for (x = l; x < r; x += 5) light[NR, x] = $(3 * x + 1) >= 200 && $(3 * x + 2) >= 200 && $(3 * x + 3) >= 200 }
    END { for (x = l; x < r; x += 5) { n = 0; for (y = NR; y >= 1 && light[y, x]; y--) n++; if (n > best) best = n }
          print best + 0 }')
  [ "$band" -ge 35 ] || return 1
  box=$(e2e_rows $((t - band)) $((t - 19)) | awk -v l="$l" -v W="$r" '
    { for (x = l; x < W; x++) if ($(3 * x + 1) < 200 || $(3 * x + 2) < 200 || $(3 * x + 3) < 200) {
        if (!(x in top)) top[x] = NR
        bottom[x] = NR } }
    END {
      for (x = W - 1; x >= l && !(x in top); x--) ;
      if (x < l) { print "none"; exit }
      right = x + 1; t = top[x]; b = bottom[x]
      for (; x >= l && ((x in top) || ((x - 1) in top) || ((x - 2) in top)); x--)
        if (x in top) { left = x; if (top[x] < t) t = top[x]; if (bottom[x] > b) b = bottom[x] }
      print left, t, right, b + 1 }')
  [ "$box" != none ] || return 1
  local cl ct cr cb
  read -r cl ct cr cb <<<"$box"
  [ $((cr - cl)) -le 20 ] && [ $((cb - ct)) -le 20 ] || return 1
  CLOSE_X=$(((cl + cr) / 2)) CLOSE_Y=$((t - band + (ct + cb) / 2 - 1))
}
# The pointer comes in from below the compositor's window before each
# click: nested Weston has been seen to pass no pointer event on until the
# pointer entered its window anew. After the click it goes to the output's
# top left corner first, as Weston keeps drawing its cursor where the
# pointer left its window: over the close box, it would hide the box from
# the next look should the click have gone astray.
weston_close() {
  timeout 10 xdotool mousemove $((OUT_W / 2)) $((OUT_H + 20)) && sleep 0.2 &&
    timeout 10 xdotool mousemove $((CLOSE_X + 1)) "$CLOSE_Y" && sleep 0.2 &&
    timeout 10 xdotool mousemove "$CLOSE_X" "$CLOSE_Y" && sleep 0.2 && timeout 10 xdotool click 1 &&
    sleep 0.2 && timeout 10 xdotool mousemove 2 2 && sleep 0.2 &&
    timeout 10 xdotool mousemove $((OUT_W / 2)) $((OUT_H + 20))
}

# Under X11: a visible window of the program's; Alt+F4 through the window
# manager, which asks it to close.
x11_window_up() {
  e2e_game_running || { [ -n "$CLOSING" ] || e2e_fail "run $n: the program ended before its window came up"; return 1; }
  WIN_ID=$(timeout 10 xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n 1)
  [ -n "$WIN_ID" ]
}
x11_close() { e2e_key "$WIN_ID" alt+F4; }

threads() {  # the program's threads: name, wait channel, system call; their stacks
  local task
  for task in /proc/"$GAME_PID"/task/*; do
    e2e_log "  $(cat "$task/comm" 2>/dev/null) $(cat "$task/wchan" 2>/dev/null) $(cut -d' ' -f1 "$task/syscall" 2>/dev/null)"
  done
  command -v gdb >/dev/null || return 0
  timeout 60 gdb -p "$GAME_PID" -batch -nx -ex 'thread apply all bt' >"$E2E_TMP/stacks$n.log" 2>&1
  grep -E '^(Thread|#)' "$E2E_TMP/stacks$n.log" | cut -c1-160 >&2
}

hangs=0
faults=0
began=$SECONDS
# close_run <n>: waits for the window of the run just started, closes it
# and waits for the process to end; ENDED is 1 if it did (its exit code in
# RC), 0 for a hang.
close_run() {
  local attempt
  CLOSING=
  case $compositor in
    sway) E2E_QUIET_WAITS=1 e2e_wait_until 60 "run $n: the window in sway's tree" sway_window_up ;;
    weston) E2E_QUIET_WAITS=1 e2e_wait_until 60 "run $n: the window's close box" close_box_found ;;
    x11) E2E_QUIET_WAITS=1 e2e_wait_until 60 "run $n: the window on the X screen" x11_window_up ;;
  esac
  # The close comes at a different moment of the program's life each run:
  # right as the window is mapped, or up to half a second later.
  sleep "0.$((RANDOM % 6))"
  ENDED=0 CLOSING=1
  local asked; asked=$(date +%s%N)
  for attempt in 1 2 3; do
    case $compositor in
      sway) sway_close || [ "$attempt" -gt 1 ] || e2e_fail "run $n: swaymsg kill failed" ;;
      weston) weston_close || e2e_fail "run $n: could not click the close box" ;;
      x11) x11_close || e2e_fail "run $n: could not type Alt+F4" ;;
    esac
    for _ in $(seq $((deadline * 10))); do
      e2e_game_running || { ENDED=1; break 2; }
      sleep 0.1
    done
    # A click or a key that went astray leaves the window up: once more.
    # The compositor's own request is never lost: under sway once is all.
    e2e_game_running || { ENDED=1; break; }
    asked=$(date +%s%N)
    case $compositor in
      sway) break ;;
      weston) close_box_found || break ;;
      x11) x11_window_up || break ;;
    esac
    e2e_log "run $n: the window still up ${deadline} s after close $attempt"
  done
  # (It may have ended while the window was looked for.)
  [ "$ENDED" -eq 1 ] || e2e_game_running || ENDED=1
  if [ "$ENDED" -ne 1 ]; then
    e2e_log "run $n: HANG: the program still runs ${deadline} s after the close; its threads (name, wait channel, system call):"
    threads
    kill -KILL "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    return
  fi
  wait "$GAME_PID"
  RC=$?
  # From the (last) close to the end of the process.
  TOOK=$((($(date +%s%N) - asked) / 1000000))
  [ "$TOOK" -le "$SLOWEST" ] || SLOWEST=$TOOK
}
SLOWEST=0
CLOSING=

for ((n = 1; n <= closes; n++)); do
  start "$n"
  close_run
  if [ "$ENDED" -ne 1 ]; then
    hangs=$((hangs + 1))
    [ "${E2E_CLOSE_ALL:-0}" = 1 ] || { closes=$n; break; }
    continue
  fi
  rc=$RC
  if [ "$rc" -ne 0 ] || [ -s "$E2E_TMP/run$n.err" ] || [ -s "$E2E_TMP/run$n.out" ]; then
    faults=$((faults + 1))
    e2e_log "run $n: exit code $rc, $(stat -c %s "$E2E_TMP/run$n.out") bytes on stdout, $(stat -c %s "$E2E_TMP/run$n.err") on stderr:"
    head -n 5 "$E2E_TMP/run$n.err" >&2
  fi
  rm -f "$E2E_TMP/run$n.out" "$E2E_TMP/run$n.err"
done
e2e_log "$compositor: $hangs hangs in $closes closes, $faults other faults, in $((SECONDS - began)) s; the slowest close that ended took $SLOWEST ms"
e2e_check "every close ended the program ($hangs hangs in $closes)" [ "$hangs" -eq 0 ]
e2e_check "every run ended with 0 and printed nothing ($faults did not)" [ "$faults" -eq 0 ]

[ "$compositor" != x11 ] && [ "${E2E_CLOSE_TRACE:-1}" = 1 ] || exit 0
# The last run: standard output and error fully buffered, the protocol
# logged on standard error. (The sanitizers' runtime must come first among
# the libraries; stdbuf's is loaded before it here, which is harmless.)
n=traced
start "$n" env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" WAYLAND_DEBUG=client \
  stdbuf -o 1M -e 1M
close_run
e2e_check "the traced run ended on its close" [ "$ENDED" -eq 1 ]
e2e_check "the traced run ended with 0 (it gave $RC)" [ "$RC" -eq 0 ]
log=$E2E_TMP/run$n.err
e2e_log "the traced run wrote $(wc -l <"$log") lines on stderr"
e2e_check "the protocol log reached stderr down to the window's destroy request" \
  grep -q -E 'xdg_toplevel[@#][0-9]+\.destroy\(\)' "$log"
e2e_check "the protocol log ends with a whole line" eval '[ -z "$(tail -c 1 "$log")" ]'
