#!/usr/bin/env python3
"""End-to-end cases of halvorn-mousectl while the program runs: the running
program owns the receiver, so select and edit are handed to it; one upload
goes out, from it, and changes the window shows unsaved are not overwritten.
Commands that come together wait their turn, files changed by another
program survive, a failed save fails the command, and the home is the same
by any path."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import check, wait_for  # noqa: E402

BUTTON_PAGE_SKIN = harness.BUTTON_PAGE_SKIN
REPORT_RATE = 1964


def mousectl(s, *args):
    tool = os.path.join(s.build_dir, "halvorn-mousectl")
    if not os.access(tool, os.X_OK):
        raise harness.Skip("halvorn-mousectl not built")
    return subprocess.run([tool, "--home", s.home, *args], env=s.env, capture_output=True,
                          text=True, timeout=60)


def profile(s, n):
    with open(os.path.join(s.home, "config", f"Default{n}.pro"), "rb") as f:
        return f.read()


def out_lines(s, since):
    return [line for line in s.device_log_lines()[since:] if line.startswith("out ")]


def start_shown(s):
    program = s.start()
    main = s.wait_main_shown(pid=program.pid)
    time.sleep(0.3)
    # Whatever the arrival sends is over before the case starts counting.
    time.sleep(2.5)
    return program, main


def select_is_uploaded_once_by_the_running_program(s):
    program, _ = start_shown(s)
    since = len(s.device_log_lines())
    run = mousectl(s, "profile", "select", "3")
    check(run.returncode == 0, f"select: {run.returncode} {run.stderr!r}")
    check(run.stdout == "applied profile 3 (by the running halvorn-mouse)\n", repr(run.stdout))
    # The settings go out again with the real report rate a moment later.
    wait_for(lambda: len([l for l in out_lines(s, since) if l.startswith("out 05 31")]) >= 2, 10,
             what="the final settings command")
    time.sleep(0.5)
    sent = out_lines(s, since)
    buttons = [int(l.split()[3], 16) for l in sent if l.startswith("out 05 53")]
    check(buttons == list(range(10)), f"one upload of the ten buttons, in order: {buttons}")
    stages = [l for l in sent if l.startswith("out 05 b2")]
    check(len(stages) == 6, f"six stages once each: {stages}")
    with open(os.path.join(s.home, "config.ini")) as f:
        check("CurrentProfile=2" in f.read(), "profile 3 is current")
    check(program.running(), "the program ended")


def edit_keeps_unsaved_changes_of_the_window(s):
    program, main = start_shown(s)
    before1, before2 = profile(s, 1), profile(s, 2)
    # An unsaved change of profile 1 in the window.
    s.click_page(main, BUTTON_PAGE_SKIN, "1000Hz")
    time.sleep(0.3)
    run = mousectl(s, "profile", "edit", "--profile", "1", "rate=250")
    check(run.returncode == 1, f"edit of the changed profile: {run.returncode} {run.stdout!r}")
    check("unsaved changes to profile 1" in run.stderr, repr(run.stderr))
    check(profile(s, 1) == before1, "profile 1's file changed")

    since = len(s.device_log_lines())
    run = mousectl(s, "profile", "edit", "--profile", "2", "rate=250", "dpi.1=7200")
    check(run.returncode == 0, f"edit of profile 2: {run.returncode} {run.stderr!r}")
    after2 = profile(s, 2)
    check(after2 != before2 and after2[REPORT_RATE] == 2, "profile 2 holds the edit")
    check(out_lines(s, since) == [], "an edit uploads nothing")
    # The window's own Apply keeps both: its change of profile 1 and the edit.
    s.click_frame(main, "BUTTON_APPLY")
    wait_for(lambda: profile(s, 1)[REPORT_RATE] == 8, 10, what="the window's Apply")
    check(profile(s, 2) == after2, "the window's Apply undid the edit of profile 2")
    check(program.running(), "the program ended")


def mousectl_in(s, cwd, home, *args):
    tool = os.path.join(s.build_dir, "halvorn-mousectl")
    return subprocess.run([tool, "--home", home, *args], env=s.env, capture_output=True,
                          text=True, timeout=60, cwd=cwd)


def start_mousectl(s, *args):
    tool = os.path.join(s.build_dir, "halvorn-mousectl")
    return subprocess.Popen([tool, "--home", s.home, *args], env=s.env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def current_profile(s):
    with open(os.path.join(s.home, "config.ini")) as f:
        for line in f:
            if line.startswith("CurrentProfile="):
                return int(line.split("=", 1)[1])
    return None


def command_lines_at_once_all_succeed_in_order(s):
    program, _ = start_shown(s)
    since = len(s.device_log_lines())
    # The second and the third come while the first one's upload runs.
    first = start_mousectl(s, "profile", "select", "2")
    wait_for(lambda: len(out_lines(s, since)) > 0, 10, what="the first upload")
    second = start_mousectl(s, "profile", "select", "4")
    time.sleep(0.2)
    third = start_mousectl(s, "profile", "edit", "--profile", "5", "rate=250")
    for name, run in (("first", first), ("second", second), ("third", third)):
        out, err = run.communicate(timeout=60)
        check(run.returncode == 0, f"{name}: {run.returncode} {err!r}")
    check(current_profile(s) == 3, f"profile 4 came last: {current_profile(s)}")
    check(profile(s, 5)[REPORT_RATE] == 2, "the edit was made")
    buttons = [l for l in out_lines(s, since) if l.startswith("out 05 53 00")]
    check(len(buttons) == 2, f"two uploads, one after the other: {len(buttons)}")
    check(program.running(), "the program ended")


def a_profile_file_changed_outside_survives_the_next_select(s):
    program, _ = start_shown(s)
    home_file = os.path.join(s.home, "config", "Default2.pro")
    # Handed over: the file of a home profile, named by its path.
    run = mousectl(s, "profile", "edit", home_file, "rate=250")
    check(run.returncode == 0, f"edit of the file: {run.returncode} {run.stderr!r}")
    # Written by another program: a copy edited elsewhere and moved in.
    copy = os.path.join(s.dir, "Default3.pro")
    with open(copy, "wb") as f:
        f.write(profile(s, 3))
    run = mousectl(s, "profile", "edit", copy, "rate=500")
    check(run.returncode == 0, f"edit of a copy: {run.returncode} {run.stderr!r}")
    os.replace(copy, os.path.join(s.home, "config", "Default3.pro"))
    run = mousectl(s, "profile", "select", "1")
    check(run.returncode == 0, f"select: {run.returncode} {run.stderr!r}")
    check(profile(s, 2)[REPORT_RATE] == 2, "the handed-over edit was undone by the select")
    check(profile(s, 3)[REPORT_RATE] == 4, "the outside change was undone by the select")
    check(program.running(), "the program ended")


def a_save_that_fails_fails_the_handed_over_command(s):
    program, _ = start_shown(s)
    config = os.path.join(s.home, "config.ini")
    os.replace(config, config + ".saved")
    os.mkdir(config)  # cannot be replaced, as on a full disk
    run = mousectl(s, "profile", "select", "4")
    check(run.returncode == 1, f"select: {run.returncode} {run.stdout!r}")
    check(f"could not save {config}" in run.stderr, repr(run.stderr))
    check(program.running(), "the program ended")


def the_home_by_another_path_is_the_same_home(s):
    program, _ = start_shown(s)
    parent, name = os.path.split(s.home.rstrip("/"))
    link = os.path.join(s.dir, "home-link")
    os.symlink(s.home, link)
    for cwd, home in ((parent, name), (s.dir, link)):
        run = mousectl_in(s, cwd, home, "profile", "select", "2")
        check(run.returncode == 0, f"--home {home} in {cwd}: {run.returncode} {run.stderr!r}")
    check(program.running(), "the program ended")


CASES = {
    "select_is_uploaded_once_by_the_running_program": select_is_uploaded_once_by_the_running_program,
    "edit_keeps_unsaved_changes_of_the_window": edit_keeps_unsaved_changes_of_the_window,
    "command_lines_at_once_all_succeed_in_order": command_lines_at_once_all_succeed_in_order,
    "a_profile_file_changed_outside_survives_the_next_select": a_profile_file_changed_outside_survives_the_next_select,  # noqa: E501
    "a_save_that_fails_fails_the_handed_over_command": a_save_that_fails_fails_the_handed_over_command,  # noqa: E501
    "the_home_by_another_path_is_the_same_home": the_home_by_another_path_is_the_same_home,
}

if __name__ == "__main__":
    sys.exit(harness.run(CASES))
