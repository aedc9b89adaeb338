#!/usr/bin/env bash
# The first beep's delay: a process's first beep loads the sound library
# and opens its output, the second only plays. BENCH_BEEP_RUNS fresh
# processes (15 by default) on the offscreen platform, with the library's
# own choice of output and with ALSA named; median and spread of each.
#
#   bench/beep.sh <build dir>
set -uo pipefail
BUILD=$(cd "${1:?usage: beep.sh <build dir>}" && pwd)
RUNS=${BENCH_BEEP_RUNS:-15}
program=$BUILD/bench/first_beep

summary() {  # <label> <numbers...>: median and range
  local label=$1
  shift
  printf '%s\n' "$@" | sort -n | awk -v label="$label" '
    { v[NR] = $1 }
    END { printf "  %-36s median %6.1f ms   (%.1f-%.1f ms, %d runs)\n", label, v[int((NR + 1) / 2)] / 1000, v[1] / 1000, v[NR] / 1000, NR }'
}

for driver in "" alsa; do
  firsts=() seconds=()
  for _ in $(seq "$RUNS"); do
    read -r _ first _ second < <(CANBERRA_DRIVER=$driver QT_QPA_PLATFORM=offscreen "$program" 2>/dev/null)
    firsts+=("$first") seconds+=("$second")
  done
  name=${driver:-the library\'s choice}
  summary "first beep ($name)" "${firsts[@]}"
  summary "second beep ($name)" "${seconds[@]}"
done
