#!/usr/bin/env bash
# The main window's placement under load: one busy loop per core, and
# meanwhile the screen test of the end-to-end suite
# (tests/e2e/screen_fit_test.sh: the frame's geometry from the moment the
# window manager maps it, watched with xev on the root window) started
# BENCH_PLACEMENT_RUNS times (10) in a row on 1920 x 1080 and as often on
# 1366 x 768, BENCH_PLACEMENT_PARALLEL of them (1) side by side each time,
# as ctest -j runs them. Prints, for each screen, the runs that passed, the
# frame's geometry changes after it was first mapped (summed over the runs)
# and the frames seen mapped at their described bounds.
#
#   bench/placement.sh <build dir> [game binary]
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:?usage: placement.sh <build dir> [game binary]}" && pwd)
GAME=$(bench_game "$BUILD" "${2:-}")
RUNS=${BENCH_PLACEMENT_RUNS:-10}
SIDE=${BENCH_PLACEMENT_PARALLEL:-1}

bench_busy_start "$(nproc)"
bench_load "with $(nproc) busy loops"
for entry in "1920x1080|692 279 862 661" "1366x768|504 107 862 661"; do
  screen=${entry%|*} expected=${entry#*|}
  passed=0 changes=0 at_bounds=0 total=$((RUNS * SIDE))
  for ((run = 1; run <= RUNS; run++)); do
    tests=()
    for ((copy = 1; copy <= SIDE; copy++)); do
      E2E_SCREEN=$screen E2E_EXPECT_FRAME=$expected E2E_WORK_DIR=$BENCH_TMP \
        bash "$BENCH_REPO/tests/e2e/screen_fit_test.sh" "$GAME" >"$BENCH_TMP/placement-$screen-$run-$copy.log" 2>&1 &
      tests+=($!)
    done
    for ((copy = 1; copy <= SIDE; copy++)); do
      log=$BENCH_TMP/placement-$screen-$run-$copy.log
      wait "${tests[copy - 1]}" && passed=$((passed + 1))
      # "frame <id>: mapped at x y w h, then <n> lines in all": n - 1 changes
      line=$(grep -o 'mapped at .*, then [0-9]* lines in all' "$log" | head -n 1)
      lines=$(sed -n 's/.*then \([0-9]*\) lines in all/\1/p' <<<"$line")
      [ -n "$lines" ] && [ "$lines" -gt 1 ] && changes=$((changes + lines - 1))
      [ "$(sed -n 's/mapped at \(.*\), then.*/\1/p' <<<"$line")" = "$expected" ] && at_bounds=$((at_bounds + 1))
      grep -q 'FAIL' "$log" && echo "  $screen run $run.$copy: $(grep -o 'FAIL: .*' "$log" | head -n 1)"
    done
  done
  printf '%s: %d of %d runs passed, %d geometry changes after the first map, %d of %d frames mapped at %s\n' \
    "$screen" "$passed" "$total" "$changes" "$at_bounds" "$total" "$expected"
done
bench_busy_stop
bench_load "after"
