#!/usr/bin/env python3
"""Figures of the program's shell with the simulated mouse, under a private
Xvfb with a tray host. Times are read by an X client of our own (xwatch.py)
that watches the server from before the program starts: no process is started
per look.

  first frame             process start to the main window's first drawing
                          (and to its map), median, min and max of the runs,
                          and the processor time the program had used by then
                          (a figure a busy machine does not inflate)
  Hide to tray icon       process start with "Hide" to the tray icon taken
                          in by the tray host, and to its picture drawn there
                          (read from the server's pixels)
  memory shown            anonymous memory (the program's own: heap and
                          private mappings, shared libraries not counted),
                          PSS and RSS from /proc/PID/smaps_rollup 5 s after
                          the window shows, and after both pages and the
                          function menu were shown
  memory in the tray      the same 5 s after a "Hide" start docked its icon
  cycles                  anonymous memory before and after Apply, unplug
                          and replug of the virtual mouse, repeated
  wake-ups hidden         context switches of all threads over 10 s while the
                          program sits hidden in the tray with nothing to do

  drawings after          how often the window was drawn on in the 4 s after
  the first frame         its first frame, and when the last drawing came

Usage: bench_shell.py PATH/TO/halvorn-mouse [runs] [cycles]
                      [--floor build/bench/floor_window] [--only first,memory,...]
                      [--scale S]
With --scale S the program (and the floor) run at Qt's scale factor S
(QT_SCALE_FACTOR) on a screen S times as large: with S = 2 the program draws
the skin's 2x pictures.
With --floor, the floor (one Qt Widgets window painting the frame's picture)
is started in turn with the program, run after run, and the first frame and
the memory are printed beside it with their ratios.
Targets: first frame < 200 ms, tray icon < 150 ms, anonymous memory
<= 15 MB shown and <= 10 MB in the tray, no growth over the cycles, no
periodic wake-ups.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, HERE)
import harness  # noqa: E402
import xwatch  # noqa: E402

SETTLE_S = 5.0
# How long drawings of the window are counted after its first frame.
WATCH_AFTER_S = 4.0


def spread(values, unit="ms", digits=0):
    return (f"median {statistics.median(values):.{digits}f} {unit}, "
            f"min {min(values):.{digits}f} {unit}, max {max(values):.{digits}f} {unit}")


def rollup_kib(pid):
    """Anonymous, Pss and Rss of a process in KiB (smaps_rollup)."""
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            key, _, rest = line.partition(":")
            parts = rest.split()
            if parts and parts[0].isdigit():
                values[key.strip()] = int(parts[0])
    return values


def memory_text(values):
    return (f"anonymous {values['Anonymous'] / 1024:.1f} MB, PSS {values['Pss'] / 1024:.1f} MB, "
            f"RSS {values['Rss'] / 1024:.1f} MB")


def main_window_drawn(pid):
    def condition(watch):
        for _, times in watch.of_process(pid, harness.TITLE):
            if times.mapped is not None and (times.drawn is not None
                                             or not watch.can_see_drawing):
                return times
        return None
    return condition


def tray_icon_docked(pid):
    def condition(watch):
        for _, times in watch.of_process(pid):
            if times.docked is not None:
                return times
        return None
    return condition


def tray_icon_drawn(watch, pid, timeout=10):
    """When the docked icon first shows a picture: the host's background
    alone is one flat colour, an icon is not. Read from the server's pixels
    by the watching client itself."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for window, times in watch.of_process(pid):
            if times.docked is not None and watch.colours(window) > 2:
                return time.monotonic()
        watch.pump(0.002)
    return None


def start_timed(s, watch, condition, *params):
    began = time.monotonic()
    program = s.start(*params, control=False)
    times = watch.wait(condition(program.pid), timeout=30)
    if times is None:
        raise harness.Failure("the window did not show within 30 s")
    return program, began, times


