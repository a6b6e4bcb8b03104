#!/usr/bin/env bash
# Runs one command as a client of a private, headless weston (no X server at
# all), then tears weston down. --debug lets weston-screenshooter take shots.
set -u
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
unset DISPLAY
socket=kavro-weston
weston --backend=headless-backend.so --use-pixman --socket=$socket --idle-time=0 --debug \
  --width=1920 --height=1200 >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 $weston_pid 2>/dev/null || break
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { echo "with-weston: weston did not start" >&2; cat "$XDG_RUNTIME_DIR/weston.log" >&2; exit 1; }
export WAYLAND_DISPLAY=$socket
export QT_QPA_PLATFORM=wayland
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
"$@"
rc=$?
kill $weston_pid 2>/dev/null
wait $weston_pid 2>/dev/null
exit $rc
