#!/usr/bin/env bash
# Whether the game is drawn at the screen's own resolution under a Wayland
# compositor with a fractional output scale: the game under sway's headless
# output at each scale of BENCH_SCALES (default "1 1.5"), placed at the
# output's corner without a border, the output captured at device
# resolution (grim). Prints for each scale:
# - the menu bar's text columns (device columns of its captions holding
#   dark pixels) and how many of them have the same dark pixels as their
#   left neighbour: a 100 % picture that the compositor enlarges to 1.5
#   repeats more of them than a picture drawn at 1.5, which repeats about
#   as many as one at 100 %;
# - the colours in the launcher's box (sea and olive only where the play
#   area reaches the screen pixel for pixel).
# The output is 1920 x 1080 pixels: at a scale of 2 the window does not fit
# it and is shrunk. Then, where mutter is installed, under mutter at each
# scale: the scale it asks, the buffer scale, viewport destination and
# buffer sizes the game sends (measure_mutter).
#
#   bench/scaled_wayland.sh build/bench [game]      (not part of make bench)
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
build=${1:?usage: scaled_wayland.sh <build dir> [game]}
game=$(bench_game "$build" "${2:-}")
for tool in sway swaymsg grim convert; do
  command -v "$tool" >/dev/null || { echo "scaled_wayland: missing $tool (scripts/install-deps)" >&2; exit 2; }
done
bench_machine

# measure <scale>
measure() {
  local scale=$1 run as=() shot=$BENCH_TMP/output.ppm
  run=$(mktemp -d /tmp/torpedo-bench-ss.XXXXXX) && chmod 700 "$run"
  BENCH_DIRS+=("$run")
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$run"
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  printf '%s\n' "output HEADLESS-1 resolution 1920x1080 scale $scale" \
    'for_window [shell="xdg_shell"] floating enable, border none' >"$run/config"
  env XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as[@]}" sway --config "$run/config" >/dev/null 2>&1 &
  local sway=$!
  bench_wait_for "compgen -G '$run/wayland-[0-9]' >/dev/null && compgen -G '$run/sway-ipc.*.sock' >/dev/null" 10 ||
    { echo "scaled_wayland: sway did not start" >&2; return 1; }
  local display ipc
  display=$(compgen -G "$run/wayland-[0-9]" | head -n 1)
  ipc=$(compgen -G "$run/sway-ipc.*.sock" | head -n 1)
  (cd "$BENCH_ASSETS" && exec env -u DISPLAY XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$display" QT_QPA_PLATFORM=wayland "$game") \
    >/dev/null 2>&1 &
  local pid=$!
  bench_wait_for "SWAYSOCK='$ipc' swaymsg -t get_tree 2>/dev/null | grep -q '\"app_id\": \"io.github.torpedo.Torpedo\"'" 20 ||
    { echo "scaled_wayland: no window at $scale" >&2; kill "$pid" "$sway"; return 1; }
  SWAYSOCK=$ipc swaymsg '[app_id="io.github.torpedo.Torpedo"] move position 0 0' >/dev/null
  # The launcher drawn, the window moved and painted again.
  sleep 2
  WAYLAND_DISPLAY=$display XDG_RUNTIME_DIR=$run grim -t ppm "$shot"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  kill "$sway" 2>/dev/null
  wait "$sway" 2>/dev/null
  # The menu bar: rows 1 to 19 and the first 240 columns of the window's
  # logical pixels, in device pixels.
  local w h
  w=$(awk -v s="$scale" 'BEGIN { printf "%d", 240 * s }')
  h=$(awk -v s="$scale" 'BEGIN { printf "%d", 18 * s }')
  convert "$shot" -crop "${w}x$h+0+$(awk -v s="$scale" 'BEGIN { printf "%d", s }')" +repage -depth 8 rgb:- |
    od -An -v -tu1 -w$((w * 3)) | awk -v W="$w" -v s="$scale" '
      { for (x = 0; x < W; x++) { r = $(3 * x + 1); g = $(3 * x + 2); b = $(3 * x + 3)
          d = (r < 128 && g < 128 && b < 128); mask[x] = mask[x] d; if (d) text[x] = 1 } }
      END { n = 0; same = 0
        for (x = 0; x < W; x++) if (x in text) { n++; if (x > 0 && mask[x] == mask[x - 1]) same++ }
        printf "scale %s: %d text columns in the menu bar, %d of them the same as their left neighbour\n", s, n, same }'
  # The launcher's box at the bottom middle of the play area.
  local lx ly
  lx=$(awk -v s="$scale" 'BEGIN { printf "%d", (431 - 40) * s }')
  ly=$(awk -v s="$scale" 'BEGIN { printf "%d", (661 - 54) * s }')
  echo "scale $scale: $(convert "$shot" -crop "$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 80 * s, 54 * s }')+$lx+$ly" \
    +repage -format '%k' info:) colours in the launcher's box"
}

