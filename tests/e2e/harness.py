"""End-to-end harness: runs the real program under a private X server with a
tray host and the simulated mouse, and drives it the way a person would.

Reused by every end-to-end case: import it, open a `Session`, start the
program, and use the helpers to find windows, click skin items and talk to
the simulated mouse. Standard library only; needs Xvfb and xdotool, and uses
trayer for the tray when it is installed.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77  # CTest SKIP_RETURN_CODE of every end-to-end case
TITLE = "Halvorn Wireless Gaming Mouse"
PANEL_TITLE = "Virtual mouse"
FRAME_SKIN = "skin_config.ini"
BUTTON_PAGE_SKIN = "skin_button_control.ini"
DPI_PAGE_SKIN = "skin_dpi_control.ini"


class Skip(Exception):
    """The environment cannot run the case (no program, no Xvfb)."""


class Failure(AssertionError):
    pass


def stop_processes(*procs):
    """Ends each started helper process that still runs: SIGTERM, then SIGKILL
    after 5 s. None stands for one never started."""
    for proc in procs:
        if proc is not None and proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


def wait_for(condition, timeout=5.0, interval=0.05, what="condition"):
    """Polls `condition` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


def send_to_sim(control, line, timeout=5.0):
    """Sends one action to the simulated mouse's control socket; returns the
    reply line."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(timeout)
        s.connect(control)
        s.sendall(line.encode() + b"\n")
        reply = b""
        while not reply.endswith(b"\n"):
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
    return reply.decode().strip()


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- skin descriptions ---------------------------------------------------------

def read_skin(skins_dir, file_name):
    """The controls of a skin description: {name: (x, y, w, h)} in file order,
    read as the skin engine reads them (case-insensitive sections and keys, the
    first occurrence of a key counts, lines without a valid rectangle skipped)."""
    path = os.path.join(skins_dir, file_name)
    with open(path, encoding="latin-1") as f:
        text = f.read()
    items = {}
    section = None
    seen = set()
    for raw in text.splitlines():
        line = raw.strip()
        if line.startswith("[") and "]" in line:
            section = line[1:line.index("]")].strip().upper()
            seen = set()
            continue
        if section != "BUTTONPOS" or "=" not in line:
            continue
        key, value = line.split("=", 1)
        if key.strip().upper() in seen:
            continue
        seen.add(key.strip().upper())
        name, _, rest = value.strip().partition(",")
        numbers = []
        for field in rest.split(","):
            m = re.match(r"\s*([+-]?\d+)", field)
            if not m:
                break
            numbers.append(int(m.group(1)))
        if not name or len(numbers) < 4 or numbers[2] <= 0 or numbers[3] <= 0:
            continue
        items.setdefault(name, tuple(numbers[:4]))
    return items


# A profile file of the home, and where a button's function lies in it.
BUTTONS = 1084
SLOT = 88
FUNCTION = 37  # the FunctionRecord inside a slot


def profile_path(s, n):
    return os.path.join(s.home, "config", f"Default{n + 1}.pro")


def read_profile(s, n):
    with open(profile_path(s, n), "rb") as f:
        return f.read()


def function_index(record, button):
    return record[BUTTONS + SLOT * button + FUNCTION + 1]


def item_centre(skins_dir, file_name, item):
    """Centre of a named control in its skin's own coordinates."""
    items = read_skin(skins_dir, file_name)
    if item not in items:
        raise Failure(f"{file_name} has no item {item!r}")
    x, y, w, h = items[item]
    return x + w // 2, y + h // 2


# --- X11 -----------------------------------------------------------------------

class Display:
    """A private Xvfb on a free display number, with a tray host when one is
    installed."""

    def __init__(self, workdir, tray=True, size="1280x1024x24"):
        if not shutil.which("Xvfb") or not shutil.which("xdotool"):
            raise Skip("Xvfb and xdotool are needed")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.xvfb.kill()
            raise Skip("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.tray = None
        if tray and shutil.which("trayer"):
            self.tray = subprocess.Popen(
                ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                 "--height", "32", "--transparent", "false", "--SetDockType", "true"],
                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: self.xdotool("search", "--class", "trayer", check=False),
                     timeout=10, what="the tray host")

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                timeout=10)
        if check and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout.strip() if result.returncode == 0 else ""

    def windows(self, name, pid=None, visible=True):
        """Ids of the windows whose title matches `name` (a regular
        expression), of process `pid` when given."""
        args = ["search"]
        if visible:
            args.append("--onlyvisible")
        if pid is not None:
            # xdotool matches any one condition unless told to match all.
            args += ["--all", "--pid", str(pid)]
        args += ["--name", name]
        out = self.xdotool(*args, check=False)
        return [int(w) for w in out.split()] if out else []

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    def pointer(self):
        """(x, y) of the pointer on the screen."""
        out = self.xdotool("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        # "mousemove --sync" waits for a motion event, so it would wait for
        # ever when the pointer is already there.
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1, repeat=1):
        self.move(x, y)
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", str(button))

    def click_in(self, window, x, y, **kw):
        wx, wy, _, _ = self.geometry(window)
        self.click(wx + x, wy + y, **kw)

    def tray_window(self):
        """The tray host's window, or None without one."""
        if self.tray is None:
            return None
        # trayer owns a small leader window (named "trayer") besides its
        # panel (named "panel"), which starts tiny and grows as icons dock.
        trayer = set(self.xdotool("search", "--class", "trayer", check=False).split())
        panels = [w for w in self.xdotool("search", "--name", "^panel$", check=False).split()
                  if w in trayer]
        return int(panels[0]) if panels else None

    def in_tray(self, window):
        """Whether a window lies inside the tray host (the tray icon is a
        window of the program, embedded there)."""
        tray = self.tray_window()
        if tray is None:
            return False
        tx, ty, tw, th = self.geometry(tray)
        x, y, w, h = self.geometry(window)
        return tx <= x and ty <= y and x + w <= tx + tw and y + h <= ty + th

    def close(self):
        stop_processes(self.tray, self.xvfb)


