#!/usr/bin/env bash
# Runs a command on a private X display with a window manager, as the desktop
# tests need: window state (fullscreen, minimise, close requests) only works
# with a window manager running.
#   e2e/lib/with-display.sh node --test desktop/
set -euo pipefail
if [ -z "${VERBIX_IN_DISPLAY:-}" ]; then
  export VERBIX_IN_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$@"
fi
log=$(mktemp)
openbox --sm-disable >"$log" 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true; wait $wm 2>/dev/null || true; rm -f "$log"' EXIT
# Bounded wait until openbox manages the screen.
for _ in $(seq 1 100); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done
if ! wmctrl -m >/dev/null 2>&1; then
  echo "with-display: openbox did not start" >&2
  cat "$log" >&2
  exit 1
fi
export WEBKIT_DISABLE_COMPOSITING_MODE=1
"$@"
