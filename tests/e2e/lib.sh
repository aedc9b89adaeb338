# shellcheck shell=bash
# End-to-end helpers: a private X server, a window manager, the real game,
# screen read-back and input. Source it from a test script:
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "$@"            # the game binary is the first argument
#   e2e_open_game            # Xvfb, openbox, the game; win is its window
#
# or, for another start, its steps: e2e_start_display [--wm],
# e2e_start_game <folder>, e2e_wait_window <regex> (WIN_ID).
#
# Every wait has a deadline (e2e_wait_until and the e2e_wait_* helpers end
# the test when it passes; e2e_find_client_top and the other lookups return
# 1 for their callers to look again); every process started here is ended
# on exit, and each one also carries its own time limit in case this shell
# is killed.
# Needs nothing from the caller's environment: no display, no terminal.

# shellcheck disable=SC2034  # most variables here are read by the scripts that source this file

set -uo pipefail

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_REPO=$(cd "$E2E_LIB_DIR/../.." && pwd)
E2E_ASSETS=${E2E_ASSETS:-$E2E_REPO/assets}

# The main window's caption starts with two blanks; searches use a part
# without them, checks compare the whole caption.
E2E_CAPTION='  Новый старт: щелчок или Enter.'
E2E_CAPTION_PART='Новый старт: щелчок или Enter'
# The error box's caption: the executable's name.
E2E_BOX_TITLE='torpedo'

# Colours as the screen shows them (RRGGBB).
E2E_SEA=000099
E2E_OLIVE=999900

# Upper bound of any child's life, in seconds, should this shell die
# without running its exit trap.
E2E_MAX_SECONDS=${E2E_MAX_SECONDS:-240}

E2E_TMP=""
E2E_PIDS=()
E2E_FAILED=0
GAME_PID=""
GAME_RC=""

