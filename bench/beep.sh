#!/usr/bin/env bash
# The beep's delays: what a beep costs the caller (the thread that draws),
# how long the sound thread takes to sound it, and, over a sound server,
# when the bell's stream reaches the server's sink after the beep. A
# process's first beep loads the sound library and opens its output, the
# second only plays. BENCH_BEEP_RUNS fresh processes (15 by default) on the
# offscreen platform for each output: the library's own choice and ALSA
# named, with no sound server; sound servers of our own, each with a sink
# that plays into nothing, in a runtime folder of its own (pulseaudio, and
# PipeWire's pulse server with its session manager; each where it is
# installed, skipped and named where it is not); a socket that takes the
# connection and never answers. Median and spread of each.
#
#   bench/beep.sh <build dir>
set -uo pipefail
BUILD=$(cd "${1:?usage: beep.sh <build dir>}" && pwd)
RUNS=${BENCH_BEEP_RUNS:-15}
program=$BUILD/bench/first_beep
silent_server=$BUILD/tests/e2e/silent_sound_server
work=$(mktemp -d "${TMPDIR:-/tmp}/torpedo-beep.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

summary() {  # <label> <numbers in us...>: median and range; -1 is "never"
  local label=$1
  shift
  printf '%s\n' "$@" | sort -n | awk -v label="$label" '
    $1 < 0 { never++; next }
    { v[++n] = $1 }
    END { if (n == 0) { printf "  %-44s never (%d runs)\n", label, never; exit }
          printf "  %-44s median %7.2f ms   (%.2f-%.2f ms, %d runs", label, v[int((n + 1) / 2)] / 1000, v[1] / 1000, v[n] / 1000, n
          if (never) printf ", never in %d", never
          printf ")\n" }'
}

# run <label> [env...]: BENCH_BEEP_RUNS processes with the given environment;
# fills calls1/2 and sounded1/2 (us) and ats1/2 (us since the epoch).
run() {
  local label=$1 c1 s1 a1 c2 s2 a2
  shift
  calls1=() calls2=() sounded1=() sounded2=() ats1=() ats2=()
  for _ in $(seq "$RUNS"); do
    read -r _ c1 s1 a1 _ c2 s2 a2 < <(env "$@" QT_QPA_PLATFORM=offscreen "$program" 2>/dev/null)
    calls1+=("$c1") calls2+=("$c2") sounded1+=("$s1") sounded2+=("$s2") ats1+=("$a1") ats2+=("$a2")
  done
  echo "$label:"
  summary "first beep, the caller" "${calls1[@]}"
  summary "first beep, sounded" "${sounded1[@]}"
  summary "second beep, the caller" "${calls2[@]}"
  summary "second beep, sounded" "${sounded2[@]}"
}

# No sound server: the library's own choice ends at the window system's
# bell here, ALSA at a missing sound card.
run "no sound server, the library's choice" PULSE_SERVER="unix:$work/none" CANBERRA_DRIVER=
run "no sound server, ALSA" PULSE_SERVER="unix:$work/none" CANBERRA_DRIVER=alsa

# The first line of <events> at or after each beep (us since the epoch)
# that matches <pattern>, as us after the beep.
reached() {  # <events> <pattern> <beep times in us...>
  local events=$1 pattern=$2 at
  shift 2
  for at in "$@"; do
    awk -v at="$at" -v pattern="$pattern" '$0 ~ pattern { t = $1 * 1e6; if (t >= at) { printf "%.0f\n", t - at; exit } }' "$events"
  done
}

# stamped <file> <command...>: the command's lines, each stamped as it arrives.
stamped() {
  local file=$1
  shift
  stdbuf -oL "$@" 2>/dev/null | while IFS= read -r line; do
    echo "$EPOCHREALTIME $line"
  done >"$file" &
  pids+=("$!")
}

# A sound server of our own. Its events, each stamped when it arrives,
# give the moment each beep's stream was made on its sink.
if command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
  mkdir -m 700 "$work/run"
  HOME=$work XDG_RUNTIME_DIR=$work/run pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L module-null-sink -L "module-native-protocol-unix auth-anonymous=1 socket=$work/native" \
    >"$work/server.log" 2>&1 &
  pids+=("$!")
  export PULSE_SERVER=unix:$work/native
  for _ in $(seq 100); do timeout 5 pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  stamped "$work/events" pactl subscribe
  sleep 0.5
  run "a sound server (pulseaudio $(pulseaudio --version | awk '{ print $2 }'))" PULSE_SERVER="$PULSE_SERVER"
  sleep 0.5
  # pulseaudio makes a stream on the sink it plays to.
  mapfile -t reach1 < <(reached "$work/events" "new. on sink-input" "${ats1[@]}")
  mapfile -t reach2 < <(reached "$work/events" "new. on sink-input" "${ats2[@]}")
  summary "first beep, its stream on the server's sink" "${reach1[@]}"
  summary "second beep, its stream on the server's sink" "${reach2[@]}"
  unset PULSE_SERVER
else
  echo "a sound server: none installed (pulseaudio, pactl), left out"
fi

# PipeWire's pulse server, with the session manager that links a stream to
# the sink, in a home and runtime folder of their own and with no session
# bus or display: nothing of a desktop's server is reached or changed.
pw_manager=$(command -v wireplumber || command -v pipewire-media-session)
if command -v pipewire >/dev/null && command -v pipewire-pulse >/dev/null && [ -n "$pw_manager" ] &&
  command -v pactl >/dev/null && command -v pw-link >/dev/null; then
  pw=$work/pipewire
  mkdir -m 700 "$pw" "$pw/run"
  pw_env=(env -i PATH="$PATH" HOME="$pw" XDG_RUNTIME_DIR="$pw/run" XDG_CONFIG_HOME="$pw/config"
    XDG_STATE_HOME="$pw/state" XDG_DATA_HOME="$pw/data")
  "${pw_env[@]}" pipewire >"$pw/pipewire.log" 2>&1 &
  pids+=("$!")
  for _ in $(seq 100); do [ -S "$pw/run/pipewire-0" ] && break; sleep 0.1; done
  "${pw_env[@]}" "$pw_manager" >"$pw/manager.log" 2>&1 &
  pids+=("$!")
  "${pw_env[@]}" pipewire-pulse >"$pw/pulse.log" 2>&1 &
  pids+=("$!")
  export PULSE_SERVER=unix:$pw/run/pulse/native
  for _ in $(seq 100); do timeout 5 pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl load-module module-null-sink sink_name=torpedo_bench >/dev/null
  for _ in $(seq 100); do [ "$(pactl get-default-sink 2>/dev/null)" = torpedo_bench ] && break; sleep 0.1; done
  stamped "$pw/events" pactl subscribe
  stamped "$pw/links" "${pw_env[@]}" pw-link --monitor --links
  sleep 0.5
  run "a sound server (PipeWire $(pipewire --version | awk '/^Linked/ { print $NF }')'s pulse server, $(basename "$pw_manager") $("$pw_manager" --version 2>/dev/null | awk '/^Linked/ { print $NF }'))" PULSE_SERVER="$PULSE_SERVER"
  sleep 0.5
  # The pulse server makes the stream first; the session manager then
  # links it to the sink ("+ <stream>:output_FL -> <sink>:playback_FL").
  mapfile -t made1 < <(reached "$pw/events" "new. on sink-input" "${ats1[@]}")
  mapfile -t made2 < <(reached "$pw/events" "new. on sink-input" "${ats2[@]}")
  mapfile -t reach1 < <(reached "$pw/links" "^[0-9.]+ [+] .* -> " "${ats1[@]}")
  mapfile -t reach2 < <(reached "$pw/links" "^[0-9.]+ [+] .* -> " "${ats2[@]}")
  summary "first beep, its stream on the server" "${made1[@]}"
  summary "first beep, its stream on the server's sink" "${reach1[@]}"
  summary "second beep, its stream on the server" "${made2[@]}"
  summary "second beep, its stream on the server's sink" "${reach2[@]}"
  unset PULSE_SERVER
else
  echo "PipeWire's pulse server: not installed (pipewire, pipewire-pulse, wireplumber or pipewire-media-session, pactl, pw-link), left out"
fi

# A socket that takes the connection and never answers.
if [ -x "$silent_server" ]; then
  "$silent_server" "$work/silent" &
  pids+=("$!")
  for _ in $(seq 50); do [ -S "$work/silent" ] && break; sleep 0.1; done
  run "a sound server that never answers" PULSE_SERVER="unix:$work/silent"
else
  echo "a sound server that never answers: no $silent_server, left out"
fi
