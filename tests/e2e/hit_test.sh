#!/usr/bin/env bash
# A player sinks the ship: the ship's speed is read off the screen, the
# torpedo is fired straight up so that it meets the ship above the launcher,
# and the explosion stays where the ship was, still, until Enter starts the
# next round. Nothing waits on the way: the torpedo flies on at its pace up
# to the explosion, and the next ship sails at a ship's pace.
# E2E_SOUND_SERVER: "silent" (a socket that takes the connection and never
# answers, E2E_SILENT_SOUND_SERVER) or "stopped" (a real sound server that
# answered, then was stopped) for the hit's beep; unset, the environment's
# (none under ctest).
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v convert >/dev/null || { e2e_log "missing tool: convert (scripts/install-deps)"; exit 2; }
sound_pid=""
case ${E2E_SOUND_SERVER:-} in
  "") ;;
  silent)
    e2e_spawn sound "${E2E_SILENT_SOUND_SERVER:?the stand-in sound server}" "$E2E_TMP/sound"
    e2e_wait_until 10 "the silent sound server's socket" test -S "$E2E_TMP/sound"
    export PULSE_SERVER=unix:$E2E_TMP/sound ;;
  stopped)
    for tool in pulseaudio pactl; do
      command -v "$tool" >/dev/null || { e2e_log "skipped: no $tool (scripts/install-deps leaves it out beside PipeWire)"; exit 77; }
    done
    mkdir -m 700 "$E2E_TMP/sound-run"
    e2e_spawn sound env HOME="$E2E_TMP" XDG_RUNTIME_DIR="$E2E_TMP/sound-run" pulseaudio -n --daemonize=no \
      --exit-idle-time=-1 --use-pid-file=no -L module-null-sink \
      -L "module-native-protocol-unix auth-anonymous=1 socket=$E2E_TMP/sound"
    export PULSE_SERVER=unix:$E2E_TMP/sound
    e2e_wait_until 20 "the sound server to answer" timeout 5 pactl info
    # The server itself, under its time limit: stopped, it is ended (killed
    # after its grace) with the rest.
    sound_pid=$(awk '{ print $1 }' "/proc/$E2E_LAST_PID/task/$E2E_LAST_PID/children")
    [ -n "$sound_pid" ] || e2e_fail "no sound server process"
    E2E_PIDS+=("$sound_pid")
    kill -STOP "$sound_pid"
    e2e_log "sound server $sound_pid answered and is stopped" ;;
  *) e2e_fail "unknown E2E_SOUND_SERVER $E2E_SOUND_SERVER" ;;
esac
e2e_open_game

e2e_wait_until 60 "the launcher" e2e_launcher_drawn "$win"
base_x=$((CLIENT_W / 2))
base_y=$CLIENT_H
# The ship's band: 5 to 304 from the top, 32 high, and its erase margin.
band=$((5 + 299 + 32 + 2))
# Above the launcher's wipe rectangle everything but ship, torpedo and
# explosion is sea.
sky=$((base_y - 88 - 1))
e2e_check "the play area (${CLIENT_W}x$CLIENT_H) has room for the band above the launcher" \
  [ "$sky" -gt $((band + 60)) ]

# --- The sprites, read from the files the game loads -------------------------

# bmp_box <file> <awk condition on r, g, b> [first row]: "left top right
# bottom count" of the picture's pixels for which the condition holds, from
# that row down (right and bottom exclusive), or "none".
bmp_box() {
  convert "$1" -depth 8 txt:- | awk -v from="${3:-0}" '
    BEGIN { l = 1e9; t = 1e9; r_ = -1; b_ = -1 }
    /^#/ { next }
    { split($1, p, /[,:]/); x = p[1]; y = p[2]
      if (y < from) next
      c = $2; gsub(/[()]/, "", c); split(c, v, ","); r = v[1]; g = v[2]; b = v[3]
      if ('"$2"') {
        n++; if (x < l) l = x; if (x > r_) r_ = x; if (y < t) t = y; if (y > b_) b_ = y } }
    END { if (r_ < 0) print "none"; else print l, t, r_ + 1, b_ + 1, n }'
}
# commonest_colour <file>: the picture's commonest colour that is not the sea.
commonest_colour() {
  convert "$1" -depth 8 -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\):.*#\([0-9A-Fa-f]\{6\}\).*/\1 \2/p' | sort -rn |
    awk -v sea="$E2E_SEA" 'tolower($2) != sea { print tolower($2); exit }'
}

