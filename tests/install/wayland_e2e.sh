#!/usr/bin/env bash
# The game on a Wayland compositor that draws no window frames, so that Qt
# draws its own: Weston, or GNOME's mutter in a D-Bus session of its own.
# Each runs nested in this test's own Xvfb, as a window there, so that
# xdotool's keys and clicks reach the compositor as a real keyboard's and
# mouse's would; the game talks only Wayland to it (it gets no DISPLAY). Both
# compositors render in software (Weston with pixman, mutter with Mesa's
# software GL), as on a machine without a GPU.
#
# The game must print nothing, show its sea with the launcher at the bottom
# middle in a window of its own size under Qt's frame, map no GPU driver,
# play (Enter sends a ship, Up fires, the menu's "Очиститка + Старт" starts
# a new round), quit with 0 on a click on the frame's close box, and give
# its window the menu entry's app_id.
#
#   wayland_e2e.sh weston|mutter <game binary> <folder with the pictures>
compositor=${1:-}
case $compositor in
  weston | mutter) ;;
  *) echo "usage: $0 weston|mutter <game binary> <folder with the pictures>" >&2; exit 2 ;;
esac
shift
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1"
assets=${2:?the folder with the pictures}

tools=(convert identify)
case $compositor in
  weston) tools+=(weston) ;;
  mutter) tools+=(mutter dbus-run-session setpriv) ;;
esac
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { e2e_log "missing tool: $tool (scripts/install-deps)"; exit 2; }
done
# Nested in this test's X server is how keys and clicks reach mutter as a
# real keyboard's and mouse's and how its screen is read back. Newer mutters
# (Debian testing's 50) have no nested mode: the viewer of their development
# kit, which took its place, is not in Debian. The test is skipped there.
if [ "$compositor" = mutter ] && ! mutter --help 2>&1 | grep -q -e '--nested'; then
  e2e_log "SKIPPED: $(mutter --version 2>/dev/null | head -n 1) has no nested mode (--nested) to run in this test's X server"
  exit 77
fi

# The compositor's output, a window at the X screen's top left, with a
# strip of the screen below it where the pointer rests outside it.
OUT_W=1280 OUT_H=1024
E2E_SCREEN=${OUT_W}x$((OUT_H + 40))
e2e_start_display

# A private runtime folder (0700, as the compositors and Qt want it) with a
# short path: the compositor's socket lives there, and socket paths are
# limited to about a hundred bytes, less than a deep build tree may need.
run=$(mktemp -d /tmp/torpedo-wl.XXXXXX) || e2e_fail "no runtime folder"
chmod 700 "$run"
trap 'e2e_cleanup; rm -rf "$run"' EXIT
socket=wayland-torpedo
case $compositor in
  weston)
    # Without the panel: its launchers must not take a click that went
    # astray (see the close box below).
    printf '%s\n' '[shell]' 'panel-position=none' >"$run/weston.ini"
    e2e_spawn weston env XDG_RUNTIME_DIR="$run" weston --backend=x11-backend.so --use-pixman \
      --config="$run/weston.ini" --socket="$socket" --idle-time=0 --width=$OUT_W --height=$OUT_H
    ;;
  mutter)
    # As a player's desktop runs it: not as root (under root, as nobody),
    # with its own home, in a session bus of its own. The size of a nested
    # output can only be told through mutter's debugging variable.
    as=()
    home=$run/home
    mkdir -p "$home"
    if [ "$(id -u)" -eq 0 ]; then
      chown -R nobody "$run"
      as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    e2e_spawn mutter env XDG_RUNTIME_DIR="$run" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
      XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
      MUTTER_DEBUG_DUMMY_MODE_SPECS=${OUT_W}x$OUT_H "${as[@]}" \
      dbus-run-session -- mutter --nested --wayland --no-x11 --wayland-display="$socket"
    ;;
esac
compositor_pid=$E2E_LAST_PID
e2e_wait_until 30 "$compositor's socket" \
  eval "[ -S '$run/$socket' ] || { kill -0 $compositor_pid 2>/dev/null || e2e_fail '$compositor ended'; false; }"
e2e_log "$compositor on $run/$socket"

# The game knows only the compositor: no X display to fall back on.
start_game() {  # start_game <stdout file> <stderr file> [VAR=value...]: the game's pid in STARTED
  local out=$1 err=$2
  shift 2
  env -u DISPLAY WAYLAND_DISPLAY="$run/$socket" QT_QPA_PLATFORM=wayland "$@" \
    timeout -k 5 "$E2E_MAX_SECONDS" bash -c 'cd "$1" && exec "$2"' game "$assets" "$E2E_GAME" >"$out" 2>"$err" &
  STARTED=$!
  E2E_PIDS+=("$STARTED")
}
start_game "$E2E_TMP/game.out" "$E2E_TMP/game.log"
GAME_PID=$STARTED

