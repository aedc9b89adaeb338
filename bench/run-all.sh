#!/usr/bin/env bash
# Everything `make bench` prints: the machine, the handlers against their
# floors with the repaint per tick, timer fidelity, start-up and idle cost.
#
#   bench/run-all.sh <build dir>
set -uo pipefail
BUILD=$(cd "${1:?usage: run-all.sh <build dir>}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
trap - EXIT
rm -rf "$BENCH_TMP"

bench_machine
echo
echo "== Handlers against their floors (offscreen) =="
QT_QPA_PLATFORM=offscreen "$BUILD/bench/handler_bench" --benchmark_color=false 2>/dev/null
echo
echo "== Timer fidelity =="
"$HERE/fidelity.sh" "$BUILD"
echo
echo "== Start-up =="
"$HERE/startup.sh" "$BUILD"
echo
echo "== Idle =="
"$HERE/idle.sh" "$BUILD"
