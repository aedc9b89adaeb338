#!/usr/bin/env bash
# Key to frame under Wayland: the time from a key reaching the game (the
# compositor's wl_keyboard.key event, as the game reads it) to the game's
# next commit of its window's surface, the frame that shows the key's
# drawing, and on to the compositor's next frame event (wl_callback.done),
# sent once that frame is on the screen; from the game's own protocol log (WAYLAND_DEBUG=1, whose times
# are the game's clock, in milliseconds). BENCH_KEYS presses (20) of Left
# and Right in turn (the barrel turns each time) and Up (a torpedo flies),
# half a second apart, in play (a ship crossing),
# under sway's headless backend (keys from its virtual keyboard, wtype),
# under Weston nested in an Xvfb of its own (keys through the X server)
# and under mutter headless (keys through its remote-desktop session,
# bench/mutter_keys). A frame at the display's pace is 16.7 ms at 60 Hz.
# Beside the keys, "any moment": from each millisecond of play where a
# frame is under way to the frame event after the game's next commit, the
# wait a drawing made then has; tens of thousands of moments against a few
# dozen keys, so a steadier figure of the same wait. Its median, in the
# compositor's own frames (the median spacing of its frame events in
# play: not every compositor keeps the 60 Hz its output reports), is the
# goal: at most one. Exits 1 where it is missed.
#
#   bench/key_to_frame.sh <build dir> [game binary]
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:?usage: key_to_frame.sh <build dir> [game binary]}" && pwd)
GAME=$(bench_game "$BUILD" "${2:-}")
KEYS=${BENCH_KEYS:-20}

names=()
if command -v sway >/dev/null && command -v wtype >/dev/null; then
  bench_start_sway || exit 1
  names+=(sway)
fi
if command -v weston >/dev/null; then
  bench_start_weston_nested || exit 1
  names+=(weston)
fi
if bench_has_mutter "$BUILD"; then
  bench_start_mutter || exit 1
  names+=(mutter)
fi
[ ${#names[@]} -gt 0 ] || { echo "  (none of sway with wtype, Weston and mutter is installed: no figures)"; exit 0; }
sleep 1
export XDG_RUNTIME_DIR=$BENCH_TMP/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

press() {  # press <name> <key>
  case $1 in
    sway) WAYLAND_DISPLAY=$SWAY_DISPLAY taskset -c "$BENCH_OTHERS" timeout 10 wtype -s 300 -k "$2" 2>/dev/null ;;
    weston) DISPLAY=$WESTON_X taskset -c "$BENCH_OTHERS" xdotool mousemove 1900 1020 key "$2" 2>/dev/null ;;
    mutter) bench_mutter_keys "$BUILD" 10 -k "$2" ;;
  esac
}