# The X screen, as raw RGB for the pixel helpers; the compositor's output
# is its top left corner.
shot() {
  SNAP_FILE=$E2E_TMP/screen.rgb
  timeout 20 import -window root -depth 8 "rgb:$SNAP_FILE" 2>/dev/null || return 1
  read -r SNAP_W SNAP_H < <(e2e_screen_size)
  [ "$(stat -c %s "$SNAP_FILE")" -eq $((SNAP_W * SNAP_H * 3)) ]
}
CLIENT_TOP=0
sea() {  # the sea's box on the screen in SEA_L, SEA_T, SEA_R, SEA_B
  e2e_game_running || e2e_fail "the game ended"
  shot || return 1
  read -r SEA_L SEA_T SEA_R SEA_B _ < <(e2e_colour_box "$E2E_SEA" 0 0 $OUT_W $OUT_H)
  [ "$SEA_L" != none ] && [ $((SEA_R - SEA_L)) -gt 400 ] || return 1
  # The window's icon, at the left of its title bar, has the sea's colour
  # too: the sea's top is looked for right of it.
  read -r _ SEA_T _ _ _ < <(e2e_colour_box "$E2E_SEA" $((SEA_L + 40)) 0 "$SEA_R" $OUT_H)
}
# The pointer rests below the compositor's window, out of its picture,
# between clicks; while keys are typed it is over the window's bottom right
# corner, away from the game (with no window manager, the X keyboard's
# focus is the window under the pointer). It comes in from outside each
# time: nested Weston, started with the pointer already over its window,
# has been seen to pass no pointer event at all to its clients (3 runs in
# 18, from the game's protocol log) until the pointer entered its window
# anew.
park() { timeout 10 xdotool mousemove $((OUT_W / 2)) $((OUT_H + 20)) || e2e_fail "could not move the pointer"; }
hover() { park && sleep 0.2 && timeout 10 xdotool mousemove $((OUT_W - 4)) $((OUT_H - 4)) && sleep 0.2 || e2e_fail "could not move the pointer"; }
hover
e2e_wait_until 30 "the sea on the screen" sea

# A few seconds of running, with nothing started: no crash, no output. (A
# fixed wait: the point is that nothing goes wrong within it.)
sleep 3
e2e_check "the game still runs" e2e_game_running
# GAME_PID is the time limit's; the game is its child.
game=$(pgrep -P "$GAME_PID" | head -n 1)
e2e_check "the game loaded Qt's Wayland platform plugin" \
  grep -q '/platforms/libqwayland' "/proc/$game/maps"
e2e_log "the game's peak memory under $compositor: $(awk '/^VmHWM/ { print $2, $3 }' "/proc/$game/status")"

# No GPU driver in the game: it draws into shared memory only. The small
# dispatch libraries Qt links, such as libEGL.so.1, may stay. Qt 6.4's
# Wayland plugin loads the driver stack whenever it may draw a window frame
# (it asks its EGL integration first), which here it must: on that Qt the
# check is skipped, with what was found, not passed.
qt=$(grep -o 'libQt6Core\.so\.[0-9.]*' "/proc/$game/maps" | head -n 1 | sed 's/libQt6Core\.so\.//')
e2e_log "the game runs with Qt $qt"
drivers=$(grep -o -E 'libEGL_mesa[^ ]*|libLLVM[^ ]*|libgallium[^ ]*|[A-Za-z0-9_]*_dri\.so' "/proc/$game/maps" | sort -u | paste -sd ' ' -)
case $qt in
  6.[0-4].* | 6.[0-4])
    e2e_log "SKIPPED: no GPU driver in the game's memory maps: Qt $qt loads the driver stack to draw its own window frame (mapped: ${drivers:-none})"
    ;;
  *)
    e2e_check "no GPU driver in the game's memory maps (${drivers:-none})" [ -z "$drivers" ]
    ;;
esac
e2e_check "the game printed nothing on stderr" eval '[ ! -s "$E2E_TMP/game.log" ]'
e2e_check "the game printed nothing on stdout" eval '[ ! -s "$E2E_TMP/game.out" ]'

