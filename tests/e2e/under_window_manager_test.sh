#!/usr/bin/env bash
# One of the game's own test programs run on a real X server with a real
# window manager (Xvfb and openbox), where the offscreen platform of the
# other runs shows nothing of a frame: openbox frames the window and
# announces the frame before mapping it, so these tests see the window
# placed and its client image made inside the frame it gets.
#
#   under_window_manager_test.sh <test binary> [its arguments...]
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
shift
e2e_start_display --wm
timeout -k 5 "$E2E_MAX_SECONDS" "$E2E_GAME" "$@"
rc=$?
[ "$rc" -eq 0 ] || E2E_FAILED=1
exit "$rc"