ship_bmp=$E2E_ASSETS/korabl.bmp
blast_bmp=$E2E_ASSETS/bumm.bmp
read -r ship_w ship_h < <(identify -format '%w %h\n' "$ship_bmp")
read -r blast_w blast_h < <(identify -format '%w %h\n' "$blast_bmp")
# Where the ship's visible (non-sea) pixels start inside its sprite: the
# screen shows those, so the sprite's corner is found from them.
read -r ship_l ship_t _ <<<"$(bmp_box "$ship_bmp" "$E2E_NOT_SEA")"
hull=$(commonest_colour "$ship_bmp")
fire=$(commonest_colour "$blast_bmp")
[ -n "$hull" ] && [ -n "$fire" ] || e2e_fail "no colours in the sprites"
e2e_log "ship ${ship_w}x$ship_h (hull #$hull), explosion ${blast_w}x$blast_h (#$fire)"

# --- Measuring on the screen -------------------------------------------------

now() { echo "$EPOCHREALTIME"; }
# snap_at: a capture and SNAP_T, the moment it was taken (the middle of it).
snap_at() {
  local t0=$EPOCHREALTIME
  e2e_snap_fast "$win"
  SNAP_T=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f", (a + b) / 2 }')
}
# torpedo_at: the torpedo's centre height TY in the last capture.
torpedo_at() {
  local box l t r b
  box=$(e2e_box_where "$E2E_TORPEDO_GOLD" 0 0 "$CLIENT_W" "$sky")
  [ "$box" != none ] || return 1
  read -r l t r b _ <<<"$box"
  [ $((r - l)) -le 20 ] && [ $((b - t)) -le 20 ] || return 1
  TY=$(((t + b) / 2))
}
# ship_at: the ship sprite's corner SX, SY in the last capture, from
# whatever is not sea in its band (nothing else is there before a shot).
# SY is empty while the ship is only partly in: its visible part may not
# show its top yet.
ship_at() {
  local box l t r
  box=$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$band")
  [ "$box" != none ] || return 1
  read -r l t r _ <<<"$box"
  SX=$((l - ship_l))
  SY=""
  [ "$r" -ge "$CLIENT_W" ] || SY=$((t - ship_t))
}
# fit: the least-squares line through "t value" lines on stdin:
# "slope value-at-t0" for the given t0.
fit() {
  awk -v t0="$1" '{ t = $1 - t0; n++; st += t; sv += $2; stt += t * t; stv += t * $2 }
    END { d = n * stt - st * st; if (n < 2 || d == 0) { print "0 0"; exit }
          k = (n * stv - st * sv) / d; printf "%.6f %.6f\n", k, (sv - k * st) / n }'
}
fire_count() { e2e_colour_box "$fire" 0 0 "$CLIENT_W" "$sky"; }
sky_clear() { snap_at; [ "$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$sky")" = none ]; }

e2e_focus "$win"

# --- A trial shot before any round: the torpedo's real speed and the delay ---
# from a key press to its first step, as this machine shows them.
# The captures come in quick batches of four, each examined only after its
# batch: looking at a capture costs more than taking it, and on a busy
# machine a torpedo looked for after each capture was seen twice only.
t_fire=$(now)
timeout 10 xdotool key Up
flight=$E2E_TMP/flight.txt
: >"$flight"
deadline=$((SECONDS + 60))
landed=0
while [ $SECONDS -lt $deadline ] && [ $landed -eq 0 ]; do
  batch=()
  for _ in 1 2 3 4; do
    snap_at
    batch+=("$SNAP_T $SNAP_FILE $SNAP_W $SNAP_H")
  done
  for shot in "${batch[@]}"; do
    read -r t file w h <<<"$shot"
    e2e_use_snap "$file $w $h"
    if torpedo_at; then
      echo "$t $((base_y - TY))" >>"$flight"
    elif [ -s "$flight" ]; then
      landed=1
      break
    fi
  done
done
e2e_check "the trial torpedo was seen in flight ($(wc -l <"$flight") times)" \
  [ "$(wc -l <"$flight")" -ge 3 ]
read -r speed d_fire < <(fit "$t_fire" <"$flight")
# Distance 120 is where the torpedo starts: the delay is when it would be
# there on the fitted line.
delay=$(awk -v k="$speed" -v d="$d_fire" 'BEGIN { printf "%.3f", (k > 0 ? (120 - d) / k : 0) }')
e2e_log "trial torpedo: $speed px/s, first step ${delay}s after the key"
e2e_check "the torpedo climbs at a torpedo's pace ($speed px/s)" \
  awk -v k="$speed" 'BEGIN { exit !(k >= 60 && k <= 260) }'
# Out of range values come from a capture caught mid-draw: aim with the
# nominal ones instead.
# A busy machine is slow to pass a key on: up to a second and a half is
# taken as it is.
awk -v l="$delay" 'BEGIN { exit !(l >= -0.2 && l <= 1.5) }' || delay=0.05
e2e_wait_until 60 "the trial torpedo to leave the sea" sky_clear

# --- Hunting ------------------------------------------------------------------
# Each attempt starts a round, follows the ship while it comes in, and fires
# when the torpedo's centre will reach the ship's centre height just as the
# ship's centre passes above the launcher. The hit box is 29 pixels either
# side, so a speed read over a second of travel is good enough; a miss, or a
# ship too fast to catch, is followed by a new round. On a busy machine the
# game's steps and the captures come irregularly and many shots miss: the
# hunt goes on, round after round, until a hit or its deadline.
hit=0
attempt=0
last_sx=""
hunt_deadline=$((SECONDS + ${HIT_HUNT_SECONDS:-240}))
while [ "$hit" -eq 0 ] && [ $SECONDS -lt $hunt_deadline ]; do
  attempt=$((attempt + 1))
  e2e_focus "$win"
  timeout 10 xdotool key Return
  # The old ship, if any, is wiped before the new one comes in: the new
  # round shows once the band is empty or a ship is further right than the
  # old one was last seen (a ship only goes left), however far in the new
  # one has come by the time a busy machine looks.
  fresh() { snap_at; ! ship_at || [ -z "$last_sx" ] || [ "$SX" -gt "$last_sx" ]; }
  E2E_QUIET_WAITS=1 e2e_wait_until 60 "the new round" fresh
  track=$E2E_TMP/track$attempt.txt
  : >"$track"
  ship_y="" shot_at="" t_first=""
  round_deadline=$((SECONDS + 30))
  while [ $SECONDS -lt $round_deadline ]; do
    snap_at
    ship_at || continue
    [ -n "$t_first" ] || t_first=$SNAP_T
    last_sx=$SX
    echo "$SNAP_T $SX" >>"$track"
    if [ -n "$SY" ]; then
      [ -n "$ship_y" ] || ship_y=$SY
      [ "$SY" -eq "$ship_y" ] || e2e_fail "the ship changed height from $ship_y to $SY"
    fi
    # Two sightings 0.6 s apart give the speed well enough for the hit box;
    # waiting for more lets a busy machine's slow looks make every shot late.
    [ -n "$ship_y" ] && [ "$(wc -l <"$track")" -ge 2 ] || continue
    # The fitted line, then the aim: fire at t_hit - travel - delay.
    read -r slope x_now < <(fit "$SNAP_T" <"$track")
    # Fire within the coming capture's time: captures are slow on a busy
    # machine, and the next look may come too late.
    plan=$(awk -v k="$slope" -v x="$x_now" -v t="$SNAP_T" -v t1="$t_first" -v n="$(wc -l <"$track")" \
      -v half="$((ship_w / 2))" -v hh="$((ship_h / 2))" -v y="$ship_y" \
      -v bx="$base_x" -v by="$base_y" -v s="$speed" -v l="$delay" -v now="$EPOCHREALTIME" '
      BEGIN {
        if (k >= -5 || t - t1 < 0.6) { print "wait"; exit }   # not yet measured
        t_hit = t + (x + half - bx) / -k
        t_fire = t_hit - (by - 120 - (y + hh)) / s - l
        if (t_fire < now + 0.02) { print "late"; exit }
        # A long flight carries the error in the torpedo speed into the aim:
        # ships sailing high above a slow torpedo are left for another round.
        if ((by - 120 - (y + hh)) / s > 2.5) { print "high"; exit }
        soon = 2 * (t - t1) / (n - 1); if (soon < 0.3) soon = 0.3
        if (t_fire - now > soon) { print "wait"; exit }
        printf "fire %.6f %.1f\n", t_fire - now, -k
      }')
    case $plan in
      wait) continue ;;
      late)
        e2e_log "attempt $attempt: the ship (at $SX) is too far on to catch; a new round"
        break ;;
      high)
        e2e_log "attempt $attempt: the ship (at height $ship_y) sails too high for a torpedo at $speed px/s; a new round"
        break ;;
      fire*)
        read -r _ lead ship_speed <<<"$plan"
        sleep "$lead"
        shot_at=$(now)
        timeout 10 xdotool key Up
        e2e_log "attempt $attempt: fired at the ship at height $ship_y moving at $ship_speed px/s" \
          "($(wc -l <"$track") sightings over $(awk -v a="$t_first" -v b="$SNAP_T" 'BEGIN { printf "%.2f", b - a }')s)"
        break ;;
    esac
  done
  [ -n "$shot_at" ] || continue
  # The outcome: the explosion's colour in the sky, or a miss: no torpedo
  # and no explosion once the ship's centre has passed the hit box beyond
  # the launcher's line (or the ship is gone), so that neither a torpedo
  # hidden behind the ship nor one still on its way can hit any more.
  # Decided from the captures alone, however slowly they come.
  # t_moved: when the torpedo was last seen somewhere new.
  outcome=""
  shot_flight=$E2E_TMP/shot$attempt.txt
  : >"$shot_flight"
  t_moved=$shot_at last_ty=""
  gone_deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $gone_deadline ]; do
    snap_at
    if [ "$(fire_count)" != none ]; then
      outcome=hit
      break
    fi
    if torpedo_at; then
      echo "$SNAP_T $((base_y - TY))" >>"$shot_flight"
      [ "$TY" = "$last_ty" ] || t_moved=$SNAP_T
      last_ty=$TY
      continue
    fi
    if ! ship_at || [ $((SX + ship_w / 2)) -le $((base_x - 30)) ]; then
      outcome=miss
      break
    fi
  done
  case $outcome in
    hit) hit=1 ;;
    miss)
      e2e_log "attempt $attempt: missed"
      # The torpedo's speed and its delay as this shot showed them: the next
      # aim takes the mean of these and the ones before.
      if [ "$(wc -l <"$shot_flight")" -ge 3 ]; then
        read -r k d0 < <(fit "$shot_at" <"$shot_flight")
        read -r speed delay < <(awk -v k="$k" -v d="$d0" -v s="$speed" -v l="$delay" 'BEGIN {
          if (k >= 20 && k <= 260) { l2 = (120 - d) / k; if (l2 >= -0.2 && l2 <= 1.5) { s = (s + k) / 2; l = (l + l2) / 2 } }
          printf "%.3f %.3f\n", s, l }')
        e2e_log "attempt $attempt: the torpedo went at $k px/s; aiming with $speed px/s, ${delay}s after the key"
      fi
      e2e_wait_until 60 "the missed torpedo to leave the sea" \
        eval 'snap_at; ! torpedo_at' ;;
    *) e2e_fail "attempt $attempt: neither an explosion nor a miss within 60s" ;;
  esac
