#!/usr/bin/env bash
# Runs one command as a client of a private, headless mutter (GNOME's
# compositor) on Wayland, with no X server at all, then tears it down. mutter
# draws no window decorations for Wayland clients, so Qt draws its own: the
# path a GNOME desktop takes.
set -u
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
unset DISPLAY
socket=kavro-mutter
# mutter wants a session bus of its own; the command shares it.
exec_in_bus() {
  mutter --headless --wayland --no-x11 --virtual-monitor "${KAVRO_MUTTER_SCREEN:-1280x1024}" \
    --wayland-display=$socket >"$XDG_RUNTIME_DIR/mutter.log" 2>&1 &
  mutter_pid=$!
  for _ in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 $mutter_pid 2>/dev/null || break
    sleep 0.05
  done
  if ! [ -S "$XDG_RUNTIME_DIR/$socket" ]; then
    echo "with-mutter: mutter did not start" >&2
    cat "$XDG_RUNTIME_DIR/mutter.log" >&2
    return 1
  fi
  export WAYLAND_DISPLAY=$socket
  export QT_QPA_PLATFORM=wayland
  [ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  "$@"
  local rc=$?
  kill $mutter_pid 2>/dev/null
  wait $mutter_pid 2>/dev/null
  return $rc
}
if [ "${1:-}" = --in-bus ]; then
  shift
  exec_in_bus "$@"
  exit $?
fi
exec dbus-run-session -- "$0" --in-bus "$@"
