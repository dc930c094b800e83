"""Real Wayland compositors for tests: sway, weston, kwin_wayland and
gnome-shell, each headless, private to one test and stopped with it.

    import compositors
    with compositors.start("sway", size=(1280, 800)) as c:
        program = c.install("/path/to/build/halvorn-mouse")  # a copy the user can run
        proc = c.popen([program, "--simulate"], stdout=..., stderr=...)
        tree = c.swaymsg("get_tree")                  # parsed JSON (sway only)
        window = c.find_window(app_id="halvorn-mouse") # sway: node of the tree or None
        width, height, rgb = c.screenshot()           # raw 8-bit RGB rows (sway, weston)
        c.run(["wtype", "-M", "logo", "a"])            # CompletedProcess, as the user

`start(name, size=(1280, 800), scale=None, sway_config="", xwayland=False)`
returns a `Compositor`; `name` is "sway", "weston", "kwin" or "gnome". It
raises `Unavailable` (a `harness.Skip` of the end-to-end cases, so they end
as skipped) with the reason when the compositor is not installed or does not
come up here. Every call waits a bounded time; nothing waits for ever.

Running as root (as CI does), the harness makes an unprivileged user
`halvorn-test` once, because sway refuses root and the compositors want a
runtime folder that belongs to their user. Everything started through the
`Compositor` (the compositor, its buses, the program under test, the tools)
runs as that user. Run as another user, everything runs as that user.

A `Compositor` has:
  dir      a folder of its own, world-readable, with `home` (the user's HOME,
           XDG_CONFIG_HOME etc. below it) and `work` (the user may write
           there: program homes, logs, files of the test);
  runtime  XDG_RUNTIME_DIR, mode 0700, owned by the user;
  env      the environment for a client: WAYLAND_DISPLAY, XDG_RUNTIME_DIR,
           QT_QPA_PLATFORM=wayland, HOME, DBUS_SESSION_BUS_ADDRESS (a private
           session bus the compositor shares), SWAYSOCK for sway, DISPLAY when
           xwayland was asked for and came up;
  popen(args, env=None, **kw), run(args, timeout=10, env=None, **kw)
           start a command as the user (`env` entries are added to `env`);
  user_dir(path)  makes a folder (and parents below `dir`) owned by the user;
  install(program, extras=("skins", "libhalvorn-mouse-gui.so",
           "halvorn-wayland-keys.so"))  copies a program and the named
           files or folders beside it into `dir/bin`, where the user can run
           it (a build folder under /work may not be open to that user);
  screenshot()  (width, height, rgb bytes) of the whole output;
  swaymsg(type_or_command, *args), find_window(app_id=None, pid=None),
           windows() for sway;
  pointer()  a `VirtualPointer` (sway): move(x, y), button(pressed),
           click(x, y), drag(start, end) in layout coordinates;
  keyboard() a `VirtualKeyboard` (sway) with the standard keymap, so key
           codes are a real keyboard's: press("leftmeta", "b"), type("abc");
  close()  stops everything it started (also on leaving the `with`),
           and every process that inherited its marker, so helpers started
           over D-Bus or by the compositor go too.
"""

import json
import os
import pwd
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

import pointer_path
import uuid
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
try:
    import harness as _harness  # noqa: E402

    _SkipBase = _harness.Skip
    _FailureBase = _harness.Failure
except ImportError:  # used on its own
    _SkipBase = Exception
    _FailureBase = AssertionError

USER = "halvorn-test"
HERE = os.path.dirname(os.path.abspath(__file__))
WINDOW_RECTS_EXTENSION = "window-rects@halvorn-tests.example"
START_TIMEOUT = 30.0


class Unavailable(_SkipBase):
    """The compositor cannot run here; the message says why."""


class Failure(_FailureBase):
    pass


def _wait(condition, timeout, what, alive=None):
    """Polls `condition` until it returns a true value; `alive` (a Popen) ends
    the wait early when it exits."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if alive is not None and alive.poll() is not None:
            raise Unavailable(f"{what}: the process ended with status {alive.returncode}")
        if time.monotonic() > deadline:
            raise Unavailable(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.05)


# --- the unprivileged user -------------------------------------------------------

def _test_user():
    """(uid, gid) to run as: `halvorn-test` (made when missing) for root, else
    the current user."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid()
    try:
        entry = pwd.getpwnam(USER)
    except KeyError:
        if not shutil.which("useradd"):
            raise Unavailable("running as root without useradd to make an unprivileged user")
        # Two tests may race to make it; the loser's "exists" (status 9) is fine.
        result = subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                                 "--shell", "/usr/sbin/nologin", USER],
                                capture_output=True, text=True, timeout=30)
        if result.returncode not in (0, 9):
            raise Unavailable(f"useradd {USER} failed: {result.stderr.strip()}")
        entry = pwd.getpwnam(USER)
    return entry.pw_uid, entry.pw_gid


