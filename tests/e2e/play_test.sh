#!/usr/bin/env bash
# Playing the real game with keys and the mouse, read back from the screen:
# turning the barrel, a torpedo's climb along it, the ship's crossing, a new
# round by a click, and quitting while everything moves.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_open_game

e2e_wait_until 60 "the launcher" e2e_launcher_drawn "$win"
cx=$((CLIENT_W / 2))
by=$CLIENT_H
# The ship's band: 5 to 304 from the top, 32 high, and its erase margin.
band=$((5 + 299 + 32 + 2))
# Above the launcher's wipe rectangle everything but ship and torpedo is sea.
sky=$((by - 88 - 1))

# along <angle> <distance>: the client point at that distance from the
# launcher centre.
along() {
  awk -v a="$1" -v d="$2" -v cx="$cx" -v by="$by" \
    'BEGIN { printf "%d %d\n", cx + cos(a) * d + (cos(a) >= 0 ? 0.5 : -0.5), by - sin(a) * d - 0.5 }'
}
# barrel_at <angle>: the barrel is olive along that direction and the sea
# shows where the vertical barrel was.
barrel_at() {
  local a=$1 d x y
  e2e_snap "$win"
  for d in 40 60 75; do
    read -r x y < <(along "$a" "$d")
    [ "$(e2e_cpx "$x" "$y")" = "$E2E_OLIVE" ] || return 1
  done
  read -r x y < <(along "$a" 95)
  [ "$(e2e_cpx "$x" "$y")" = "$E2E_SEA" ]
}
half_pi=1.5707963267948966
# from_vertical <radians>: the barrel's angle that far left of vertical.
from_vertical() { awk -v d="$1" 'BEGIN { printf "%.12f\n", 1.5707963267948966 + d }'; }

e2e_check "the barrel starts vertical" barrel_at $half_pi

# Nothing moves before a round: the sky stays empty. (A fixed wait: the
# point is that nothing comes within it.)
sleep 0.5
e2e_snap "$win"
e2e_check "no ship before a round" [ "$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$sky")" = none ]

# Left turns the barrel left by 0.1 rad a press, Right turns it back.
e2e_key "$win" Left Left Left Left Left
e2e_wait_until 60 "the barrel turned left by 0.5 rad" barrel_at "$(from_vertical 0.5)"
e2e_check "the vertical barrel is gone" [ "$(e2e_cpx "$cx" $((by - 75)))" = "$E2E_SEA" ]
e2e_key "$win" Right Right Right Right Right Right Right Right Right Right
e2e_wait_until 60 "the barrel turned right to -0.5 rad from vertical" barrel_at "$(from_vertical -0.5)"
read -r x y < <(along "$(from_vertical 0.5)" 60)
e2e_check "the left-leaning barrel is gone" [ "$(e2e_cpx "$x" "$y")" = "$E2E_SEA" ]

# Up fires a torpedo along the barrel: it climbs away from the launcher on
# the barrel's line, then leaves the sea without a trail.
e2e_key "$win" Left Left Left Left Left Left Left Left
angle=$(from_vertical 0.3)
e2e_wait_until 60 "the barrel at 0.3 rad left of vertical" barrel_at "$angle"

# torpedo_seen: the torpedo's centre TX, TY and distance TD from the
# launcher centre in the current capture.
torpedo_seen() {
  [ -n "${1:-}" ] || e2e_snap "$win"
  local box
  box=$(e2e_box_where "$E2E_TORPEDO_GOLD" 0 0 "$CLIENT_W" "$sky")
  [ "$box" != none ] || return 1
  read -r l t r b n <<<"$box"
  # One sprite only: the golden part of a 20-pixel torpedo.
  if [ $((r - l)) -gt 20 ] || [ $((b - t)) -gt 20 ]; then
    e2e_fail "torpedo box $box is not one sprite"
  fi
  TX=$(((l + r) / 2))
  TY=$(((t + b) / 2))
  TD=$(awk -v x=$((TX - cx)) -v y=$((by - TY)) 'BEGIN { printf "%d", sqrt(x * x + y * y) }')
}
# on_line <angle>: the torpedo's centre lies on the line from the launcher
# centre at that angle, within 3 pixels.
on_line() {
  awk -v a="$1" -v x=$((TX - cx)) -v y=$((by - TY)) \
    'BEGIN { off = x * sin(a) - y * cos(a); exit (off < -3 || off > 3) }'
}
# The flight is read from bursts of captures, each looked at only after it
# was taken (looking costs more than taking), until the torpedo has been
# seen and then is gone: as many as a slow machine needs. A burst is eight
# captures: on a quiet machine they follow each other so fast that four of
# them span less of the climb than the check below asks for, and the
# torpedo is gone by the next burst.
e2e_key "$win" Up
sightings=0 first="" last=-1 gone=0
deadline=$((SECONDS + 60))
while [ "$gone" -eq 0 ] && [ $SECONDS -lt $deadline ]; do
  e2e_burst "$win" 8
  for shot in "${BURST[@]}"; do
    e2e_use_snap "$shot"
    if ! torpedo_seen from-burst; then
      [ "$sightings" -eq 0 ] || { gone=1; break; }
      continue
    fi
    e2e_log "torpedo at $TX,$TY, $TD from the launcher"
    sightings=$((sightings + 1))
    [ -n "$first" ] || first=$TD
    e2e_check "the torpedo is on the barrel's line" on_line "$angle"
    e2e_check "the torpedo moves away from the launcher" eval '[ "$TD" -ge "$last" ]'
    last=$TD
  done
