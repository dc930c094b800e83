#!/usr/bin/env python3
"""Figures of game switching on X11, with the simulated mouse under a private
Xvfb and openbox. Two copies of one small X program (xmessage) stand for a
game (profile 3's) and another program.

  focus to first command  from the window manager making the window active
                          (`xdotool windowactivate --sync` returns) to the
                          first output report of the upload in the device
                          log; the settle time of 0.5 s is part of it, and
                          the rest is what the program adds
  idle wake-ups           context switches of all threads of the program
                          over 60 s with switching on, a game configured and
                          the focus left alone

Usage: bench_games.py PATH/TO/halvorn-mouse [switches] [idle seconds]
Targets: 0.5 s + under 20 ms; no wake-ups while the focus stays put.
"""

import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import games_cases  # noqa: E402
import harness  # noqa: E402
from dialog_cases import start_window_manager, stop_window_manager  # noqa: E402

SETTLE_MS = 500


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
    program = s.start("Hide")
    harness.wait_for(lambda: s.sim("plugged") == "ok yes", 10, what="the receiver")
    time.sleep(1.0)
    return program, first_window, second_window


def finish(s):
    for proc in s.games:
        proc.kill()
        proc.wait()
    stop_window_manager(s)


def quiet(s, seconds=3.0):
    """Waits until the device log has not grown for 1 s (the upload and its
    resend cycle are over)."""
    deadline = time.monotonic() + seconds + 10
    last, since = log_size(s), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        size = log_size(s)
        if size != last:
            last, since = size, time.monotonic()
        elif time.monotonic() - since > 1.0:
            return


def focus_to_first_command(program_path, switches):
    times = []
    with harness.Session(program_path) as s:
        try:
            _, first_window, second_window = prepared(s)
            for n in range(switches):
                window = first_window if n % 2 == 0 else second_window
                quiet(s)
                size = log_size(s)
                games_cases.activate(s, window)
                began = time.monotonic()
                deadline = began + 5
                while log_size(s) == size:
                    if time.monotonic() > deadline:
                        raise harness.Failure("no upload within 5 s")
                    time.sleep(0.0005)
                times.append((time.monotonic() - began) * 1000)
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
