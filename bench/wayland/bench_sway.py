#!/usr/bin/env python3
"""Figures of the program under headless sway, beside the X11 ones of
bench/app and bench/menus:

  first frame   process start to sway's "new window" event for the main
                window (sway sends it once the window's first picture is
                committed), over several runs, and the processor time the
                program had used by then;
  menu costs    bench/menus' menu_bench run on the Wayland platform, where
                the menus are translucent and the compositor mixes them.

    bench/wayland/bench_sway.py BUILD_DIR [--runs N]

Prints figures and ratios; fails only when sway cannot run here."""

import argparse
import json
import os
import select
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "wayland"))
import compositors  # noqa: E402


def first_frames(comp, program, runs):
    home = comp.user_dir("work/home", mode=0o700)
    times, cpu = [], []
    for n in range(runs):
        # sway reports each new window on the subscription as it maps.
        watch = comp.popen(["swaymsg", "--raw", "-t", "subscribe", "-m", '["window"]'],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        began = time.monotonic()
        proc = comp.popen([program, "--simulate", "--home", home], env={"HALVORN_NO_DEVICE": "1"},
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen = None
        mapped = {}
        deadline = began + 20
        while time.monotonic() < deadline:
            ready, _, _ = select.select([watch.stdout], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            line = watch.stdout.readline()
            if not line:
                break
            event = json.loads(line)
            container = event.get("container", {})
            # The window maps ("new") before its title is known; the title
            # event right after says which window it was.
            if event.get("change") == "new":
                mapped[container.get("id")] = time.monotonic() - began
            elif container.get("name") == "Halvorn Wireless Gaming Mouse" and \
                    container.get("id") in mapped:
                seen = mapped[container.get("id")]
                used = cpu_ms(proc.pid)
                break
        proc.terminate()
        proc.wait(timeout=10)
        watch.terminate()
        watch.wait(timeout=5)
        if seen is not None:
            times.append(seen * 1000)
            cpu.append(used)
    return times, cpu


def cpu_ms(pid):
    """Processor time a process has used so far (user and system), in ms: a
    figure a busy machine does not inflate."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    program = os.path.join(args.build, "halvorn-mouse")
    menu_bench = os.path.join(args.build, "bench", "menu_bench")
    try:
        comp = compositors.start("sway")
    except compositors.Unavailable as why:
        print(f"sway cannot run here: {why}")
        return 1
    with comp:
        copy = comp.install(program)
        times, cpu = first_frames(comp, copy, args.runs)
        if times:
            print(f"first frame under sway: median {statistics.median(times):.0f} ms, "
                  f"min {min(times):.0f}, max {max(times):.0f} over {len(times)} runs "
                  f"(target < 200 ms)")
            print(f"processor time of the program at its first frame: median "
                  f"{statistics.median(cpu):.0f} ms, min {min(cpu):.0f}, max {max(cpu):.0f}")
        else:
            print("first frame under sway: the main window was not seen")
        if os.access(menu_bench, os.X_OK):
            bench = comp.install(menu_bench, extras=())
            result = comp.run([bench], timeout=300)
            print("menu_bench under sway (QT_QPA_PLATFORM=wayland):")
            print(result.stdout.rstrip())
        else:
            print(f"no {menu_bench}: build the target menu_bench for the menu figures")
    return 0


if __name__ == "__main__":
    sys.exit(main())
