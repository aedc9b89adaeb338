#!/usr/bin/env bash
# What reaches a Wayland compositor's screen is what the game's canvas
# holds: under sway's headless backend, the screen is taken again and again
# while a torpedo flies (Up, with no ship) and while a ship crosses (Enter),
# and every capture of the sky must be, pixel for pixel, the sky before the
# flight with the one sprite copied in at the place where it is seen. A
# hand-over to the compositor that lost a rectangle, or showed one late,
# leaves a trail or a piece of a sprite behind and fails. The torpedo's
# climb, from the same captures, must be about 200 pixels a second. From
# the game's side of the protocol: its commits carry only the damage, and
# where Qt (before 6.8) would copy the whole window at every hand-over, the
# client area goes on a surface of its own, and the window's stays still.
#
#   wayland_frames_e2e.sh <game binary> <folder with the pictures>
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$1"
assets=${2:?the folder with the pictures}

for tool in sway swaymsg grim wtype convert compare identify; do
  command -v "$tool" >/dev/null || { e2e_log "missing tool: $tool (scripts/install-deps)"; exit 2; }
done

run=$(mktemp -d /tmp/torpedo-frames.XXXXXX) || e2e_fail "no runtime folder"
trap 'e2e_cleanup; rm -rf "$run"' EXIT
e2e_start_sway "$run"
export QT_QPA_PLATFORM=wayland

timeout -k 5 "$E2E_MAX_SECONDS" env WAYLAND_DEBUG=client bash -c 'cd "$1" && exec "$2"' game "$assets" "$E2E_GAME" \
  >"$E2E_TMP/game.out" 2>"$E2E_TMP/protocol.log" &
GAME_PID=$!
E2E_PIDS+=("$GAME_PID")

# to_rgb <png>: the picture as raw RGB in SNAP_FILE, its size in SNAP_W, SNAP_H.
to_rgb() {
  SNAP_FILE=${1%.png}.rgb
  read -r SNAP_W SNAP_H < <(identify -format '%w %h\n' "$1")
  convert "$1" -depth 8 "rgb:$SNAP_FILE"
}
CLIENT_TOP=0
sea() {  # the sea's box on the screen in SEA_L, SEA_T, SEA_R, SEA_B
  e2e_game_running || e2e_fail "the game ended"
  timeout 10 grim "$E2E_TMP/screen.png" 2>/dev/null || return 1
  to_rgb "$E2E_TMP/screen.png"
  read -r SEA_L SEA_T SEA_R SEA_B _ < <(e2e_colour_box "$E2E_SEA" 0 0 "$SNAP_W" "$SNAP_H")
  [ "$SEA_L" != none ] && [ $((SEA_R - SEA_L)) -gt 400 ]
}
e2e_wait_until 30 "the sea on the screen" sea
# The sky: the play area above the launcher (80 rows of barrel, 8 of
# pen), where only the sprites change.
W=$((SEA_R - SEA_L)) SKY_H=$((SEA_B - SEA_T - 89))
e2e_log "sea $SEA_L $SEA_T $SEA_R $SEA_B; sky ${W}x$SKY_H"
sky_of() { convert "$1" -crop "${W}x$SKY_H+$SEA_L+$SEA_T" +repage "$2"; }
# A few seconds for the window to settle, then the sky as it stands.
sleep 2
sea || e2e_fail "no sea on the screen"
sky_of "$E2E_TMP/screen.png" "$E2E_TMP/sky.png"
to_rgb "$E2E_TMP/sky.png"
e2e_check "the sky is empty before the first key" \
  [ "$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$W" "$SKY_H")" = none ]

# sprite_box <bmp> <condition> [x0 x1]: where the condition's pixels lie in
# the sprite, within its columns [x0, x1) if given: "left top right bottom
# count".
sprite_box() {
  convert "$1" "$E2E_TMP/sprite.png"
  to_rgb "$E2E_TMP/sprite.png"
  e2e_box_where "$2" "${3:-0}" 0 "${4:-$SNAP_W}" "$SNAP_H"
}

# capture <count> <prefix>: that many screens back to back, each with the
# time it was taken (ms), before any is looked at; uncompressed, as
# compressing takes longer than the capture on a busy machine.
capture() {
  local i
  for ((i = 0; i < $1; i++)); do
    echo "$(($(date +%s%N) / 1000000))" >"$E2E_TMP/$2$i.ms"
    timeout 10 grim -t ppm "$E2E_TMP/$2$i.ppm" 2>/dev/null || e2e_fail "grim failed"
  done
}

