#!/usr/bin/env bash
# Starts the program can refuse: each says why on standard error and ends
# with its failure status, at once, instead of running with no window anyone
# sees. A display named (or an SDL driver asked for) that cannot be opened
# is a fatal failure of the platform (status 255, the -1 of a fatal end); a
# back end name that does not exist, and no display with no input recording
# to play instead of a player, are refusals of what was asked (status 1).
# Usage: qx_display_fatal.sh program
set -u
program=$(readlink -f "$1")
failed=0
# name | environment (beside an empty DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER and QX_DRIVER) | status | expected text
cases=(
  "SDL driver that does not exist|QX_DRIVER=sdl SDL_VIDEODRIVER=qx_no_such_video_driver|255|cannot open the display (SDL_VIDEODRIVER=qx_no_such_video_driver): SDL_Init() error"
  "display without a server|DISPLAY=:4711|255|cannot open the display (DISPLAY=:4711)"
  "display without a server, sdl asked for|QX_DRIVER=sdl DISPLAY=:4711|255|cannot open the display (DISPLAY=:4711)"
  "unknown back end|QX_DRIVER=nosuch|1|QX_DRIVER=nosuch names no back end"
  "no display and no recording|QX_DRIVER=|1|nothing to play"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name settings status expected <<<"$entry"
  folder=$(mktemp -d)
  # shellcheck disable=SC2086
  out=$(cd "$folder" && env DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= QX_DRIVER= QX_INPUT_REPLAY= QX_NO_MESSAGEBOX=1 \
        XDG_DATA_HOME="$folder" $settings timeout 60 "$program" 2>&1 </dev/null)
  code=$?
  rm -rf "$folder"
  if [ "$code" -ne "$status" ]; then
    echo "FAILED: $name: exit status $code, not $status"; printf '%s\n' "$out"; failed=1
  elif ! grep -qF -- "$expected" <<<"$out"; then
    echo "FAILED: $name: no \"$expected\""; printf '%s\n' "$out"; failed=1
  else
    echo "ok: $name (status $code): $(grep -F -- "$expected" <<<"$out" | head -1)"
  fi
done
exit $failed
