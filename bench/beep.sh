#!/usr/bin/env bash
# The beep's delays: what a beep costs the caller (the thread that draws),
# how long the sound thread takes to sound it, and, over a sound server,
# when the bell's stream reaches the server's sink after the beep. A
# process's first beep loads the sound library and opens its output, the
# second only plays. BENCH_BEEP_RUNS fresh processes (15 by default) on the
# offscreen platform for each output: the library's own choice and ALSA
# named, with no sound server; a sound server of our own (pulseaudio with a
# sink that plays into nothing, on a private socket; the one installed,
# skipped and named where there is none); a socket that takes the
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
  stdbuf -oL pactl subscribe 2>/dev/null | while read -r line; do
    echo "$EPOCHREALTIME $line"
  done >"$work/events" &
  pids+=("$!")
  sleep 0.5
  run "a sound server (pulseaudio $(pulseaudio --version | awk '{ print $2 }'))" PULSE_SERVER="$PULSE_SERVER"
  sleep 0.5
  # The first new stream of the sink at or after each beep.
  reached() {  # <beep times in us...>
    local at
    for at in "$@"; do
      awk -v at="$at" '/new. on sink-input/ { t = $1 * 1e6; if (t >= at) { printf "%.0f\n", t - at; exit } }' "$work/events"
    done
  }
  mapfile -t reach1 < <(reached "${ats1[@]}")
  mapfile -t reach2 < <(reached "${ats2[@]}")
  summary "first beep, its stream on the server's sink" "${reach1[@]}"
  summary "second beep, its stream on the server's sink" "${reach2[@]}"
  unset PULSE_SERVER
else
  echo "a sound server: none installed (pulseaudio, pactl), left out"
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
