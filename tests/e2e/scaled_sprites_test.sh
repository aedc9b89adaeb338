#!/usr/bin/env bash
# The ship in a scaled window, read back from the screen at device
# resolution: each row and each column of the picture becomes runs of the
# same colours in the same order, runs of one length within a device pixel
# of each other and never wider than a longer run's; and the ship looks the
# same at every place it is seen, with nothing of it left behind.
#
#   scaled_sprites_test.sh <game binary>         under X11, QT_SCALE_FACTOR (a fractional one)
#   scaled_sprites_test.sh <game binary> sway    under sway's headless output at E2E_OUTPUT_SCALE
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
system=${2:-x11}

case $system in
  x11)
    E2E_SCREEN=2560x1600
    e2e_open_game
    scale=${QT_SCALE_FACTOR:-1}
    # snap: the window captured, its play area found.
    snap() { e2e_snap "$win" && e2e_find_client_top 2>/dev/null; }
    press() { e2e_key "$win" "$1"; }
    ;;
  sway)
    for tool in sway swaymsg grim wtype convert; do
      command -v "$tool" >/dev/null || { e2e_log "missing tool: $tool (scripts/install-deps)"; exit 2; }
    done
    scale=${E2E_OUTPUT_SCALE:?the output scale}
    run=$(mktemp -d /tmp/torpedo-scaled.XXXXXX) || e2e_fail "no runtime folder"
    trap 'e2e_cleanup; rm -rf "$run"' EXIT
    # An output of whole logical pixels (1200 x 800): on one that is not,
    # the capture of the screen comes out resampled.
    size=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1200 * s, 800 * s }')
    e2e_start_sway "$run" "$size"
    timeout 10 swaymsg output HEADLESS-1 scale "$scale" >/dev/null || e2e_fail "sway took no output scale of $scale"
    export QT_QPA_PLATFORM=wayland
    # The game's side of the protocol in its log, to tell how it draws.
    WAYLAND_DEBUG=client e2e_start_game "$E2E_ASSETS"
    protocol=$E2E_TMP/game.log
    app='[app_id="io.github.torpedo.Torpedo"]'
    mapped() { timeout 10 swaymsg -t get_tree | grep -q '"app_id": "io.github.torpedo.Torpedo"'; }
    e2e_wait_until 30 "the game's window under sway" mapped
    # last_buffer: the size of the game's last buffer, "WxH".
    last_buffer() { grep -o 'create_buffer([^)]*)' "$protocol" | tail -n 1 | cut -d, -f3,4 | tr -d ' ' | tr , x; }
    # A window drawn at a fractional scale takes the fractional-scale
    # protocol on both sides. Without it Qt draws at the output's scale
    # rounded up and sway shrinks that picture, blending every edge: there
    # is nothing of the game's to check, and the test says what it saw.
    if ! grep -q 'wl_registry[@#][0-9]*\.bind([0-9]*, "wp_fractional_scale_manager_v1"' "$protocol"; then
      offered=offers
      grep -q 'global([0-9]*, "wp_fractional_scale_manager_v1"' "$protocol" || offered="offers no"
      qt=$(grep -o -m 1 'libQt6Core\.so\.[0-9.]*' "/proc/$(e2e_game_process)/maps")
      e2e_log "SKIPPED: $(sway --version) $offered fractional-scale protocol, and the game's Qt ($qt) took none:" \
        "it drew with $(grep -o -m 1 'set_buffer_scale([0-9]*)' "$protocol"), in a buffer of" \
        "$(last_buffer) for the output's $scale"
      exit 77
    fi
    # At the output's corner without a border, the window's pixels are the
    # screen's: sway resamples a window it places at a fraction of a device
    # pixel.
    timeout 10 swaymsg "$app border none, move position 0 0" >/dev/null || e2e_fail "swaymsg could not place the window"
    # The window's box on the screen (the play area reaches its right and
    # bottom edges), found once: the window stays there.
    screen=$E2E_TMP/screen.ppm
    CLIENT_TOP=0
    window_found() {
      timeout 10 grim -t ppm "$screen" 2>/dev/null || return 1
      SNAP_FILE=$E2E_TMP/screen.rgb SNAP_W=${size%x*} SNAP_H=${size#*x}
      convert "$screen" -depth 8 "rgb:$SNAP_FILE" || return 1
      read -r sea_l _ WIN_W WIN_H _ < <(e2e_colour_box "$E2E_SEA" 0 0 "$SNAP_W" "$SNAP_H")
      [ "$sea_l" = 0 ] && [ "$WIN_W" -gt 400 ]
    }
    e2e_wait_until 30 "the sea at the screen's left edge" window_found
    e2e_log "the window on the screen: $WIN_W x $WIN_H device pixels at an output scale of $scale;" \
      "the game's last buffer $(last_buffer), $(grep -o 'preferred_scale([0-9]*)' "$protocol" | tail -n 1)"
    snap() {
      E2E_SNAPS=$((E2E_SNAPS + 1))
      SNAP_FILE=$E2E_TMP/snap$E2E_SNAPS.rgb SNAP_W=$WIN_W SNAP_H=$WIN_H
      timeout 10 grim -t ppm "$screen" 2>/dev/null || return 1
      convert "$screen" -crop "${WIN_W}x$WIN_H+0+0" +repage -depth 8 "rgb:$SNAP_FILE" || return 1
      e2e_find_client_top 2>/dev/null
    }
    # The typing tool's keyboard is new to the seat each time: it waits a
    # little before the key, so that the game has the keyboard's focus first.
    press() { timeout 10 wtype -s 700 -k "$1" || e2e_fail "could not type $1"; }
    ;;
  *) e2e_log "no such system: $system (x11 or sway)"; exit 2 ;;
