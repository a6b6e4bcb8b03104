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


def description(obj):
    """The description as the program has it now. Qt 6.4 sends the object
    itself, not the new text, with a description's change event, so the
    client's cached copy is not brought up to date: it is dropped first."""
    obj.clear_cache()
    return obj.description


def states(obj):
    obj.clear_cache()
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def entries(menu):
    """A menu's entries as a screen reader reads them: role, name and key
    binding ("<access key>;<path>;<shortcut>"), a sub-menu's item with its
    sub-menu's entries."""
    read = []
    for c in children(menu):
        if c.getRoleName() == "separator":
            read.append("-")
            continue
        sub = next((m for m in children(c) if m.getRoleName() == "popup menu"), None)
        entry = (c.getRoleName(), c.name, key_binding(c))
        if sub is not None:
            entry += ("expandable" in states(c), entries(sub))
        read.append(entry)
    return read


def close_menus(pid):
    for _ in range(4):
        if not menu_shown(pid):
            return True
        xdotool("key", "Escape")
        wait(lambda: not menu_shown(pid), 1)
    return not menu_shown(pid)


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

        # The buttons in the order they stand, left to right; the three that
        # stop are told apart by what their pictures show.
        buttons = [c for c in children(frame) if c.getRoleName() == "push button"]
        check("the buttons, left to right", [c.name for c in buttons],
              ["Стоп", "Пауза", "Воспроизвести", "Стоп", "Стоп"])
        stops = [c.description for c in buttons if c.name == "Стоп"]
        check("the three stop buttons' descriptions differ", len(set(stops)) == 3 and all(stops), True)
        check("the outer buttons' descriptions", [stops[0], stops[2]],
              ["Кнопка со значком «Предыдущий»", "Кнопка со значком «Следующий»"])

        # The context menu, reached as a screen reader reaches it: the menu
        # takes the focus as it opens, then the item that Down chooses.
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
        xdotool("windowactivate", "--sync", window)
        xdotool("mousemove", str(int(geometry["X"]) + 300), str(int(geometry["Y"]) + 45))
        focused.clear()
        xdotool("click", "3")
        if not wait(lambda: menu_shown(player.pid), 5):
            failures.append("no context menu")
            return
        menu = wait(lambda: next((s for s in focused if s.getRoleName() == "popup menu"), None), 5)
        check("the opened menu takes the focus", menu is not None, True)
        # A screen reader says the focus of an object only if it is its
        # parent's child, in a window that is active: the open menu is the
        # window's, which stays active while it is open.
        if menu is not None:
            at = menu.getIndexInParent()
            check("the open menu's parent", menu.parent == frame, True)
            check("the open menu among its window's children", at >= 0 and frame[at] == menu, True)
            check("the window while its menu is open", "active" in states(frame), True)
        xdotool("key", "Down")
        item = wait(lambda: next((s for s in reversed(focused) if s.getRoleName() == "menu item"), None))
        if item is None:
            failures.append("no menu item got the focus")
        else:
            check("the focused menu item", item.name, "Открыть файл...")
            check("the focused item's menu", item.parent.getRoleName(), "popup menu")
            # Names without the shortcut; the shortcut, after the access key
            # where there is one, as the key binding.
            check("the context menu's entries", entries(item.parent), [
                ("menu item", "Открыть файл...", ";;Ins"), "-",
                ("menu item", "Воспроизведение", "", True, [
                    ("menu item", "Воспроивести", ";;Ctrl+P"), ("menu item", "Пауза", ";;Ctrl+H"),
                    ("menu item", "Стоп", ";;Ctrl+S")]),
                ("menu item", "Вид", "", True, [
                    ("menu item", "Кнопки", "", True, [
                        ("menu item", "Классический", ";;Ctrl+I"), ("menu item", "Интерфейс Mirest", "M;;Ctrl+L")])]),
                ("menu item", "Справка", "", True, [
                    ("menu item", "Сообщение об ошибке...", ";;Ctrl+E"),
                    ("menu item", "Проверка обновлений...", ";;Ctrl+U"),
                    ("menu item", "Пожертвования...", ";;F10"), "-",
                    ("menu item", "О программе Kavro...", "K;;F1")]),
                "-", ("menu item", "Выйти", ";;Shift+Del")])
            # A sub-menu's item says whether its sub-menu is open.
            xdotool("key", "Down")
            playback = wait(lambda: next((s for s in reversed(focused) if s.name == "Воспроизведение"), None), 5)
            check("a closed sub-menu's item", playback and {"collapsed", "expanded"} & states(playback), {"collapsed"})
            xdotool("key", "Right")
            wait(lambda: focused[-1].name == "Воспроивести", 5)
            check("an open sub-menu's item", playback and {"collapsed", "expanded"} & states(playback), {"expanded"})
        check("Esc closes the menus", close_menus(player.pid), True)
        check("the closed menu is no child of the window",
              [c.getRoleName() for c in children(frame) if c.getRoleName() == "popup menu"], [])

        # Closed with nothing chosen, the menu gives the focus back to its
        # window, which a screen reader then says.
        xdotool("windowactivate", "--sync", window)
        xdotool("key", "Menu")
        wait(lambda: menu_shown(player.pid), 5)
        focused.clear()
        xdotool("key", "Escape")
        back = wait(lambda: frame in focused, 5)
        check("Esc: the window has the focus again", bool(back), True)
        close_menus(player.pid)

        # Shift+F10 opens the window's menu where the Menu key does, in both
        # views; the menu's shortcuts still act once each.
        for view, keys in (("the picture buttons' view", "ctrl+l"), ("the classic view", "ctrl+i")):
            xdotool("windowactivate", "--sync", window)
            xdotool("key", keys)
            for opener in ("Menu", "shift+F10"):
                xdotool("windowactivate", "--sync", window)
                xdotool("key", opener)
                check(f"{opener} opens the menu in {view}", bool(wait(lambda: menu_shown(player.pid), 5)), True)
                close_menus(player.pid)
        xdotool("key", "ctrl+l")

        # The player's state and file are the window's description, told as
        # it changes; the title stays the title gate's. Each change is also
        # said once: a notification of the window, named by the new text, is
        # told shown (what a screen reader says a notification on).
        described = []
        pyatspi.Registry.registerEventListener(
            lambda e: e.source == frame and described.append(e.any_data),
            "object:property-change:accessible-description")
        notified = []

        def shown(e):
            try:  # the open dialog's objects go away as they are hidden
                if e.detail1 and e.source.getRoleName() == "notification":
                    notified.append((e.source.name, e.source.parent == frame))
            except Exception:
                pass
        pyatspi.Registry.registerEventListener(shown, "object:state-changed:showing")
        gauge = next((c for c in children(frame) if c.getRoleName() == "progress bar"), None)
        check("the gauge's value before any file", gauge.queryValue().currentValue if gauge else None, 0.0)
        check("the description before any file", frame.description, "")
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
        check("opened: the description", wait(lambda: description(frame) == "Stopped: tone.wav", 10) and
              description(frame), "Stopped: tone.wav")
        check("opened: said", wait(lambda: notified, 5) and notified, [("Stopped: tone.wav", True)])
        for keys, expected in (("ctrl+p", "Playing: tone.wav"), ("ctrl+h", "Paused: tone.wav"),
                               ("ctrl+h", "Playing: tone.wav"), ("ctrl+s", "Stopped: tone.wav")):
            described.clear()
            notified.clear()
            xdotool("windowactivate", "--sync", window)
            xdotool("key", keys)
            told = wait(lambda: described and description(frame) == expected, 10)
            check(f"{keys}: the description, with its change event", told and description(frame), expected)
            wait(lambda: notified, 5)
            wait(lambda: len(notified) > 1, 0.5)  # time for a second one that must not come
            check(f"{keys}: said once, as the window's notification", notified, [(expected, True)])
        notes = [c for c in children(frame) if c.getRoleName() == "notification"]
        check("the window's last notification", [c.name for c in notes], ["Stopped: tone.wav"])
        xdotool("key", "ctrl+p")
        moved = wait(lambda: gauge.queryValue().currentValue > 0, 10) if gauge else None
        check("the gauge's value moves with playback", bool(moved), True)
        described.clear()
        notified.clear()
        ended = wait(lambda: described and description(frame) == "Stopped: tone.wav", 15)
        check("the end of playback: the description", ended and description(frame), "Stopped: tone.wav")
        check("the end of playback: said", wait(lambda: notified, 5) and notified, [("Stopped: tone.wav", True)])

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
