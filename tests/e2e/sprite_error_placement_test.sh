#!/usr/bin/env bash
# Started from a folder that lacks one of the three pictures, the game
# reports it in a box before its window shows; once the player has pressed
# OK, the window opens at its described bounds (the frame at 692,279 with an
# outer size of 862 x 661 on 1920 x 1080), mapped there and left there. One
# run for each picture, each in a folder holding the other two.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_display --wm
e2e_watch_frames

for missing in krug.bmp korabl.bmp bumm.bmp; do
  dir=$E2E_TMP/without-${missing%.bmp}
  mkdir "$dir"
  for picture in krug.bmp korabl.bmp bumm.bmp; do
    [ "$picture" = "$missing" ] || cp "$E2E_ASSETS/$picture" "$dir/"
  done
  e2e_log "--- without $missing"
  e2e_start_game "$dir"
  e2e_wait_window "^$E2E_BOX_TITLE\$"
  box=$WIN_ID
  e2e_key "$box" Return
  e2e_wait_no_window "^$E2E_BOX_TITLE\$"
  e2e_wait_window "$E2E_CAPTION_PART"
  win=$WIN_ID
  # Where it was mapped is where it stays: drawn means it has been shown.
  e2e_wait_until 15 "the launcher on the sea" e2e_launcher_drawn "$win"
  frame=$(e2e_frame_window "$win")
  mapfile -t history < <(e2e_frame_history "$frame")
  e2e_log "frame $frame: mapped at ${history[0]:-?}, then ${#history[@]} lines in all"
  e2e_check "without $missing the frame was mapped at 692 279 862 661 (${history[0]:-not seen})" \
    [ "${history[0]:-}" = "692 279 862 661" ]
  for g in "${history[@]:1}"; do
    e2e_check "without $missing the frame keeps its mapped geometry (changed to $g)" [ "$g" = "${history[0]}" ]
  done
  e2e_check "without $missing the frame is at 692 279 862 661 ($(e2e_frame_geometry "$win"))" \
    [ "$(e2e_frame_geometry "$win")" = "692 279 862 661" ]
  e2e_key "$win" alt+F4
  e2e_wait_exit 15
  e2e_check "without $missing the game ends with exit code 0 (got $GAME_RC)" [ "$GAME_RC" -eq 0 ]
done