# check_frames <count> <prefix> <bmp> <condition>: every capture's sky is
# the empty sky with the sprite copied in where the condition's pixels are
# seen: by their left edge, or their right one where the sprite is cut at
# the sky's left; by the top of the sprite's columns that are in the sky.
# Prints "<ms> <left> <top>" for each capture that shows it.
check_frames() {
  local count=$1 prefix=$2 bmp=$3 cond=$4 i sl sr sw l t r x y diff
  read -r sl _ sr _ _ < <(sprite_box "$bmp" "$cond")
  sw=$(identify -format '%w' "$bmp")
  for ((i = 0; i < count; i++)); do
    sky_of "$E2E_TMP/$prefix$i.ppm" "$E2E_TMP/frame.png"
    to_rgb "$E2E_TMP/frame.png"
    read -r l t r _ _ < <(e2e_box_where "$cond" 0 0 "$W" "$SKY_H")
    if [ "$l" = none ]; then
      x="" y=""
      cp "$E2E_TMP/sky.png" "$E2E_TMP/expected.png"
    else
      if [ "$l" -eq 0 ]; then x=$((r - sr)); else x=$((l - sl)); fi
      local c0=$((x < 0 ? -x : 0)) c1=$((x + sw > W ? W - x : sw)) top
      read -r _ top _ _ _ < <(sprite_box "$bmp" "$cond" "$c0" "$c1")
      y=$((t - top))
      convert "$E2E_TMP/sky.png" "$bmp" -geometry "+$x+$y" -composite "$E2E_TMP/expected.png"
      echo "$(cat "$E2E_TMP/$prefix$i.ms") $x $y"
    fi
    # compare exits with 0 only where the pictures are the same; what it
    # prints is ImageMagick 6's count of the pixels that differ, or 7's
    # count weighted by the share of each pixel's channels that differ.
    if ! diff=$(compare -metric AE "$E2E_TMP/frame.png" "$E2E_TMP/expected.png" null: 2>&1); then
      convert "$E2E_TMP/$prefix$i.ppm" "$E2E_TMP/mismatch.png"
      compare "$E2E_TMP/frame.png" "$E2E_TMP/expected.png" "$E2E_TMP/mismatch-diff.png" 2>/dev/null
      e2e_fail "capture $i of $prefix: the sky differs from the canvas's (absolute error $diff; sprite at ${x:-none},${y:-}; kept as mismatch.png, mismatch-diff.png)"
    fi
  done
}

