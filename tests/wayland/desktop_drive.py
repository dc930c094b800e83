"""Screenshots, pointer, keys and window rectangles on GNOME Shell and KWin,
which give them only to programs they trust: the test drives them the way
their own tools do.

  GNOME Shell  screenshots through org.gnome.Shell.Screenshot (answered to a
               caller owning org.gnome.Screenshot), pointer and keys through a
               org.gnome.Mutter.RemoteDesktop session, window rectangles from
               a small extension of the test (window-rects@...), which the
               shell must find in place as it starts;
  KWin         screenshots through org.kde.KWin.ScreenShot2 (OpenGL
               compositing, permission checks off), pointer and keys through
               org_kde_kwin_fake_input, window rectangles from a KWin script
               that prints them into KWin's log.

The test side (`Desktop`) starts this file as the compositor's user under
the system's Python (GObject introspection for D-Bus with file descriptors
and for PNG decoding) and speaks a line protocol with it:

    shot PATH        -> ok W H      (PATH: binary PPM of the whole output)
    move X Y         -> ok          (logical pixels)
    button CODE 0|1  -> ok          (Linux button code)
    key CODE 0|1     -> ok          (Linux key code)
    windows          -> ok JSON     ([{title, pid, x, y, width, height}])
"""

import json
import os
import shutil
import subprocess
import sys
import time

import pointer_path

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PYTHON = "/usr/bin/python3"
GNOME_EXTENSION = "window-rects@halvorn-tests.example"
KWIN_SCRIPT = """
const rects = workspace.clientList().map(w => ({
    title: w.caption, pid: w.pid, x: w.frameGeometry.x, y: w.frameGeometry.y,
    width: w.frameGeometry.width, height: w.frameGeometry.height, focused: w.active}));
print("%s" + JSON.stringify(rects));
"""

# --- the driver, inside the session ------------------------------------------------


class _GnomeDriver:
    def __init__(self):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        # The screenshot interface answers only GNOME's own screenshot tool.
        owned = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)))
        if owned[0] != 1:
            raise RuntimeError("org.gnome.Screenshot is taken")
        rd = "org.gnome.Mutter.RemoteDesktop"
        self.session = self._call(rd, "/org/gnome/Mutter/RemoteDesktop", rd, "CreateSession", None)[0]
        self._session("Start", None)
        self.position = None

    def _call(self, dest, path, interface, method, args, timeout=10000):
        return self.bus.call_sync(dest, path, interface, method, args, None,
                                  self.Gio.DBusCallFlags.NONE, timeout, None).unpack()

    def _session(self, method, args):
        return self._call("org.gnome.Mutter.RemoteDesktop", self.session,
                          "org.gnome.Mutter.RemoteDesktop.Session", method, args)

    def shot(self, path):
        from gi.repository import GdkPixbuf
        png = os.path.join(os.environ["XDG_RUNTIME_DIR"], "shot.png")
        ok, used = self._call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                              "org.gnome.Shell.Screenshot", "Screenshot",
                              self.GLib.Variant("(bbs)", (False, False, png)))
        if not ok:
            raise RuntimeError("the shell took no screenshot")
        image = GdkPixbuf.Pixbuf.new_from_file(used)
        os.unlink(used)
        return _write_ppm(path, image.get_width(), image.get_height(), image.get_rowstride(),
                          image.get_n_channels(), image.get_pixels())

    def move(self, x, y):
        # Absolute motion needs a screen-cast stream (PipeWire); relative
        # motion does not. The pointer is first pushed into the bottom-right
        # corner (the top-left one opens the overview), then moved from
        # there: no acceleration on a virtual device.
        if self.position is None:
            self._session("NotifyPointerMotionRelative", self.GLib.Variant("(dd)", (100000.0, 100000.0)))
            self.position = self._pointer()
        # In the physical layout at a whole scale (GNOME's default), mutter
        # speeds relative motion up by the monitor's scale, so that the
        # pointer crosses the screen as fast as at scale 1. Where the pointer
        # lands is read back, and a miss corrected.
        speed = float(os.environ.get("HALVORN_MOTION_SCALE", "1"))
        for attempt in range(4):
            dx, dy = x - self.position[0], y - self.position[1]
            if abs(dx) < 1 and abs(dy) < 1:
                break
            if attempt:
                print(f"pointer for ({x}, {y}) at {self.position}", file=sys.stderr, flush=True)
            self._session("NotifyPointerMotionRelative", self.GLib.Variant("(dd)", (dx / speed, dy / speed)))
            self.position = self._pointer()

    def _pointer(self):
        """The pointer's place once it has stopped moving (mutter moves it
        in its input thread, a moment after the call)."""
        last = None
        for _ in range(10):
            time.sleep(0.03)
            now = tuple(self._call("org.gnome.Shell", "/org/halvorn/tests/WindowRects",
                                   "org.halvorn.tests.WindowRects", "Pointer", None))
            if now == last:
                break
            last = now
        return last

    def button(self, code, pressed):
        self._session("NotifyPointerButton", self.GLib.Variant("(ib)", (code, pressed)))

    def key(self, code, pressed):
        self._session("NotifyKeyboardKeycode", self.GLib.Variant("(ub)", (code, pressed)))

    def windows(self):
        text = self._call("org.gnome.Shell", "/org/halvorn/tests/WindowRects",
                          "org.halvorn.tests.WindowRects", "Get", None)[0]
        return json.loads(text)