e2e_log() { printf '[e2e %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

# Ends the test with a failure message. Keeps the scratch directory, with a
# screenshot of the whole screen, for a look afterwards.
e2e_fail() {
  e2e_log "FAIL: $*"
  E2E_FAILED=1
  if [ -n "${DISPLAY:-}" ] && [ -n "$E2E_TMP" ]; then
    timeout 10 import -window root "$E2E_TMP/failure.png" 2>/dev/null &&
      e2e_log "screen at failure: $E2E_TMP/failure.png"
  fi
  exit 1
}

e2e_check() {  # e2e_check <description> <command...>
  local what=$1
  shift
  if "$@"; then
    e2e_log "ok: $what"
  else
    e2e_fail "$what"
  fi
}

e2e_cleanup() {
  local i pid
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${E2E_PIDS[i]}
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${E2E_PIDS[@]}"; do
    local t=0
    while kill -0 "$pid" 2>/dev/null && [ $t -lt 30 ]; do
      sleep 0.1
      t=$((t + 1))
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if [ -n "$E2E_TMP" ]; then
    if [ "$E2E_FAILED" -eq 0 ]; then
      rm -rf "$E2E_TMP"
    else
      e2e_log "logs kept in $E2E_TMP"
      for f in "$E2E_TMP"/*.log; do
        [ -s "$f" ] && { e2e_log "--- $f"; tail -n 20 "$f" >&2; }
      done
    fi
  fi
}

# e2e_init <game binary>: checks the tools, makes the scratch directory and
# sets a clean environment (no display of the caller's, no user config).
e2e_init() {
  E2E_GAME=${1:-}
  [ -n "$E2E_GAME" ] || { e2e_log "usage: $0 <path to the game binary>"; exit 2; }
  E2E_GAME=$(cd "$(dirname "$E2E_GAME")" && pwd)/$(basename "$E2E_GAME")
  [ -x "$E2E_GAME" ] || { e2e_log "not an executable: $E2E_GAME"; exit 2; }
  local tool
  for tool in Xvfb openbox xdotool xwininfo xprop import od awk timeout; do
    command -v "$tool" >/dev/null || { e2e_log "missing tool: $tool (scripts/install-deps)"; exit 2; }
  done
  # Scratch space: under E2E_WORK_DIR when given (ctest gives the build
  # tree, so a failure's logs and screenshot stay there), else in TMPDIR.
  local work=${E2E_WORK_DIR:-${TMPDIR:-/tmp}}
  mkdir -p "$work"
  E2E_TMP=$(mktemp -d "$work/torpedo-e2e.XXXXXX")
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
  unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER QT_QPA_PLATFORMTHEME
  export QT_QPA_PLATFORM=xcb
  # Window names are read in the locale's encoding: without UTF-8 the
  # Cyrillic caption would not match.
  export LC_ALL=C.UTF-8
  unset LANGUAGE
  export XDG_RUNTIME_DIR=$E2E_TMP/run XDG_CONFIG_HOME=$E2E_TMP/config XDG_CACHE_HOME=$E2E_TMP/cache
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
}

# Starts <command...> in the background with its own time limit, output to
# $E2E_TMP/<name>.log; the pid lands in E2E_LAST_PID and is ended on exit.
e2e_spawn() {
  local name=$1
  shift
  timeout -k 5 "$E2E_MAX_SECONDS" "$@" >"$E2E_TMP/$name.log" 2>&1 &
  E2E_LAST_PID=$!
  E2E_PIDS+=("$E2E_LAST_PID")
}

# e2e_start_sway <runtime folder> [width x height]: sway's headless
# backend (software rendering, every window floating) in the given runtime
# folder (0700, with a short path: socket paths are limited to about a
# hundred bytes), as nobody under root, which sway refuses. Exports
# WAYLAND_DISPLAY (the socket's full path) and SWAYSOCK once both sockets
# are up; the game keeps the runtime folder e2e_init gave it.
e2e_start_sway() {
  local run=$1 size=${2:-1280x1024} as=()
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$run"
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  printf '%s\n' "output HEADLESS-1 resolution $size" \
    'for_window [shell="xdg_shell"] floating enable' >"$run/config"
  e2e_spawn sway env XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 "${as[@]}" sway --config "$run/config"
  E2E_SWAY_PID=$E2E_LAST_PID E2E_SWAY_RUN=$run
  e2e_wait_until 30 "sway's sockets" e2e_sway_sockets_up
  WAYLAND_DISPLAY=$(compgen -G "$run/wayland-[0-9]" | head -n 1)
  SWAYSOCK=$(compgen -G "$run/sway-ipc.*.sock" | head -n 1)
  export WAYLAND_DISPLAY SWAYSOCK
}
# e2e_sway_stderr <file>: what the game printed under sway, less Qt's
# warning about the compositor's second wl_keyboard.leave in a row: sway
# 1.12 sends two as the typing tool's keyboard goes away after its keys.
e2e_sway_stderr() {
  grep -v -x -F 'qt.qpa.wayland: Ignoring unexpected wl_keyboard.leave event. wl_surface argument does not match the current focus This is most likely a compositor bug' "$1"
}
e2e_sway_sockets_up() {
  kill -0 "$E2E_SWAY_PID" 2>/dev/null || e2e_fail "sway ended"
  compgen -G "$E2E_SWAY_RUN/wayland-[0-9]" >/dev/null && compgen -G "$E2E_SWAY_RUN/sway-ipc.*.sock" >/dev/null
}

# e2e_wait_until <seconds> <description> <command...>: polls until the
# command succeeds; fails the test at the deadline.
e2e_wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  while :; do
    if "$@"; then
      [ -n "${E2E_QUIET_WAITS:-}" ] || e2e_log "ok: $what"
      return 0
    fi
    [ $SECONDS -lt $deadline ] || e2e_fail "timed out after ${seconds}s waiting for: $what"
    sleep 0.1
  done
}

# The screen's size in pixels, WIDTHxHEIGHT; a test may set it before
# starting the display.
E2E_SCREEN=${E2E_SCREEN:-1920x1080}

# e2e_own_server <display number> <pid of our timeout wrapper>: whether the
# server holding the display's lock file is the one we started.
e2e_own_server() {
  local holder parent
  holder=$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null) || return 1
  [ -n "$holder" ] && [ -r "/proc/$holder/stat" ] || return 1
  parent=$(sed 's/.*) [A-Za-z] \([0-9]*\).*/\1/' "/proc/$holder/stat")
  [ "$parent" = "$2" ]
}

# e2e_start_display [--wm]: a private Xvfb of E2E_SCREEN on a free display
# number, optionally openbox on it. Numbers are tried at random from a high range,
# away from the displays people and other tools use by habit; the server's
# own lock file decides between two tests that pick the same one.
e2e_start_display() {
  local attempt n xpid
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    n=$((200 + RANDOM % 800))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    e2e_spawn xvfb Xvfb ":$n" -screen 0 "${E2E_SCREEN}x24" -nolisten tcp -noreset
    xpid=$E2E_LAST_PID
    local deadline=$((SECONDS + 30))
    while kill -0 "$xpid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
      if xprop -display ":$n" -root >/dev/null 2>&1; then
        # The server that answers must be ours: another test may have taken
        # the number a moment before, and ours is then on its way out. The
        # lock file holds the pid of the server that has the number.
        if e2e_own_server "$n" "$xpid"; then
          export DISPLAY=":$n"
          break 2
        fi
        break
      fi
      sleep 0.1
    done
    kill "$xpid" 2>/dev/null
    e2e_log "Xvfb did not start on :$n"
  done
  [ -n "${DISPLAY:-}" ] || e2e_fail "no X server could be started"
  e2e_log "X server on $DISPLAY"
  if [ "${1:-}" = --wm ]; then
    e2e_spawn openbox openbox --sm-disable
    # Managing is not all: a window that asked for its frame before openbox
    # had loaded its theme (_OB_THEME on the root window) was once framed
    # otherwise than announced.
    e2e_wait_until 30 "openbox to manage the screen" \
      eval "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && xprop -root _OB_THEME 2>/dev/null | grep -q ' = '"
  fi
}

# e2e_watch_frames: from now on, every window that the window manager maps,
# moves or resizes on the screen is written down (an X client listening on
# the root window); returns once it listens. Read back with e2e_frame_history.
e2e_watch_frames() {
  command -v xev >/dev/null || e2e_fail "missing tool: xev (scripts/install-deps)"
  e2e_spawn xev xev -root -event substructure -event property
  local watcher=$E2E_LAST_PID
  listening() {
    kill -0 "$watcher" 2>/dev/null || e2e_fail "xev ended"
    timeout 5 xprop -root -format _TORPEDO_E2E_PING 8s -set _TORPEDO_E2E_PING yes
    grep -q _TORPEDO_E2E_PING "$E2E_TMP/xev.log"
  }
  E2E_QUIET_WAITS=1 e2e_wait_until 15 "xev to listen" listening
}

# e2e_frame_history <frame window>: "x y width height" of the frame when it
# was mapped, then one line for each change the server reported after that.
e2e_frame_history() {
  awk -v id="$1" 'BEGIN { RS = "" }
    $1 == "ConfigureNotify" && $0 ~ ("event 0x[0-9a-f]+, window " id ",") {
      match($0, /\((-?[0-9]+),(-?[0-9]+)\), width [0-9]+, height [0-9]+/)
      g = substr($0, RSTART, RLENGTH)
      gsub(/[(),]|width|height/, " ", g)
      split(g, v, " ")
      geometry = v[1] " " v[2] " " v[3] " " v[4]
      if (mapped) print geometry
    }
    $1 == "MapNotify" && $0 ~ ("event 0x[0-9a-f]+, window " id ",") && !mapped { mapped = 1; print geometry }
  ' "$E2E_TMP/xev.log"
}

# e2e_start_game <directory>: the game with that working directory; its
# pid in GAME_PID.
e2e_start_game() {
  local dir=$1
  e2e_spawn game bash -c 'cd "$1" && exec "$2"' game "$dir" "$E2E_GAME"
  # The time limit wraps the game; GAME_PID is that wrapper, which passes
  # signals on and returns the game's exit code.
  GAME_PID=$E2E_LAST_PID
}

# e2e_within <seconds> <description> <command...>: as e2e_wait_until, but
# a timeout fails only the caller's row (status 1), for tables that go on
# and name every failed row at the end.
e2e_within() {
  local seconds=$1 what=$2
  local deadline=$((SECONDS + seconds))
  shift 2
  until "$@"; do
    [ $SECONDS -lt $deadline ] || { e2e_log "row failed: timed out after ${seconds}s waiting for: $what"; return 1; }
    sleep 0.1
  done
  e2e_log "ok: $what"
}

# e2e_open_game: the start most tests share: a private Xvfb with openbox,
# the game started in the repository's pictures folder, and its main window
# found; win is that window.
e2e_open_game() {
  e2e_start_display --wm
  e2e_start_game "$E2E_ASSETS"
  e2e_wait_window "$E2E_CAPTION_PART"
  win=$WIN_ID
}

e2e_game_running() { kill -0 "$GAME_PID" 2>/dev/null; }

# e2e_game_process: the game's own process id, the one child of the time
# limit's wrapper (GAME_PID); nothing once the game has ended.
e2e_game_process() { awk '{ print $1 }' "/proc/$GAME_PID/task/$GAME_PID/children" 2>/dev/null; }

# e2e_find_window <regex>: the first visible window whose name matches.
e2e_find_window() {
  timeout 10 xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# e2e_game_threads: writes down what each of the game's threads is doing
# (name, state, wait channel, system call), and the windows the X server
# has, for a failure that may be a hang.
e2e_game_threads() {
  local game task
  for game in $(e2e_game_process); do
    e2e_log "the game's threads (name, state, wait channel, system call; CPU ms):"
    for task in /proc/"$game"/task/*; do
      e2e_log "  $(cat "$task/comm") $(awk '{ print $3 }' "$task/stat") $(cat "$task/wchan") $(cut -d' ' -f1 "$task/syscall" 2>/dev/null) $(awk '{ printf "%d", $1 / 1e6 }' "$task/schedstat")"
    done
  done
  e2e_log "top-level windows: $(timeout 10 xwininfo -root -children 2>/dev/null | grep -c '^ *0x') ($(timeout 10 xwininfo -root -children 2>/dev/null | grep -o '"[^"]*"' | paste -sd' ' -))"
}

# e2e_wait_window <regex> [seconds]: waits until a visible window's name
# matches and puts its id in WIN_ID; fails if the game ends first. The
# default wait is long, as a game started beside a whole suite on two
# cores has been seen to take more than 30 s to show its window.
WIN_ID=""
e2e_wait_window() {
  local regex=$1 seconds=${2:-60}
  local deadline=$((SECONDS + seconds))
  while :; do
    WIN_ID=$(e2e_find_window "$regex")
    [ -n "$WIN_ID" ] && return 0
    e2e_game_running || e2e_fail "the game ended while waiting for a window named /$regex/"
    if [ $SECONDS -ge $deadline ]; then
      e2e_game_threads
      e2e_fail "no window named /$regex/ within ${seconds}s"
    fi
    sleep 0.1
  done
}

# e2e_wait_no_window <regex> [seconds]
e2e_wait_no_window() {
  local regex=$1 seconds=${2:-15}
  e2e_wait_until "$seconds" "no visible window named /$regex/" \
    eval '[ -z "$(e2e_find_window "$regex")" ]'
}

# e2e_wait_exit [seconds]: waits for the game to end; its exit code in GAME_RC.
e2e_wait_exit() {
  local seconds=${1:-15}
  e2e_wait_until "$seconds" "the game to exit" eval '! e2e_game_running'
  wait "$GAME_PID"
  GAME_RC=$?
}

e2e_window_name() { timeout 10 xdotool getwindowname "$1"; }

# e2e_geometry <window>: "x y width height" of the window itself (the
# program's own window, inside any frame), in screen coordinates.
e2e_geometry() {
  timeout 10 xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x, y, w, h }'
}

# e2e_frame_extents <window>: "left right top bottom" of the frame the
# window manager put round it.
e2e_frame_extents() {
  timeout 10 xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,
}

# e2e_frame_geometry <window>: "x y width height" of the outer frame.
e2e_frame_geometry() {
  local x y w h l r t b
  read -r x y w h < <(e2e_geometry "$1")
  read -r l r t b < <(e2e_frame_extents "$1")
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}

# e2e_frame_window <window>: the window manager's frame round the window
# (its parent), or the window itself when it has none.
e2e_frame_window() {
  local parent
  parent=$(timeout 10 xwininfo -children -id "$1" | awk '/Parent window id:/ { print $4 }')
  if [ -z "$parent" ] || [ "$(timeout 10 xwininfo -root | awk '/Window id:/ { print $4 }')" = "$parent" ]; then
    echo "$1"
  else
    echo "$parent"
  fi
}

# e2e_icon_sizes <window>: the sizes of the window's icons (_NET_WM_ICON),
# "WIDTHxHEIGHT" one a line.
e2e_icon_sizes() {
  timeout 10 xprop -id "$1" -notype 32c _NET_WM_ICON | sed 's/^[^=]*=//' | tr -d ' ' | tr ',' '\n' |
    awk 'NF { v[n++] = $1 } END { for (i = 0; i + 1 < n; i += 2 + v[i] * v[i + 1]) print v[i] "x" v[i + 1] }'
}

# e2e_icon_rgba <window> <size>: the pixels of the window's square icon of
# that size, "r g b a" one a line, row by row; nothing if it has none.
e2e_icon_rgba() {
  timeout 10 xprop -id "$1" -notype 32c _NET_WM_ICON | sed 's/^[^=]*=//' | tr -d ' ' | tr ',' '\n' |
    awk -v want="$2" 'NF { v[n++] = $1 }
      END {
        for (i = 0; i + 1 < n; i += 2 + v[i] * v[i + 1]) {
          if (v[i] != want || v[i + 1] != want) continue
          for (p = i + 2; p < i + 2 + want * want; p++) {
            c = v[p]
            printf "%d %d %d %d\n", int(c / 65536) % 256, int(c / 256) % 256, c % 256, int(c / 16777216) % 256
          }
          exit
        }
      }'
}

# e2e_icon_is <window> <picture.png>: whether the window's icon of the
# picture's size has its pixels (within 2 in each channel; the colour of
# fully transparent pixels does not count).
e2e_icon_is() {
  local size differing
  size=$(identify -format '%w' "$2") || return 1
  differing=$(paste -d ' ' <(e2e_icon_rgba "$1" "$size") <(convert "$2" -depth 8 rgba:- | od -An -v -tu1 -w4) | awk '
    NF != 8 { bad++; next }
    { d = 0
      for (i = 1; i <= 4; i++) { x = $i - $(i + 4); if (x < 0) x = -x; if ($4 == 0 && i < 4) x = 0; if (x > d) d = x }
      if (d > 2) bad++ }
    END { print bad + 0, NR }')
  e2e_log "icon ${size}x$size against $(basename "$2"): ${differing% *} of ${differing#* } pixels differ"
  [ "${differing% *}" -eq 0 ] && [ "${differing#* }" -eq $((size * size)) ]
}

# The game's own 48 x 48 icon picture, for e2e_icon_is.
E2E_ICON_48=$E2E_REPO/data/icons/hicolor/48x48/apps/io.github.torpedo.Torpedo.png

# e2e_no_minimise_or_maximise <window>: whether the window asks the window
# manager (_MOTIF_WM_HINTS) for neither a minimise nor a maximise button
# nor function, and the window manager allows it no maximising
# (_NET_WM_ALLOWED_ACTIONS). (Openbox allows every dialog minimising,
# whatever it asks for.)
e2e_no_minimise_or_maximise() {
  local flags functions decorations actions
  read -r flags functions decorations < <(timeout 10 xprop -id "$1" -notype 32c _MOTIF_WM_HINTS |
    sed -n 's/^[^=]*= *//p' | tr -d ' ' | awk -F, 'NF >= 3 { print $1 + 0, $2 + 0, $3 + 0 }')
  actions=$(timeout 10 xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | sed -n 's/^[^=]*= *//p')
  e2e_log "Motif hints: flags $flags, functions $functions, decorations $decorations; allowed: $actions"
  # Functions: 1 all, 8 minimise, 16 maximise; decorations: 1 all, 32
  # minimise, 64 maximise; each counts only where its flag (1, 2) is set.
  [ -n "$flags" ] && [ $((flags & 3)) -eq 3 ] &&
    [ $((functions & (1 | 8 | 16))) -eq 0 ] && [ $((decorations & (1 | 32 | 64))) -eq 0 ] &&
    [[ $actions != *MAXIMIZE* ]]
}

# e2e_text_width <text> <pixel size>: the width in pixels of the text in
# the font the application gets where no desktop sets one (fontconfig's
# "Sans Serif"), at that size.
e2e_text_width() {
  convert -font "$(fc-match -f '%{file}' 'Sans Serif')" -density 72 -pointsize "$2" label:"$1" -format '%w' info:
}

# e2e_wm_class <window>: the class part of the window's WM_CLASS.
e2e_wm_class() {
  timeout 10 xprop -id "$1" WM_CLASS | sed -n 's/^WM_CLASS([^)]*) = "[^"]*", "\([^"]*\)"$/\1/p'
}

# e2e_screen_size: "width height" of the screen.
e2e_screen_size() { echo "${E2E_SCREEN%x*} ${E2E_SCREEN#*x}"; }

# e2e_focus <window>: gives the window the keyboard focus, through the
# window manager when there is one.
e2e_focus() {
  timeout 10 xdotool windowactivate --sync "$1" 2>/dev/null ||
    timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null
}

# e2e_key <window> <key...>: focuses the window, then types the keys as a
# real keyboard would (XTEST), so the program cannot tell them from a user's.
e2e_key() {
  local win=$1
  shift
  e2e_focus "$win"
  timeout 20 xdotool key --delay 40 "$@"
}

# e2e_keycode <keysym>: the keycode of the key whose first level gives the
# keysym, from the X server's keymap. Typed by its keycode, the key goes
# alone, as a player presses it: given a function key's name, xdotool holds
# Alt down with it under newer keymaps (xkb-data 2.48, whose function keys
# reach their other levels with Alt too).
e2e_keycode() {
  local map attempt status
  # The whole map is read before it is searched: a search that stopped at
  # the key would leave xkbcomp writing into a closed pipe.
  for attempt in 1 2 3; do
    map=$(timeout 10 xkbcomp -xkb "$DISPLAY" - 2>&1)
    status=$?
    awk -v sym="$1" '
      /^ *<[^>]+> *= *[0-9]+;/ { name = $1; gsub(/[<>]/, "", name); code[name] = $3 + 0 }
      /^ *key <[^>]+>/ { key = $2; gsub(/[<>]/, "", key); seen = 0 }
      key != "" && !seen && /\[/ {
        seen = 1; s = $0; sub(/^[^[]*(symbols\[Group1\] *= *)?\[ */, "", s); sub(/[ ,\]].*/, "", s)
        if (!found && s == sym && (key in code)) { print code[key]; found = 1 }
      }
      END { exit !found }' <<<"$map" && return 0
    e2e_log "no key gives $1 in the keymap xkbcomp read (exit status $status, $(wc -l <<<"$map") lines): $(grep -m 3 -e error -e "$1" <<<"$map" | tr '\n' ' ')"
    sleep 1
  done
  return 1
}

# e2e_type <window> <text>
e2e_type() {
  e2e_focus "$1"
  timeout 20 xdotool type --delay 40 "$2"
}

# e2e_click <window> <x> <y>: a left click at a point of the window (its
# own coordinates: the menu bar starts at 0, 0).
# No --sync on the move: xdotool then waits for the pointer to move, which it
# never does when it is already there (two clicks on one menu caption). The
# server takes the move before the click anyway.
e2e_click() {
  timeout 10 xdotool mousemove --window "$1" "$2" "$3" click 1 ||
    e2e_fail "could not click at $2,$3 of window $1"
}

# --- Reading the screen back -------------------------------------------------
#
# e2e_snap <window> captures the window's pixels into a raw RGB file; SNAP_W
# and SNAP_H are its size. e2e_px x y prints one pixel as RRGGBB, in the
# window's coordinates; e2e_cpx x y the same in client coordinates (below the
# menu bar, CLIENT_TOP rows lower).

SNAP_FILE=""
SNAP_W=0
SNAP_H=0
CLIENT_TOP=0
E2E_SNAPS=0

e2e_snap() {
  local win=$1 x y w h size
  E2E_SNAPS=$((E2E_SNAPS + 1))
  SNAP_FILE=$E2E_TMP/snap$E2E_SNAPS.rgb
  # The window may change size between asking for its size and reading its
  # pixels (the window manager frames it, the player resizes): try again.
  for _ in 1 2 3 4 5; do
    read -r x y SNAP_W SNAP_H < <(e2e_geometry "$win")
    timeout 20 import -window "$win" -depth 8 "rgb:$SNAP_FILE" 2>/dev/null ||
      e2e_fail "could not capture window $win"
    read -r x y w h < <(e2e_geometry "$win")
    size=$(stat -c %s "$SNAP_FILE")
    [ "$w $h" = "$SNAP_W $SNAP_H" ] && [ "$size" -eq $((w * h * 3)) ] && return 0
    sleep 0.2
  done
  e2e_fail "capture of ${SNAP_W}x$SNAP_H has $size bytes"
}

# e2e_snap_fast <window>: e2e_snap without asking for the window's size,
# which must still be the last capture's: fewer tools started, so that
# captures taken one after another stay close together on a busy machine.
# Captures again with e2e_snap where the picture has another size.
e2e_snap_fast() {
  E2E_SNAPS=$((E2E_SNAPS + 1))
  SNAP_FILE=$E2E_TMP/snap$E2E_SNAPS.rgb
  timeout 20 import -window "$1" -depth 8 "rgb:$SNAP_FILE" 2>/dev/null ||
    e2e_fail "could not capture window $1"
  [ "$SNAP_W" -gt 0 ] && [ "$(stat -c %s "$SNAP_FILE")" -eq $((SNAP_W * SNAP_H * 3)) ] || e2e_snap "$1"
}

# e2e_burst <window> <count>: that many captures back to back, without
# looking at them in between, so that something fast (a torpedo) is caught
# at several places even on a slow machine. BURST holds the files; look at
# one with e2e_use_snap.
BURST=()
e2e_burst() {
  local win=$1 count=$2 i
  BURST=()
  for ((i = 0; i < count; i++)); do
    e2e_snap "$win"
    BURST+=("$SNAP_FILE $SNAP_W $SNAP_H")
  done
}
e2e_use_snap() { read -r SNAP_FILE SNAP_W SNAP_H <<<"$1"; }

# e2e_snap_png <window> <file.png>: the same capture kept as a picture.
e2e_snap_png() {
  timeout 20 import -window "$1" "$2" 2>/dev/null
}

e2e_px() {
  local x=$1 y=$2
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ "$x" -ge "$SNAP_W" ] || [ "$y" -ge "$SNAP_H" ]; then
    echo outside
    return
  fi
  od -An -v -tx1 -j $(((y * SNAP_W + x) * 3)) -N3 "$SNAP_FILE" | tr -d ' \n'
  echo
}

e2e_cpx() { e2e_px "$1" $(($2 + CLIENT_TOP)); }

# e2e_rows <y0> <y1>: window rows [y0, y1) of the last capture, one line
# of "R G B R G B ..." (decimal) a row.
e2e_rows() {
  local y0=$1 y1=$2
  [ "$y1" -gt "$y0" ] || return 0
  od -An -v -tu1 -w$((SNAP_W * 3)) -j $((y0 * SNAP_W * 3)) -N $(((y1 - y0) * SNAP_W * 3)) "$SNAP_FILE"
}

# e2e_box_where <condition> <x0> <y0> <x1> <y1>: the pixels of the last
# capture inside the client rectangle [x0, x1) x [y0, y1) for which the awk
# condition on r, g, b (0 to 255) holds: "left top right bottom count" of
# their bounding box (right and bottom exclusive, client coordinates), or
# "none".
e2e_box_where() {
  local cond=$1 x0=$2 y0=$(($3 + CLIENT_TOP)) x1=$4 y1=$(($5 + CLIENT_TOP))
  [ "$y0" -ge 0 ] || y0=0
  [ "$y1" -le "$SNAP_H" ] || y1=$SNAP_H
  e2e_rows "$y0" "$y1" | awk -v top="$CLIENT_TOP" -v x0="$x0" -v y0="$y0" -v x1="$x1" '
    BEGIN { l = 1e9; t = 1e9; r_ = -1; b_ = -1 }
    { y = y0 + NR - 1
      for (x = x0; x < x1; x++) {
        r = $(3 * x + 1); g = $(3 * x + 2); b = $(3 * x + 3)
        if ('"$cond"') {
          n++; if (x < l) l = x; if (x > r_) r_ = x; if (y < t) t = y; if (y > b_) b_ = y } } }
    END { if (r_ < 0) print "none"; else print l, t - top, r_ + 1, b_ + 1 - top, n }'
}

# Conditions for e2e_box_where.
e2e_is_colour() { printf 'r == %d && g == %d && b == %d' "0x${1:0:2}" "0x${1:2:2}" "0x${1:4:2}"; }
E2E_NOT_SEA="!($(e2e_is_colour "$E2E_SEA"))"
# The torpedo's golden pixels; the ship has none of them.
E2E_TORPEDO_GOLD='r >= 180 && g >= 100 && r - b >= 120'

# e2e_colour_box <colour> <x0> <y0> <x1> <y1>: the box of the pixels of one
# colour, as e2e_box_where gives it.
e2e_colour_box() {
  local colour=$1
  shift
  e2e_box_where "$(e2e_is_colour "$colour")" "$@"
}

# e2e_find_client_top: the first row of the play area, found from the last
# capture by going down the left edge until the sea colour starts (the play
# area must be clear there). Sets CLIENT_TOP and CLIENT_W, CLIENT_H; returns
# 1 (with a word on standard error) where the capture shows no play area,
# so that a caller may look again.
e2e_find_client_top() {
  local y
  for ((y = 0; y < SNAP_H; y++)); do
    if [ "$(e2e_px 2 "$y")" = "$E2E_SEA" ]; then
      CLIENT_TOP=$y
      CLIENT_W=$SNAP_W
      CLIENT_H=$((SNAP_H - y))
      return 0
    fi
  done
  e2e_log "no play area in the capture"
  return 1
}

# e2e_menu_captions: the captions of the menu bar in the last capture, one
# "left right" pair (window x, right exclusive) a line: columns holding dark
# text pixels, grouped where gaps are narrower than a blank.
e2e_menu_captions() {
  e2e_rows 0 "$CLIENT_TOP" | awk -v W="$SNAP_W" '
    { for (x = 0; x < W; x++)
        if ($(3 * x + 1) < 128 && $(3 * x + 2) < 128 && $(3 * x + 3) < 128) dark[x] = 1 }
    END {
      start = -1; last = -10
      for (x = 0; x < W; x++) {
        if (!(x in dark)) continue
        if (x - last > 6) { if (start >= 0) print start, last + 1; start = x }
        last = x
      }
      if (start >= 0) print start, last + 1
    }'
}

# e2e_launcher_drawn <window> [rows above the bottom]: captures the window
# and tells whether the olive launcher stands at the middle of the play
# area's bottom edge, looked for 60 rows up (the barrel) unless told; finds
# CLIENT_TOP, CLIENT_W and CLIENT_H on the way.
e2e_launcher_drawn() {
  e2e_snap "$1"
  e2e_find_client_top 2>/dev/null || return 1
  [ "$(e2e_cpx $((CLIENT_W / 2)) $((CLIENT_H - ${2:-60})))" = "$E2E_OLIVE" ]
}