# The torpedo, fired with no ship in the sky: straight up from the
# launcher, out at the top in about two and a half seconds. The typing
# tool's keyboard is new to the seat each time and waits a little first.
timeout 10 wtype -s 700 -k Up || e2e_fail "could not type Up"
capture 40 torpedo
check_frames 40 torpedo "$assets/krug.bmp" "$E2E_TORPEDO_GOLD" >"$E2E_TMP/torpedo.seen"
seen=$(wc -l <"$E2E_TMP/torpedo.seen")
e2e_log "the torpedo in $seen of 40 captures, each as the canvas holds it"
# A busy machine (two cores, the suite beside) has been seen to take only
# five captures in the flight.
e2e_check "the torpedo is seen in at least 3 captures" [ "$seen" -ge 3 ]
e2e_check "it flies straight up" eval '[ "$(cut -d" " -f2 "$E2E_TMP/torpedo.seen" | sort -u | wc -l)" -eq 1 ]'
# Pixels a second, a straight line through (time, top) by least squares.
speed=$(awk 'NR == 1 { t0 = $1 } { $1 -= t0; n++; sx += $1; sy += $3; sxx += $1 * $1; sxy += $1 * $3 }
  END { d = n * sxx - sx * sx; if (n < 2 || d == 0) print 0; else printf "%.0f\n", -1000 * (n * sxy - sx * sy) / d }' "$E2E_TMP/torpedo.seen")
e2e_log "the torpedo climbs $speed pixels a second on the screen"
# Its timer, 10 ms a step of 2 pixels, may fall behind on a busy machine,
# never ahead.
e2e_check "the torpedo climbs about 200 pixels a second ($speed)" eval '[ "$speed" -ge 100 ] && [ "$speed" -le 230 ]'

# A ship, with no torpedo: it crosses from the right, each capture showing
# it whole where it is and nothing where it was.
timeout 10 wtype -s 700 -k Return || e2e_fail "could not type Enter"
# It starts up to 100 pixels beyond the right edge: the captures start
# once it is in the sky.
ship_in() {
  timeout 10 grim "$E2E_TMP/screen.png" 2>/dev/null || return 1
  sky_of "$E2E_TMP/screen.png" "$E2E_TMP/frame.png"
  to_rgb "$E2E_TMP/frame.png"
  [ "$(e2e_box_where "$E2E_NOT_SEA" 0 0 "$W" "$SKY_H")" != none ]
}
e2e_wait_until 60 "the ship in the sky after Enter" ship_in
capture 30 ship
check_frames 30 ship "$assets/korabl.bmp" "$E2E_NOT_SEA" >"$E2E_TMP/ship.seen"
seen=$(wc -l <"$E2E_TMP/ship.seen")
e2e_log "the ship in $seen of 30 captures, each as the canvas holds it"
e2e_check "the ship is seen in at least 3 captures" [ "$seen" -ge 3 ]
e2e_check "it moves left" eval '[ "$(head -n 1 "$E2E_TMP/ship.seen" | cut -d" " -f2)" -gt "$(tail -n 1 "$E2E_TMP/ship.seen" | cut -d" " -f2)" ]'

# What the game sent the compositor, in play and before: for each surface,
# its commits and the area damaged with each; which surface is the
# window's (its xdg_surface's) and which are subsurfaces.
game=$(e2e_game_process)
qt=$(grep -o 'libQt6Core\.so\.[0-9.]*' "/proc/$game/maps" | head -n 1 | sed 's/libQt6Core\.so\.//')
read -r busiest commits kind window_commits < <(awk -v damages="$E2E_TMP/damages" '
  function id(s) { sub(/.*[@#]/, "", s); return s }
  match($0, /-> wl_surface[@#][0-9]+\.damage(_buffer)?\([-0-9]+, [-0-9]+, [0-9]+, [0-9]+\)/) {
    split(substr($0, RSTART, RLENGTH), f, /[(), ]+/); s = f[2]; sub(/\.damage.*/, "", s)
    damaged[id(s)] += f[5] * f[6]
  }
  match($0, /-> wl_surface[@#][0-9]+\.commit\(\)/) {
    s = substr($0, RSTART, RLENGTH); sub(/\.commit.*/, "", s); s = id(s)
    n[s]++; area[s, n[s]] = damaged[s]; damaged[s] = 0
  }
  match($0, /get_xdg_surface\(new id xdg_surface[@#][0-9]+, wl_surface[@#][0-9]+\)/) {
    s = substr($0, RSTART, RLENGTH); sub(/\)$/, "", s); window = id(s)
  }
  match($0, /get_subsurface\(new id wl_subsurface[@#][0-9]+, wl_surface[@#][0-9]+, /) {
    s = substr($0, RSTART, RLENGTH); sub(/, $/, "", s); subs[id(s)] = 1
  }
  END {
    for (s in n) if (n[s] > best) { best = n[s]; b = s }
    # Its damage with each commit after its first ten (the first paints).
    for (i = 11; i <= n[b]; i++) print area[b, i] >damages
    printf "%s %d %s %d\n", b, best, (b == window ? "window" : (b in subs ? "subsurface" : "other")), n[window] + 0
  }' "$E2E_TMP/protocol.log")
median_damage=$(sort -n "$E2E_TMP/damages" | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : 0 }')
e2e_log "Qt $qt; the busiest surface, wl_surface@$busiest ($kind): $commits commits, median damage $median_damage px; the window's own surface: $window_commits commits"
e2e_check "the frames went to the compositor ($commits commits of one surface)" [ "$commits" -ge 100 ]
# shellcheck disable=SC2034  # read in the eval'd check below
sky_area=$((W * SKY_H))
e2e_check "each commit in play is damaged only where pixels changed (median $median_damage px of a ${W}x$SKY_H sky)" \
  eval '[ "$median_damage" -ge 1 ] && [ $((median_damage * 20)) -le "$sky_area" ]'
case $qt in
  6.[0-7].*)
    e2e_check "the client area is on a surface of its own over the window's (wl_surface@$busiest is a $kind)" [ "$kind" = subsurface ]
    e2e_check "the window's own surface stays still in play ($window_commits commits)" [ "$window_commits" -le 20 ]
    ;;
  *)
    e2e_check "the client area is on the window's own surface (wl_surface@$busiest is the $kind's)" [ "$kind" = window ]
    ;;
esac

# The protocol's lines start with their time: seconds ("[1234.567]") with
# Debian 12's and 13's libwayland, the time of day ("[10:11:12.345678]")
# with newer ones.
grep -v -E '^\[ *[0-9:]+\.[0-9]+\] ' "$E2E_TMP/protocol.log" >"$E2E_TMP/game.log" || true
e2e_check "the game printed nothing on stderr" eval '[ -z "$(e2e_sway_stderr "$E2E_TMP/game.log")" ]'
e2e_log "PASS"