def cpu_ms(pid):
    """Processor time of all threads of a process so far, in ms."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue
    return total / 1e6


def first_frames(programs, runs, watch_after_s=0.0):
    """For each program, started in turn run after run (so that a busy
    machine weighs on all alike): wall time to the first drawing and to the
    map, the processor time the program had used when it first drew (which a
    busy machine does not inflate), and, when watch_after_s is set, the
    drawings the window received in that time after its first one and when
    the last came."""
    figures = {program: {"drawn": [], "mapped": [], "used": [], "redrawn": [], "last": []}
               for program in programs}
    for _ in range(runs):
        for program in programs:
            got = figures[program]
            with harness.Session(program) as s, xwatch.Watch(s.display.name) as watch:
                spent = {}

                def note(times):
                    if times.name == harness.TITLE and times.pid and "cpu" not in spent:
                        spent["cpu"] = cpu_ms(times.pid)

                watch.on_drawn = note
                _, began, times = start_timed(s, watch, main_window_drawn)
                got["mapped"].append((times.mapped - began) * 1000)
                if times.drawn is not None:
                    got["drawn"].append((times.drawn - began) * 1000)
                if "cpu" in spent:
                    got["used"].append(spent["cpu"])
                if watch_after_s > 0 and times.drawn is not None:
                    watch.pump(watch_after_s)
                    got["redrawn"].append(times.drawings - 1)
                    got["last"].append((times.last_drawn - times.drawn) * 1000)
    return figures


def tray_icons(program, runs):
    docked, drawn = [], []
    for _ in range(runs):
        with harness.Session(program) as s, xwatch.Watch(s.display.name) as watch:
            if s.display.tray is None:
                raise harness.Skip("no tray host (trayer)")
            started, began, times = start_timed(s, watch, tray_icon_docked, "Hide")
            docked.append((times.docked - began) * 1000)
            shown = tray_icon_drawn(watch, started.pid)
            if shown is not None:
                drawn.append((shown - began) * 1000)
    return docked, drawn


def memory_shown(program):
    with harness.Session(program) as s:
        first = s.start()
        window = s.wait_main_shown(timeout=30, pid=first.pid)
        time.sleep(SETTLE_S)
        settled = rollup_kib(first.pid)
        s.click_frame(window, "DPI Page")
        time.sleep(0.5)
        s.click_frame(window, "Button Page")
        time.sleep(0.5)
        s.click_page(window, harness.BUTTON_PAGE_SKIN, "Btn2")
        time.sleep(0.8)
        used = rollup_kib(first.pid)
        s.key("Escape")
        return settled, used


def memory_floor(program):
    """The floor's anonymous memory once its window shows and settled."""
    with harness.Session(program) as s:
        first = s.start(control=False)
        s.wait_main_shown(timeout=30, pid=first.pid)
        time.sleep(SETTLE_S)
        return rollup_kib(first.pid)


def memory_in_tray(program):
    with harness.Session(program) as s, xwatch.Watch(s.display.name) as watch:
        first = s.start("Hide")
        if watch.wait(tray_icon_docked(first.pid), timeout=30) is None and s.display.tray:
            raise harness.Failure("the tray icon did not show within 30 s")
        time.sleep(SETTLE_S)
        return rollup_kib(first.pid)


def upload_done(s, since):
    """Whether an Apply that started after device log line `since` has ended:
    the settings went out and the mouse confirmed them."""
    lines = s.device_log_lines()[since:]
    sent = [i for i, line in enumerate(lines) if line.startswith("out 05 b2")]
    return bool(sent) and any(line.startswith("in 05 62") for line in lines[sent[0]:])


