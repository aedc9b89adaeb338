#!/usr/bin/env bash
# The keys come back after the menu bar had them and the window lost the
# keyboard, under a Wayland compositor: F10 (or Alt) hands the keys to the
# menu bar, then the keyboard leaves the window and comes back. Under sway
# (its headless backend): the seat's keyboard goes away (the typing tool's
# keyboard lives as long as the tool), another window is focused, or the
# window is put away on the scratchpad and shown again. Under Weston (nested
# in this test's own Xvfb, with X's keyboard): after F10, a new window
# takes the focus and goes. Once the window has the keyboard again, the highlight is gone and
# the next keys reach the game: five presses of Left turn the barrel as
# five presses turn it without the menu bar, and five of Right stand it
# upright. Every row of the table is tried; the ones that failed are named
# at the end.
#
#   wayland_menu_focus_e2e.sh sway|weston <game binary> <folder with the pictures>
compositor=${1:-}
case $compositor in
  sway | weston) ;;
  *) echo "usage: $0 sway|weston <game binary> <folder with the pictures>" >&2; exit 2 ;;
esac
shift
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1"
assets=${2:?the folder with the pictures}

tools=(weston-flower convert identify)
case $compositor in
  sway) tools+=(sway swaymsg grim wtype) ;;
  weston) tools+=(weston) ;;
esac
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { e2e_log "missing tool: $tool (scripts/install-deps)"; exit 2; }
done

