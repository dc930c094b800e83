#!/usr/bin/env python3
"""End-to-end cases of the dialogs under a real window manager (openbox):
every dialog and message box is transient for the window it blocks and stays
above it, and the boxes and the macro manager work from the keyboard."""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import macro_cases  # noqa: E402
from harness import check, wait_for  # noqa: E402

MANAGER_SKIN = macro_cases.MANAGER_SKIN


def start_window_manager(s):
    if not shutil.which("openbox"):
        raise harness.Skip("openbox is needed")
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=s.display.env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.window_manager = wm
    wait_for(lambda: "window id" in xprop(s, "-root", "_NET_SUPPORTING_WM_CHECK"), 10,
             what="openbox")
    return wm


def stop_window_manager(s):
    wm = getattr(s, "window_manager", None)
    if wm and wm.poll() is None:
        wm.terminate()
        wm.wait(timeout=5)


def xprop(s, *args):
    result = subprocess.run(["xprop", *args], env=s.display.env, capture_output=True, text=True,
                            timeout=10)
    return result.stdout


def transient_for(s, window):
    """The window WM_TRANSIENT_FOR names, or None."""
    m = re.search(r"window id # (0x[0-9a-f]+)", xprop(s, "-id", str(window), "WM_TRANSIENT_FOR"))
    return int(m.group(1), 16) if m else None


def stacking(s):
    """The managed windows from bottom to top."""
    out = xprop(s, "-root", "_NET_CLIENT_LIST_STACKING")
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]


def check_above(s, upper, lower, what):
    order = wait_for(lambda: (lambda o: o if upper in o and lower in o else None)(stacking(s)),
                     5, what="both windows in the stacking list")
    check(order.index(upper) > order.index(lower), f"{what}: stacking {order}")


def new_box(s, program, *known):
    boxes = wait_for(lambda: s.other_windows(program, *known), 10, what="the message box")
    return boxes[0]


def run_with_openbox(case):
    def wrapped(s):
        start_window_manager(s)
        try:
            case(s)
        finally:
            stop_window_manager(s)
    return wrapped


def dialogs_stay_above_the_windows_they_block(s):
    program = s.start()
    window = s.wait_main_shown(pid=program.pid)

    # A question of the main window (Reset) points at the main window.
    s.click_frame(window, "Reset")
    box = new_box(s, program, window)
    check(transient_for(s, box) == window,
          f"the Reset box is transient for {transient_for(s, box)}, not the main window {window}")
    s.display.xdotool("windowraise", str(window))
    time.sleep(0.3)
    check_above(s, box, window, "the box stays above the main window")
    s.key("Escape")
    wait_for(lambda: not s.other_windows(program, window), 5, what="the box to close")

    # The macro manager points at the main window and stays above it.
    dialog = macro_cases.open_dialog(s, window, macro_cases.MENU_MACRO_MANAGER, "Macro Manager")
    check(transient_for(s, dialog) == window,
          f"the macro manager is transient for {transient_for(s, dialog)}, not {window}")
    s.display.xdotool("windowraise", str(window))
    s.display.xdotool("windowactivate", str(window), check=False)
    time.sleep(0.3)
    check_above(s, dialog, window, "the macro manager stays above the main window")

    # Its Delete question points at the macro manager, and Return on the
    # focused OK answers it.
    s.click_item(dialog, MANAGER_SKIN, "BUTTON_New")
    time.sleep(0.2)
    s.key("m", "Return")
    s.click_item(dialog, MANAGER_SKIN, "BUTTON_Delete")
    box = new_box(s, program, window, dialog)
    check(transient_for(s, box) == dialog,
          f"the Delete box is transient for {transient_for(s, box)}, not the dialog {dialog}")
    check_above(s, box, dialog, "the box stays above the macro manager")
    s.key("Return")
    wait_for(lambda: not s.other_windows(program, window, dialog), 5,
             what="Return to answer the box")

    # Escape outside the name field cancels the macro manager.
    s.key("Escape")
    macro_cases.wait_closed(s, "Macro Manager")


STAY_ABOVE = run_with_openbox(dialogs_stay_above_the_windows_they_block)

CASES = {
    "dialogs_stay_above_the_windows_they_block": STAY_ABOVE,
}

if __name__ == "__main__":
    sys.exit(harness.run(CASES))
