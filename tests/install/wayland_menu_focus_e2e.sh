#!/usr/bin/env bash
# The keys come back after the menu bar had them and the window lost the
# keyboard, under sway (its headless backend): F10 (or Alt) hands the keys
# to the menu bar, then the keyboard leaves the window: the seat's keyboard
# goes away (the typing tool's keyboard lives as long as the tool), another
# window is focused, or the window is put away on the scratchpad and shown
# again. Once the window has the keyboard again, the highlight is gone and
# the next keys reach the game: five presses of Left turn the barrel as five
# presses turn it without the menu bar, and five of Right stand it upright.
# Every row of the table is tried; the ones that failed are named at the end.
#
#   wayland_menu_focus_e2e.sh <game binary> <folder with the pictures>
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1"
assets=${2:?the folder with the pictures}

for tool in sway swaymsg grim wtype weston-flower convert identify; do
  command -v "$tool" >/dev/null || { e2e_log "missing tool: $tool (scripts/install-deps)"; exit 2; }
done

run=$(mktemp -d /tmp/torpedo-focus.XXXXXX) || e2e_fail "no runtime folder"
trap 'e2e_cleanup; rm -rf "$run"' EXIT
e2e_start_sway "$run"
export QT_QPA_PLATFORM=wayland
e2e_start_game "$assets"

# The screen as raw RGB for the pixel helpers.
CLIENT_TOP=0
shot() {
  e2e_game_running || e2e_fail "the game ended"
  timeout 10 grim -t ppm "$E2E_TMP/screen.ppm" 2>/dev/null || return 1
  SNAP_FILE=$E2E_TMP/screen.rgb
  read -r SNAP_W SNAP_H < <(identify -format '%w %h\n' "$E2E_TMP/screen.ppm")
  convert "$E2E_TMP/screen.ppm" -depth 8 "rgb:$SNAP_FILE"
}
sea() {  # the sea's box on the screen in SEA_L, SEA_T, SEA_R, SEA_B
  shot || return 1
  read -r SEA_L SEA_T SEA_R SEA_B _ < <(e2e_colour_box "$E2E_SEA" 0 0 "$SNAP_W" "$SNAP_H")
  [ "$SEA_L" != none ] && [ $((SEA_R - SEA_L)) -gt 400 ]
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

# focused <app_id>: whether sway's focus is on that application's window.
# A window's "focused" comes before its "app_id" in the tree.
focused() {
  timeout 10 swaymsg -t get_tree | awk -v id="\"$1\"," '
    $1 == "\"focused\":" { f = $2 }
    $1 == "\"app_id\":" && $2 == id && f == "true," { found = 1 }
    END { exit !found }'
}
game_id=io.github.torpedo.Torpedo
e2e_wait_until 30 "the game's window to have sway's focus" focused "$game_id"
sleep 1
shot
plain_menu=$(menu_print)
upright=$(launcher_print)

# Keys as the typing tool types them: its keyboard is new to the seat each
# time and waits a little first.
press5() { timeout 20 wtype -s 700 -k "$1" -k "$1" -k "$1" -k "$1" -k "$1" || e2e_fail "could not type $1"; }
press5 Left
e2e_wait_until 60 "five presses of Left to turn the barrel" launcher_is_not "$upright"
sleep 1
shot
turned_left=$(launcher_print)
press5 Right
e2e_wait_until 60 "five presses of Right to stand the barrel upright" launcher_is "$upright"

# The other window, started now that the game has been looked at: sway
# focuses it; the game is focused again.
e2e_spawn other env XDG_RUNTIME_DIR="$E2E_SWAY_RUN" weston-flower
e2e_wait_until 30 "the other window to have sway's focus" focused org.freedesktop.weston.flower
timeout 10 swaymsg "[app_id=\"$game_id\"] focus" >/dev/null || e2e_fail "could not focus the game"
e2e_wait_until 30 "the game's window to have sway's focus again" focused "$game_id"

within() {  # as e2e_wait_until, but a timeout fails only the row (status 1)
  local seconds=$1 what=$2
  local deadline=$((SECONDS + seconds))
  shift 2
  until "$@"; do
    [ $SECONDS -lt $deadline ] || { e2e_log "row failed: timed out after ${seconds}s waiting for: $what"; return 1; }
    sleep 0.1
  done
  e2e_log "ok: $what"
}

# The ways the keyboard leaves, while the typing tool's keyboard that
# pressed the key is still there (TYPING, its pid); it leaves in the end.
away_keyboard() { :; }
away_other() {
  timeout 10 swaymsg '[app_id="org.freedesktop.weston.flower"] focus' >/dev/null || e2e_fail "could not focus the other window"
  within 30 "the other window to have sway's focus" focused org.freedesktop.weston.flower
}
away_scratchpad() {
  timeout 10 swaymsg "[app_id=\"$game_id\"] move scratchpad" >/dev/null || e2e_fail "could not put the game away"
  within 30 "the game's window to be put away" eval '! focused "$game_id"'
}
back_keyboard() { :; }
back_other() { timeout 10 swaymsg "[app_id=\"$game_id\"] focus" >/dev/null; }
back_scratchpad() { timeout 10 swaymsg "[app_id=\"$game_id\"] scratchpad show" >/dev/null; }

# row <key> <away>: the menu bar lit by the key (typed by a keyboard that
# stays a few seconds), the keyboard away and back, then the barrel turned.
row() {
  timeout 20 wtype -s 700 -k "$1" -s 4000 &
  local typing=$!
  within 30 "a highlighted title on the menu bar after $1" lit &&
    "away_$2" || { wait "$typing"; return 1; }
  wait "$typing"
  "back_$2" &&
    within 30 "the game's window to have sway's focus again" focused "$game_id" &&
    within 30 "the sea on the screen" sea &&
    within 60 "no highlight on the menu bar" unlit &&
    press5 Left && within 30 "five presses of Left to turn the barrel" launcher_is "$turned_left" &&
    press5 Right && within 30 "five presses of Right to stand it upright" launcher_is "$upright"
}

failed=()
for key in F10 Alt_L; do
  for away in keyboard other scratchpad; do
    e2e_log "--- $key, then the keyboard away and back ($away)"
    row "$key" "$away" && continue
    failed+=("$key/$away")
    # Esc on the menu bar gives the keys back where the keyboard operation
    # is still on; the barrel is stood upright again for the next row.
    timeout 10 swaymsg "[app_id=\"$game_id\"] focus" >/dev/null
    timeout 20 wtype -s 700 -k Escape -k Escape
    within 30 "the barrel to stand upright again" launcher_is "$upright" ||
      { press5 Right; e2e_wait_until 30 "the barrel to stand upright again" launcher_is "$upright"; }
  done
done
e2e_check "the keys came back in every row (failed: ${failed[*]:-none})" [ "${#failed[@]}" -eq 0 ]
e2e_check "the game still runs" e2e_game_running