# A private runtime folder with a short path (socket paths are limited to
# about a hundred bytes).
run=$(mktemp -d /tmp/torpedo-focus.XXXXXX) || e2e_fail "no runtime folder"
chmod 700 "$run"
trap 'e2e_cleanup; rm -rf "$run"' EXIT
CLIENT_TOP=0
game_id=io.github.torpedo.Torpedo
case $compositor in
  sway)
    e2e_start_sway "$run"
    export QT_QPA_PLATFORM=wayland
    e2e_start_game "$assets"
    other() { e2e_spawn other env XDG_RUNTIME_DIR="$E2E_SWAY_RUN" weston-flower; }
    # The screen as raw RGB for the pixel helpers.
    shot() {
      e2e_game_running || e2e_fail "the game ended"
      timeout 10 grim -t ppm "$E2E_TMP/screen.ppm" 2>/dev/null || return 1
      SNAP_FILE=$E2E_TMP/screen.rgb
      read -r SNAP_W SNAP_H < <(identify -format '%w %h\n' "$E2E_TMP/screen.ppm")
      convert "$E2E_TMP/screen.ppm" -depth 8 "rgb:$SNAP_FILE"
    }
    # Keys as the typing tool types them: its keyboard is new to the seat
    # each time and waits a little first.
    type_keys() {
      local args=() k
      for k in "$@"; do args+=(-k "$k"); done
      timeout 20 wtype -s 700 "${args[@]}" || e2e_fail "could not type $*"
    }
    # The key, by a keyboard that stays a few seconds, in the background.
    type_and_stay() {
      timeout 20 wtype -s 700 -k "$1" -s 4000 &
      TYPING=$!
    }
    ;;
  weston)
    OUT_W=1280 OUT_H=1024
    E2E_SCREEN=${OUT_W}x$((OUT_H + 40))
    e2e_start_display ""
    printf '%s\n' '[shell]' 'panel-position=none' >"$run/weston.ini"
    socket="wayland-torpedo"
    e2e_spawn weston env XDG_RUNTIME_DIR="$run" weston --backend=x11-backend.so --use-pixman \
      --config="$run/weston.ini" --socket="$socket" --idle-time=0 --width=$OUT_W --height=$OUT_H
    weston_pid=$E2E_LAST_PID
    e2e_wait_until 30 "Weston's socket" \
      eval "[ -S '$run/$socket' ] || { kill -0 $weston_pid 2>/dev/null || e2e_fail 'weston ended'; false; }"
    # With no window manager, X's keyboard goes to the window under the
    # pointer: it rests over Weston's bottom right corner, away from the
    # game, having come in from outside (see wayland_e2e.sh).
    timeout 10 xdotool mousemove $((OUT_W / 2)) $((OUT_H + 20)) || e2e_fail "could not move the pointer"
    sleep 0.2
    timeout 10 xdotool mousemove $((OUT_W - 4)) $((OUT_H - 4)) || e2e_fail "could not move the pointer"
    wayland=(env -u DISPLAY XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$run/$socket")
    # shellcheck disable=SC2016  # the inner shell expands them
    e2e_spawn game "${wayland[@]}" QT_QPA_PLATFORM=wayland bash -c 'cd "$1" && exec "$2"' game "$assets" "$E2E_GAME"
    GAME_PID=$E2E_LAST_PID
    other() { e2e_spawn other "${wayland[@]}" weston-flower; }
    shot() {
      e2e_game_running || e2e_fail "the game ended"
      SNAP_FILE=$E2E_TMP/screen.rgb
      timeout 20 import -window root -depth 8 "rgb:$SNAP_FILE" 2>/dev/null || return 1
      read -r SNAP_W SNAP_H < <(e2e_screen_size)
    }
    # F10 by its keycode, so that it goes alone under any keymap (lib.sh).
    type_keys() {
      local args=() k
      for k in "$@"; do
        [ "$k" != F10 ] || k=$(e2e_keycode F10) || e2e_fail "no key gives F10 in the X server's keymap"
        args+=("$k")
      done
      timeout 20 xdotool key --delay 80 "${args[@]}" || e2e_fail "could not type $*"
    }
    type_and_stay() { type_keys "$1"; }  # (X's keyboard stays)
    ;;
esac
sea() {  # the sea's box on the screen in SEA_L, SEA_T, SEA_R, SEA_B
  shot || return 1
  read -r SEA_L SEA_T SEA_R SEA_B _ < <(e2e_colour_box "$E2E_SEA" 0 0 "$SNAP_W" "$SNAP_H")
  [ "$SEA_L" != none ] && [ $((SEA_R - SEA_L)) -gt 400 ] || return 1
  # Qt's own frame (under Weston) has a window icon of the sea's colour at
  # its left: the sea's top is looked for right of it.
  read -r _ SEA_T _ _ _ < <(e2e_colour_box "$E2E_SEA" $((SEA_L + 40)) 0 "$SEA_R" "$SNAP_H")
}
e2e_wait_until 60 "the sea on the screen" sea
# Fingerprints of the menu bar (its 19 rows above the sea) and of the
# launcher's box, in the last capture.
# The sea's columns of rows [y0, y1), fingerprinted.
print_of() {
  e2e_rows "$1" "$2" | awk -v l="$SEA_L" -v r="$SEA_R" '{ for (i = 3 * l + 1; i <= 3 * r; i++) printf "%s ", $i; print "" }' | md5sum
}
menu_print() { print_of $((SEA_T - 19)) "$SEA_T"; }
launcher_print() { print_of $((SEA_B - 100)) "$SEA_B"; }
lit() { shot && [ "$(menu_print)" != "$plain_menu" ]; }
unlit() { shot && [ "$(menu_print)" = "$plain_menu" ]; }
launcher_is() { shot && [ "$(launcher_print)" = "$1" ]; }
launcher_is_not() { ! launcher_is "$1"; }

# focused <app_id>: whether sway's focus is on that application's window
# (a window's "focused" comes before its "app_id" in the tree).
focused() {
  timeout 10 swaymsg -t get_tree | awk -v id="\"$1\"," '
    $1 == "\"focused\":" { f = $2 }
    $1 == "\"app_id\":" && $2 == id && f == "true," { found = 1 }
    END { exit !found }'
}
unfocused() { ! focused "$1"; }
flower=org.freedesktop.weston.flower
sway_focus() { timeout 10 swaymsg "[app_id=\"$1\"] ${2:-focus}" >/dev/null || e2e_fail "could not ${2:-focus} $1"; }
[ "$compositor" = weston ] || e2e_wait_until 30 "the game's window to have sway's focus" focused "$game_id"
sleep 1
shot
plain_menu=$(menu_print)
upright=$(launcher_print)

press5() { type_keys "$1" "$1" "$1" "$1" "$1"; }
press5 Left
e2e_wait_until 60 "five presses of Left to turn the barrel" launcher_is_not "$upright"
sleep 1
shot
turned_left=$(launcher_print)
press5 Right
e2e_wait_until 60 "five presses of Right to stand the barrel upright" launcher_is "$upright"

# The ways the keyboard leaves (away_*), while the keyboard that typed the
# key may still be there, and comes back (back_*). Under sway the other
# window stays from the first row on; under Weston, where a window's focus
# cannot be asked for, the game's losing it is seen on its menu bar, whose
# highlight goes.
away_keyboard() { :; }
back_keyboard() { :; }
away_other() {
  if [ -z "${other_started:-}" ]; then other; other_started=1; else sway_focus "$flower"; fi
  e2e_within 30 "the other window to have sway's focus" focused "$flower"
}
back_other() { sway_focus "$game_id"; }
away_scratchpad() {
  sway_focus "$game_id" "move scratchpad"
  e2e_within 30 "the game's window to be put away" unfocused "$game_id"
}
back_scratchpad() { sway_focus "$game_id" "scratchpad show"; }
away_new_window() {
  other
  new_window=$E2E_LAST_PID
  e2e_within 60 "the highlight to go with the focus" unlit
}
back_new_window() { kill "$new_window" && wait "$new_window" 2>/dev/null; true; }

# row <key> <away>: the menu bar lit by the key, the keyboard away and
# back, then the barrel turned by keys.
row() {
  local gone=1
  TYPING=""
  type_and_stay "$1"
  e2e_within 30 "a highlighted title on the menu bar after $1" lit && "away_$2" && gone=0
  [ -z "$TYPING" ] || wait "$TYPING"
  [ $gone -eq 0 ] && "back_$2" || return 1
  if [ "$compositor" = sway ]; then
    e2e_within 30 "the game's window to have sway's focus again" focused "$game_id" || return 1
  fi
  e2e_within 30 "the sea on the screen" sea &&
    e2e_within 60 "no highlight on the menu bar" unlit &&
    press5 Left && e2e_within 30 "five presses of Left to turn the barrel" launcher_is "$turned_left" &&
    press5 Right && e2e_within 30 "five presses of Right to stand it upright" launcher_is "$upright"
}

case $compositor in
  sway) keys=(F10 Alt_L) aways=(keyboard other scratchpad) ;;
  weston)
    # (Alt alone is left out: after it, nested Weston has been seen not to
    # give a new window the focus at all.)
    keys=(F10) aways=(new_window) ;;
esac
failed=()
for key in "${keys[@]}"; do
  for away in "${aways[@]}"; do
    e2e_log "--- $key, then the keyboard away and back ($away)"
    row "$key" "$away" && continue
    failed+=("$key/$away")
    # Esc on the menu bar gives the keys back where the keyboard operation
    # is still on; the barrel is stood upright again for the next row.
    [ "$compositor" = weston ] || sway_focus "$game_id"
    type_keys Escape Escape
    e2e_within 30 "the barrel to stand upright again" launcher_is "$upright" ||
      { press5 Right; e2e_wait_until 30 "the barrel to stand upright again" launcher_is "$upright"; }
  done
done
e2e_check "the keys came back in every row (failed: ${failed[*]:-none})" [ "${#failed[@]}" -eq 0 ]
e2e_check "the game still runs" e2e_game_running
