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

Usage: bench_shell.py [--scale S] PATH/TO/halvorn-mouse [runs] [cycles]
  --scale S   the program at Qt's scale factor S (QT_SCALE_FACTOR) on a
              screen S times as large: with S = 2 it draws the skin's 2x
              pictures
Targets: first frame < 200 ms, tray icon < 150 ms, anonymous memory
<= 15 MB shown and <= 10 MB in the tray, no growth over the cycles, no
periodic wake-ups.
"""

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


def first_frames(program, runs):
    """Wall time to the first drawing and to the map, and the processor time
    the program had used when it first drew (which a busy machine does not
    inflate)."""
    drawn, mapped, used = [], [], []
    for _ in range(runs):
        with harness.Session(program) as s, xwatch.Watch(s.display.name) as watch:
            spent = {}

            def note(times):
                if times.name == harness.TITLE and times.pid and "cpu" not in spent:
                    spent["cpu"] = cpu_ms(times.pid)

            watch.on_drawn = note
            _, began, times = start_timed(s, watch, main_window_drawn)
            mapped.append((times.mapped - began) * 1000)
            if times.drawn is not None:
                drawn.append((times.drawn - began) * 1000)
            if "cpu" in spent:
                used.append(spent["cpu"])
    return drawn, mapped, used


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


def main():
    args = sys.argv[1:]
    if "--scale" in args[:-1]:
        at = args.index("--scale")
        os.environ["QT_SCALE_FACTOR"] = args[at + 1]
        del args[at:at + 2]
    if len(args) < 1:
        print(__doc__)
        return 2
    print(f"scale {os.environ.get('QT_SCALE_FACTOR') or 1}")
    program = os.path.abspath(args[0])
    runs = int(args[1]) if len(args) > 1 else 7
    cycles = int(args[2]) if len(args) > 2 else 1000
    try:
        drawn, mapped, used = first_frames(program, runs)
        if drawn:
            print(f"first frame: {spread(drawn)} over {runs} runs (target < 200 ms, "
                  f"ratio {statistics.median(drawn) / 200:.2f})")
        else:
            print("first frame: not seen (no damage reports from the X server)")
        print(f"main window mapped: {spread(mapped)} over {runs} runs")
        if used:
            print(f"processor time of the program at its first frame: {spread(used)}")
        try:
            docked, drawn = tray_icons(program, runs)
            print(f"Hide start to tray icon taken in by the tray: {spread(docked)} over {runs} runs")
            if drawn:
                print(f"Hide start to tray icon drawn: {spread(drawn)} over {len(drawn)} runs "
                      f"(target < 150 ms, ratio {statistics.median(drawn) / 150:.2f})")
            else:
                print("Hide start to tray icon drawn: not seen")
        except harness.Skip as skip:
            print(f"Hide start to tray icon: not measured ({skip})")

        settled, used = memory_shown(program)
        print(f"memory {SETTLE_S:.0f} s after the window shows: {memory_text(settled)} "
              f"(target anonymous <= 15 MB, ratio {settled['Anonymous'] / 1024 / 15:.2f})")
        print(f"memory after both pages and the function menu: {memory_text(used)}")
        hidden = memory_in_tray(program)
        print(f"memory {SETTLE_S:.0f} s after a Hide start: {memory_text(hidden)} "
              f"(target anonymous <= 10 MB, ratio {hidden['Anonymous'] / 1024 / 10:.2f})")
        if cycles > 0:
            before, after, took = cycles_growth(program, cycles)
            grown = after["Anonymous"] - before["Anonymous"]
            print(f"{cycles} Apply/unplug/replug cycles ({took:.0f} s): anonymous "
                  f"{before['Anonymous'] / 1024:.1f} MB -> {after['Anonymous'] / 1024:.1f} MB "
                  f"({grown:+d} KiB, target no growth)")

        wakeups = wakeups_hidden(program)
        print(f"wake-ups over 10 s hidden in the tray: {wakeups} context switches "
              f"(target: none periodic)")
    except harness.Skip as skip:
        print(f"skipped: {skip}")
        return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
