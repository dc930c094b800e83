"""The Wayland sources of the program in front inside real compositors.

Each case starts one headless compositor (tests/wayland/compositors.py), runs
halvorn-front-watch there (it prints what the source of that desktop
reports), opens two windows of two processes (weston-flower) and brings
each to the front the way that desktop allows:

  sway         `swaymsg [pid=N] focus`; also a window of a program that
               bubblewrap runs in a PID namespace of its own (sway_container)
  kwin         a new window comes to the front; closing it brings back the
               one below (the KWin script loaded over D-Bus reports both,
               and is unloaded when the program ends)
  gnome_shell  the same, through the GNOME Shell extension; first without
               the extension enabled, where the source says how to enable
               it, then enabled as `gnome-extensions enable` does

    front_cases.py CASE      (HALVORN_FRONT_WATCH: the built watcher)

A compositor that cannot run here ends the case as skipped (77).
"""

import os
import queue
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "wayland"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

import harness  # noqa: E402

try:
    import compositors  # noqa: E402
except ImportError:  # the compositor harness is not in this tree
    compositors = None

EXTENSION_UUID = "front-program@halvorn-mouse.example"
EXTENSION_DIR = os.path.join(SOURCE_DIR, "src", "games", "wayland", "gnome-shell", EXTENSION_UUID)
KWIN_SCRIPT_NAME = "halvorn-mouse-front-program"
WAIT = 10.0


class Watch:
    """halvorn-front-watch inside the compositor's session; its lines are
    read on a thread so that every wait is bounded."""

    def __init__(self, c):
        program = os.environ.get("HALVORN_FRONT_WATCH", "")
        if not os.path.isfile(program):
            raise harness.Skip("HALVORN_FRONT_WATCH does not name the built watcher")
        self.proc = c.popen([c.install(program, extras=())], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=c.log("watch.log"), text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, timeout=WAIT):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise harness.Failure(f"the watcher said nothing for {timeout:.0f} s; it said {self.seen}")
        if line is None:
            raise harness.Failure(f"the watcher ended; it said {self.seen}")
        self.seen.append(line)
        return line

    def expect(self, prefix):
        line = self.next_line()
        harness.check(line.startswith(prefix), f"expected '{prefix}...', the watcher said '{line}'")
        return line

    def expect_pid(self, pid, what):
        """Reads reports until `pid` comes; a compositor may report "no
        window" (0) on the way, nothing else."""
        deadline = time.monotonic() + WAIT
        while True:
            line = self.next_line(max(0.1, deadline - time.monotonic()))
            harness.check(line.startswith("pid "), f"{what}: unexpected line '{line}'")
            reported = int(line.split()[1])
            if reported == pid:
                return
            harness.check(reported == 0, f"{what}: expected PID {pid}, the source reported {reported}")

    def ask_status(self):
        self.proc.stdin.write("status\n")
        self.proc.stdin.flush()
        return self.expect("status ")[len("status "):]

    def end(self):
        self.proc.stdin.close()
        self.expect("ended")
        self.proc.wait(timeout=WAIT)


