#!/usr/bin/python3
# What a screen reader meets of the player, through AT-SPI as it reads it: the
# real program on a private X server and session bus, read with pyatspi and
# driven with xdotool. Usage: atspi.py PATH-TO-KAVRO (run inside
# tests/with-xvfb.sh and dbus-run-session).
import os
import subprocess
import sys
import tempfile
import time

failures = []
# Where the accessibility events arrive (pyatspi is imported once the bus is up).
pyatspi = None
GLib = None


def check(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: {actual!r}, expected {expected!r}")
        print(f"FAIL: {what}: {actual!r}, expected {expected!r}")
    else:
        print(f"PASS: {what}")


def wait(found, seconds=20):
    """The first true value of found() within the time, else None; the
    accessibility events that come meanwhile are taken in."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if GLib:
            while GLib.MainContext.default().iteration(False):
                pass
        try:
            value = found()
        except Exception:  # an object that went away meanwhile: look again
            value = None
        if value:
            return value
        time.sleep(0.05)
    return None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20).stdout.strip()


def children(obj):
    return [c for c in obj if c is not None]


def key_binding(obj):
    action = obj.queryAction()
    return action.getKeyBinding(0) if action.nActions else ""


def menu_shown(pid):
    """Whether the program shows a menu (a window of its own that the window
    manager leaves alone, larger than Qt's helper windows)."""
    for window in xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "").splitlines():
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, timeout=10).stdout
        width = next((int(line.split()[-1]) for line in info.splitlines() if line.strip().startswith("Width:")), 0)
        if "Override Redirect State: yes" in info and width > 20:
            return True
    return False


def bus_up():
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                           capture_output=True, text=True, timeout=10).stdout
    return "true" in reply


def main():
    global pyatspi, GLib
    kavro = sys.argv[1]
    folder = tempfile.mkdtemp()
    tone = os.path.join(folder, "tone.wav")
    subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=60", "!", "audioconvert", "!", "wavenc",
                    "!", "filesink", f"location={tone}"], check=True, timeout=60)
    # The accessibility bus, started here rather than by the session bus on
    # demand, so that it and what it starts end with this script.
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    player = None
    try:
        if not wait(bus_up, 10):
            failures.append("the accessibility bus did not start")
            return
        import pyatspi as atspi
        from gi.repository import GLib as glib
        pyatspi, GLib = atspi, glib
        focused = []
        pyatspi.Registry.registerEventListener(lambda e: e.detail1 and focused.append(e.source),
                                               "object:state-changed:focused")
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        player = subprocess.Popen([kavro], env=env, stderr=subprocess.DEVNULL)
        app = wait(lambda: next((a for a in children(pyatspi.Registry.getDesktop(0))
                                 if a.get_process_id() == player.pid), None))
        frame = app and wait(lambda: next((c for c in children(app)
                                           if c.getRoleName() == "frame" and c.name == "Kavro"), None))
        if not frame:
            failures.append("the player's window never showed up on the accessibility bus")
            return
        window = xdotool("search", "--all", "--sync", "--onlyvisible", "--pid", str(player.pid), "--name", "^Kavro$")
        window = window.splitlines()[0]

        # The buttons in the order they stand, left to right.
        check("the buttons, left to right", [c.name for c in children(frame) if c.getRoleName() == "push button"],
              ["Стоп", "Пауза", "Воспроизвести", "Стоп", "Стоп"])

        # The context menu, reached as a screen reader reaches it, through the
        # item that gets the focus: names without the shortcut, the shortcut
        # as the key binding.
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
        xdotool("windowactivate", "--sync", window)
        xdotool("mousemove", str(int(geometry["X"]) + 300), str(int(geometry["Y"]) + 45))
        xdotool("click", "3")
        if not wait(lambda: menu_shown(player.pid), 5):
            failures.append("no context menu")
            return
        xdotool("key", "Down")
        item = wait(lambda: next((s for s in reversed(focused) if s.getRoleName() == "menu item"), None))
        if item is None:
            failures.append("no menu item got the focus")
        else:
            check("the focused menu item", item.name, "Открыть файл...")
            items = [(c.name, key_binding(c)) for c in children(item.parent) if c.getRoleName() == "menu item"]
            check("the context menu's items and key bindings", items,
                  [("Открыть файл...", "Ins"), ("Воспроизведение", ""), ("Вид", ""), ("Справка", ""),
                   ("Выйти", "Shift+Del")])
        xdotool("key", "Escape")

        # The gauge's value follows playback.
        gauge = next((c for c in children(frame) if c.getRoleName() == "progress bar"), None)
        check("the gauge's value before any file", gauge.queryValue().currentValue if gauge else None, 0.0)
        xdotool("windowactivate", "--sync", window)
        xdotool("key", "Insert")
        dialog = wait(lambda: xdotool("search", "--all", "--onlyvisible", "--pid", str(player.pid), "--name",
                                      "^Открыть файл мультимедиа$"))
        if not dialog:
            failures.append("no open dialog")
            return
        wait(lambda: xdotool("getwindowfocus") == dialog.splitlines()[0], 5)
        xdotool("type", "--delay", "5", tone)
        xdotool("key", "Return")
        wait(lambda: not xdotool("search", "--all", "--onlyvisible", "--pid", str(player.pid), "--name",
                                 "^Открыть файл мультимедиа$"))
        xdotool("windowactivate", "--sync", window)
        xdotool("key", "ctrl+p")
        moved = wait(lambda: gauge.queryValue().currentValue > 0, 10) if gauge else None
        check("the gauge's value moves with playback", bool(moved), True)
    finally:
        if player:
            player.kill()
            player.wait()
        launcher.terminate()
        launcher.wait()


if __name__ == "__main__":
    main()
    print(f"{'FAILED' if failures else 'PASSED'}: {len(failures)} failure(s)")
    sys.exit(1 if failures else 0)