done
e2e_check "the ship was hit (after $attempt attempts)" [ "$hit" -eq 1 ]
e2e_log "hit on attempt $attempt"
# The explosion follows the torpedo's last step: a game held up at the hit
# (by the beep, say) would show the torpedo standing still for as long.
gap=$(awk -v a="$t_moved" -v b="$SNAP_T" 'BEGIN { printf "%.2f", b - a }')
e2e_check "the explosion came ${gap}s after the torpedo was last seen moving" \
  awk -v g="$gap" 'BEGIN { exit !(g < 5) }'

# --- The explosion ------------------------------------------------------------
# The picture is centred on the ship's centre, so its rows above the window's
# top edge are cut off when the ship sails high.
sy=$((ship_y + ship_h / 2))
cut=$((blast_h / 2 - sy))
[ "$cut" -gt 0 ] || cut=0
read -r fl _ _ fb fn <<<"$(bmp_box "$blast_bmp" "$(e2e_is_colour "$fire")" "$cut")"
read -r al at ar ab an <<<"$(bmp_box "$blast_bmp" "$E2E_NOT_SEA" "$cut")"
settled() {
  snap_at
  read -r l t r b n <<<"$(fire_count)"
  [ "$l" != none ] && [ "$n" -ge "$fn" ]
}
e2e_wait_until 60 "the whole explosion on the screen" settled
e2e_check "all $fn pixels of #$fire of the explosion are there, and no more (got $n)" [ "$n" -eq "$fn" ]
# Vertically the explosion's centre is the ship's centre; horizontally the
# ship's centre was within the hit box's 29 pixels of the launcher's line.
blast_sy=$((b - fb + blast_h / 2))
blast_sx=$((l - fl + blast_w / 2))
e2e_check "the explosion is centred on the ship's height ($blast_sy, ship's centre $sy)" \
  [ "$blast_sy" -eq "$sy" ]
