#!/usr/bin/env python3
"""Figures of the program's shell with the simulated mouse, under a private
Xvfb with a tray host:

  start to window shown   time from the process start to the main window
                          being mapped (median of several runs)
  resident memory         VmRSS after both pages were shown and the function
                          menu was opened
  wake-ups hidden         context switches of all threads over 10 s while the
                          program sits hidden in the tray with nothing to do

Usage: bench_shell.py PATH/TO/halvorn-mouse [runs]
Targets: under 400 ms, under 80 MB, no periodic wake-ups.
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import harness  # noqa: E402


def start_to_shown(program, runs):
    times = []
    for _ in range(runs):
        with harness.Session(program) as s:
            began = time.monotonic()
            first = s.start(control=False)
            s.wait_main_shown(timeout=30, pid=first.pid)
            times.append((time.monotonic() - began) * 1000)
    return times


def memory_after_use(program):
    with harness.Session(program) as s:
        first = s.start()
        window = s.wait_main_shown(timeout=30, pid=first.pid)
        time.sleep(0.5)
        s.click_frame(window, "DPI Page")
        time.sleep(0.5)
        s.click_frame(window, "Button Page")
        time.sleep(0.5)
        s.click_page(window, harness.BUTTON_PAGE_SKIN, "Btn2")
        time.sleep(0.8)
        rss = s.rss_kib(first.pid)
        s.key("Escape")
        return rss


def wakeups_hidden(program, seconds=10.0):
    with harness.Session(program) as s:
        first = s.start("Hide")
        time.sleep(3.0)  # let the start-up settle
        before = s.context_switches(first.pid)
        time.sleep(seconds)
        after = s.context_switches(first.pid)
        return after - before


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    try:
        times = start_to_shown(program, runs)
        print(f"start to window shown: median {statistics.median(times):.0f} ms, "
              f"min {min(times):.0f} ms, max {max(times):.0f} ms over {runs} runs "
              f"(target < 400 ms)")
        try:
            rss = memory_after_use(program)
            print(f"resident memory after both pages and a menu: {rss / 1024:.1f} MB "
                  f"(target < 80 MB)")
        except (harness.Failure, KeyError) as error:
            print(f"resident memory after both pages and a menu: not measured ({error})")
        wakeups = wakeups_hidden(program)
        print(f"wake-ups over 10 s hidden in the tray: {wakeups} context switches "
              f"(target: none periodic)")
    except harness.Skip as skip:
        print(f"skipped: {skip}")
        return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