# --- images ----------------------------------------------------------------------

def read_ppm(data):
    """(width, height, rgb) of a binary PPM (P6, maxval 255)."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise Failure("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pos += 1
    return width, height, data[pos:pos + width * height * 3]


def read_png(data):
    """(width, height, rgb) of a non-interlaced 8-bit RGB or RGBA PNG, as
    weston's screenshooter writes them (alpha dropped)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG")
    pos = 8
    idat = b""
    width = height = channels = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise Failure(f"PNG kind not handled (depth {depth}, colour {colour})")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(line))
        previous = line
    if channels == 4:
        rgb = bytearray()
        for line in rows:
            for i in range(0, stride, 4):
                rgb += line[i:i + 3]
        return width, height, bytes(rgb)
    return width, height, b"".join(rows)


def pixel(image, x, y):
    """(r, g, b) at (x, y) of an image from `screenshot()`."""
    width, height, rgb = image
    if not (0 <= x < width and 0 <= y < height):
        raise Failure(f"({x}, {y}) lies outside the {width}x{height} picture")
    i = (y * width + x) * 3
    return rgb[i], rgb[i + 1], rgb[i + 2]


# --- compositors -----------------------------------------------------------------

class Compositor:
    """One running compositor and everything started beside it."""

    def __init__(self, name, size, scale):
        self.name = name
        self.size = size
        self.scale = scale
        # Device pixels per pixel of the layout (window places, the pointer):
        # the scale, but 1 where the layout is in device pixels (GNOME
        # Shell's default at whole scales).
        self.units = scale or 1
        self.uid, self.gid = _test_user()
        self.marker = f"halvorn-harness-{uuid.uuid4().hex}"
        self.procs = []
        self.dir = tempfile.mkdtemp(prefix=f"halvorn-{name}-")
        os.chmod(self.dir, 0o755)
        self.runtime = self.user_dir("run", mode=0o700)
        self.home = self.user_dir("home", mode=0o700)
        self.work = self.user_dir("work", mode=0o755)
        self.log_dir = self.user_dir("logs", mode=0o755)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": "C.UTF-8",
            "HALVORN_HARNESS": self.marker,
        }
        self.bus_proc = None
        self._pointers = []

    # -- running things as the user

    def _as_user(self, args):
        if os.geteuid() == 0 and self.uid != 0:
            return ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups", "--", *args]
        return list(args)

    def _merged(self, env):
        merged = dict(self.env)
        if env:
            merged.update(env)
        merged["HALVORN_HARNESS"] = self.marker
        return merged

    def popen(self, args, env=None, **kw):
        """Starts `args` as the user with the client environment (plus `env`)."""
        kw.setdefault("cwd", self.work)
        kw.setdefault("stdin", subprocess.DEVNULL)
        proc = subprocess.Popen(self._as_user(args), env=self._merged(env), start_new_session=True, **kw)
        self.procs.append(proc)
        return proc

    def run(self, args, timeout=10, env=None, check=False, **kw):
        """Runs `args` as the user to its end; a CompletedProcess with text
        output unless told otherwise."""
        kw.setdefault("cwd", self.work)
        kw.setdefault("stdin", subprocess.DEVNULL)
        kw.setdefault("capture_output", True)
        kw.setdefault("text", True)
        result = subprocess.run(self._as_user(args), env=self._merged(env), timeout=timeout, **kw)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr}")
        return result

    def user_dir(self, path, mode=0o755):
        """A folder below `dir` that the user owns."""
        full = os.path.join(self.dir, path)
        os.makedirs(full, exist_ok=True)
        os.chmod(full, mode)
        os.chown(full, self.uid, self.gid)
        return full

    def install(self, program, extras=("skins", "libhalvorn-mouse-gui.so", "halvorn-wayland-keys.so")):
        """A copy of `program` (and of `extras` found beside it) the user can
        run (the skins, the GUI library and the module the program loads on
        Wayland); returns the copy's path."""
        bin_dir = self.user_dir("bin", mode=0o755)
        source_dir = os.path.dirname(os.path.abspath(program))
        target = os.path.join(bin_dir, os.path.basename(program))
        shutil.copy2(program, target)
        for extra in extras:
            source = os.path.join(source_dir, extra)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(bin_dir, extra), dirs_exist_ok=True)
            elif os.path.isfile(source):
                shutil.copy2(source, bin_dir)
        for root, dirs, files in os.walk(bin_dir):
            for name in dirs + files:
                os.chown(os.path.join(root, name), self.uid, self.gid)
        os.chmod(target, 0o755)
        return target

    def log(self, name):
        """A file for a process's output in the log folder."""
        return open(os.path.join(self.log_dir, name), "w")

    # -- the session bus every compositor shares with its clients

    def _start_session_bus(self):
        if not shutil.which("dbus-daemon"):
            return
        address = f"unix:path={os.path.join(self.runtime, 'bus')}"
        self.bus_proc = self.popen(["dbus-daemon", "--session", "--nofork", f"--address={address}"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _wait(lambda: os.path.exists(os.path.join(self.runtime, "bus")), 10, "the session bus",
              alive=self.bus_proc)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def bus_has(self, name):
        """Whether `name` has an owner on the session bus."""
        result = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                           f"string:{name}"], timeout=5)
        return result.returncode == 0 and "boolean true" in result.stdout

    # -- sway

    def swaymsg(self, kind, *args, timeout=5):
        """`swaymsg -t kind args`; parsed JSON. A command is `swaymsg("command", ...)`."""
        command = ["swaymsg", "--raw"]
        if kind != "command":
            command += ["-t", kind]
        result = self.run([*command, *args], timeout=timeout)
        try:
            return json.loads(result.stdout)
        except ValueError:
            raise Failure(f"swaymsg {kind} {' '.join(args)}: {result.stdout}{result.stderr}")

    def windows(self):
        """Every view of sway's tree (floating ones too)."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.swaymsg("get_tree"))
        return found

    def find_window(self, app_id=None, pid=None, name=None):
        """The first view matching all of the given app_id, pid and title."""
        for node in self.windows():
            if app_id is not None and node.get("app_id") != app_id:
                continue
            if pid is not None and node.get("pid") != pid:
                continue
            if name is not None and node.get("name") != name:
                continue
            return node
        return None

    def pointer(self):
        """A virtual pointer on the compositor's seat (wlroots compositors)."""
        p = VirtualPointer(self)
        self._pointers.append(p)
        return p

    def keyboard(self):
        """A virtual keyboard with the standard keymap (wlroots compositors)."""
        k = VirtualKeyboard(self)
        self._pointers.append(k)
        return k

    # -- pictures

    def screenshot(self):
        """(width, height, rgb) of the whole output, in output pixels."""
        if self.name == "sway":
            result = self.run(["grim", "-t", "ppm", "-"], timeout=15, text=False)
            if result.returncode != 0:
                raise Failure(f"grim failed: {result.stderr.decode(errors='replace')}")
            return read_ppm(result.stdout)
        if self.name == "weston":
            shots = self.user_dir("shots")
            before = set(os.listdir(shots))
            result = self.run(["weston-screenshooter"], timeout=15, cwd=shots)
            if result.returncode != 0:
                raise Failure(f"weston-screenshooter failed: {result.stderr}")
            new = _wait(lambda: sorted(set(os.listdir(shots)) - before), 5, "the screenshot")
            path = os.path.join(shots, new[-1])
            # The file is complete once the screenshooter has ended.
            with open(path, "rb") as f:
                data = f.read()
            os.unlink(path)
            return read_png(data)
        raise Unavailable(f"no screenshot tool for {self.name} here: its screenshot interfaces "
                          f"answer only the desktop's own trusted programs")

    # -- ending

    def close(self):
        for p in self._pointers:
            p.close()
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        deadline = time.monotonic() + 5
        for proc in self.procs:
            try:
                proc.wait(timeout=max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait(timeout=5)
        # Helpers the compositor or the bus started in sessions of their own
        # still carry the marker in their environment.
        for pid in self._marked():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.dir, ignore_errors=True)

    def _marked(self):
        needle = f"HALVORN_HARNESS={self.marker}".encode()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if needle in f.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                continue
        return found

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if exc[0] is not None:
            self._print_logs()
        self.close()
        return False

    def _print_logs(self):
        for name in sorted(os.listdir(self.log_dir)):
            with open(os.path.join(self.log_dir, name), errors="replace") as f:
                text = f.read().strip()
            if text:
                print(f"--- {name} (last lines):\n" + "\n".join(text.splitlines()[-25:]), file=sys.stderr)


