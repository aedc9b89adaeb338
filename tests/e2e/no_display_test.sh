#!/usr/bin/env bash
# The start without a window: with no display at all, with a display that
# nothing serves, and with display servers that accept the connection and
# never answer (an X server and a Wayland compositor, stood in for), the
# game prints one line of its own on standard error that names the display,
# and ends with status 1, never Qt's lines, its abort (status 134) or a wait
# without end. And the command line, which needs no display: --help and
# --version print to standard output and end with status 0, an unknown
# option or an argument is refused in one line with status 2, all without
# connecting to the display.
# Usage: no_display_test.sh <game> [<silent_server>]; E2E_VERSION, where set,
# is the version --version must print.
set -uo pipefail
game=${1:?usage: no_display_test.sh <game> [<silent_server>]}
silent=${2:-}
out=$(mktemp -d)
pids=()
lock=
cleanup() {
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null
  [ -z "$lock" ] || rm -f "$lock" "/tmp/.X11-unix/X$n"
  rm -rf "$out"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The environment of a service or a cron job: no display of any kind.
bare=(env -i PATH=/usr/bin:/bin HOME="$out" LANG=C.UTF-8)

# check WHAT STATUS STDOUT STDERR [VAR=VALUE...] [-- ARGUMENT...]: runs the
# game in the bare environment with those variables and arguments. STDOUT
# and STDERR are extended regular expressions the whole of each must match
# as one line; empty, the stream must be empty. A generous limit stands for
# "at once": a start that waits for ever fails, a slow machine does not.
check() {
  local what=$1 status=$2 stdout=$3 stderr=$4
  shift 4
  local vars=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
  [ $# -eq 0 ] || shift
  timeout 60 "${bare[@]}" "${vars[@]}" "$game" "$@" >"$out/stdout" 2>"$out/stderr"
  local rc=$?
  echo "$what: status $rc, standard error:" >&2
  sed 's/^/  | /' "$out/stderr" >&2
  [ "$rc" -ne 124 ] || fail "$what: still running after 60 seconds"
  [ "$rc" -eq "$status" ] || fail "$what: status $rc, not $status"
  local stream pattern name
  for stream in stdout stderr; do
    if [ "$stream" = stdout ]; then pattern=$stdout name="standard output"; else pattern=$stderr name="standard error"; fi
    if [ "$pattern" = '*' ]; then
      continue
    elif [ -z "$pattern" ]; then
      [ ! -s "$out/$stream" ] || fail "$what: $name not empty"
    else
      [ "$(wc -l <"$out/$stream")" -eq 1 ] || fail "$what: $(wc -l <"$out/$stream") lines on $name, not one"
      grep -Eqx -- "$pattern" "$out/$stream" || fail "$what: $name is not /$pattern/"
    fi
  done
}

check "no display" 1 '' \
  'torpedo: no display to open the window on: neither DISPLAY \(X11\) nor WAYLAND_DISPLAY \(Wayland\) is set'
# A display that nothing serves: the highest number, with no socket.
check "an X11 display nobody serves" 1 '' \
  'torpedo: could not open a window: X11 \(DISPLAY=":65000"\) could not be reached' \
  DISPLAY=:65000 XDG_RUNTIME_DIR="$out"
check "a Wayland display nobody serves, then no X11 display" 1 '' \
  'torpedo: could not open a window: Wayland \(WAYLAND_DISPLAY="nowhere"\) could not be reached; X11 \(DISPLAY not set\) could not be reached' \
  WAYLAND_DISPLAY=nowhere XDG_RUNTIME_DIR="$out"

# The command line, with no display.
help='Usage: torpedo \[--help \| --version\]'
check "--help" 0 '*' '' -- --help
grep -q "^$help\$" "$out/stdout" || fail "--help: no usage line"
for key in Enter Left Right Up F10 Alt --help --version; do
  grep -q -- "$key" "$out/stdout" || fail "--help: $key not in the text"
done
version='torpedo [0-9]+\.[0-9]+\.[0-9]+'
[ -z "${E2E_VERSION:-}" ] || version="torpedo ${E2E_VERSION//./\\.}"
check "--version" 0 "$version" '' -- --version
check "--help, then an unknown option" 0 '*' '' -- --help --bogus
grep -q "^$help\$" "$out/stdout" || fail "--help, then an unknown option: no usage"
# Standard output that cannot be written: said, and status 1.
"${bare[@]}" "$game" --version >/dev/full 2>"$out/stderr"
rc=$?
[ "$rc" -eq 1 ] || fail "--version to a full disk: status $rc, not 1"
grep -Eqx 'torpedo: could not write to standard output: .+' "$out/stderr" || fail "--version to a full disk: not said"

[ -n "$silent" ] || { echo "no stand-in server given: the silent displays are not tried" >&2; exit "$failed"; }

# Servers that accept and never answer: an X server on a free display
# number (claimed with the lock file an X server takes, away from the
# numbers the other tests draw), and a Wayland compositor.
[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
for _ in 1 2 3 4 5 6 7 8 9 10; do
  n=$((1000 + RANDOM % 1000))
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  (set -o noclobber; echo "$$" >"/tmp/.X$n-lock") 2>/dev/null || continue
  lock=/tmp/.X$n-lock
  break
done
[ -n "$lock" ] || { fail "no free display number"; exit 1; }
"$silent" "/tmp/.X11-unix/X$n" >"$out/x11.log" & pids+=($!)
"$silent" "$out/wayland-silent" >"$out/wayland.log" & pids+=($!)
for _ in $(seq 100); do
  [ -S "/tmp/.X11-unix/X$n" ] && [ -S "$out/wayland-silent" ] && break
  sleep 0.1
done

# Refused before any connection: the servers see none.
check "an unknown option" 2 '' "torpedo: unknown option '--bogus' \(torpedo --help lists the options\)" \
  DISPLAY=":$n" -- --bogus
check "one of Qt's options" 2 '' "torpedo: unknown option '-display' \(torpedo --help lists the options\)" \
  DISPLAY=":$n" -- -display :0
check "an argument" 2 '' "torpedo: unexpected argument 'krug.bmp' \(torpedo --help lists the options\)" \
  DISPLAY=":$n" -- krug.bmp
check "--version with a display" 0 "$version" '' DISPLAY=":$n" -- --version
[ ! -s "$out/x11.log" ] || fail "the command line alone connected to the X server"

check "an X server that never answers" 1 '' \
  "torpedo: could not open a window: X11 \(DISPLAY=\":$n\"\) did not answer within [0-9]+ seconds" \
  DISPLAY=":$n" XDG_RUNTIME_DIR="$out"
[ -s "$out/x11.log" ] || fail "the silent X server saw no connection"
check "a Wayland compositor that never answers" 1 '' \
  'torpedo: could not open a window: Wayland \(WAYLAND_DISPLAY="wayland-silent"\) did not answer within [0-9]+ seconds' \
  WAYLAND_DISPLAY=wayland-silent XDG_RUNTIME_DIR="$out" DISPLAY=":$n"
[ -s "$out/wayland.log" ] || fail "the silent compositor saw no connection"
check "Qt asked for X11 first, which never answers" 1 '' \
  "torpedo: could not open a window: X11 \(DISPLAY=\":$n\"\) did not answer within [0-9]+ seconds" \
  QT_QPA_PLATFORM='xcb;wayland' WAYLAND_DISPLAY=wayland-silent XDG_RUNTIME_DIR="$out" DISPLAY=":$n"
check "a Wayland display nobody serves, then an X server that never answers" 1 '' \
  "torpedo: could not open a window: Wayland \(WAYLAND_DISPLAY=\"nowhere\"\) could not be reached; X11 \(DISPLAY=\":$n\"\) did not answer within [0-9]+ seconds" \
  WAYLAND_DISPLAY=nowhere XDG_RUNTIME_DIR="$out" DISPLAY=":$n"

exit "$failed"