def cycles_growth(program, cycles):
    """Anonymous memory after a first cycle and after `cycles` more of Apply,
    unplug and replug; the window is shown again from the tray icon after
    every replug."""
    with harness.Session(program) as s:
        tray = s.display.tray_window()
        if tray is None:
            raise harness.Skip("no tray host (trayer)")
        first = s.start()
        window = s.wait_main_shown(timeout=30, pid=first.pid)
        time.sleep(0.3)

        def cycle():
            nonlocal window
            since = len(s.device_log_lines())
            s.click_frame(window, "BUTTON_APPLY")
            harness.wait_for(lambda: upload_done(s, since), 30, interval=0.01,
                             what="the upload to end")
            s.sim_ok("unplug")
            s.wait_main_hidden(timeout=10, pid=first.pid)
            s.sim_ok("plug")
            # A later arrival keeps the window hidden: the tray icon shows it.
            x, y, w, h = s.display.geometry(tray)
            s.display.click(x + w // 2, y + h // 2, repeat=2)
            window = s.wait_main_shown(timeout=10, pid=first.pid)

        cycle()
        time.sleep(SETTLE_S)  # the skins pack their pictures when idle
        before = rollup_kib(first.pid)
        began = time.monotonic()
        for _ in range(cycles):
            cycle()
        took = time.monotonic() - began
        time.sleep(SETTLE_S)
        after = rollup_kib(first.pid)
        return before, after, took


def wakeups_hidden(program, seconds=10.0):
    with harness.Session(program) as s:
        first = s.start("Hide")
        time.sleep(SETTLE_S)  # let the start-up settle (pictures are packed by then)
        before = s.context_switches(first.pid)
        time.sleep(seconds)
        after = s.context_switches(first.pid)
        return after - before


def ratio_text(value, floor):
    return f"ratio {value / floor:.2f}" if floor else "no floor"


def print_first_frames(figures, program, floor, runs, watch_after_s):
    got = figures[program]
    low = figures.get(floor) if floor else None
    if got["drawn"]:
        line = f"first frame: {spread(got['drawn'])} over {runs} runs (target < 200 ms"
        if low and low["drawn"]:
            line += (f"; floor median {statistics.median(low['drawn']):.0f} ms, "
                     f"{ratio_text(statistics.median(got['drawn']), statistics.median(low['drawn']))}")
        print(line + ")")
    else:
        print("first frame: not seen (no damage reports from the X server)")
    print(f"main window mapped: {spread(got['mapped'])} over {runs} runs")
    if got["used"]:
        line = f"processor time of the program at its first frame: {spread(got['used'])}"
        if low and low["used"]:
            line += (f" (floor median {statistics.median(low['used']):.0f} ms, "
                     f"{ratio_text(statistics.median(got['used']), statistics.median(low['used']))})")
        print(line)
    if got["redrawn"]:
        line = (f"drawings in the {watch_after_s:.0f} s after the first frame: "
                f"{spread(got['redrawn'], unit='')}, the last {spread(got['last'])} after it")
        if low and low["redrawn"]:
            line += f" (floor: {spread(low['redrawn'], unit='')})"
        print(line + " (target: none)")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("runs", nargs="?", type=int, default=7)
    parser.add_argument("cycles", nargs="?", type=int, default=1000)
    parser.add_argument("--floor", help="the floor program (build/bench/floor_window): first "
                        "frame and memory side by side, started in turn with the program")
    parser.add_argument("--only", default="first,tray,memory,cycles,wakeups",
                        help="comma-separated figures to take (default: all)")
    parser.add_argument("--watch-after", type=float, default=WATCH_AFTER_S,
                        help="seconds to count drawings after the first frame (0: not)")
    parser.add_argument("--scale", help="Qt's scale factor (QT_SCALE_FACTOR) for every program "
                        "started, on a screen as many times larger")
    args = parser.parse_args()
    if args.scale:
        os.environ["QT_SCALE_FACTOR"] = args.scale
    print(f"scale {os.environ.get('QT_SCALE_FACTOR') or 1}")
    program = os.path.abspath(args.program)
    floor = os.path.abspath(args.floor) if args.floor else None
    runs, cycles, only = args.runs, args.cycles, set(args.only.split(","))
    try:
        if "first" in only:
            programs = [program] + ([floor] if floor else [])
            figures = first_frames(programs, runs, args.watch_after)
            print_first_frames(figures, program, floor, runs, args.watch_after)
        if "tray" in only:
            try:
                docked, drawn = tray_icons(program, runs)
                print(f"Hide start to tray icon taken in by the tray: {spread(docked)} "
                      f"over {runs} runs")
                if drawn:
                    print(f"Hide start to tray icon drawn: {spread(drawn)} over {len(drawn)} "
                          f"runs (target < 150 ms, ratio {statistics.median(drawn) / 150:.2f})")
                else:
                    print("Hide start to tray icon drawn: not seen")
            except harness.Skip as skip:
                print(f"Hide start to tray icon: not measured ({skip})")

        if "memory" in only:
            settled, used = memory_shown(program)
            print(f"memory {SETTLE_S:.0f} s after the window shows: {memory_text(settled)} "
                  f"(target anonymous <= 15 MB, ratio {settled['Anonymous'] / 1024 / 15:.2f})")
            line = (f"memory after both pages and the function menu: {memory_text(used)} "
                    f"(target anonymous <= 15 MB, ratio {used['Anonymous'] / 1024 / 15:.2f})")
            print(line)
            if floor:
                low = memory_floor(floor)
                print(f"floor, {SETTLE_S:.0f} s after its window shows: {memory_text(low)} "
                      f"(anonymous ratio {used['Anonymous'] / low['Anonymous']:.2f} after "
                      f"both pages and the menu)")
            hidden = memory_in_tray(program)
            print(f"memory {SETTLE_S:.0f} s after a Hide start: {memory_text(hidden)} "
                  f"(target anonymous <= 10 MB, ratio {hidden['Anonymous'] / 1024 / 10:.2f})")
        if "cycles" in only and cycles > 0:
            before, after, took = cycles_growth(program, cycles)
            grown = after["Anonymous"] - before["Anonymous"]
            print(f"{cycles} Apply/unplug/replug cycles ({took:.0f} s): anonymous "
                  f"{before['Anonymous'] / 1024:.1f} MB -> {after['Anonymous'] / 1024:.1f} MB "
                  f"({grown:+d} KiB, target no growth)")

        if "wakeups" in only:
            wakeups = wakeups_hidden(program)
            print(f"wake-ups over 10 s hidden in the tray: {wakeups} context switches "
                  f"(target: none periodic)")
    except harness.Skip as skip:
        print(f"skipped: {skip}")
        return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