e2e_check "the explosion is centred within 29 pixels of the launcher's line ($blast_sx, launcher $base_x)" \
  [ "$blast_sx" -gt $((base_x - 30)) ] && [ "$blast_sx" -lt $((base_x + 30)) ]
# Everything in the sky that is not sea is the explosion: the ship and the
# torpedo are wiped, and the torpedo flies no further.
want="$((blast_sx - blast_w / 2 + al)) $((sy - blast_h / 2 + at)) $((blast_sx - blast_w / 2 + ar)) $((sy - blast_h / 2 + ab)) $an"
got=$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$CLIENT_W" "$sky")
e2e_check "only the explosion is left in the sky (want $want, got $got)" [ "$got" = "$want" ]
e2e_check "no hull colour #$hull left on the sea" \
  [ "$(e2e_colour_box "$hull" 0 0 "$CLIENT_W" "$sky")" = none ]

# Nothing moves any more: the sky is the same half a second later, and a
# second after that. (Fixed waits: the point is that nothing changes within
# them.)
before=$E2E_TMP/still1.rgb after=$E2E_TMP/still2.rgb
e2e_snap "$win"
e2e_rows "$CLIENT_TOP" $((CLIENT_TOP + sky)) >"$before"
sleep 0.5
e2e_snap "$win"
e2e_rows "$CLIENT_TOP" $((CLIENT_TOP + sky)) >"$after"
e2e_check "the explosion and the sky stay still" cmp -s "$before" "$after"
sleep 1
e2e_snap "$win"
e2e_rows "$CLIENT_TOP" $((CLIENT_TOP + sky)) >"$after"
e2e_check "still so a second later" cmp -s "$before" "$after"
e2e_check "the game still runs" e2e_game_running