# --- the program ---------------------------------------------------------------

class Program:
    """One run of halvorn-mouse; stdout and stderr are kept in files."""

    def __init__(self, session, args, name, env=None):
        self.session = session
        self.stderr_path = os.path.join(session.dir, f"{name}.stderr")
        self.stdout_path = os.path.join(session.dir, f"{name}.stdout")
        self.stderr_file = open(self.stderr_path, "w")
        self.stdout_file = open(self.stdout_path, "w")
        self.proc = subprocess.Popen([session.program, *args], env=env or session.env,
                                     stdout=self.stdout_file, stderr=self.stderr_file)
        self.pid = self.proc.pid

    def wait(self, timeout=10):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"program {self.pid} still runs after {timeout} s")

    def running(self):
        return self.proc.poll() is None

    def stderr(self):
        # The file is closed once the program was stopped; what it wrote is
        # on disk by then.
        if not self.stderr_file.closed:
            self.stderr_file.flush()
        with open(self.stderr_path) as f:
            return f.read()

    def stdout(self):
        if not self.stdout_file.closed:
            self.stdout_file.flush()
        with open(self.stdout_path) as f:
            return f.read()

    def stop(self):
        if self.running():
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.stderr_file.close()
        self.stdout_file.close()


class Session:
    """A private display, home folder, runtime folder and control socket for one
    case. Use as a context manager; everything started is stopped at the end."""

    def __init__(self, program=None, tray=True, size=None):
        self.program = program or os.environ.get("HALVORN_MOUSE_PROGRAM", "")
        if not self.program or not os.access(self.program, os.X_OK):
            raise Skip(f"program not built: {self.program or '(none given)'}")
        self.build_dir = os.path.dirname(os.path.abspath(self.program))
        self.skins = os.path.join(self.build_dir, "skins")
        self.dir = tempfile.mkdtemp(prefix="halvorn-e2e-")
        self.home = os.path.join(self.dir, "home")
        self.runtime = os.path.join(self.dir, "run")
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)
        self.control = os.path.join(self.runtime, "sim-control")
        self.device_log = os.path.join(self.dir, "device.log")
        self.programs = []
        self.display = None
        # Qt's scale factor from the environment (the benchmarks' second
        # scale): the screen grows with it, and skin points are scaled.
        self.scale = float(os.environ.get("QT_SCALE_FACTOR") or 1)
        if size is None:
            size = f"{round(1280 * self.scale)}x{round(1024 * self.scale)}x24"
        try:
            self.display = Display(self.dir, tray=tray, size=size)
        except BaseException:
            shutil.rmtree(self.dir, ignore_errors=True)
            raise
        self.env = dict(self.display.env, XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="xcb",
                        HALVORN_MOUSE_HOME=self.home, HALVORN_NO_DEVICE="1")
        self.env.pop("SESSION_MANAGER", None)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for program in self.programs:
            program.stop()
        if self.display:
            self.display.close()
        if exc[0] is None:
            shutil.rmtree(self.dir, ignore_errors=True)
        else:
            print(f"kept {self.dir} for inspection", file=sys.stderr)
            for program in self.programs:
                text = program.stderr().strip()
                if text:
                    print(f"--- stderr of {program.pid}:\n{text}", file=sys.stderr)
        return False

    def start(self, *params, simulate=True, unplugged=False, control=True, name=None, env=None):
        """Starts the program with `params` (e.g. "Hide") and, by default, the
        simulated mouse, its control socket and the device log; `env` replaces
        the session's environment."""
        args = list(params)
        if simulate:
            args.append("--sim-unplugged" if unplugged else "--simulate")
            args += ["--home", self.home, "--device-log", self.device_log]
            if control:
                args += ["--sim-control", self.control]
        program = Program(self, args, name or f"run{len(self.programs)}", env)
        self.programs.append(program)
        if simulate and control:
            wait_for(lambda: os.path.exists(self.control) or not program.running(), timeout=15,
                     what="the control socket")
            check(program.running(), f"the program ended at start:\n{program.stderr()}")
        return program

    def sim(self, line, timeout=5.0):
        """Sends one action to the simulated mouse; returns the reply line."""
        return send_to_sim(self.control, line, timeout)

    def sim_ok(self, line):
        reply = self.sim(line)
        check(reply.startswith("ok"), f"{line!r} -> {reply!r}")
        return reply[2:].strip()

    def mouse_state(self):
        return json.loads(self.sim_ok("state"))

    def device_log_lines(self):
        if not os.path.exists(self.device_log):
            return []
        with open(self.device_log) as f:
            return [line.rstrip("\n") for line in f]

    def other_windows(self, program, *known):
        """Visible windows of `program` other than `known`, the virtual mouse
        panel and the tray icon: message boxes, menus and dialogs."""
        panel = set(self.display.windows(f"^{PANEL_TITLE}$", pid=program.pid))
        return [w for w in self.display.windows(".*", pid=program.pid)
                if w not in known and w not in panel and not self.display.in_tray(w)]

    def main_windows(self, pid=None):
        """Visible main windows (the title, exactly)."""
        return self.display.windows(f"^{TITLE}$", pid=pid)

    def wait_main_shown(self, timeout=10.0, pid=None):
        return wait_for(lambda: self.main_windows(pid), timeout, what="the main window")[0]

    def wait_main_hidden(self, timeout=10.0, pid=None):
        wait_for(lambda: not self.main_windows(pid), timeout, what="the main window to hide")

    def stays_hidden(self, seconds=1.0, pid=None):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.main_windows(pid):
                return False
            time.sleep(0.05)
        return True

    def skin_point(self, window, file_name, item, offset=(0, 0)):
        """Screen point of a skin item's centre in `window`, the skin drawn at
        `offset` inside the window (pages are drawn inside the frame)."""
        cx, cy = item_centre(self.skins, file_name, item)
        wx, wy, _, _ = self.display.geometry(window)
        return (wx + round((offset[0] + cx) * self.scale),
                wy + round((offset[1] + cy) * self.scale))

    def click_item(self, window, file_name, item, offset=(0, 0), **kw):
        x, y = self.skin_point(window, file_name, item, offset)
        self.display.click(x, y, **kw)

    def page_offset(self):
        """Where the page skins lie in the main window: the top-left corner of
        the frame's "Page position" item."""
        x, y, _, _ = read_skin(self.skins, FRAME_SKIN)["Page position"]
        return x, y

    def click_frame(self, window, item, **kw):
        """Clicks an item of the main window's frame skin."""
        self.click_item(window, FRAME_SKIN, item, **kw)

    def click_page(self, window, page_skin, item, **kw):
        """Clicks an item of a page skin (BUTTON_PAGE_SKIN or DPI_PAGE_SKIN)."""
        self.click_item(window, page_skin, item, offset=self.page_offset(), **kw)

    def key(self, *keys):
        self.display.xdotool("key", "--delay", "50", *keys)

    def rss_kib(self, pid):
        """Resident memory of a process in KiB."""
        return proc_status(pid)["VmRSS"]

    def context_switches(self, pid):
        """Voluntary plus involuntary context switches of all threads of a
        process: every wake-up counts."""
        total = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                status = proc_status(pid, task)
            except FileNotFoundError:
                continue
            total += status["voluntary_ctxt_switches"] + status["nonvoluntary_ctxt_switches"]
        return total


