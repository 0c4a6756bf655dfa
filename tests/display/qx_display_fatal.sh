#!/usr/bin/env bash
# A display the sdl back end cannot start: the program shows the failure's
# message on standard error and ends with a failure status.
# Usage: qx_display_fatal.sh program
set -u
out=$(QX_DRIVER=sdl SDL_VIDEODRIVER=qx_no_such_video_driver DISPLAY= WAYLAND_DISPLAY= QX_NO_MESSAGEBOX=1 \
      timeout 60 "$1" 2>&1 </dev/null)
code=$?
printf '%s\n' "$out"
echo "exit status $code"
[ "$code" -ne 0 ] && [ "$code" -ne 124 ] || { echo "FAILED: the process did not fail"; exit 1; }
grep -q 'SDL_Init() error' <<<"$out" || { echo "FAILED: no SDL_Init() error message"; exit 1; }
echo "ok"
