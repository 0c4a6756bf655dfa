#!/usr/bin/env bash
# Starts the program can refuse: each says why on standard error and ends
# with a failure status, at once, instead of running with no window anyone
# sees. A display named (or an SDL driver asked for) that cannot be opened,
# a back end name that does not exist, and no display with no input
# recording to play instead of a player.
# Usage: qx_display_fatal.sh program
set -u
program=$(readlink -f "$1")
failed=0
# name | environment (beside an empty DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER and QX_DRIVER) | expected text
cases=(
  "SDL driver that does not exist|QX_DRIVER=sdl SDL_VIDEODRIVER=qx_no_such_video_driver|cannot open the display (SDL_VIDEODRIVER=qx_no_such_video_driver): SDL_Init() error"
  "display without a server|DISPLAY=:4711|cannot open the display (DISPLAY=:4711)"
  "display without a server, sdl asked for|QX_DRIVER=sdl DISPLAY=:4711|cannot open the display (DISPLAY=:4711)"
  "unknown back end|QX_DRIVER=nosuch|QX_DRIVER=nosuch names no back end"
  "no display and no recording|QX_DRIVER=|nothing to play"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name settings expected <<<"$entry"
  folder=$(mktemp -d)
  # shellcheck disable=SC2086
  out=$(cd "$folder" && env DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= QX_DRIVER= QX_INPUT_REPLAY= QX_NO_MESSAGEBOX=1 \
        XDG_DATA_HOME="$folder" $settings timeout 60 "$program" 2>&1 </dev/null)
  code=$?
  rm -rf "$folder"
  if [ "$code" -eq 0 ] || [ "$code" -eq 124 ]; then
    echo "FAILED: $name: exit status $code"; printf '%s\n' "$out"; failed=1
  elif ! grep -qF -- "$expected" <<<"$out"; then
    echo "FAILED: $name: no \"$expected\""; printf '%s\n' "$out"; failed=1
  else
    echo "ok: $name (status $code): $(grep -F -- "$expected" <<<"$out" | head -1)"
  fi
done
exit $failed
