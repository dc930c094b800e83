#!/usr/bin/env python3
"""End-to-end cases of the main window: the click rule on the factory
profile, choosing a function and applying it, Reset with Cancel and with OK,
loading a damaged profile file, and a stage report of the mouse moving the
DPI page's selection."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import (BUTTON_PAGE_SKIN, DPI_PAGE_SKIN, check, function_index,  # noqa: E402
                     profile_path, read_profile, wait_for)

# Offsets in a profile record (the profile file).
REPORT_RATE = 1964
FORWARD = 21   # FunctionIndex of "Forward"


def other_windows(s, program, main):
    """Message boxes, popup menus and file dialogs of the program."""
    return s.other_windows(program, main)


def upload_done(s, since=0):
    """Whether an Apply that started after log line `since` has finished:
    the settings went out and the mouse confirmed them. The user interface
    stays locked until then, so clicks before it are ignored."""
    lines = s.device_log_lines()[since:]
    sent = [i for i, line in enumerate(lines) if line.startswith("out 05 b2")]
    return bool(sent) and any(line.startswith("in 05 62") for line in lines[sent[0]:])


def wait_box(s, program, main):
    return wait_for(lambda: other_windows(s, program, main), 5, what="a message box")[0]


def click_box(s, box, skin, item):
    s.click_item(box, skin, item)


def grab(s, window, rect):
    """Raw RGB pixels of a rectangle (x, y, w, h) of a window."""
    return harness.grab_pixels(s.display, window, rect)


def start_shown(s):
    program = s.start()
    main = s.wait_main_shown(pid=program.pid)
    time.sleep(0.3)  # let the window settle where the window manager put it
    return program, main


def click_rule_on_factory_profile(s):
    """Btn1 is the only Click: it warns and opens no menu; Btn2 opens the menu."""
    program, main = start_shown(s)
    s.click_page(main, BUTTON_PAGE_SKIN, "Btn1")
    box = wait_box(s, program, main)
    click_box(s, box, "skin_message_hint.ini", "BUTTON_OK1")
    wait_for(lambda: not other_windows(s, program, main), 5, what="the warning to close")

    s.click_page(main, BUTTON_PAGE_SKIN, "Btn2")
    wait_for(lambda: other_windows(s, program, main), 5, what="the function menu")
    s.key("Escape")
    wait_for(lambda: not other_windows(s, program, main), 5, what="the menu to close")


def choose_function_and_apply(s):
    """Forward for Btn2 through the menu, then Apply: the mouse receives it and
    the profile file holds it."""
    program, main = start_shown(s)
    s.click_page(main, BUTTON_PAGE_SKIN, "Btn2")
    wait_for(lambda: other_windows(s, program, main), 5, what="the function menu")
    # Macro Manager, Click, Right Click, Middle Button, Forward.
    s.key("Down", "Down", "Down", "Down", "Down", "Return")
    wait_for(lambda: not other_windows(s, program, main), 5, what="the menu to close")
    s.click_frame(main, "BUTTON_APPLY")
    wait_for(lambda: any(line.startswith("out 05 53 01 ff a5") for line in s.device_log_lines()),
             10, what="button 2's command in the device log")
    wait_for(lambda: function_index(read_profile(s, 0), 1) == FORWARD, 5,
             what="the profile file to hold Forward")


def reset_cancel_and_ok(s):
    program, main = start_shown(s)
    s.click_page(main, BUTTON_PAGE_SKIN, "1000Hz")
    s.click_frame(main, "BUTTON_APPLY")
    wait_for(lambda: read_profile(s, 0)[REPORT_RATE] == 8, 10, what="the applied report rate")
    wait_for(lambda: upload_done(s), 20, what="the upload to end")
    sent = len(s.device_log_lines())

    s.click_frame(main, "Reset")
    box = wait_box(s, program, main)
    click_box(s, box, "skin_message.ini", "BUTTON_CANCEL")
    wait_for(lambda: not other_windows(s, program, main), 5, what="the question to close")
    time.sleep(0.5)
    check(read_profile(s, 0)[REPORT_RATE] == 8, "Cancel reset the profile")
    check(not any(line.startswith("out 05 53") for line in s.device_log_lines()[sent:]),
          "Cancel sent buttons to the mouse")

    s.click_frame(main, "Reset")
    box = wait_box(s, program, main)
    click_box(s, box, "skin_message.ini", "BUTTON_OK")
    wait_for(lambda: read_profile(s, 0)[REPORT_RATE] == 1, 10, what="the factory report rate")
    wait_for(lambda: any(line.startswith("out 05 53") for line in s.device_log_lines()[sent:]),
             10, what="the reset profile to be uploaded")


def load_damaged_file_changes_nothing(s):
    program, main = start_shown(s)
    damaged = os.path.join(s.home, "config", "damaged.pro")
    record = bytearray(read_profile(s, 1))
    record[REPORT_RATE] = 8  # the checksum no longer matches
    with open(damaged, "wb") as f:
        f.write(record)
    before = read_profile(s, 0)

    s.click_frame(main, "Load")
    dialog = wait_for(lambda: other_windows(s, program, main), 10, what="the open dialog")[0]
    time.sleep(0.5)
    s.display.xdotool("windowactivate", "--sync", str(dialog), check=False)
    s.display.xdotool("type", "--delay", "20", damaged)
    s.key("Return")
    wait_for(lambda: not other_windows(s, program, main), 10, what="the dialog to close")
    s.click_frame(main, "BUTTON_APPLY")
    wait_for(lambda: any(line.startswith("out 05 b2") for line in s.device_log_lines()), 10,
             what="the upload")
    check(read_profile(s, 0) == before, "loading a damaged file changed the profile")


def stage_report_moves_the_selection(s):
    program, main = start_shown(s)
    s.click_frame(main, "DPI Page")
    ox, oy = s.page_offset()
    x, y, w, h = harness.read_skin(s.skins, DPI_PAGE_SKIN)["Mode2"]
    rect = (ox + x, oy + y, w, h)
    time.sleep(0.3)
    before = grab(s, main, rect)
    # The factory profile's stage is 2 (index 1); the mouse steps away from it.
    s.sim_ok("dpi up")
    s.sim_ok("dpi up")
    wait_for(lambda: grab(s, main, rect) != before, 5, what="the stage selection to move")


CASES = {
    "click_rule_on_factory_profile": click_rule_on_factory_profile,
    "choose_function_and_apply": choose_function_and_apply,
    "reset_cancel_and_ok": reset_cancel_and_ok,
    "load_damaged_file_changes_nothing": load_damaged_file_changes_nothing,
    "stage_report_moves_the_selection": stage_report_moves_the_selection,
}

if __name__ == "__main__":
    sys.exit(harness.run(CASES))