# measure_mutter <scale>: the game under mutter headless with its
# fractional scaling on (the scale-monitor-framebuffer experimental
# feature, from a settings keyfile of its own), its virtual monitor of
# 1280 x 800 logical pixels set to the scale for this run through
# DisplayConfig. Mutter alone offers no capture of its screen: the game's
# side of the protocol tells how it is drawn, the scale mutter asks of it
# (in 120ths), the sizes of the buffers it attaches and the logical size
# they are shown at.
measure_mutter() {
  local scale=$1 run size pid bus state serial connector mode applied log=$BENCH_TMP/mutter-game.log
  size=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1280 * s, 800 * s }')
  run=$(mktemp -d /tmp/torpedo-bench-ms.XXXXXX) && chmod 700 "$run"
  BENCH_DIRS+=("$run")
  mkdir -p "$run/config/glib-2.0/settings"
  printf '%s\n' '[org/gnome/mutter]' "experimental-features=['scale-monitor-framebuffer']" >"$run/config/glib-2.0/settings/keyfile"
  # shellcheck disable=SC2016
  env XDG_RUNTIME_DIR="$run" XDG_CONFIG_HOME="$run/config" GSETTINGS_BACKEND=keyfile LIBGL_ALWAYS_SOFTWARE=1 \
    dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1/bus"; echo $$ >"$1/pid"; shift; exec "$@"' sh "$run" \
    mutter --headless --wayland --no-x11 --virtual-monitor "$size" --wayland-display=wayland-bench >/dev/null 2>&1 &
  BENCH_LATE+=($!)
  bench_wait_for "[ -s '$run/pid' ] && [ -S '$run/wayland-bench' ]" 15 || { echo "scaled_wayland: mutter did not start" >&2; return 1; }
  pid=$(cat "$run/pid") bus=$(cat "$run/bus")
  display_config() {
    DBUS_SESSION_BUS_ADDRESS=$bus timeout 10 gdbus call --session --dest org.gnome.Mutter.DisplayConfig \
      --object-path /org/gnome/Mutter/DisplayConfig --method "org.gnome.Mutter.DisplayConfig.$1" "${@:2}"
  }
  state=$(display_config GetCurrentState)
  serial=$(grep -o -m 1 '^(uint32 [0-9]*' <<<"$state" | cut -d' ' -f2)
  connector=$(grep -o -m 1 "^(uint32 [0-9]*, \[(('[^']*'" <<<"$state" | grep -o "'[^']*'")
  mode=$(grep -o -m 1 "'[0-9]*x[0-9]*@[0-9.]*'" <<<"$state")
  display_config ApplyMonitorsConfig "$serial" 1 "[(0, 0, $scale, 0, true, [($connector, $mode, @a{sv} {})])]" '@a{sv} {}' >/dev/null ||
    { echo "scaled_wayland: mutter took no scale of $scale on its $size monitor" >&2; kill "$pid"; return 1; }
  applied=$(display_config GetCurrentState | grep -o -m 1 '\[(0, 0, [0-9.]*' | cut -d' ' -f3)
  (cd "$BENCH_ASSETS" && exec env -u DISPLAY XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=wayland-bench QT_QPA_PLATFORM=wayland \
    WAYLAND_DEBUG=client timeout 5 "$game") >/dev/null 2>"$log"
  kill "$pid" 2>/dev/null
  # last <pattern>: the last match in the game's log, or "none".
  last() { grep -o "$1" "$log" | tail -n 1 | grep . || echo none; }
  echo "scale $scale under $(mutter --version | head -n 1) (monitor at $applied):" \
    "$(last 'preferred_scale([0-9]*)'), $(last 'set_buffer_scale([0-9]*)'), $(last 'set_destination([0-9, ]*)')," \
    "buffers of $(grep -o 'create_buffer([^)]*)' "$log" | cut -d, -f3,4 | tr -d ' ' | tr , x | sort -u | paste -sd' ')"
}

for scale in ${BENCH_SCALES:-1 1.5}; do measure "$scale"; done
if command -v mutter >/dev/null && command -v dbus-run-session >/dev/null && command -v gdbus >/dev/null; then
  for scale in ${BENCH_SCALES:-1 1.5}; do measure_mutter "$scale"; done
fi