# --- a virtual pointer (wlroots compositors) ----------------------------------------

class _WaylandClient:
    """A bare Wayland client on the compositor's socket: enough of the wire
    protocol to bind globals and send requests, so the test needs no client
    library."""

    def __init__(self, comp):
        path = os.path.join(comp.runtime, comp.env["WAYLAND_DISPLAY"])
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(5)
        self.sock.connect(path)
        self.buffer = b""
        self.next_id = 2
        self.time = 0
        self.registry = self._new_id()
        self._send(1, 1, struct.pack("<I", self.registry))  # wl_display.get_registry
        self.globals = {}

        def on_event(obj, opcode, body):
            if obj == self.registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", body, 0)
                interface = body[8:8 + length - 1].decode()
                version, = struct.unpack_from("<I", body, 8 + (length + 3) // 4 * 4)
                self.globals[interface] = (name, version)

        self._roundtrip(on_event)

    def _bind(self, interface, version, what):
        if interface not in self.globals:
            self.sock.close()
            raise Unavailable(f"the compositor offers no {what} ({interface})")
        name, offered = self.globals[interface]
        new = self._new_id()
        text = interface.encode() + b"\0"
        padded = text + b"\0" * (-len(text) % 4)
        self._send(self.registry, 0, struct.pack("<II", name, len(text)) + padded +
                   struct.pack("<II", min(version, offered), new))  # wl_registry.bind
        return new

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, obj, opcode, body=b"", fds=()):
        data = struct.pack("<II", obj, (8 + len(body)) << 16 | opcode) + body
        if fds:
            socket.send_fds(self.sock, [data], list(fds))
        else:
            self.sock.sendall(data)

    def _roundtrip(self, on_event=None):
        callback = self._new_id()
        self._send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        deadline = time.monotonic() + 5
        while True:
            while len(self.buffer) >= 8:
                obj, word = struct.unpack_from("<II", self.buffer)
                size, opcode = word >> 16, word & 0xFFFF
                if len(self.buffer) < size:
                    break
                body, self.buffer = self.buffer[8:size], self.buffer[size:]
                if obj == 1 and opcode == 0:  # wl_display.error
                    raise Failure(f"the compositor sent a protocol error: {body[12:]!r}")
                if obj == callback and opcode == 0:
                    return
                if on_event:
                    on_event(obj, opcode, body)
            if time.monotonic() > deadline:
                raise Failure("the compositor did not answer the test's client")
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure("the compositor closed the test client's connection")
            self.buffer += chunk

    def _stamp(self):
        # Real milliseconds: toolkits compare event times (a GTK menu ignores
        # a release that seems to come too soon after it opened).
        self.time = max(self.time + 1, int(time.monotonic() * 1000) & 0xFFFFFFFF)
        return self.time

    def close(self):
        self.sock.close()