sea || e2e_fail "no sea on the screen"
l=$SEA_L t=$SEA_T r=$SEA_R b=$SEA_B
e2e_log "sea: $l $t $r $b on a ${SNAP_W}x$SNAP_H screen"
# The window is 862 x 661 with its decorations, which Qt draws itself here:
# the sea is a little narrower and, below the title and the menu bar, lower.
w=$((r - l))
h=$((b - t))
e2e_check "the sea is about as wide as the window ($w)" eval '[ $w -ge 842 ] && [ $w -le 862 ]'
e2e_check "the sea is about as high as the window ($h)" eval '[ $h -ge 540 ] && [ $h -le 661 ]'

read -r ol ot or ob _ < <(e2e_colour_box "$E2E_OLIVE" "$l" "$t" "$r" "$b")
e2e_check "there is an olive launcher on the sea" eval '[ "$ol" != none ]'
e2e_log "launcher: $ol $ot $or $ob"
e2e_check "the launcher stands on the bottom edge" eval '[ $ob -eq $b ]'
e2e_check "the launcher stands in the middle" eval '[ $(((ol + or) / 2 - (l + r) / 2)) -ge -2 ] && [ $(((ol + or) / 2 - (l + r) / 2)) -le 2 ]'

# No frame from the compositor: Qt's own, with the caption and the close
# box, stays above the menu bar, a light band more than twice the menu bar's
# height (about 49 rows with it, 19 for the menu bar alone).
band=$(e2e_rows $((t - 80)) "$t" | awk -v l="$l" -v r="$r" '
  { for (x = l; x < r; x += 5) light[NR, x] = $(3 * x + 1) >= 200 && $(3 * x + 2) >= 200 && $(3 * x + 3) >= 200 }
  END { for (x = l; x < r; x += 5) { n = 0; for (y = NR; y >= 1 && light[y, x]; y--) n++; if (n > best) best = n }
        print best + 0 }')
e2e_check "Qt's frame stands above the menu bar ($band light rows)" [ "$band" -ge 35 ]

# The close box is the title bar's rightmost button: of the dark pixels in
# the title bar's light rows (above the menu bar's 19) over the sea's
# columns, the rightmost group of columns.
read -r cl ct cr cb < <(e2e_rows $((t - band)) $((t - 19)) | awk -v l="$l" -v W="$r" '
  { for (x = l; x < W; x++) {
      R = $(3 * x + 1); G = $(3 * x + 2); B = $(3 * x + 3)
      if (R < 100 && G < 100 && B < 100) {
        if (!(x in top)) top[x] = NR
        bottom[x] = NR
      } } }
  END {
    for (x = W - 1; x >= l && !(x in top); x--) ;
    if (x < l) { print "none"; exit }
    right = x + 1; t = top[x]; b = bottom[x]
    for (; x >= l && ((x in top) || ((x - 1) in top) || ((x - 2) in top)); x--)
      if (x in top) { left = x; if (top[x] < t) t = top[x]; if (bottom[x] > b) b = bottom[x] }
    print left, t, right, b + 1 }')
e2e_check "a close box at the right of the title bar ($cl $ct $cr $cb)" eval '[ "$cl" != none ] && [ $((cr - cl)) -le 20 ] && [ $((cb - ct)) -le 20 ]'
close_x=$(((cl + cr) / 2)) close_y=$((t - band + (ct + cb) / 2 - 1))
e2e_log "close box at $close_x,$close_y"

key() { hover && timeout 10 xdotool key --delay 80 "$@" || e2e_fail "could not type $*"; }
# A move a pixel beside the target first: mutter, nested, has been seen not
# to pass a single move on before the click that follows it.
click() {
  park && sleep 0.2 &&
    timeout 10 xdotool mousemove $(($1 + 1)) "$2" && sleep 0.2 && timeout 10 xdotool mousemove "$1" "$2" &&
    sleep 0.3 && timeout 10 xdotool click 1 || e2e_fail "could not click at $1,$2"
}

# A round: Enter sends a ship across the sky, Up fires a torpedo at it.
# The sky alone is read back from here on, with its own coordinates.
sky=$((b - 88 - 1))
sky_shot() {
  e2e_game_running || e2e_fail "the game ended"
  SNAP_FILE=$E2E_TMP/sky.rgb SNAP_W=$((r - l)) SNAP_H=$((sky - t))
  timeout 20 import -window root -crop "${SNAP_W}x$SNAP_H+$l+$t" -depth 8 "rgb:$SNAP_FILE" 2>/dev/null &&
    [ "$(stat -c %s "$SNAP_FILE")" -eq $((SNAP_W * SNAP_H * 3)) ]
}
sky_box() {  # what is not sea in the sky, in SKY: "left top right bottom count", or none
  sky_shot || return 1
  SKY=$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$SNAP_W" "$SNAP_H")
  [ "$SKY" = none ] || read -r _ _ SKY_R _ _ <<<"$SKY"
}
ship_seen() { sky_box && [ "$SKY" != none ]; }
e2e_check "the sky is empty before Enter" eval 'sky_box && [ "$SKY" = none ]'
key Return
e2e_wait_until 60 "a ship in the sky after Enter" ship_seen
# The torpedo is in the sky for a few seconds only: the sky is taken four
# times in a row and only then looked at, as looking costs more than
# taking, and on a busy machine one look after each capture has missed the
# whole flight.
torpedo_seen() {
  local i
  for i in 1 2 3 4; do
    sky_shot || return 1
    mv "$SNAP_FILE" "$E2E_TMP/flight$i.rgb"
  done
  for i in 1 2 3 4; do
    SNAP_FILE=$E2E_TMP/flight$i.rgb
    [ "$(e2e_box_where "$E2E_TORPEDO_GOLD" 0 0 "$SNAP_W" "$SNAP_H")" != none ] && return 0
  done
  return 1
}
key Up
e2e_wait_until 60 "a torpedo in flight after Up" torpedo_seen

# The menu, from the keyboard: F10 lights "Действия:", the first title of
# the menu bar, Down opens its drop-down on its first entry, "Очиститка +
# Старт", and Enter chooses it. (Clicks are left to the close box: a nested
# compositor has been seen to take a click at the pointer's place before
# the move that came first.) A new round sends a new ship in from the right
# edge. The old one, once in, goes left at 133 pixels a second at most and
# comes round again only after it has left the sky at the left and gone a
# quarter of the sky's width beyond the right edge, at its own height. So
# the new ship must come before the old one could, or, where this machine
# was too slow to tell, sail at another height.
# The torpedo may have sunk the ship: once it is gone (or an explosion,
# wider than a torpedo, is all the gold left), Enter starts a fresh round.
torpedo_done() {
  local box gl gr
  sky_shot || return 1
  box=$(e2e_box_where "$E2E_TORPEDO_GOLD" 0 0 "$SNAP_W" "$SNAP_H")
  [ "$box" = none ] && return 0
  read -r gl _ gr _ _ <<<"$box"
  [ $((gr - gl)) -gt 20 ]
}
e2e_wait_until 60 "the torpedo to leave the sky or sink the ship" torpedo_done
key Return
moved_in() { since=$(date +%s%N); sky_box && [ "$SKY" != none ] && [ "$SKY_R" -le $((r - l - 40)) ]; }
e2e_wait_until 60 "the ship to move in from the right edge" moved_in
old_r=$SKY_R
read -r _ old_top _ <<<"$SKY"
f10=$(e2e_keycode F10) || e2e_fail "no key gives F10 in the X server's keymap"
key "$f10" Down
dropdown_open() { shot && [ "$(e2e_px $((l + 20)) $((t + 10)))" != "$E2E_SEA" ]; }
e2e_wait_until 60 "the drop-down of \"Действия:\"" dropdown_open
key Return
# The window has been seen a few pixels away from where it was after the
# menu closed: the sea is found again, and the sky read from there.
e2e_wait_until 60 "the sea on the screen after the menu" sea
[ "$SEA_L $SEA_T $SEA_R $SEA_B" = "$l $t $r $b" ] || e2e_log "the sea moved from $l $t $r $b to $SEA_L $SEA_T $SEA_R $SEA_B"
l=$SEA_L t=$SEA_T r=$SEA_R b=$SEA_B sky=$((SEA_B - 88 - 1))
new_ship() { sky_box && [ "$SKY" != none ] && [ "$SKY_R" -gt $((old_r + 20)) ]; }
e2e_wait_until 60 "a new ship at the right edge after \"Очиститка + Старт\" (the old one was at $old_r)" new_ship
took=$((($(date +%s%N) - since) / 1000000))
# (The ship is less than 100 pixels wide.)
soonest=$(((old_r - 100 + 80 + (r - l) / 4) * 1000 / 133))
if [ "$took" -lt "$soonest" ]; then
  e2e_log "ok: the new ship came ${took} ms after the old one was seen, before it could have come round (${soonest} ms)"
else
  whole() { sky_box && [ "$SKY" != none ] && [ "$SKY_R" -lt $((r - l)) ]; }
  e2e_wait_until 60 "the new ship to come in whole" whole
  read -r _ new_top _ <<<"$SKY"
  e2e_check "the new ship came ${took} ms after the old one was seen, when it could have come round (${soonest} ms), but at another height (top at $new_top, the old one's at $old_top)" \
    [ "$new_top" -ne "$old_top" ]
fi
e2e_check "the game still runs" e2e_game_running

# Qt's close box ends the game, with 0 and nothing printed. Weston, nested,
# has been seen to take a click at its screen's top left corner instead of
# the pointer's place: a click that did not close the window is made again.
for attempt in 1 2 3; do
  click "$close_x" "$close_y"
  park
  for _ in $(seq 100); do e2e_game_running && sleep 0.1; done
  e2e_game_running || break
  e2e_log "the game still runs 10 s after click $attempt on its close box"
done
e2e_wait_exit 60
e2e_check "the close box ended the game with exit code 0 (got $GAME_RC)" [ "$GAME_RC" -eq 0 ]
e2e_check "the game printed nothing on stderr" eval '[ ! -s "$E2E_TMP/game.log" ]'
e2e_check "the game printed nothing on stdout" eval '[ ! -s "$E2E_TMP/game.out" ]'

# The app_id the game gives its window, as the compositor is told it: the
# menu entry's name, so that a dock can match the window to the entry. A
# second run of the game, with the client's side of the protocol logged.
# The log names an object "xdg_toplevel@16" up to libwayland 1.21 and
# "xdg_toplevel#16" from 1.22 on.
start_game /dev/null "$E2E_TMP/protocol.log" WAYLAND_DEBUG=client
traced=$STARTED
set_app_id='xdg_toplevel[@#][0-9]+\.set_app_id\("([^"]*)"\)'
app_id_set() {
  kill -0 "$traced" 2>/dev/null || e2e_fail "the traced game ended"
  grep -q -E "$set_app_id" "$E2E_TMP/protocol.log"
}
e2e_wait_until 30 "the traced game to set its app_id" app_id_set
app_id=$(grep -o -E "$set_app_id" "$E2E_TMP/protocol.log" | tail -n 1 | sed -E "s/$set_app_id/\\1/")
e2e_check "the app_id is io.github.torpedo.Torpedo (got \"$app_id\")" [ "$app_id" = io.github.torpedo.Torpedo ]

# Its window's first frame already has its outer size, Qt's frame
# included: 862 x 661 (the output is larger), told the compositor as the
# window's geometry from the first configure on, and drawn into buffers of
# that size; nothing resizes it after. The sea on the screen means that the
# window has been shown and painted. The buffers counted are those given to
# the window's own surface (the one its xdg_surface is made for), not the
# pointer's, nor the client area's where it has a surface of its own.
GAME_PID=$traced
e2e_wait_until 30 "the traced game's sea on the screen" sea
mapfile -t geometries < <(grep -o -E 'xdg_surface[@#][0-9]+\.set_window_geometry\([^)]*\)' "$E2E_TMP/protocol.log" |
  sed -E 's/.*\((.*)\)/\1/')
mapfile -t buffers < <(awk '
  # Ids are used again once freed: each is read as it stands at that line.
  match($0, /create_buffer\(new id wl_buffer[@#][0-9]+, [^)]*\)/) {
    split(substr($0, RSTART, RLENGTH), f, /[(), ]+/)
    sub(/.*[@#]/, "", f[4]); size[f[4]] = f[6] "x" f[7]
  }
  match($0, /get_xdg_surface\(new id xdg_surface[@#][0-9]+, wl_surface[@#][0-9]+\)/) {
    s = substr($0, RSTART, RLENGTH); sub(/.*wl_surface[@#]/, "", s); sub(/\)/, "", s); window = s
  }
  window != "" && match($0, /-> wl_surface[@#][0-9]+\.attach\(wl_buffer[@#][0-9]+/) {
    a = substr($0, RSTART, RLENGTH); s = a; sub(/\.attach.*/, "", s); sub(/.*[@#]/, "", s)
    b = a; sub(/.*wl_buffer[@#]/, "", b)
    if (s == window && (b in size)) print size[b]
  }' "$E2E_TMP/protocol.log")
e2e_log "window geometries told: ${geometries[*]:-none}; buffers: ${buffers[*]:-none}"
e2e_check "the window's geometry was told the compositor" [ "${#geometries[@]}" -ge 1 ]
for g in "${geometries[@]}"; do
  e2e_check "the window's geometry is 0, 0, 862, 661 from the first on (told $g)" [ "$g" = "0, 0, 862, 661" ]
done
e2e_check "the window was drawn" [ "${#buffers[@]}" -ge 1 ]
for b in "${buffers[@]}"; do
  e2e_check "the window's buffers are 862 x 661 from the first on (one is $b)" [ "$b" = 862x661 ]
done
