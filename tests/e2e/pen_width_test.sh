#!/usr/bin/env bash
# "Настройка" → "Pen.Width" as a player does it, with a width that has a
# trailing blank: the input box, then the error box, while the game goes on
# underneath; afterwards the game still takes keys.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_open_game
input_title='^Толщина линии пера \(Pen\.Width\)$'

e2e_wait_until 60 "the launcher" e2e_launcher_drawn "$win"
mapfile -t captions < <(e2e_menu_captions)
e2e_check "three captions on the menu bar (${captions[*]})" [ "${#captions[@]}" -eq 3 ]
band=$((5 + 299 + 32 + 2))

# ship_seen: whether anything but sea is in the ship's band.
ship_seen() {
  e2e_snap "$win"
  local box
  box=$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$band")
  [ "$box" != none ] || return 1
}
# ship_moves <what>: the band the ship crosses changes: the ship moves on,
# leaves at the left or comes round again. Nothing else is drawn there, so
# a game that stands still leaves it as it is; a busy machine may have let
# the ship sail off before this looks, so its being there is not asked for.
band_print() { e2e_rows "$CLIENT_TOP" $((CLIENT_TOP + band)) | md5sum; }
ship_moves() {
  e2e_snap "$win"
  local before
  before=$(band_print)
  moved() { e2e_snap "$win"; [ "$(band_print)" != "$before" ]; }
  e2e_wait_until 60 "the ship to move on while $1" moved
}
# out_of_the_way <window>: dialogs open centred on the screen, over the game;
# put this one in the top-left corner, clear of the main window, so that the
# play area can be read back in full.
out_of_the_way() {
  timeout 10 xdotool windowmove --sync "$1" 0 0 2>/dev/null || timeout 10 xdotool windowmove "$1" 0 0
  local x y w h
  read -r x y w h < <(e2e_geometry "$1")
  [ $((x + w)) -le 692 ] || e2e_fail "could not move the dialog aside"
}

# A ship on its way, so that there is something to keep running.
e2e_key "$win" Return
e2e_wait_until 60 "the ship" ship_seen

# The menu as a player opens it: a click on "Настройка", then its first
# entry from the keyboard.
read -r l r <<<"${captions[1]}"
e2e_click "$win" $(((l + r) / 2)) $((CLIENT_TOP / 2))
dropdown_open() { e2e_snap "$win"; [ "$(e2e_cpx $((l + 10)) 10)" != "$E2E_SEA" ]; }
e2e_wait_until 60 "the drop-down of \"Настройка\"" dropdown_open
timeout 10 xdotool key --delay 60 Down Return
e2e_wait_window "$input_title" 60
input=$WIN_ID
e2e_log "ok: the input box is open"
# Centred on the screen by its frame, from its first appearance.
read -r ix iy iw ih < <(e2e_frame_geometry "$input")
# shellcheck disable=SC2034  # read in the eval'd check below
read -r sw sh < <(e2e_screen_size)
e2e_check "the input box's frame $ix,$iy ${iw}x$ih is centred on the screen within 2 pixels" eval '
  dx=$((2 * ix + iw - sw)) dy=$((2 * iy + ih - sh))
  [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ]'
e2e_check "the game's icon on the input box" e2e_icon_is "$input" "$E2E_ICON_48"
e2e_check "the input box asks for no minimise or maximise" e2e_no_minimise_or_maximise "$input"
# Wide enough for its title under Qt's own frame (where the compositor
# leaves frames to the program), which writes the title at 14 px in the
# application's font centred across the bar and cuts it 77 px from the
# right edge of its surface, 3 px of border wider than the box on each
# side: the box needs the title's width and 2 x 77 - 2 x 3 px more.
read -r _ _ cw _ < <(e2e_geometry "$input")
tw=$(e2e_text_width 'Толщина линии пера (Pen.Width)' 14)
e2e_check "the input box (${cw} px) is as wide as its ${tw}-px title needs under Qt's own frame" \
  [ "$cw" -ge $((tw + 148)) ]
out_of_the_way "$input"
ship_moves "the input box is open"

# A width with a trailing blank is no number. The field holds the default,
# entirely selected, so typing replaces it.
e2e_type "$input" "12 "
e2e_key "$input" Return
e2e_wait_no_window "$input_title" 60
e2e_wait_window "^$E2E_BOX_TITLE\$" 60
box=$WIN_ID
e2e_log "ok: the error box is open"
e2e_check "the main window is still there" [ -n "$(e2e_find_window "$E2E_CAPTION_PART")" ]
e2e_check "the game is running" e2e_game_running
e2e_check "the game's icon on the error box" e2e_icon_is "$box" "$E2E_ICON_48"
e2e_check "the error box asks for no minimise or maximise" e2e_no_minimise_or_maximise "$box"
out_of_the_way "$box"
ship_moves "the error box is open"

# OK closes the box; the game takes keys again.
e2e_key "$box" Return
e2e_wait_no_window "^$E2E_BOX_TITLE\$" 60
e2e_key "$win" Left Left Left Left Left
turned() { e2e_snap "$win"; [ "$(e2e_cpx $((CLIENT_W / 2)) $((CLIENT_H - 75)))" = "$E2E_SEA" ]; }
e2e_wait_until 60 "the barrel to turn after the box closed" turned
e2e_check "the game is still running" e2e_game_running
