#!/usr/bin/env bash
# Runs one command as a client of a private, headless Wayland compositor,
# with no X server at all, then tears it down:
#   with-wayland.sh weston|mutter|kwin COMMAND...
# weston (--debug, so that weston-screenshooter may take shots); mutter
# (GNOME), which draws no window decorations for Wayland clients, so Qt draws
# its own; KWin (KDE), which draws them itself. mutter and KWin want a session
# bus: they get one of their own, which the command shares.
set -u
compositor=$1
shift
if [ "$compositor" != weston ] && [ "${KAVRO_IN_BUS:-}" != 1 ]; then
  export KAVRO_IN_BUS=1
  exec dbus-run-session -- "$0" "$compositor" "$@"
fi
unset KAVRO_IN_BUS DISPLAY
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
socket=kavro-$compositor
default_size=1280x1024
[ "$compositor" = weston ] && default_size=1920x1200
size=${KAVRO_WAYLAND_SCREEN:-$default_size}
case $compositor in
  weston)
    weston --backend=headless-backend.so --use-pixman --socket=$socket --idle-time=0 --debug \
      --width="${size%x*}" --height="${size#*x}" >"$XDG_RUNTIME_DIR/compositor.log" 2>&1 &
    ;;
  mutter)
    mutter --headless --wayland --no-x11 --virtual-monitor "$size" --wayland-display=$socket \
      >"$XDG_RUNTIME_DIR/compositor.log" 2>&1 &
    ;;
  kwin)
    # Debian gives kwin_wayland a file capability (to raise its priority),
    # which a container may not grant: a copy without it runs the same.
    kwin=$(command -v kwin_wayland)
    if ! "$kwin" --version >/dev/null 2>&1; then
      cp "$kwin" "$XDG_RUNTIME_DIR/kwin_wayland"
      kwin=$XDG_RUNTIME_DIR/kwin_wayland
    fi
    "$kwin" --virtual --no-lockscreen --socket $socket --width "${size%x*}" --height "${size#*x}" \
      >"$XDG_RUNTIME_DIR/compositor.log" 2>&1 &
    ;;
  *)
    echo "with-wayland: no compositor $compositor" >&2
    exit 2
    ;;
esac
compositor_pid=$!
for _ in $(seq 200); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 $compositor_pid 2>/dev/null || break
  sleep 0.05
done
if ! [ -S "$XDG_RUNTIME_DIR/$socket" ]; then
  echo "with-wayland: $compositor did not start" >&2
  cat "$XDG_RUNTIME_DIR/compositor.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY=$socket
export QT_QPA_PLATFORM=wayland
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
"$@"
rc=$?
kill $compositor_pid 2>/dev/null
wait $compositor_pid 2>/dev/null
exit $rc