class _KWinDriver:
    def __init__(self):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        sys.path.insert(0, HERE)
        import compositors
        socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])
        self.input = compositors.FakeInput(socket)
        self.log = os.environ["HALVORN_KWIN_LOG"]
        self.scripts = 0

    def shot(self, path):
        from gi.repository import Gio, GLib
        read, write = os.pipe()
        fds = Gio.UnixFDList.new()
        fds.append(write)
        os.close(write)
        options = {"include-cursor": GLib.Variant("b", False), "native-resolution": GLib.Variant("b", True)}
        reply, _ = self.bus.call_with_unix_fd_list_sync(
            "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
            GLib.Variant("(a{sv}h)", (options, 0)), None, Gio.DBusCallFlags.NONE, 15000, fds, None)
        for fd in fds.steal_fds():  # KWin's copy alone keeps the pipe open
            os.close(fd)
        meta = reply.unpack()[0]
        data = b""
        with os.fdopen(read, "rb") as f:
            data = f.read()
        width, height, stride = meta["width"], meta["height"], meta["stride"]
        # QImage's 32-bit formats hold B, G, R, A in memory on this machine.
        return _write_ppm(path, width, height, stride, 4, data, bgr=True)

    def move(self, x, y):
        self.input.move(x, y)

    def button(self, code, pressed):
        self.input.button(code, pressed)

    def key(self, code, pressed):
        self.input.key(code, pressed)

    def windows(self):
        # Now and then a loaded script does not run (another script of the
        # session loaded at the same moment), and under load KWin may be busy
        # for seconds (compositing a large output with llvmpipe): the script
        # is loaded again until the bound.
        deadline = time.monotonic() + 30.0
        while True:
            rects = self._run_script(5.0)
            if rects is not None:
                return rects
            if time.monotonic() > deadline:
                raise RuntimeError(f"the KWin script printed nothing within 30 s ({self.scripts} loaded)")

    def _run_script(self, timeout):
        from gi.repository import GLib
        self.scripts += 1
        marker = f"halvorn-rects-{os.getpid()}-{self.scripts} "
        script = os.path.join(os.environ["XDG_RUNTIME_DIR"], f"rects-{self.scripts}.js")
        with open(script, "w") as f:
            f.write(KWIN_SCRIPT % marker)
        name = f"halvorn-rects-{self.scripts}"
        flags = self.Gio.DBusCallFlags.NONE
        number = self.bus.call_sync("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                                    GLib.Variant("(ss)", (script, name)), None, flags, 10000, None).unpack()[0]
        try:
            # KWin 5 puts a loaded script at /<id>.
            self.bus.call_sync("org.kde.KWin", f"/{number}", "org.kde.kwin.Script", "run", None, None, flags,
                               10000, None)
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                with open(self.log, errors="replace") as f:
                    for line in f:
                        at = line.find(marker)
                        if at >= 0 and line.endswith("\n"):
                            return json.loads(line[at + len(marker):])
                time.sleep(0.05)
            return None
        finally:
            self.bus.call_sync("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                               GLib.Variant("(s)", (name,)), None, flags, 10000, None)


def _write_ppm(path, width, height, stride, channels, data, bgr=False):
    """Rows of `channels`-byte pixels (RGB(A), or BGRA) into a binary PPM."""
    rgb = bytearray(width * height * 3)
    first, last = (2, 0) if bgr else (0, 2)
    for y in range(height):
        row = data[y * stride:y * stride + width * channels]
        out = bytearray(width * 3)
        out[0::3] = row[first::channels]
        out[1::3] = row[1::channels]
        out[2::3] = row[last::channels]
        rgb[y * width * 3:(y + 1) * width * 3] = out
    with open(path + ".part", "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(rgb))
    os.rename(path + ".part", path)
    return f"{width} {height}"


def serve(kind):
    driver = (_GnomeDriver if kind == "gnome" else _KWinDriver)()
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        try:
            if words[0] == "shot":
                reply = driver.shot(words[1])
            elif words[0] == "move":
                driver.move(float(words[1]), float(words[2]))
                reply = ""
            elif words[0] in ("button", "key"):
                getattr(driver, words[0])(int(words[1]), words[2] == "1")
                reply = ""
            elif words[0] == "windows":
                reply = json.dumps(driver.windows())
            else:
                raise RuntimeError(f"unknown command {words[0]}")
            print(f"ok {reply}".rstrip(), flush=True)
        except Exception as e:  # the test reads the reason
            print(f"error {type(e).__name__}: {e}".replace("\n", " "), flush=True)


# --- the test's side -----------------------------------------------------------------


class Desktop:
    """The driver inside compositor `c` ("gnome" or "kwin"), with the same
    pointer and keyboard calls as the wlroots virtual devices."""

    BTN_LEFT = 0x110
    BTN_RIGHT = 0x111

    def __init__(self, c):
        import compositors
        from harness import Skip
        if not os.path.exists(SYSTEM_PYTHON):
            raise Skip(f"{SYSTEM_PYTHON} is needed to drive {c.name}")
        probe = subprocess.run([SYSTEM_PYTHON, "-c", "import gi; gi.require_version('GdkPixbuf', '2.0')"],
                               capture_output=True)
        if probe.returncode != 0:
            raise Skip("the system's Python lacks GObject introspection (python3-gi)")
        self.c = c
        self.compositors = compositors
        copy = os.path.join(c.user_dir("drive"), "desktop_drive.py")
        for name in ("desktop_drive.py", "compositors.py", "pointer_path.py"):
            shutil.copy(os.path.join(HERE, name), os.path.join(os.path.dirname(copy), name))
            os.chmod(os.path.join(os.path.dirname(copy), name), 0o644)
        env = {"HALVORN_KWIN_LOG": os.path.join(c.log_dir, "kwin.log"),
               "HALVORN_MOTION_SCALE": str((c.scale or 1) / c.units)}
        self.proc = c.popen([SYSTEM_PYTHON, copy, c.name], env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=c.log("drive.log"), text=True, bufsize=1)
        self._reply(20)
        self.mods = 0

    def _reply(self, timeout=20):
        import select
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        line = self.proc.stdout.readline() if ready else ""
        if not line:
            self.proc.kill()
            with open(os.path.join(self.c.log_dir, "drive.log"), errors="replace") as f:
                tail = f.read()[-1500:]
            raise self.compositors.Failure(f"the {self.c.name} driver did not answer: {tail}")
        line = line.rstrip("\n")
        if line.startswith("error"):
            raise self.compositors.Failure(f"the {self.c.name} driver: {line}")
        return line

    def _ask(self, command, timeout=20):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        return self._reply(timeout)[3:]

    def screenshot(self):
        path = os.path.join(self.c.work, "shot.ppm")
        self._ask(f"shot {path}", 30)
        with open(path, "rb") as f:
            image = self.compositors.read_ppm(f.read())
        os.unlink(path)
        return image

    def windows(self):
        # Longer than the KWin driver's own 30 s of retried scripts.
        return json.loads(self._ask("windows", 40))

    def find_window(self, title):
        """(x, y, width, height) of the window titled `title`, or None (also
        while it is mapped without a size yet)."""
        for w in self.windows():
            if w["title"] == title and w["width"] and w["height"]:
                return w["x"], w["y"], w["width"], w["height"]
        return None

    # -- pointer

    def move(self, x, y):
        self._ask(f"move {x} {y}")

    def button(self, pressed, button=BTN_LEFT):
        self._ask(f"button {button} {1 if pressed else 0}")

    def click(self, x, y, button=BTN_LEFT):
        # The program under the sanitizers takes a moment to see the
        # pointer arrive before the press means something to it.
        self.move(x, y)
        time.sleep(0.3)
        self.button(True, button)
        time.sleep(0.15)
        self.button(False, button)

    def drag(self, start, end, steps=10, hold=0.1):
        pointer_path.drag(self, start, end, steps, hold)

    # -- keys

    def press(self, *names, hold=0.05):
        keys = self.compositors.KEYS
        for name in names:
            self._ask(f"key {keys[name]} 1")
            time.sleep(hold)
        for name in reversed(names):
            self._ask(f"key {keys[name]} 0")
            time.sleep(hold)

    def type(self, text):
        for ch in text:
            self.press(ch)

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


if __name__ == "__main__":
    serve(sys.argv[1])
