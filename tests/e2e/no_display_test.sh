#!/usr/bin/env bash
# Started with no display at all, the game prints one line that says so
# and names DISPLAY and WAYLAND_DISPLAY, and ends with status 1; started
# with a display that is not there, it ends with status 1 and a line of its
# own too. Never Qt's abort (status 134, a core dump where they are on).
set -uo pipefail
game=${1:?usage: no_display_test.sh <game>}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The environment of a service or a cron job: no display of any kind.
bare=(env -i PATH=/usr/bin:/bin HOME="$out" LANG=C.UTF-8)

timeout 60 "${bare[@]}" "$game" >"$out/stdout" 2>"$out/stderr"
rc=$?
echo "no display: status $rc, standard error:" >&2
sed 's/^/  | /' "$out/stderr" >&2
[ "$rc" -eq 1 ] || fail "no display: status $rc, not 1"
[ "$(wc -l <"$out/stderr")" -eq 1 ] || fail "no display: $(wc -l <"$out/stderr") lines on standard error, not one"
grep -q 'DISPLAY (X11)' "$out/stderr" || fail "no display: the line does not name DISPLAY"
grep -q 'WAYLAND_DISPLAY' "$out/stderr" || fail "no display: the line does not name WAYLAND_DISPLAY"
[ ! -s "$out/stdout" ] || fail "no display: standard output not empty"

# A display that nothing serves: the highest number, with no socket.
timeout 60 "${bare[@]}" DISPLAY=:65000 XDG_RUNTIME_DIR="$out" "$game" >"$out/stdout" 2>"$out/stderr"
rc=$?
echo "a display nobody serves: status $rc, standard error:" >&2
sed 's/^/  | /' "$out/stderr" >&2
[ "$rc" -eq 1 ] || fail "unreachable display: status $rc, not 1"
tail -n 1 "$out/stderr" | grep -q '^torpedo: could not open a window: the display (DISPLAY=":65000"' ||
  fail "unreachable display: the last line is not the game's own"

exit "$failed"
