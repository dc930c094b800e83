#!/usr/bin/env python3
"""Whole-process figures of halvorn-mousectl, process start included: wall
time (what a script waits) and processor time (user + system, which a busy
machine inflates far less), median, min and max over interleaved runs.

  baseline          a bare QCoreApplication (cli_baseline): the cost of
                    loading QtCore and its libraries, the floor of any
                    program on QtCore
  --version         our process start alone
  profile show      a stored profile printed
  devices           the HID devices listed
  apply             `apply --simulate` of the current profile against the
                    protocol floor of that upload (the device benchmark's
                    "factory, 1 ms" row: 17 commands, 11 pauses of 100 ms,
                    the resend tick of 2000 ms, the final settings command
                    and its pause)

Usage: bench_cli.py PATH/TO/halvorn-mousectl PATH/TO/cli_baseline [runs] [apply runs]
Targets: profile show and devices at most 30 ms wall; apply within 1 % of
the floor.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

TARGET_MS = 30.0
# The simulated mouse answers after 1 ms; a factory profile is ten single
# button commands (0x53, each followed by a 100 ms pause), the settings
# (0x31, paused) and six DPI stages, then after the 2000 ms resend tick the
# final settings command with its pause.
SIM_LATENCY_MS = 1
FACTORY_COMMANDS = 17
FACTORY_PAUSES = 11
APPLY_FLOOR_MS = (FACTORY_PAUSES * 100 + FACTORY_COMMANDS * SIM_LATENCY_MS
                  + 2000 + SIM_LATENCY_MS + 100)


def run(argv):
    """Wall and processor time of one run in ms; output is read and dropped."""
    began = time.perf_counter()
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = (time.perf_counter() - began) * 1000
    error = process.stderr.read()
    process.stderr.close()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit(f"{' '.join(argv)} exited {process.returncode}: {error.decode()}")
    return wall, (usage.ru_utime + usage.ru_stime) * 1000


def spread(values):
    return (f"median {statistics.median(values):7.1f}  min {min(values):7.1f}  "
            f"max {max(values):7.1f}")


def load():
    return " ".join(f"{v:.1f}" for v in os.getloadavg())


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    baseline = os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    apply_runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    print(f"load average before: {load()} (wall figures grow with it; processor time "
          f"much less)")
    with tempfile.TemporaryDirectory() as home:
        profile = os.path.join(home, "p.pro")
        subprocess.run([program, "--home", home, "profile", "factory", "1", profile],
                       check=True, stdout=subprocess.DEVNULL)
        # The first apply writes the home's files; later ones find them as
        # they are, as a repeated apply or select does.
        subprocess.run([program, "--home", home, "apply", "--simulate"], check=True,
                       stdout=subprocess.DEVNULL)
        commands = {
            "baseline (bare QCoreApplication)": [baseline],
            "--version (process start)": [program, "--version"],
            "profile show": [program, "--home", home, "profile", "show", profile],
            "devices": [program, "--home", home, "devices"],
        }
        walls = {name: [] for name in commands}
        cpus = {name: [] for name in commands}
        for name, argv in commands.items():  # warm-up, not counted
            run(argv)
        for _ in range(runs):
            for name, argv in commands.items():
                wall, cpu = run(argv)
                walls[name].append(wall)
                cpus[name].append(cpu)
        base_wall = statistics.median(walls["baseline (bare QCoreApplication)"])
        base_cpu = statistics.median(cpus["baseline (bare QCoreApplication)"])
        print(f"\n{runs} runs each, interleaved; ms")
        for name in commands:
            w, c = walls[name], cpus[name]
            line = (f"{name:34s} wall {spread(w)}   processor {spread(c)}   "
                    f"vs baseline: wall x{statistics.median(w) / base_wall:.2f}, "
                    f"processor x{statistics.median(c) / base_cpu:.2f}")
            if name in ("profile show", "devices"):
                line += f"   target {TARGET_MS:.0f} ms wall: ratio " \
                        f"{statistics.median(w) / TARGET_MS:.2f}"
            print(line)

        applies, apply_cpu = [], []
        for _ in range(apply_runs):
            wall, cpu = run([program, "--home", home, "apply", "--simulate"])
            applies.append(wall)
            apply_cpu.append(cpu)
        median = statistics.median(applies)
        print(f"\napply --simulate, {apply_runs} runs: wall {spread(applies)} ms, processor "
              f"median {statistics.median(apply_cpu):.1f} ms")
        print(f"  protocol floor {APPLY_FLOOR_MS} ms: overhead median "
              f"{100 * (median - APPLY_FLOOR_MS) / APPLY_FLOOR_MS:+.2f} %, min "
              f"{100 * (min(applies) - APPLY_FLOOR_MS) / APPLY_FLOOR_MS:+.2f} % "
              f"(target within 1 %, ratio {median / APPLY_FLOOR_MS:.4f})")
    print(f"load average after: {load()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
