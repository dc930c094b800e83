#!/usr/bin/env python3
"""End-to-end cases of the low-battery notices: the real program with the
simulated mouse, and a notification service of the test's own on a private
session bus that records what the program asks it to show."""

import json
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import check, wait_for  # noqa: E402

# Default battery scale: the gauge runs from 212 (0 %) to 255 (100 %).
LOW, FULL = 212, 255


def percent(value):
    return (value - LOW) * 100 // (FULL - LOW)


class Notices:
    """dbus-daemon and the recorder program; `lines` fills as notices come."""

    def __init__(self, s):
        recorder = os.path.join(s.build_dir, "tests", "halvorn-notification-recorder")
        if not shutil.which("dbus-daemon") or not os.access(recorder, os.X_OK):
            raise harness.Skip("dbus-daemon or the recorder program is missing")
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.bus.stdout.readline().strip()
        self.env = dict(s.env, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.recorder = subprocess.Popen([recorder], env=self.env, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True)
        check(self.recorder.stdout.readline().strip() == "ready", "the recorder did not start")
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.recorder.stdout:
            self.lines.append(json.loads(line))

    def close(self):
        for process in (self.recorder, self.bus):
            process.terminate()
            process.wait(5)


def drop(s, values, repeat=16):
    # Sixteen reports a value fill the moving average with it.
    for value in values:
        for _ in range(repeat):
            s.sim_ok(f"battery {value}")


def falls_from_20_to_4_percent(s):
    """A discharge from 20 % to 4 % gives exactly two notices (15 % and 5 %),
    in the program's words, with its icon and no sound; charging gives none."""
    notices = Notices(s)
    try:
        # The window shows once the receiver is attached; reports before
        # that are not the mouse's yet.
        s.start(env=notices.env)
        s.wait_main_shown()
        check(percent(221) == 20 and percent(214) == 4, "the scale is not the default one")
        drop(s, range(221, 213, -1))
        wait_for(lambda: len(notices.lines) >= 2, 5, what="two notices")
        # Nothing more arrives for the rest of the discharge.
        drop(s, [214, 213], repeat=8)
        first, second = notices.lines[:2]
        check(first["summary"].startswith("Mouse battery low: 1"), f"first notice {first}")
        check(second["summary"] in ("Mouse battery low: 4%", "Mouse battery low: 2%"),
              f"second notice {second}")
        for notice in notices.lines:
            check(notice["icon"] == "halvorn-mouse" and notice["suppressSound"],
                  f"notice {notice}")

        # Charging: low readings while it charges say nothing.
        s.sim_ok("charge start")
        drop(s, [213, 212], repeat=4)
        s.sim_ok("charge end")
        time.sleep(0.5)
        check(len(notices.lines) == 2, f"notices: {notices.lines}")
    finally:
        notices.close()


def warnings_off_in_config(s):
    """BatteryWarnings=0 in config.ini: no notice at all."""
    notices = Notices(s)
    try:
        with open(os.path.join(s.home, "config.ini"), "w") as f:
            f.write("[Setting]\nBatteryWarnings=0\n")
        s.start(env=notices.env)
        s.wait_main_shown()
        drop(s, [221, 216, 213])
        time.sleep(0.5)
        program = s.programs[0]
        check(program.running(), "the program ended")
        check(notices.lines == [], f"notices: {notices.lines}")
    finally:
        notices.close()


CASES = {
    "falls_from_20_to_4_percent": falls_from_20_to_4_percent,
    "warnings_off_in_config": warnings_off_in_config,
}

if __name__ == "__main__":
    sys.exit(harness.run(CASES))