class VirtualPointer(_WaylandClient):
    """A pointer device of the test on a wlroots compositor (sway), through
    zwlr_virtual_pointer_manager_v1. A headless compositor has no pointer of
    its own; this one moves in output layout coordinates and presses buttons
    like a mouse would."""

    BTN_LEFT = 0x110

    def __init__(self, comp):
        super().__init__(comp)
        self.extent = comp.size if not comp.scale else (int(comp.size[0] / comp.scale),
                                                        int(comp.size[1] / comp.scale))
        manager = self._bind("zwlr_virtual_pointer_manager_v1", 1, "virtual pointer")
        self.pointer = self._new_id()
        # create_virtual_pointer(seat: none, the default seat; id)
        self._send(manager, 0, struct.pack("<II", 0, self.pointer))
        self._roundtrip()

    def move(self, x, y):
        """To (x, y) in layout coordinates (logical pixels)."""
        w, h = self.extent
        self._send(self.pointer, 1, struct.pack("<IIIII", self._stamp(), int(x), int(y), w, h))
        self._send(self.pointer, 4)  # frame
        self._roundtrip()

    def button(self, pressed, button=BTN_LEFT):
        self._send(self.pointer, 2, struct.pack("<III", self._stamp(), button, 1 if pressed else 0))
        self._send(self.pointer, 4)
        self._roundtrip()

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.05)
        self.button(True)
        time.sleep(0.05)
        self.button(False)

    def drag(self, start, end, steps=10, hold=0.1):
        """Presses at `start`, moves in steps to `end` and lets go there."""
        pointer_path.drag(self, start, end, steps, hold)