esac
launcher_drawn() { snap && [ "$(e2e_cpx $((CLIENT_W / 2)) $((CLIENT_H - 5)))" = "$E2E_OLIVE" ]; }
e2e_wait_until 15 "the launcher at the bottom middle" launcher_drawn
press Return

# The ship's rows: from its top margin to below its lowest start.
band=$(awk -v s="$scale" 'BEGIN { printf "%d", (5 + 299 + 32 + 2) * s + 0.5 }')
picture=$E2E_TMP/ship.txt
convert "$E2E_ASSETS/korabl.bmp" -depth 8 rgb:- | od -An -v -tu1 -w$((78 * 3)) >"$picture"

# ship_box: the box of what is not the sea in the ship's band of the last
# capture, left of the window's last column (which Qt may leave unpainted).
ship_box() { e2e_box_where "$E2E_NOT_SEA" 0 0 $((CLIENT_W - 1)) "$band"; }

# runs_check <left> <top> <right> <bottom>: the rule on the runs, rows and
# columns, of the capture's box against the picture's, and the box the
# picture's at the scale, within two device pixels each way; prints the
# number of lines compared and of faults.
runs_check() {
  e2e_rows $(($2 + CLIENT_TOP)) $(($4 + CLIENT_TOP)) | awk -v x0="$1" -v x1="$3" -v pic="$picture" -v s="$scale" '
    function load(line, grid, y, from, to,   f, x, n) {
      n = split(line, f, " ")
      for (x = from; x < to; x++) grid[y, x - from] = f[3 * x + 1] "," f[3 * x + 2] "," f[3 * x + 3]
    }
    # The distinct lines (rows, or columns when by_column) of grid, in order,
    # each "colour:width colour:width ...".
    function lines(grid, w, h, by_column, out,   i, j, n, c, prev, line, last, count, len, lim) {
      count = 0; last = ""
      lim = by_column ? w : h; len = by_column ? h : w
      for (i = 0; i < lim; i++) {
        line = ""; prev = ""; n = 0
        for (j = 0; j < len; j++) {
          c = by_column ? grid[j, i] : grid[i, j]
          if (c != prev && n > 0) { line = line " " prev ":" n; n = 0 }
          prev = c; n++
        }
        line = line " " prev ":" n
        if (line != last) out[count++] = line
        last = line
      }
      return count
    }
    # Faults of a device line against its picture line: other colours, or
    # run widths that do not keep to the rule.
    function faults(dev, pic,   d, p, nd, np, k, cd, cp, n, wd, lo, hi, m, bad) {
      nd = split(dev, d, " "); np = split(pic, p, " ")
      if (nd != np) return 1
      bad = 0
      delete lo; delete hi
      for (k = 1; k <= nd; k++) {
        split(d[k], cd, ":"); split(p[k], cp, ":")
        if (cd[1] != cp[1]) return 1
        n = cp[2] + 0; wd = cd[2] + 0
        if (!(n in lo) || wd < lo[n]) lo[n] = wd
        if (!(n in hi) || wd > hi[n]) hi[n] = wd
      }
      for (n in lo) {
        if (hi[n] - lo[n] > 1) bad++
        for (m in lo) if (m + 0 > n + 0 && hi[n] > lo[m]) bad++
      }
      return bad
    }
    BEGIN {
      sea = "0,0,153"; y = 0
      while ((getline line < pic) > 0) { load(line, P, y, 0, 78); y++ }
      # The picture is stored bottom-up in the file but read top-down here; crop to what is not the sea.
      pl = 1e9; pt = 1e9; pr = -1; pb = -1
      for (y = 0; y < 32; y++) for (x = 0; x < 78; x++) if (P[y, x] != sea) {
        if (x < pl) pl = x; if (x > pr) pr = x; if (y < pt) pt = y; if (y > pb) pb = y }
      for (y = pt; y <= pb; y++) for (x = pl; x <= pr; x++) Q[y - pt, x - pl] = P[y, x]
      qw = pr - pl + 1; qh = pb - pt + 1
    }
    { load($0, C, NR - 1, x0, x1) }
    END {
      cw = x1 - x0; ch = NR; compared = 0; bad = 0
      if (cw < qw * s - 2 || cw > qw * s + 2 || ch < qh * s - 2 || ch > qh * s + 2) {
        print "box", cw, "x", ch, "for the picture of", qw, "x", qh, "at", s > "/dev/stderr"; bad++ }
      for (by = 0; by <= 1; by++) {
        delete A; delete B
        na = lines(C, cw, ch, by, A); nb = lines(Q, qw, qh, by, B)
        if (na != nb) { print "lines", na, "against", nb > "/dev/stderr"; bad++; continue }
        for (i = 0; i < na; i++) { compared++; f = faults(A[i], B[i]); if (f) print "fault:" A[i] " for" B[i] > "/dev/stderr"; bad += f }
      }
      print compared, bad
    }'
}

