#!/usr/bin/env python3
"""Runs key_capture_tests' compositor case inside a real headless compositor
and tells it what that compositor answers a request to pass its shortcuts
on: sway and KWin grant it at once; GNOME Shell asks the user ("Allow
inhibiting shortcuts"), and nobody answers here; a sway with its inhibitors
disabled says nothing.

    key_capture_compositors.py {sway|sway_refusing|gnome|kwin} PROGRAM

Exits 77 (skipped) where the compositor cannot run."""

import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "wayland"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "games", "wayland"))
import compositors  # noqa: E402
import front_cases  # noqa: E402
import harness  # noqa: E402

CASES = {
    # compositor, sway's configuration, the answer
    "sway": ("sway", "", "yes"),
    "sway_refusing": ("sway", "seat * shortcuts_inhibitor disable", "no"),
    "gnome": ("gnome", "", "no"),
    "kwin": ("kwin", "", "yes"),
}


def sanitizer_options(c):
    """The sanitizers' options for the test user, with a copy of the leak
    suppressions where that user can read them."""
    options = {k: os.environ[k] for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
               if k in os.environ}
    parts = options.get("LSAN_OPTIONS", "").split(":")
    for i, part in enumerate(parts):
        if part.startswith("suppressions=") and os.path.isfile(part[len("suppressions="):]):
            copy = os.path.join(c.work, "lsan.supp")
            shutil.copy(part[len("suppressions="):], copy)
            os.chmod(copy, 0o644)
            parts[i] = "suppressions=" + copy
    if parts != [""]:
        options["LSAN_OPTIONS"] = ":".join(parts)
    return options


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in CASES:
        print(f"usage: {sys.argv[0]} {{{'|'.join(CASES)}}} PROGRAM", file=sys.stderr)
        return 2
    name, program = sys.argv[1], sys.argv[2]
    compositor, config, answer = CASES[name]
    try:
        kw = {"sway_config": config} if compositor == "sway" else {}
        with compositors.start(compositor, **kw) as c:
            if compositor == "gnome":
                front_cases.leave_overview(c)
            # The test program loads the key-capture module beside itself,
            # as the program does: the build puts it beside the program.
            result = c.run([c.install(program, extras=("../halvorn-wayland-keys.so",)),
                            "--gtest_filter=KeyboardGrabCompositor.*"],
                           env=dict(sanitizer_options(c), HALVORN_EXPECT_REACH=answer),
                           timeout=60)
            print(result.stdout[-3000:])
            print(result.stderr[-2000:], file=sys.stderr)
            if "[  PASSED  ] 1 test" not in result.stdout:
                print(f"FAIL {name}")
                return 1
            print(f"PASS {name}")
            return 0
    except harness.Skip as why:
        print(f"SKIP {name}: {why}")
        return 77


if __name__ == "__main__":
    sys.exit(main())
