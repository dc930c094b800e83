"""What a screen reader sees: a private session bus with the accessibility
bus (at-spi-bus-launcher, which starts at-spi2-registryd) next to a harness
Session, and helpers that read and drive the program's windows through
AT-SPI (python3-pyatspi), as Orca does."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Failure, check, wait_for  # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SYSTEM_PYTHON = "/usr/bin/python3"

# Roles a user operates (AT-SPI role names).
INTERACTIVE = {"push button", "toggle button", "check box", "radio button", "page tab",
               "slider", "spin button", "combo box", "menu item", "check menu item",
               "radio menu item", "list item", "text", "entry", "password text",
               "push button menu", "button menu"}


def ensure_pyatspi():
    """Runs this script again under the system interpreter when the one that
    started it has no pyatspi (a virtual environment, say)."""
    try:
        import pyatspi  # noqa: F401
        return
    except ImportError:
        pass
    if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != SYSTEM_PYTHON \
            and not os.environ.get("HALVORN_ATSPI_REEXEC"):
        os.environ["HALVORN_ATSPI_REEXEC"] = "1"
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, *sys.argv])
    raise harness.Skip("python3-pyatspi is needed")


class Accessibility:
    """The accessibility bus of one Session, and the program seen on it."""

    def __init__(self, s):
        if not os.path.exists(LAUNCHER) or not shutil.which("dbus-daemon"):
            raise harness.Skip("at-spi2-core and dbus-daemon are needed")
        ensure_pyatspi()
        self.s = s
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=s.env,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = self.bus.stdout.readline().decode().strip()
        check(address, "the session bus did not start")
        s.env["DBUS_SESSION_BUS_ADDRESS"] = address
        s.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        s.env.pop("NO_AT_BRIDGE", None)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DISPLAY"] = s.display.name
        self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=s.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(self._bus_up, 10, interval=0.1, what="the accessibility bus")
        import pyatspi
        self.pyatspi = pyatspi
        self.wm = None

    def _bus_up(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.s.env, capture_output=True, text=True,
            timeout=5)
        return result.returncode == 0

    def start_window_manager(self):
        if not shutil.which("openbox"):
            raise harness.Skip("openbox is needed")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.s.display.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def close(self):
        harness.stop_processes(self.wm, self.launcher, self.bus)

    # --- reading ---

    def application(self, pid, timeout=15):
        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == pid:
                        return app
                except Exception:
                    continue
            return None
        return wait_for(find, timeout, interval=0.2, what="the program on the accessibility bus")

    def window(self, pid, role, name=None, timeout=10):
        """A top-level object of the program with this role (and name)."""
        def find():
            app = self.application(pid)
            for i in range(app.childCount):
                w = app.getChildAtIndex(i)
                if w is None:
                    continue
                if w.getRoleName() == role and (name is None or w.name == name) and \
                        self.showing(w):
                    return w
            return None
        return wait_for(find, timeout, interval=0.2, what=f"a {role} {name or ''}")

    def showing(self, acc):
        states = acc.getState()
        return states.contains(self.pyatspi.STATE_SHOWING) or \
            states.contains(self.pyatspi.STATE_VISIBLE)

    def walk(self, root, visible_only=True):
        """Every descendant of root in document order, skipping hidden
        subtrees."""
        out = []
        stack = [root]
        while stack:
            acc = stack.pop()
            if acc is not root:
                out.append(acc)
            children = []
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is None:
                    continue
                if visible_only and not child.getState().contains(self.pyatspi.STATE_VISIBLE):
                    continue
                children.append(child)
            stack.extend(reversed(children))
        return out

    def controls(self, root):
        return [a for a in self.walk(root) if a.getRoleName() in INTERACTIVE]

    def find(self, root, name, role=None, timeout=5):
        def look():
            for a in self.walk(root):
                if a.name == name and (role is None or a.getRoleName() == role):
                    return a
            return None
        return wait_for(look, timeout, interval=0.1, what=f"{role or 'control'} {name!r}")

    def has(self, root, name, role=None):
        """Whether a control of that name (and role) is under root now."""
        return any(a.name == name and (role is None or a.getRoleName() == role)
                   for a in self.walk(root))

    def find_prefix(self, root, prefix, role=None, timeout=5):
        def look():
            for a in self.walk(root):
                if a.name.startswith(prefix) and (role is None or a.getRoleName() == role):
                    return a
            return None
        return wait_for(look, timeout, interval=0.1, what=f"{role or 'control'} {prefix!r}...")

    def focused(self, root):
        """The focused control under root. Asking every object costs a bus
        call each; the controls are kept, and the search starts where the
        focus was last, where Tab leaves it."""
        for fresh in (False, True):
            cache = getattr(self, "_focus_cache", None)
            if fresh or cache is None or cache[0] is not root:
                # A page that came to the front brings controls of its own.
                leaves = [a for a in self.walk(root) if a.childCount == 0]
                cache = self._focus_cache = [root, leaves, 0]
            leaves, start = cache[1], cache[2]
            for k in range(len(leaves)):
                i = (start + k) % len(leaves)
                try:
                    if leaves[i].getState().contains(self.pyatspi.STATE_FOCUSED):
                        cache[2] = i
                        return leaves[i]
                except Exception:
                    break
        return None

    def checked(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_CHECKED)

    def actions(self, acc):
        try:
            action = acc.queryAction()
        except NotImplementedError:
            return []
        return [action.getName(i) for i in range(action.nActions)]

    def do(self, acc, name):
        action = acc.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == name:
                check(action.doAction(i), f"{name} on {acc.name!r} was refused")
                return
        raise Failure(f"{acc.name!r} has no action {name}; it has {self.actions(acc)}")

    def extents(self, acc):
        """(x, y, w, h) on the screen."""
        e = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def describe(self, acc):
        states = acc.getState()
        marks = [n for n, st in (("checked", self.pyatspi.STATE_CHECKED),
                                 ("unavailable", self.pyatspi.STATE_SENSITIVE))
                 if (states.contains(st) if n == "checked" else not states.contains(st))]
        return ", ".join([acc.name, acc.getRoleName(), *marks])


def run(cases, window_manager=True):
    """Like harness.run, with the accessibility bus up in every case."""
    selected = sys.argv[1:] or list(cases)
    # The switch to the system's Python replaces this process: before any
    # display or bus is started, or they would be left running.
    try:
        ensure_pyatspi()
    except harness.Skip as skip:
        print(f"SKIP {', '.join(selected)}: {skip}")
        return harness.SKIP
    failed = 0
    for name in selected:
        try:
            with harness.Session() as session:
                a11y = Accessibility(session)
                try:
                    if window_manager:
                        a11y.start_window_manager()
                    cases[name](session, a11y)
                finally:
                    for program in session.programs:
                        program.stop()
                    a11y.close()
            print(f"PASS {name}")
        except harness.Skip as skip:
            print(f"SKIP {name}: {skip}")
            return harness.SKIP
        except Failure as failure:
            print(f"FAIL {name}: {failure}")
            failed += 1
    return 1 if failed else 0