def open_window(c):
    """A window of a process of its own (weston's flower demo, which stays
    up in each of the three compositors); its Popen."""
    if not shutil.which("weston-flower"):
        raise harness.Skip("weston-flower (package weston) is not installed")
    return c.popen(["weston-flower"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def bus_call(c, *args):
    result = c.run(["gdbus", "call", "--session", *args], timeout=10)
    harness.check(result.returncode == 0, f"gdbus call {' '.join(args)}: {result.stderr}")
    return result.stdout.strip()


def case_sway():
    with compositors.start("sway") as c:
        watch = Watch(c)
        watch.expect("source sway")
        watch.expect("started")
        # A new window takes the focus.
        first = open_window(c)
        watch.expect_pid(first.pid, "the first window opened")
        second = open_window(c)
        watch.expect_pid(second.pid, "the second window opened")
        for proc in (first, second, first):
            c.swaymsg("command", f"[pid={proc.pid}] focus")
            watch.expect_pid(proc.pid, f"sway focus on {proc.pid}")
        # The last window closing leaves no window in front, with no focus
        # event from sway.
        second.terminate()
        harness.wait_for(lambda: not c.find_window(pid=second.pid), WAIT, what="the second window to close")
        first.terminate()
        watch.expect("pid 0")
        watch.end()


def case_sway_container():
    """A window of a program that bubblewrap runs in a PID namespace of its
    own, its folder mounted elsewhere: sway reports the host's process, whose
    executable is the file outside the container."""
    if not shutil.which("bwrap") or not shutil.which("weston-flower"):
        raise harness.Skip("bwrap (bubblewrap) and weston-flower are needed")
    with compositors.start("sway") as c:
        folder = c.user_dir("work/game")
        game = os.path.join(folder, "flower")
        shutil.copy2(shutil.which("weston-flower"), game)
        watch = Watch(c)
        watch.expect("source sway")
        watch.expect("started")
        bwrap = c.popen(["bwrap", "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
                         "--tmpfs", "/opt", "--bind", folder, "/opt/game", "--unshare-pid",
                         "--die-with-parent", "/opt/game/flower"],
                        stdout=subprocess.DEVNULL, stderr=c.log("bwrap.log"))

        def inner():
            for entry in os.listdir("/proc"):
                try:
                    if entry.isdigit() and os.readlink(f"/proc/{entry}/exe") == "/opt/game/flower":
                        return int(entry)
                except OSError:
                    continue
            if bwrap.poll() is not None:
                raise harness.Skip(f"bwrap cannot run a program here (status {bwrap.returncode})")
            return None

        pid = harness.wait_for(inner, WAIT, what="the program in the container")
        with open(f"/proc/{pid}/status") as f:
            nspid = [line.split()[1:] for line in f if line.startswith("NSpid:")][0]
        harness.check(len(nspid) == 2, f"the program is not in a PID namespace: NSpid {nspid}")
        watch.expect_pid(pid, "the window of the program in the container")
        harness.check(os.stat(f"/proc/{pid}/exe").st_ino == os.stat(game).st_ino,
                      "the reported process runs another file")
        bwrap.terminate()
        watch.expect("pid 0")
        watch.end()


def case_kwin():
    with compositors.start("kwin") as c:
        watch = Watch(c)
        watch.expect("source KWin")
        watch.expect("started")
        first = open_window(c)
        watch.expect_pid(first.pid, "the first window opened")
        second = open_window(c)
        watch.expect_pid(second.pid, "the second window opened")
        second.terminate()
        watch.expect_pid(first.pid, "the second window closed")
        watch.end()
        # The script went with the program: KWin calls no one that is gone.
        loaded = bus_call(c, "--dest", "org.kde.KWin", "--object-path", "/Scripting", "--method",
                          "org.kde.kwin.Scripting.isScriptLoaded", KWIN_SCRIPT_NAME)
        harness.check(loaded == "(false,)", f"the KWin script is still loaded: {loaded}")


def install_extension(c):
    """The extension where GNOME Shell looks for a user's extensions; it reads
    that folder once, as it starts."""
    target = os.path.join(c.home, ".local", "share", "gnome-shell", "extensions", EXTENSION_UUID)
    for part in (".local", ".local/share", ".local/share/gnome-shell",
                 ".local/share/gnome-shell/extensions"):
        c.user_dir(os.path.join(os.path.relpath(c.home, c.dir), part), mode=0o755)
    shutil.copytree(EXTENSION_DIR, target)
    for name in [""] + os.listdir(target):
        os.chown(os.path.join(target, name), c.uid, c.gid)


def leave_overview(c):
    """GNOME Shell ends its start in the overview, where no window has the
    focus and new windows do not take it."""
    shell = ["--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell", "--method"]

    def overview():
        result = c.run(["gdbus", "call", "--session", *shell, "org.freedesktop.DBus.Properties.Get",
                        "org.gnome.Shell", "OverviewActive"], timeout=10)
        return result.stdout.strip() if result.returncode == 0 else ""

    try:
        harness.wait_for(lambda: overview() == "(<true>,)", WAIT, what="the overview")
    except harness.Failure:
        pass  # a shell that starts on the desktop
    bus_call(c, *shell, "org.freedesktop.DBus.Properties.Set", "org.gnome.Shell", "OverviewActive",
             "<false>")
    harness.wait_for(lambda: overview() == "(<false>,)", WAIT, what="the overview to close")


def start_gnome_shell():
    """GNOME Shell as compositors.start("gnome") runs it, with the extension
    in place before the shell starts (it reads the extension folders once, as
    it starts). Its stand-in system bus is a plain bus that lets every call
    through: behind a stricter policy the shell's start-up never ends and its
    own bus interfaces (the extensions' among them) never appear."""
    if not shutil.which("gnome-shell") or not shutil.which("dbus-daemon"):
        raise harness.Skip("gnome-shell or dbus-daemon is not installed")
    c = compositors.Compositor("gnome", (1280, 800), None)
    try:
        install_extension(c)
        buses = {}
        for bus in ("bus", "system_bus"):
            socket_path = os.path.join(c.runtime, bus)
            proc = c.popen(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={socket_path}"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            harness.wait_for(lambda: os.path.exists(socket_path), WAIT, what=f"the {bus}")
            buses[bus] = f"unix:path={socket_path}"
        display = "wayland-gnome"
        c.env.update(DBUS_SESSION_BUS_ADDRESS=buses["bus"], DBUS_SYSTEM_BUS_ADDRESS=buses["system_bus"],
                     XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME")
        shell = c.popen(["gnome-shell", "--headless", "--wayland", "--no-x11",
                         f"--wayland-display={display}", "--virtual-monitor", "1280x800"],
                        env={"GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1"},
                        stdout=c.log("gnome-shell.log"), stderr=subprocess.STDOUT)

        def extensions_interface():
            if shell.poll() is not None:
                raise harness.Skip(f"gnome-shell ended with status {shell.returncode}")
            result = c.run(["gdbus", "introspect", "--session", "--dest", "org.gnome.Shell",
                            "--object-path", "/org/gnome/Shell"], timeout=10)
            return "org.gnome.Shell.Extensions" in result.stdout

        try:
            harness.wait_for(extensions_interface, 30, interval=0.5, what="GNOME Shell's interfaces")
        except harness.Failure as why:
            raise harness.Skip(f"GNOME Shell did not come up here: {why}")
        c.env.update(WAYLAND_DISPLAY=display, QT_QPA_PLATFORM="wayland")
    except BaseException:
        c.close()
        raise
    return c


def case_gnome_shell():
    with start_gnome_shell() as c:
        leave_overview(c)
        watch = Watch(c)
        watch.expect("source GNOME Shell")
        problem = watch.expect("problem ")
        harness.check(f"gnome-extensions enable {EXTENSION_UUID}" in problem,
                      f"the problem does not say how to enable the extension: {problem}")
        # Nothing is reported while the extension is off.
        first = open_window(c)
        time.sleep(1.0)
        harness.check(watch.lines.empty(), f"a report without the extension: {watch.lines.queue}")

        # What `gnome-extensions enable` and the Extensions app ask for; the
        # tool itself writes the setting through dconf, which this shell (on
        # GSettings' memory backend) does not read.
        bus_call(c, "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell", "--method",
                 "org.gnome.Shell.Extensions.EnableExtension", EXTENSION_UUID)
        # Once on, it reports the window in front at once.
        watch.expect_pid(first.pid, "the extension enabled")
        harness.check(watch.ask_status() == "ok", "the problem stays after enabling the extension")
        second = open_window(c)
        watch.expect_pid(second.pid, "the second window opened")
        second.terminate()
        watch.expect_pid(first.pid, "the second window closed")
        watch.end()


CASES = {
    "sway": case_sway,
    "sway_container": case_sway_container,
    "kwin": case_kwin,
    "gnome_shell": case_gnome_shell,
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        print(f"usage: {sys.argv[0]} {{{'|'.join(CASES)}}}", file=sys.stderr)
        return 2
    try:
        if compositors is None:
            raise harness.Skip("tests/wayland/compositors.py is missing")
        CASES[sys.argv[1]]()
    except harness.Skip as why:
        print(f"skipped: {why}")
        return harness.SKIP
    print(f"ok: {sys.argv[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
