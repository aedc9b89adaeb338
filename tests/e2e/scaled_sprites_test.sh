#!/usr/bin/env bash
# The ship in a scaled window (QT_SCALE_FACTOR, a fractional one): read
# back from the screen, each row and each column of the picture becomes
# runs of the same colours in the same order, runs of one length within a
# device pixel of each other and never wider than a longer run's; and the
# ship looks the same at every place it is seen, with nothing of it left
# behind.
#
#   scaled_sprites_test.sh <game binary>
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
E2E_SCREEN=2560x1600
e2e_open_game
scale=${QT_SCALE_FACTOR:-1}
e2e_wait_until 15 "the launcher at the bottom middle" e2e_launcher_drawn "$win" 5
e2e_key "$win" Return

# The ship's rows: from its top margin to below its lowest start.
band=$(awk -v s="$scale" 'BEGIN { printf "%d", (5 + 299 + 32 + 2) * s + 0.5 }')
picture=$E2E_TMP/ship.txt
convert "$E2E_ASSETS/korabl.bmp" -depth 8 rgb:- | od -An -v -tu1 -w$((78 * 3)) >"$picture"

# ship_box: the box of what is not the sea in the ship's band of the last
# capture, left of the window's last column (which Qt may leave unpainted).
ship_box() { e2e_box_where "$E2E_NOT_SEA" 0 0 $((CLIENT_W - 1)) "$band"; }

# runs_check <left> <top> <right> <bottom>: the rule on the runs, rows and
# columns, of the capture's box against the picture's; prints the number
# of lines compared and of faults.
runs_check() {
  e2e_rows $(($2 + CLIENT_TOP)) $(($4 + CLIENT_TOP)) | awk -v x0="$1" -v x1="$3" -v pic="$picture" '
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
seen=0
declare -A looks=()
for _ in $(seq 1 150); do
  e2e_snap "$win"
  e2e_find_client_top 2>/dev/null || continue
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
e2e_check "the ship was seen whole three times" [ "$seen" -ge 3 ]
e2e_check "the ship looked the same each time (${#looks[@]} looks)" [ "${#looks[@]}" -eq 1 ]