measure() {  # measure <name>: one line of delays (ms), one a key
  local log=$BENCH_TMP/$1.wl display pid i
  case $1 in
    sway) display=$SWAY_DISPLAY ;;
    weston) display=$WESTON_DISPLAY ;;
    mutter) display=$MUTTER_DISPLAY ;;
  esac
  (cd "$BENCH_ASSETS" && exec env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY="$display" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 \
    taskset -c "$BENCH_PAIR" "$GAME") >/dev/null 2>"$log" &
  pid=$!
  BENCH_PIDS+=("$pid")
  bench_wait_for "grep -q 'wl_surface.*commit' '$log'" 10 || { echo "bench: the game never drew under $1" >&2; return 1; }
  sleep 1.5
  # In play: a ship crossing, and every fourth key sends a torpedo off, so
  # that frames follow one another at the display's pace and a key comes
  # in the middle of one.
  press "$1" Return
  sleep 0.5
  for ((i = 0; i < KEYS; i++)); do
    if ((i % 4 == 0)); then press "$1" Up; elif ((i % 2)); then press "$1" Right; else press "$1" Left; fi
    sleep 0.5
  done
  kill -TERM $pid 2>/dev/null
  wait $pid 2>/dev/null
  # The surface that shows the play area is the one committed most (the
  # window's own, or, on a Qt before 6.8, the client area's own surface
  # over it); each key press (state 1) is matched with the first commit of
  # that surface after it. Beside that, in the play from half a second
  # after the first key to the last: its commits a second, and how many of
  # its buffers were another than the one it showed before (through Qt's
  # own buffers, Qt 6.4 copies the whole window into it: the compositor
  # still held the one before; the client area's own buffers are brought
  # up to date only where they are behind).
  awk -v frames="$BENCH_TMP/$1.frames" -v any="$BENCH_TMP/$1.any" -v spacing="$BENCH_TMP/$1.spacing" '
    # The clock of the log, in ms here: with the libwayland of Debian 12 and
    # 13 it counts microseconds in 32 bits and starts again from 0 every 71.6
    # minutes; newer ones give the time of day, which starts again at
    # midnight.
    { if (match($0, /^\[ *[0-9]+:[0-9]+:[0-9.]+\]/)) {
        split(substr($0, RSTART + 1, RLENGTH - 2), hms, ":")
        t = (hms[1] * 3600 + hms[2] * 60 + hms[3]) * 1000 + wrap; period = 86400000
      } else if (match($0, /^\[ *[0-9.]+\]/)) {
        t = substr($0, RSTART + 1, RLENGTH - 2) + wrap; period = 4294967.296
      } else next
      if (t < last - 2000000) { wrap += period; t += period }
      last = t }
    /-> wl_surface[@#][0-9]+\.attach\(wl_buffer[@#][0-9]+/ {
      match($0, /wl_surface[@#][0-9]+/); as[++na] = substr($0, RSTART, RLENGTH); at[na] = t
      match($0, /wl_buffer[@#][0-9]+/); ab[na] = substr($0, RSTART, RLENGTH)
    }
    /-> wl_surface[@#][0-9]+\.commit\(/ { match($0, /wl_surface[@#][0-9]+/); s = substr($0, RSTART, RLENGTH); n[s]++; c[++nc] = t; cs[nc] = s }
    /wl_keyboard[@#][0-9]+\.key\(/ && /, 1\)/ { k[++nk] = t }
    /wl_callback[@#][0-9]+\.done\(/ { d[++nd] = t }
    END {
      for (s in n) if (n[s] > best) { best = n[s]; main = s }
      j = 1; m = 1
      for (i = 1; i <= nk; i++) {
        while (j <= nc && (c[j] < k[i] || cs[j] != main)) j++
        if (j > nc) break
        while (m <= nd && d[m] < c[j]) m++
        if (m <= nd) printf "%.2f %.2f\n", c[j] - k[i], d[m] - k[i]
      }
      from = k[1] + 500; to = k[nk]; commits = 0; attaches = 0; other = 0; last = ""
      for (i = 1; i <= nc; i++) if (cs[i] == main && c[i] >= from && c[i] <= to) commits++
      for (i = 1; i <= na; i++) {
        if (as[i] != main) continue
        if (at[i] >= from && at[i] <= to) { attaches++; if (last != "" && ab[i] != last) other++ }
        last = ab[i]
      }
      if (to > from) printf "%.1f commits a second in play, %d of %d buffers another than the one before\n", commits / ((to - from) / 1000), other, attaches > frames
      # The frame the compositor keeps: the spacing of its frame events in
      # play (those for two surfaces in one frame, within 2 ms, counted
      # once). Not every compositor runs at the 60 Hz its output reports.
      p = ""
      for (i = 1; i <= nd; i++) {
        if (d[i] < from || d[i] > to) continue
        if (p != "" && d[i] - p > 2) print d[i] - p > spacing
        if (p == "" || d[i] - p > 2) p = d[i]
      }
      # A drawing at any moment of play, a millisecond apart (where a frame
      # is under way: a commit within 40 ms): to the next commit and the
      # frame event after it. Many more moments than keys, so a steadier
      # figure of the same wait.
      j = 1; m = 1
      for (x = from; x < to; x++) {
        while (j <= nc && (c[j] <= x || cs[j] != main)) j++
        if (j > nc) break
        if (c[j] - x > 40) continue
        while (m <= nd && d[m] < c[j]) m++
        if (m > nd) break
        print d[m] - x > any
      }
    }' "$log"
}

# summary <name> <what> <counted>: one line of the delays on standard input,
# median (min-max) [quartiles] and how many.
summary() {
  local values
  values=$(cat)
  printf '  %-8s %-14s %s [%s], %s %s\n' "$1" "$2" "$(bench_spread %.2f <<<"$values")" \
    "$(bench_stats <<<"$values" | awk '{ printf "%.2f-%.2f", $2, $3 }')" "$(grep -c . <<<"$values")" "$3"
}

echo "Key to frame under Wayland: $KEYS presses each, in ms from the key event to the game's next commit"
echo "(handed over) and to the compositor's frame event after it (on the screen); median (min-max) [q1-q3]"
echo "  game: $GAME"
failed=0
for name in "${names[@]}"; do
  delays=$(measure "$name") || exit 1
  cut -d' ' -f1 <<<"$delays" | summary "$name" "handed over" "presses matched"
  cut -d' ' -f2 <<<"$delays" | summary "$name" "on the screen" "presses matched"
  [ -s "$BENCH_TMP/$name.frames" ] && printf '  %-8s %-14s %s\n' "$name" frames "$(cat "$BENCH_TMP/$name.frames")"
  [ -s "$BENCH_TMP/$name.any" ] && summary "$name" "any moment" moments <"$BENCH_TMP/$name.any"
  if [ -s "$BENCH_TMP/$name.spacing" ] && [ -s "$BENCH_TMP/$name.any" ]; then
    summary "$name" "its frame" "frame events apart" <"$BENCH_TMP/$name.spacing"
    # A drawing at any moment, in the compositor's own frames (median over
    # median): within one frame where at most 1.
    frames=$(paste <(bench_stats <"$BENCH_TMP/$name.any") <(bench_stats <"$BENCH_TMP/$name.spacing") | awk '{ printf "%.2f", $1 / $6 }')
    verdict=$(bench_verdict "$frames" 1) || failed=1
    printf '  %-8s %-14s %s of its frames, goal <= 1: %s\n' "$name" "any moment" "$frames" "$verdict"
  fi
done
exit $failed