def grab_pixels(display, window, rect):
    """Raw RGB bytes of a rectangle (x, y, w, h) of a window (ImageMagick)."""
    x, y, w, h = rect
    out = subprocess.run(["import", "-window", str(window), "-crop", f"{w}x{h}+{x}+{y}",
                          "-depth", "8", "rgb:-"], env=display.env, capture_output=True,
                         timeout=20)
    check(out.returncode == 0, f"import failed: {out.stderr.decode(errors='replace')}")
    return out.stdout


def proc_status(pid, task=None):
    """The numeric fields of /proc/PID[/task/TID]/status."""
    path = f"/proc/{pid}/status" if task is None else f"/proc/{pid}/task/{task}/status"
    values = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.partition(":")
            parts = value.split()
            if parts and parts[0].isdigit():
                values[key] = int(parts[0])
    return values


def run(cases, session=None):
    """Runs named case functions; the exit code is 0, 1 on a failure, or SKIP
    when the environment cannot run them. Each case gets a fresh Session (on
    a screen of the case's `screen_size` attribute when it has one,
    "WxHxDEPTH"), or what `session()` makes; with `session=False` a case
    takes no argument and starts what it needs itself."""
    selected = sys.argv[1:] or list(cases)
    failed = 0
    for name in selected:
        try:
            if session is False:
                cases[name]()
            else:
                make = session or (lambda: Session(size=getattr(cases[name], "screen_size", None)))
                with make() as s:
                    cases[name](s)
            print(f"PASS {name}")
        except Skip as skip:
            print(f"SKIP {name}: {skip}")
            return SKIP
        except Failure as failure:
            print(f"FAIL {name}: {failure}")
            failed += 1
    return 1 if failed else 0