# Captures until the ship has been seen whole at three places.
seen=0 box="no capture"
declare -A looks=()
for _ in $(seq 1 150); do
  snap || { box="no capture"; continue; }
  box=$(ship_box)
  [ "$box" != none ] || continue
  read -r l t r b _ <<<"$box"
  # Whole: clear of both edges.
  [ "$l" -gt 2 ] && [ "$r" -lt $((CLIENT_W - 3)) ] || continue
  look=$(e2e_rows $((t + CLIENT_TOP)) $((b + CLIENT_TOP)) | awk -v l="$l" -v r="$r" '{ s = ""; for (x = 3 * l + 1; x <= 3 * r; x++) s = s " " $x; print s }' | md5sum | cut -c1-12)
  looks[$look]=1
  read -r compared bad < <(runs_check "$l" "$t" "$r" "$b")
  e2e_log "ship at $l,$t to $r,$b ($((r - l)) x $((b - t))): look $look, $compared lines compared, $bad faults"
  e2e_check "the runs of the ship at $l keep to the rule ($compared lines compared)" \
    [ "$bad" -eq 0 ] && e2e_check "more than 20 of the ship's lines compared" [ "$compared" -gt 20 ]
  widest=$(awk -v s="$scale" 'BEGIN { printf "%d", 78 * s + 1 }')
  e2e_check "nothing but the ship in its band (no trail): $((r - l)) x $((b - t))" [ $((r - l)) -le "$widest" ]
  seen=$((seen + 1))
  [ "$seen" -ge 3 ] && break
  sleep 0.3
done
e2e_check "the ship was seen whole three times (the last box in its band: $box)" [ "$seen" -ge 3 ]
e2e_check "the ship looked the same each time (${#looks[@]} looks)" [ "${#looks[@]}" -eq 1 ]