# --- Or the player makes the window larger ------------------------------------
# With E2E_AFTER_HIT=resize the window is dragged 120 x 60 larger with the
# explosion on the sea instead: the whole sea is cleared, and the launcher
# stands at the new bottom middle.
if [ "${E2E_AFTER_HIT:-}" = resize ]; then
  read -r _ _ old_w old_h < <(e2e_geometry "$win")
  old_client_w=$CLIENT_W
  timeout 10 xdotool windowsize "$win" $((old_w + 120)) $((old_h + 60))
  resized() { e2e_launcher_drawn "$win" && [ "$CLIENT_W" -eq $((old_client_w + 120)) ]; }
  e2e_wait_until 60 "the window 120 x 60 larger, the launcher at its new bottom middle" resized
  # The clear and the launcher are drawn by one handler: a capture taken
  # while they reach the screen may still show part of the explosion.
  cleared() { snap_at; left=$(e2e_colour_box "$fire" 0 0 "$CLIENT_W" "$CLIENT_H"); [ "$left" = none ]; }
  deadline=$((SECONDS + 10))
  until cleared || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
  e2e_check "none of the explosion's $fn pixels of #$fire is left on the sea (left: $left)" [ "$left" = none ]
  e2e_check "the game still runs" e2e_game_running
  exit 0
fi

# --- Enter starts again ---------------------------------------------------------
e2e_key "$win" Return
wiped() { snap_at; [ "$(fire_count)" = none ]; }
e2e_wait_until 60 "Enter to wipe the explosion" wiped
ship_in() { snap_at; ship_at && [ "$SX" -le $((CLIENT_W - ship_w)) ]; }
e2e_wait_until 60 "a new ship to come in from the right" ship_in
e2e_log "new ship at $SX,$SY"
# Its pace over a second and a half of sightings: a ship takes 2 pixels
# every 15 to 44 ms, 45 to 133 pixels a second.
: >"$track"
t_first=""
pace_deadline=$((SECONDS + 30))
until [ -n "$t_first" ] && awk -v a="$t_first" -v b="$SNAP_T" 'BEGIN { exit !(b - a >= 1.5) }' ||
  [ $SECONDS -ge $pace_deadline ]; do
  snap_at
  ship_at || continue
  [ -n "$t_first" ] || t_first=$SNAP_T
  echo "$SNAP_T $SX" >>"$track"
done
read -r slope _ < <(fit "$t_first" <"$track")
e2e_check "the new ship sails left at a ship's pace ($slope px/s over $(wc -l <"$track") sightings)" \
  awk -v k="$slope" 'BEGIN { exit !(k <= -20 && k >= -200) }'
e2e_check "the game still runs" e2e_game_running
[ -z "$sound_pid" ] || kill -CONT "$sound_pid"
