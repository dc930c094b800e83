#!/usr/bin/env python3
"""Figures of game switching on X11, with the simulated mouse under a private
Xvfb and openbox. Two copies of one small X program (xmessage) stand for a
game (profile 3's) and another program.

  focus to first command  from the X server's PropertyNotify of the root
                          window's _NET_ACTIVE_WINDOW (seen by an X client of
                          the benchmark, as the program sees it) to the first
                          output report of the upload in the device log; the
                          settle time of 0.5 s is part of it, and the rest is
                          what the program adds
  idle wake-ups           context switches of all threads of the program
                          over 60 s with switching on, a game configured and
                          the focus left alone

Usage: bench_games.py PATH/TO/halvorn-mouse [switches] [idle seconds]
Targets: 0.5 s + under 20 ms; no wake-ups while the focus stays put.
"""

import ctypes
import ctypes.util
import os
import select
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import games_cases  # noqa: E402
import harness  # noqa: E402
from dialog_cases import start_window_manager, stop_window_manager  # noqa: E402

SETTLE_MS = 500

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_PROPERTY_NOTIFY = 28
_PROPERTY_CHANGE_MASK = 1 << 22


class ActiveWindowWatch:
    """Notes the monotonic time of every change of _NET_ACTIVE_WINDOW, read
    from the X server's events on a connection of our own."""

    def __init__(self, display_name):
        self.display = _x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise harness.Skip("cannot open the X display")
        self.atom = _x11.XInternAtom(self.display, b"_NET_ACTIVE_WINDOW", 0)
        _x11.XSelectInput(self.display, _x11.XDefaultRootWindow(self.display),
                          _PROPERTY_CHANGE_MASK)
        _x11.XFlush(self.display)
        self.changes = []
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        fd = _x11.XConnectionNumber(self.display)
        event = (ctypes.c_long * 24)()
        while self.running:
            select.select([fd], [], [], 0.1)
            while _x11.XPending(self.display):
                _x11.XNextEvent(self.display, event)
                # PropertyNotify: type, serial, send_event, display, window, atom
                if event[0] & 0x7F == _PROPERTY_NOTIFY and event[5] == self.atom:
                    self.changes.append(time.monotonic())

    def close(self):
        self.running = False
        self.thread.join()
        _x11.XCloseDisplay(self.display)


def log_size(s):
    try:
        return os.path.getsize(s.device_log)
    except FileNotFoundError:
        return 0


def prepared(s):
    """openbox, the two programs, profile 3's game and the program hidden in
    the tray with the receiver attached and quiet."""
    s.games = []
    start_window_manager(s)
    first, first_window = games_cases.open_game(s, "first")
    _, second_window = games_cases.open_game(s, "second")
    games_cases.activate(s, second_window)
    games_cases.mousectl(s, "profile", "game", "3", first)
    # No control socket: its connections have timers of their own.
    program = s.start("Hide", control=False)
    time.sleep(3.0)
    return program, first_window, second_window


def finish(s):
    for proc in s.games:
        proc.kill()
        proc.wait()
    stop_window_manager(s)


def quiet(s):
    """Waits until the device log has not grown for 3 s: the upload and its
    resend cycle (a send every 2 s until the mouse confirms, then the last
    settings) are over."""
    deadline = time.monotonic() + 30
    last, since = log_size(s), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        size = log_size(s)
        if size != last:
            last, since = size, time.monotonic()
        elif time.monotonic() - since > 3.0:
            return


def focus_to_first_command(program_path, switches):
    times = []
    with harness.Session(program_path) as s:
        try:
            _, first_window, second_window = prepared(s)
            watch = ActiveWindowWatch(s.display.name)
            try:
                for n in range(switches):
                    window = first_window if n % 2 == 0 else second_window
                    quiet(s)
                    size = log_size(s)
                    seen = len(watch.changes)
                    games_cases.activate(s, window)
                    deadline = time.monotonic() + 5
                    while log_size(s) == size:
                        if time.monotonic() > deadline:
                            raise harness.Failure("no upload within 5 s")
                        time.sleep(0.0002)
                    sent = time.monotonic()
                    if len(watch.changes) == seen:
                        raise harness.Failure("no _NET_ACTIVE_WINDOW change seen")
                    times.append((sent - watch.changes[seen]) * 1000)
            finally:
                watch.close()
        finally:
            finish(s)
    return times


def idle_wakeups(program_path, seconds):
    with harness.Session(program_path) as s:
        try:
            program, first_window, _ = prepared(s)
            games_cases.activate(s, first_window)
            quiet(s)
            before = s.context_switches(program.pid)
            time.sleep(seconds)
            after = s.context_switches(program.pid)
        finally:
            finish(s)
    return after - before


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    switches = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60.0
    try:
        times = focus_to_first_command(program, switches)
        added = [t - SETTLE_MS for t in times]
        print(f"focus change to the upload's first command: median {statistics.median(times):.1f} ms, "
              f"min {min(times):.1f} ms, max {max(times):.1f} ms over {switches} switches")
        print(f"  beyond the {SETTLE_MS} ms settle time: median {statistics.median(added):.1f} ms, "
              f"max {max(added):.1f} ms (target < 20 ms, ratio "
              f"{statistics.median(added) / 20:.2f})")
        wakeups = idle_wakeups(program, seconds)
        print(f"wake-ups over {seconds:.0f} s with switching on and the focus still: {wakeups} "
              f"context switches (target 0)")
    except harness.Skip as skip:
        print(f"skipped: {skip}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
