#!/bin/bash
# Every pixel of a loaded picture is defined: the broken run-length pictures
# of bitmap_pixels (and the files given) decode to the same pixels whatever
# the heap held before, filled with two different bytes (MALLOC_PERTURB_).
# With --memcheck, the same run under valgrind must report no use of an
# uninitialised value.
# Usage: rle_definedness.sh [--memcheck] <bitmap_pixels> [file.bmp ...]
set -euo pipefail
memcheck=0
if [[ "${1:-}" == --memcheck ]]; then memcheck=1; shift; fi
program=$1
shift

if ((memcheck)); then
  valgrind --quiet --error-exitcode=3 --track-origins=yes "$program" "$@" >/dev/null
  echo "valgrind: no errors"
  exit 0
fi

first=$(MALLOC_PERTURB_=85 "$program" "$@")
second=$(MALLOC_PERTURB_=170 "$program" "$@")
echo "$first"
loaded=$(grep -cv ' refused: ' <<<"$first" || true)
if ((loaded < 10)); then
  echo "only $loaded pictures loaded: the check would prove nothing" >&2
  exit 1
fi
if [[ "$first" != "$second" ]]; then
  echo "pixels differ with the heap's contents:" >&2
  diff <(echo "$first") <(echo "$second") >&2 || true
  exit 1
fi
echo "the same pixels for both heap fillings ($loaded pictures)"