class FakeInput(_WaylandClient):
    """KWin's org_kde_kwin_fake_input on the socket at `path`: pointer (in
    logical pixels), buttons and keys of a real keyboard's codes (a KWin
    started with `driven` offers it to every client)."""

    class _Socket:
        def __init__(self, path):
            self.runtime, name = os.path.split(path)
            self.env = {"WAYLAND_DISPLAY": name}

    def __init__(self, path):
        super().__init__(self._Socket(path))
        self.device = self._bind("org_kde_kwin_fake_input", 4, "fake input")
        text = b"halvorn-mouse tests\0"
        padded = text + b"\0" * (-len(text) % 4)
        body = struct.pack("<I", len(text)) + padded
        self._send(self.device, 0, body + body)  # authenticate(application, reason)
        self._roundtrip()

    def move(self, x, y):
        self._send(self.device, 9, struct.pack("<ii", int(x * 256), int(y * 256)))  # pointer_motion_absolute
        self._roundtrip()

    def button(self, code, pressed):
        self._send(self.device, 2, struct.pack("<II", code, int(pressed)))
        self._roundtrip()

    def key(self, code, pressed):
        self._send(self.device, 10, struct.pack("<II", code, int(pressed)))  # keyboard_key
        self._roundtrip()


# Linux input key codes of the keys the tests type, and the modifier masks
# of the standard keymap.
KEYS = {**{c: code for c, code in zip("qwertyuiop", range(16, 26))},
        **{c: code for c, code in zip("asdfghjkl", range(30, 39))},
        **{c: code for c, code in zip("zxcvbnm", range(44, 51))},
        "esc": 1, "enter": 28, "down": 108, "up": 103, "tab": 15, "space": 57,
        "leftctrl": 29, "leftshift": 42, "leftalt": 56, "leftmeta": 125}
MODIFIER_MASKS = {"leftshift": 1, "leftctrl": 4, "leftalt": 8, "leftmeta": 64}
_KEYMAP = b"""xkb_keymap {
    xkb_keycodes { include "evdev+aliases(qwerty)" };
    xkb_types { include "complete" };
    xkb_compat { include "complete" };
    xkb_symbols { include "pc+us+inet(evdev)" };
};
"""


class VirtualKeyboard(_WaylandClient):
    """A keyboard of the test (zwp_virtual_keyboard_manager_v1) with the
    standard US keymap, so key codes are the ones a real keyboard sends.
    It stays on the seat while it lives (wtype's keyboard leaves with it,
    which tells the focused window it lost the keyboard)."""

    def __init__(self, comp):
        super().__init__(comp)
        manager = self._bind("zwp_virtual_keyboard_manager_v1", 1, "virtual keyboard")
        seat = self._bind("wl_seat", 1, "seat")
        self.keyboard = self._new_id()
        self._send(manager, 0, struct.pack("<II", seat, self.keyboard))  # create_virtual_keyboard
        fd = os.memfd_create("keymap")
        try:
            os.write(fd, _KEYMAP + b"\0")
            # keymap(format xkb_v1, fd, size)
            self._send(self.keyboard, 0, struct.pack("<II", 1, len(_KEYMAP) + 1), fds=[fd])
        finally:
            os.close(fd)
        self._roundtrip()
        self.mods = 0

    def _key(self, name, pressed):
        self._send(self.keyboard, 1, struct.pack("<III", self._stamp(), KEYS[name], int(pressed)))
        if name in MODIFIER_MASKS:
            bit = MODIFIER_MASKS[name]
            self.mods = self.mods | bit if pressed else self.mods & ~bit
            self._send(self.keyboard, 2, struct.pack("<IIII", self.mods, 0, 0, 0))  # modifiers
        self._roundtrip()

    def press(self, *names, hold=0.05):
        """Presses the keys in order and lets them go in reverse: one
        combination ("leftmeta", "b") or one key."""
        for name in names:
            self._key(name, True)
            time.sleep(hold)
        for name in reversed(names):
            self._key(name, False)
            time.sleep(hold)

    def type(self, text):
        for c in text:
            self.press(c)


def _answers_clients(c):
    """Whether a client's first round trip is answered: a compositor may
    take its socket's connections long before it serves them."""
    try:
        _WaylandClient(c).close()
        return True
    except (OSError, Failure):
        return False


def _socket_answers(path):
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(1)
            s.connect(path)
        return True
    except OSError:
        return False


