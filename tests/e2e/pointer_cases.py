#!/usr/bin/env python3
"""End-to-end cases of the desktop's pointer settings on a real compositor:
headless sway takes the commands the sway store sends (headless sway has no
pointer device of the receiver, so the store's own cases use a recording
IPC server)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wayland"))
import harness  # noqa: E402
from harness import check  # noqa: E402


def sway_takes_the_commands(_unused):
    import compositors

    program = os.environ.get("HALVORN_MOUSE_PROGRAM", "")
    tests = os.path.join(os.path.dirname(os.path.abspath(program)), "tests", "desktop_tests")
    if not os.access(tests, os.X_OK):
        raise harness.Skip("desktop_tests not built")
    with compositors.start("sway") as c:
        copy = c.install(tests, extras=())
        result = c.run([copy, "--gtest_filter=SwayCompositor.*"], timeout=60,
                       env={"HALVORN_REAL_SWAY": "1", "QT_QPA_PLATFORM": "offscreen"})
        check(result.returncode == 0 and "[  PASSED  ] 1 test" in result.stdout,
              f"desktop_tests in sway:\n{result.stdout}\n{result.stderr}")


CASES = {
    "sway_takes_the_commands": sway_takes_the_commands,
}


def run(cases):
    # No X display is needed: the case brings its own compositor.
    name = sys.argv[1] if len(sys.argv) > 1 else ""
    if name not in cases:
        print(f"unknown case {name!r}", file=sys.stderr)
        return 2
    try:
        cases[name](None)
    except harness.Skip as skip:
        print(f"skipped: {skip}", file=sys.stderr)
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(run(CASES))
