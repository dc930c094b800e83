#!/usr/bin/env python3
"""The program's starts that show no window, each beside its floor in one
interleaved run, under a private Xvfb with a tray host:

  second start      `halvorn-mouse` while an instance runs: it hands over
                    to the running one and ends. Floor: a bare
                    QCoreApplication (cli_baseline).
  Destroy           `halvorn-mouse Destroy` ending a running instance (the
                    instance is started again, untimed, before each run).
                    Floor: the same bare QCoreApplication.
  start into tray   `halvorn-mouse Hide --simulate` to its tray icon drawn
                    (read from the server's pixels), and the processor time
                    it had used by then. Floor: a QApplication that shows
                    the same icon file in the tray and nothing else
                    (tray_floor).

Processor time (user + system of the whole process) is the figure to read on
a busy machine; wall time is printed beside it.

Usage: bench_start.py PATH/TO/halvorn-mouse PATH/TO/cli_baseline PATH/TO/tray_floor [runs]
Targets: second start and Destroy at most 2x the floor's processor time, the
tray icon drawn within 1.5x the floor's.
"""

import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, HERE)
import bench_shell  # noqa: E402
import harness  # noqa: E402
import xwatch  # noqa: E402


def timed(argv, env):
    """Wall and processor time of one whole run in ms, and its status."""
    began = time.perf_counter()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = (time.perf_counter() - began) * 1000
    process.returncode = os.waitstatus_to_exitcode(status)
    return wall, (usage.ru_utime + usage.ru_stime) * 1000, process.returncode


def row(name, walls, cpus, floor_cpu=None, floor_wall=None, target=None):
    line = (f"{name:38s} processor median {statistics.median(cpus):6.1f} "
            f"(min {min(cpus):6.1f})   wall median {statistics.median(walls):7.1f} "
            f"(min {min(walls):7.1f})")
    if floor_cpu:
        ratio = statistics.median(cpus) / floor_cpu
        line += f"   vs floor: processor x{ratio:.2f}"
        if floor_wall:
            line += f", wall x{statistics.median(walls) / floor_wall:.2f}"
        if target:
            line += f" (target x{target:g})"
    print(line)


def hand_overs(program, baseline, runs):
    """Second starts and Destroys against a running instance, interleaved
    with the bare QtCore program."""
    figures = {key: ([], []) for key in ("floor", "second", "destroy")}
    with harness.Session(program) as s:
        first = s.start("Hide")
        for argv, env in (([baseline], s.env), ([program], s.env)):  # warm-up
            timed(argv, env)
        for _ in range(runs):
            wall, cpu, _ = timed([baseline], s.env)
            figures["floor"][0].append(wall)
            figures["floor"][1].append(cpu)
            wall, cpu, status = timed([program], s.env)
            if status != 0:
                raise harness.Failure(f"the second start ended with {status}")
            figures["second"][0].append(wall)
            figures["second"][1].append(cpu)
            wall, cpu, status = timed([program, "Destroy"], s.env)
            if status != 0:
                raise harness.Failure(f"Destroy ended with {status}")
            figures["destroy"][0].append(wall)
            figures["destroy"][1].append(cpu)
            first.wait(10)
            first = s.start("Hide")
    return figures


def tray_start(s, argv, pid_of):
    """Wall time to the icon docked and drawn, and processor time at the
    drawing, of one start in session `s`."""
    with xwatch.Watch(s.display.name) as watch:
        began = time.monotonic()
        started = pid_of(argv)
        times = watch.wait(bench_shell.tray_icon_docked(started), timeout=30)
        if times is None:
            raise harness.Failure("the tray icon was not taken in within 30 s")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            drawn = [w for w, t in watch.of_process(started)
                     if t.docked is not None and watch.colours(w) > 2]
            if drawn:
                return ((times.docked - began) * 1000, (time.monotonic() - began) * 1000,
                        bench_shell.cpu_ms(started))
            watch.pump(0.002)
    raise harness.Failure("the tray icon was not drawn within 10 s")


def tray_starts(program, floor, runs):
    icon = os.path.join(os.path.dirname(program), "Icon.ico")
    figures = {key: ([], [], []) for key in ("floor", "program")}
    for _ in range(runs):
        for key in ("floor", "program"):
            with harness.Session(program) as s:
                if s.display.tray is None:
                    raise harness.Skip("no tray host (trayer)")
                procs = []

                def start_floor(argv):
                    proc = subprocess.Popen(argv, env=s.env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
                    procs.append(proc)
                    return proc.pid

                def start_program(argv):
                    return s.start(*argv, control=False).pid

                try:
                    if key == "floor":
                        docked, drawn, cpu = tray_start(s, [floor, icon], start_floor)
                    else:
                        docked, drawn, cpu = tray_start(s, ["Hide"], start_program)
                finally:
                    harness.stop_processes(*procs)
                figures[key][0].append(docked)
                figures[key][1].append(drawn)
                figures[key][2].append(cpu)
    return figures


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    program, baseline, floor = (os.path.abspath(p) for p in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    print(f"load average before: {' '.join(f'{v:.1f}' for v in os.getloadavg())}")
    try:
        f = hand_overs(program, baseline, runs)
        floor_wall = statistics.median(f["floor"][0])
        floor_cpu = statistics.median(f["floor"][1])
        print(f"\nhanding over to a running instance, {runs} runs interleaved; ms")
        row("bare QCoreApplication (floor)", *f["floor"])
        row("second start (shows the running one)", *f["second"], floor_cpu, floor_wall, 2)
        row("Destroy (ends the running one)", *f["destroy"], floor_cpu, None, 2)
        print("  (Destroy's wall time includes the running instance ending)")

        t = tray_starts(program, floor, max(runs // 2, 3))
        print(f"\nstart into the tray, {len(t['floor'][0])} runs interleaved; ms")
        for key, name in (("floor", "tray_floor (floor)"), ("program", "halvorn-mouse Hide")):
            docked, drawn, cpu = t[key]
            line = (f"{name:22s} icon drawn: processor median {statistics.median(cpu):6.1f} "
                    f"(min {min(cpu):6.1f}), wall median {statistics.median(drawn):6.1f} "
                    f"(min {min(drawn):6.1f}); docked wall median {statistics.median(docked):6.1f}")
            if key == "program":
                line += (f"   vs floor: processor x"
                         f"{statistics.median(cpu) / statistics.median(t['floor'][2]):.2f}, wall x"
                         f"{statistics.median(drawn) / statistics.median(t['floor'][1]):.2f} "
                         f"(target x1.5)")
            print(line)
    except harness.Skip as skip:
        print(f"skipped: {skip}")
    print(f"load average after: {' '.join(f'{v:.1f}' for v in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