def _start_sway(c, sway_config, xwayland):
    if not shutil.which("sway") or not shutil.which("swaymsg"):
        raise Unavailable("sway is not installed")
    width, height = c.size
    display_file = os.path.join(c.runtime, "x-display")
    lines = [
        f"output HEADLESS-1 resolution {width}x{height} position 0 0",
        f"output HEADLESS-1 scale {c.scale or 1}",
        "default_border none",
        "focus_follows_mouse no",
        f"xwayland {'enable' if xwayland else 'disable'}",
    ]
    if xwayland:
        lines.append(f"exec sh -c 'echo \"$DISPLAY\" > {display_file}'")
    config = os.path.join(c.dir, "sway.config")
    with open(config, "w") as f:
        f.write("\n".join(lines) + "\n" + sway_config + "\n")
    os.chmod(config, 0o644)
    env = {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
           "WLR_HEADLESS_OUTPUTS": "1"}
    proc = c.popen(["sway", "--config", config], env=env, stdout=c.log("sway.log"),
                   stderr=subprocess.STDOUT)

    def ready():
        sockets = [n for n in os.listdir(c.runtime) if n.startswith("sway-ipc.") and n.endswith(".sock")]
        displays = [n for n in os.listdir(c.runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
        if not sockets or not displays:
            return None
        return os.path.join(c.runtime, sockets[0]), displays[0]

    ipc, display = _wait(ready, START_TIMEOUT, "sway's sockets", alive=proc)
    c.env.update(SWAYSOCK=ipc, I3SOCK=ipc, WAYLAND_DISPLAY=display)
    _wait(lambda: c.run(["swaymsg", "-t", "get_version"], timeout=5).returncode == 0, START_TIMEOUT,
          "sway's IPC to answer", alive=proc)
    if xwayland:
        # Xwayland starts lazily on sway's first X client; the exec above sees
        # the display name sway will serve.
        text = _wait(lambda: os.path.exists(display_file) and open(display_file).read().strip(), 10,
                     "the Xwayland display name", alive=proc)
        c.env["DISPLAY"] = text


def _start_weston(c):
    if not shutil.which("weston"):
        raise Unavailable("weston is not installed")
    width, height = c.size
    display = "wayland-weston"
    args = ["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={display}",
            f"--width={width}", f"--height={height}", "--idle-time=0", "--debug", "--no-config"]
    if c.scale:
        args.append(f"--scale={int(c.scale)}")
    proc = c.popen(args, stdout=c.log("weston.log"), stderr=subprocess.STDOUT)
    path = os.path.join(c.runtime, display)
    _wait(lambda: _socket_answers(path), START_TIMEOUT, "weston's socket", alive=proc)
    c.env["WAYLAND_DISPLAY"] = display
    # The desktop shell client comes up after the socket; windows map once it has.
    _wait(lambda: _has_process(c, "weston-desktop-shell"), 10, "weston's desktop shell", alive=proc)
    # The shell paints its background and panel a moment after it starts;
    # screenshots before that show black.
    time.sleep(2.0)


def _has_process(c, name):
    return any(_comm(pid) == name[:15] for pid in c._marked())


def _comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def _start_kwin(c, driven):
    binary = shutil.which("kwin_wayland")
    if not binary:
        raise Unavailable("kwin_wayland is not installed")
    # The installed binary carries a file capability (cap_sys_resource) that
    # this sandbox refuses to exec; a plain copy runs without it.
    copy = os.path.join(c.user_dir("kwin-bin"), "kwin_wayland")
    shutil.copyfile(binary, copy)
    os.chmod(copy, 0o755)
    width, height = c.size
    display = "wayland-kwin"
    args = [copy, "--virtual", f"--socket={display}", f"--width={width}", f"--height={height}",
            "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"]
    if c.scale:
        args.append(f"--scale={c.scale}")
    env = {"KWIN_COMPOSE": "Q", "QT_QPA_PLATFORM": "", "KDE_FULL_SESSION": "true",
           "XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_TYPE": "wayland"}
    if driven:
        # Screenshots exist only with OpenGL compositing (llvmpipe here);
        # the script that reports windows prints into the log. Fake input
        # is offered to every client of this private KWin: trusting one
        # program through a desktop file's X-KDE-Wayland-Interfaces held
        # only until KWin read its service cache again, a moment after its
        # start (the client's interfaces were gone in most starts).
        env.update(KWIN_COMPOSE="O2", KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1",
                   KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", QT_LOGGING_RULES="kwin_scripting.debug=true")
    # No window decorations: without Breeze, KWin falls back to a QML theme
    # whose loading kept it busy for seconds as the first window mapped, and
    # the skinned windows under test draw their own frame anyway.
    config = c.user_dir(os.path.relpath(os.path.join(c.home, ".config"), c.dir))
    kwinrc = os.path.join(config, "kwinrc")
    with open(kwinrc, "a") as f:
        f.write("[org.kde.kdecoration2]\nNoPlugin=true\n")
    os.chown(kwinrc, c.uid, c.gid)
    proc = c.popen(args, env=env, stdout=c.log("kwin.log"), stderr=subprocess.STDOUT)
    path = os.path.join(c.runtime, display)
    _wait(lambda: _socket_answers(path), START_TIMEOUT, "kwin's socket", alive=proc)
    _wait(lambda: c.bus_has("org.kde.KWin"), START_TIMEOUT, "kwin on the session bus", alive=proc)
    c.env.update(WAYLAND_DISPLAY=display, XDG_CURRENT_DESKTOP="KDE", KDE_FULL_SESSION="true",
                 XDG_SESSION_TYPE="wayland")


def _start_gnome(c, driven):
    if not shutil.which("gnome-shell"):
        raise Unavailable("gnome-shell is not installed")
    # gnome-shell wants a system bus (logind, accounts); a private one of the
    # test stands in, with nothing on it.
    system_socket = os.path.join(c.runtime, "system_bus")
    config = os.path.join(c.dir, "system-bus.conf")
    with open(config, "w") as f:
        f.write(
            '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
            ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
            f"<busconfig><type>system</type><listen>unix:path={system_socket}</listen>"
            "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>\n")
    os.chmod(config, 0o644)
    if driven:
        _install_extension(c, os.path.join(HERE, WINDOW_RECTS_EXTENSION))
        # The program's own extension, off until a case enables it.
        _install_extension(c, os.path.join(HERE, "..", "..", "src", "games", "wayland", "gnome-shell",
                                           "front-program@halvorn-mouse.example"))
    system = c.popen(["dbus-daemon", f"--config-file={config}", "--nofork"],
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _wait(lambda: _socket_answers(system_socket), 10, "the private system bus", alive=system)
    width, height = c.size
    display = "wayland-gnome"
    env = {"DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={system_socket}", "XDG_SESSION_TYPE": "wayland",
           "XDG_CURRENT_DESKTOP": "GNOME", "GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1"}
    if c.scale and c.scale != int(c.scale):
        # Scales other than whole numbers need mutter's logical layout, an
        # experimental feature; the memory backend keeps only defaults, so
        # the feature comes in as the default of a private schema copy.
        # Whole scales keep GNOME's default, the physical layout: windows,
        # pointer and rectangles in device pixels, the program drawn at the
        # scale within them.
        env["GSETTINGS_SCHEMA_DIR"] = _schemas_with_logical_layout(c)
    proc = c.popen(["gnome-shell", "--headless", "--wayland", "--no-x11", f"--wayland-display={display}",
                    "--virtual-monitor", f"{width}x{height}"], env=env,
                   stdout=c.log("gnome-shell.log"), stderr=subprocess.STDOUT)
    path = os.path.join(c.runtime, display)
    _wait(lambda: _socket_answers(path), START_TIMEOUT, "gnome-shell's socket", alive=proc)
    _wait(lambda: c.bus_has("org.gnome.Shell"), START_TIMEOUT, "gnome-shell on the session bus", alive=proc)
    c.env.update(WAYLAND_DISPLAY=display, DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={system_socket}",
                 XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_TYPE="wayland")
    if driven:
        def extensions_interface():
            result = c.run(["gdbus", "introspect", "--session", "--dest", "org.gnome.Shell",
                            "--object-path", "/org/gnome/Shell"], timeout=10)
            return "org.gnome.Shell.Extensions" in result.stdout

        _wait(extensions_interface, START_TIMEOUT, "gnome-shell's extensions interface", alive=proc)
        c.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
               "--method", "org.gnome.Shell.Extensions.EnableExtension", WINDOW_RECTS_EXTENSION], check=True)
    if c.scale:
        _set_gnome_scale(c)


def _schemas_with_logical_layout(c):
    folder = os.path.join(c.dir, "schemas")
    os.makedirs(folder)
    system = "/usr/share/glib-2.0/schemas"
    for name in os.listdir(system):
        if name.endswith((".xml", ".override")):
            shutil.copy(os.path.join(system, name), folder)
    with open(os.path.join(folder, "zz-halvorn-tests.gschema.override"), "w") as f:
        f.write("[org.gnome.mutter]\nexperimental-features=['scale-monitor-framebuffer']\n")
    subprocess.run(["glib-compile-schemas", folder], check=True, timeout=30)
    for name in [""] + os.listdir(folder):
        os.chmod(os.path.join(folder, name), 0o755 if not name else 0o644)
    return folder


# Sets the virtual monitor's scale through mutter's display configuration (a
# temporary configuration: the shell asks no question about keeping it); the
# nearest of the scales mutter offers for the mode, which keep the layout
# size whole.
_GNOME_SCALE_SCRIPT = """
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
where = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig")
def call(method, args):
    return bus.call_sync(*where, method, args, None, Gio.DBusCallFlags.NONE, 10000, None).unpack()
serial, monitors, logical, props = call("GetCurrentState", None)
(connector, _, _, _), modes, _ = monitors[0]
mode = next(m for m in modes if m[6].get("is-current"))
scale = min(mode[5], key=lambda s: abs(s - float(sys.argv[1])))
call("ApplyMonitorsConfig", GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})",
     (serial, 1, [(0, 0, scale, 0, True, [(connector, mode[0], {})])], {})))
serial, monitors, logical, props = call("GetCurrentState", None)
print(logical[0][2], props.get("layout-mode"))
"""


def _set_gnome_scale(c):
    result = c.run(["/usr/bin/python3", "-c", _GNOME_SCALE_SCRIPT, str(c.scale)], timeout=20)
    words = result.stdout.split()
    if result.returncode != 0 or len(words) != 2 or abs(float(words[0]) - c.scale) > 0.01:
        raise Failure(f"gnome-shell took no scale {c.scale}: {result.stdout} {result.stderr[-800:]}")
    # Layout mode 1 is logical (windows, pointer and rectangles in layout
    # pixels, as on the other compositors), 2 physical.
    physical = c.scale == int(c.scale)
    if words[1] != ("2" if physical else "1"):
        raise Failure(f"gnome-shell's layout mode is {words[1]} at scale {c.scale}")
    if physical:
        c.units = 1


def _install_extension(c, source):
    """A GNOME Shell extension where the shell looks for the user's; it reads
    that folder once, as it starts."""
    relative = os.path.join(os.path.relpath(c.home, c.dir), ".local", "share", "gnome-shell", "extensions")
    parts = relative.split(os.sep)
    for i in range(2, len(parts) + 1):
        c.user_dir(os.path.join(*parts[:i]))
    target = os.path.join(c.dir, relative, os.path.basename(source))
    shutil.copytree(source, target)
    for name in [""] + os.listdir(target):
        os.chown(os.path.join(target, name), c.uid, c.gid)


def start(name, size=(1280, 800), scale=None, sway_config="", xwayland=False, driven=False):
    """A running headless compositor `name` ("sway", "weston", "kwin",
    "gnome"); see the module's description. `driven` prepares KWin and GNOME
    Shell for desktop_drive.py (screenshots, input, window rectangles)."""
    starters = {
        "sway": lambda c: _start_sway(c, sway_config, xwayland),
        "weston": _start_weston,
        "kwin": lambda c: _start_kwin(c, driven),
        "gnome": lambda c: _start_gnome(c, driven),
    }
    if name not in starters:
        raise ValueError(f"unknown compositor {name!r}")
    if not shutil.which("setpriv") and os.geteuid() == 0:
        raise Unavailable("setpriv is needed to run the compositor as an unprivileged user")
    c = Compositor(name, size, scale)
    try:
        c._start_session_bus()
        starters[name](c)
        c.env["QT_QPA_PLATFORM"] = "wayland"
        _wait(lambda: _answers_clients(c), START_TIMEOUT, f"{name} to answer a client")
    except BaseException:
        if sys.exc_info()[0] is not Unavailable or os.environ.get("HALVORN_HARNESS_VERBOSE"):
            c._print_logs()
        c.close()
        raise
    return c


if __name__ == "__main__":
    # A look at what runs here: `compositors.py [name...]` starts each, takes
    # a screenshot where it can and says what came up.
    for which in sys.argv[1:] or ["sway", "weston", "kwin", "gnome"]:
        began = time.monotonic()
        try:
            with start(which) as comp:
                took = time.monotonic() - began
                try:
                    w, h, _ = comp.screenshot()
                    shot = f"screenshot {w}x{h}"
                except Unavailable as why:
                    shot = f"no screenshot ({why})"
                print(f"{which}: up in {took:.1f} s, WAYLAND_DISPLAY={comp.env['WAYLAND_DISPLAY']}, {shot}")
        except Unavailable as why:
            print(f"{which}: cannot run here: {why}")