done
e2e_check "the torpedo was seen in flight ($sightings times)" eval '[ "$sightings" -ge 2 ]'
e2e_check "the torpedo starts beyond the muzzle" eval '[ "$first" -ge 110 ]'
e2e_check "the torpedo climbs along the line (from $first to $last)" eval '[ "$last" -ge $((first + 40)) ]'
sky_empty() { e2e_snap "$win"; [ "$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$sky")" = none ]; }
e2e_wait_until 60 "the torpedo to leave the sea without a trail" sky_empty

# After a menu has been closed the arrow keys turn the barrel again.
mapfile -t captions < <(e2e_menu_captions)
e2e_check "three captions on the menu bar (${captions[*]})" [ "${#captions[@]}" -eq 3 ]
read -r l r <<<"${captions[0]}"
e2e_click "$win" $(((l + r) / 2)) $((CLIENT_TOP / 2))
dropdown_open() { e2e_snap "$win"; [ "$(e2e_cpx $((l + 10)) 10)" != "$E2E_SEA" ]; }
e2e_wait_until 60 "the drop-down of the first menu" dropdown_open
e2e_key "$win" Escape
dropdown_closed() { e2e_snap "$win"; [ "$(e2e_cpx $((l + 10)) 10)" = "$E2E_SEA" ]; }
e2e_wait_until 60 "the drop-down to close" dropdown_closed
e2e_key "$win" Right Right Right
e2e_wait_until 60 "the barrel vertical again after the menu closed" barrel_at $half_pi

# "Действия:" → "Торпеда" only redraws the launcher: no torpedo comes out.
e2e_click "$win" $(((l + r) / 2)) $((CLIENT_TOP / 2))
e2e_wait_until 60 "the drop-down of the first menu" dropdown_open
timeout 10 xdotool key --delay 60 Down Down Return
e2e_wait_until 60 "the drop-down to close" dropdown_closed
# A fixed wait: the point is that no torpedo comes within it. One fired by
# the command would be drawn at once, in the same step as the command.
sleep 1
e2e_check "\"Торпеда\" fires nothing" sky_empty
e2e_check "the launcher is still drawn" barrel_at $half_pi

# Enter starts a ship beyond the right edge; it crosses the top band to the
# left at one height.
e2e_key "$win" Return
# ship_seen: the box of everything that is not sea in the band: SL ST SR SB.
ship_seen() {
  e2e_snap "$win"
  local box
  box=$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$band")
  [ "$box" != none ] || return 1
  read -r SL ST SR SB _ <<<"$box"
}
ship_inside() { ship_seen && [ "$SR" -le $((CLIENT_W - 4)) ]; }
e2e_wait_until 60 "the ship to come in from the right" ship_inside
# shellcheck disable=SC2034  # b1 is read in an eval'd check below
l1=$SL t1=$ST b1=$SB
e2e_log "ship at $SL,$ST to $SR,$SB"
e2e_check "the ship is 60 to 100 pixels wide" eval '[ $((SR - SL)) -ge 60 ] && [ $((SR - SL)) -le 100 ]'
e2e_check "the ship is in the top band" eval '[ "$ST" -ge 3 ] && [ "$SB" -le "$band" ]'
moved() { ship_seen && [ "$SL" -le $((l1 - 20)) ]; }
e2e_wait_until 60 "the ship to move left" moved
e2e_log "ship at $SL,$ST to $SR,$SB"
e2e_check "the ship keeps its height" eval '[ "$ST" -eq "$t1" ] && [ "$SB" -eq "$b1" ]'
e2e_check "the ship leaves no trail" eval '[ $((SR - SL)) -le 100 ]'

# A new round, asked for at T_ASKED, wipes the old ship and sends a new one
# in from beyond the right edge. What happened is judged from what the
# screen showed, not from how fast this machine is. A ship steps 2 pixels
# at most every 14 ms (15 ms, less a coarse timer's slack), so:
#  - the new ship can be no further in than that since the last capture
#    that showed the band empty, or since the request;
#  - the old ship, seen with its right edge at OLD_R in the capture begun
#    at OLD_T, cannot have sailed off by itself before it had gone that far.
#    Where the sign of a new round (an empty band, or a ship further right)
#    came later than that, the new ship must sail at another height: one
#    that comes round keeps its own.
# The band is captured in quick bursts of four, each looked at only after
# its burst, so that the captures stay close together however long looking
# takes.
most_since() {  # most_since <start> <end>: the most pixels a ship goes in that time
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", 2 * ((b - a) * 1000 / 14 + 1) + 2 }'
}
new_round_from_right() {
  local what=$1 empty_since=$T_ASKED seen_by="" wiped_by="" deadline=$((SECONDS + 60))
  local shots shot t0 t1 file w h box most
  while [ -z "$seen_by" ]; do
    [ $SECONDS -lt $deadline ] || e2e_fail "timed out after 60s waiting for a new ship after $what (old ship wiped: ${wiped_by:-no})"
    shots=()
    for _ in 1 2 3 4; do
      t0=$EPOCHREALTIME
      e2e_snap_fast "$win"
      shots+=("$t0 $EPOCHREALTIME $SNAP_FILE $SNAP_W $SNAP_H")
    done
    for shot in "${shots[@]}"; do
      read -r t0 t1 file w h <<<"$shot"
      e2e_use_snap "$file $w $h"
      box=$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$band")
      if [ "$box" = none ]; then
        empty_since=$t0
        [ -n "$wiped_by" ] || wiped_by=$t1
        continue
      fi
      read -r SL ST SR SB _ <<<"$box"
      # Until the band has been seen empty, a ship no further right than
      # where the old one was may be the old one, before the game has taken
      # the request: a ship only goes left, until it comes round.
      [ -n "$wiped_by" ] || [ "$SL" -gt "$OLD_L" ] || continue
      [ -n "$wiped_by" ] || wiped_by=$t1
      seen_by=$t1
      break
    done
  done
  most=$(most_since "$empty_since" "$seen_by")
  e2e_log "new ship at $SL,$ST to $SR,$SB after $what, $(awk -v a="$empty_since" -v b="$seen_by" 'BEGIN { printf "%.2f", b - a }')s after the band was last seen empty"
  e2e_check "the new ship starts at the right edge (its left at $SL, at most $most pixels in)" \
    [ "$SL" -ge $((CLIENT_W - most)) ]
  most=$(most_since "$OLD_T" "$wiped_by")
  if [ "$most" -lt "$OLD_R" ]; then
    e2e_log "ok: the old ship went before it could have sailed off (it was $OLD_R pixels from the left edge and could go $most)"
    return
  fi
  e2e_wait_until 60 "the new ship to come in whole" ship_inside
  e2e_check "the old ship went after it could have sailed off ($most pixels since it was $OLD_R from the left edge): the new ship sails at another height (top at $ST, the old one's at $OLD_TOP)" \
    [ "$ST" -ne "$OLD_TOP" ]
}
far_left() { OLD_T=$EPOCHREALTIME; ship_seen && [ "$SR" -le $((CLIENT_W - 250)) ]; }

# A click on the play area starts a new round: the old ship is wiped and a
# new one comes in from the right edge.
e2e_wait_until 60 "the ship to get well inside" far_left
OLD_L=$SL OLD_R=$SR OLD_TOP=$ST
T_ASKED=$EPOCHREALTIME
e2e_click "$win" 100 $((CLIENT_TOP + sky - 20))
new_round_from_right "the click"

# "Действия:" → "Очиститка + Старт" starts a new round the same way.
e2e_wait_until 60 "the ship to get well inside" far_left
OLD_L=$SL OLD_R=$SR OLD_TOP=$ST
read -r l r <<<"${captions[0]}"
e2e_click "$win" $(((l + r) / 2)) $((CLIENT_TOP / 2))
e2e_wait_until 60 "the drop-down of the first menu" dropdown_open
T_ASKED=$EPOCHREALTIME
timeout 10 xdotool key --delay 60 Down Return
new_round_from_right "\"Очиститка + Старт\""

# Quitting while the ship and a torpedo move.
e2e_key "$win" Up
e2e_wait_until 60 "the torpedo to show" torpedo_seen
read -r l r <<<"${captions[2]}"
e2e_click "$win" $(((l + r) / 2)) $((CLIENT_TOP / 2))
e2e_wait_exit 60
e2e_check "\"Выход\" during play ends the game with exit code 0 (got $GAME_RC)" [ "$GAME_RC" -eq 0 ]
