#!/usr/bin/env python3
"""Figures of the Wayland sources of the program in front, each inside its
real headless compositor (tests/wayland/compositors.py), read from
halvorn-front-watch (the source of the session, printing each report on a
pipe that this script reads on a thread of its own):

  report latency    from the focus change to the source's report, median,
                    min and max of the runs. sway: from writing the
                    `[pid=N] focus` command on sway's IPC socket. KWin: from
                    starting `dbus-send` that switches KWin's virtual desktop
                    (one window on each); the figure includes that tool's
                    start and round trip, printed beside it. GNOME
                    Shell, which takes no such command from other programs:
                    from SIGTERM to the window in front, to the report of the
                    window below taking the focus (this includes the client's
                    exit and the shell's teardown of its window).
  idle wake-ups     context switches of all threads of the watcher while
                    the focus does not change (two windows open)

Usage: bench_front.py PATH/TO/halvorn-front-watch [runs] [idle-seconds]
       (defaults 20 runs, 60 s; compositors that cannot run here are named
       and left out)
Targets: report within 20 ms of the focus change (the switch itself waits
0.5 s on top), no wake-ups while the focus stays.
"""

import json
import os
import socket
import statistics
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "games", "wayland"))
import front_cases  # noqa: E402
from front_cases import compositors, harness  # noqa: E402

TARGET_MS = 20.0


def context_switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if "ctxt_switches" in line:
                        total += int(line.split()[1])
        except FileNotFoundError:
            continue
    return total


def sway_command(path, command):
    """One RUN_COMMAND on sway's socket; the time just before it was sent."""
    payload = command.encode()
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(path)
        sent = time.monotonic()
        s.sendall(b"i3-ipc" + struct.pack("=II", len(payload), 0) + payload)
        header = s.recv(14)
        length = struct.unpack("=I", header[6:10])[0]
        body = b""
        while len(body) < length:
            body += s.recv(length - len(body))
    if not all(r.get("success") for r in json.loads(body)):
        raise harness.Failure(f"sway refused {command}: {body!r}")
    return sent


def report_time(watch, pid):
    """Reads reports until `pid` comes; the time it was read."""
    while True:
        line = watch.next_line()
        if line == f"pid {pid}":
            return time.monotonic()


def idle_wakeups(watch, seconds):
    time.sleep(2.0)  # the last report's own work is over
    before = context_switches(watch.proc.pid)
    time.sleep(seconds)
    return context_switches(watch.proc.pid) - before


def bench_sway(runs, idle):
    with compositors.start("sway") as c:
        watch = front_cases.Watch(c)
        watch.expect("source sway")
        watch.expect("started")
        first = front_cases.open_window(c)
        watch.expect_pid(first.pid, "first window")
        second = front_cases.open_window(c)
        watch.expect_pid(second.pid, "second window")
        latencies = []
        for run in range(runs):
            target = first if run % 2 == 0 else second
            sent = sway_command(c.env["SWAYSOCK"], f"[pid={target.pid}] focus")
            latencies.append((report_time(watch, target.pid) - sent) * 1000)
        return latencies, idle_wakeups(watch, idle)


def bench_by_closing(c, watch, runs, idle):
    below = front_cases.open_window(c)
    watch.expect_pid(below.pid, "the window below")
    latencies = []
    for _ in range(runs):
        top = front_cases.open_window(c)
        watch.expect_pid(top.pid, "the window on top")
        time.sleep(0.2)
        sent = time.monotonic()
        top.terminate()
        latencies.append((report_time(watch, below.pid) - sent) * 1000)
        top.wait(timeout=5)
    return latencies, idle_wakeups(watch, idle)


def bench_kwin(runs, idle):
    with compositors.start("kwin") as c:
        def kwin(path, method, *args):
            began = time.monotonic()
            result = c.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", path,
                            method, *args], timeout=10)
            harness.check(result.returncode == 0, f"{method}: {result.stderr}")
            return began, time.monotonic()

        kwin("/VirtualDesktopManager", "org.kde.KWin.VirtualDesktopManager.createDesktop",
             "uint32:1", "string:two")
        watch = front_cases.Watch(c)
        watch.expect("source KWin")
        watch.expect("started")
        windows = []
        for desktop in (1, 2):
            kwin("/KWin", "org.kde.KWin.setCurrentDesktop", f"int32:{desktop}")
            windows.append(front_cases.open_window(c))
            watch.expect_pid(windows[-1].pid, f"the window on desktop {desktop}")
        latencies = []
        round_trips = []
        for run in range(runs):
            began, answered = kwin("/KWin", "org.freedesktop.DBus.Peer.Ping")
            round_trips.append((answered - began) * 1000)
            desktop = 1 + run % 2
            began, _ = kwin("/KWin", "org.kde.KWin.setCurrentDesktop", f"int32:{desktop}")
            latencies.append((report_time(watch, windows[desktop - 1].pid) - began) * 1000)
        beyond = [latency - trip for latency, trip in zip(latencies, round_trips)]
        print(f"KWin: dbus-send round trip (a Ping of KWin just before each switch) median "
              f"{statistics.median(round_trips):.1f} ms, included in the latency below; the "
              f"latency beyond it: median {statistics.median(beyond):.1f} ms")
        return latencies, idle_wakeups(watch, idle)


def bench_gnome(runs, idle):
    with front_cases.start_gnome_shell() as c:
        front_cases.leave_overview(c)
        front_cases.bus_call(c, "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                             "--method", "org.gnome.Shell.Extensions.EnableExtension",
                             front_cases.EXTENSION_UUID)
        watch = front_cases.Watch(c)
        watch.expect("source GNOME Shell")
        watch.expect("started")
        return bench_by_closing(c, watch, runs, idle)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    os.environ["HALVORN_FRONT_WATCH"] = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    idle = float(sys.argv[3]) if len(sys.argv) > 3 else 60.0
    if compositors is None:
        print("tests/wayland/compositors.py is missing")
        return 1
    for name, bench in (("sway", bench_sway), ("KWin", bench_kwin), ("GNOME Shell", bench_gnome)):
        try:
            latencies, wakeups = bench(runs, idle)
        except harness.Skip as why:
            print(f"{name}: not measured: {why}")
            continue
        median = statistics.median(latencies)
        print(f"{name}: report latency median {median:.1f} ms, min {min(latencies):.1f} ms, "
              f"max {max(latencies):.1f} ms over {runs} runs (target < {TARGET_MS:.0f} ms, "
              f"ratio {median / TARGET_MS:.2f})")
        print(f"{name}: idle wake-ups of the watcher over {idle:.0f} s: {wakeups} context switches "
              f"(target 0)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
