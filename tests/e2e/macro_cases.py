#!/usr/bin/env python3
"""End-to-end cases of the assignment dialogs: a key combination typed into
the combo-key dialog and a macro recorded in the macro manager reach the
simulated mouse through Apply. The manager's OK gives the button the macro
selected in it (the menu's own macro-select entry is kept hidden)."""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import check, wait_for  # noqa: E402

COMBO_SKIN = "skin_combo.ini"
MANAGER_SKIN = "skin_macro_manager.ini"
BUTTON = 2  # the third button: another one keeps Click
# Positions of the entries in the function menu (hidden ones not counted).
MENU_MACRO_MANAGER = 0
MENU_COMBO_KEY = 7
# The codes the mouse receives for the keys used here.
DEVICE_L_CTRL = 58
DEVICE_A = 31
DEVICE_C = 48
DEVICE_X = 47
DEVICE_Y = 22


def open_dialog(s, window, menu_position, title):
    """Opens the function menu of the button and picks an entry with the
    keyboard; returns the dialog window."""
    s.click_page(window, harness.BUTTON_PAGE_SKIN, f"Btn{BUTTON + 1}")
    time.sleep(0.5)
    s.key(*(["Down"] * (menu_position + 1)), "Return")
    dialog = wait_for(lambda: s.display.windows(f"^{title}$"), 10, what=f"the {title} dialog")[0]
    time.sleep(0.3)
    return dialog


def wait_closed(s, title):
    wait_for(lambda: not s.display.windows(f"^{title}$"), 5, what=f"the {title} dialog to close")


def mouse_events(s):
    button = s.mouse_state()["buttons"][BUTTON]
    if button.get("kind") != "sequence":
        return None
    return [(e["key"], e["press"]) for e in button["events"]]


def button_text(s):
    """The caption the button page gives the button, as the profile files
    hold it after Apply (any of the five: the shown profile was saved)."""
    tool = os.path.join(s.build_dir, "halvorn-mousectl")
    if not os.access(tool, os.X_OK):
        return None
    texts = []
    for n in range(1, 6):
        path = os.path.join(s.home, "config", f"Default{n}.pro")
        result = subprocess.run([tool, "--home", s.home, "profile", "show", path, "--json"],
                                capture_output=True, text=True, timeout=10)
        if result.returncode == 0:
            texts.append(json.loads(result.stdout)["buttons"][BUTTON]["text"])
    return texts


def apply_and_expect(s, window, events, caption):
    """Apply: the mouse's button then plays `events` and the saved profile
    gives the button `caption`."""
    s.click_frame(window, "BUTTON_APPLY")
    try:
        wait_for(lambda: mouse_events(s) == events, 10, what="the button's events in the mouse")
    except harness.Failure as failure:
        raise harness.Failure(f"{failure}; the mouse has {mouse_events(s)}") from None
    texts = button_text(s)
    if texts is not None:
        check(caption in texts, f"the button reads {texts}")


def combo_key_reaches_the_mouse(s):
    program = s.start()
    window = s.wait_main_shown(pid=program.pid)
    dialog = open_dialog(s, window, MENU_COMBO_KEY, "Combo Key")
    # The key field has the focus and the dialog the keyboard.
    s.key("a")
    s.click_item(dialog, COMBO_SKIN, "Ctrl")
    s.click_item(dialog, COMBO_SKIN, "BUTTON_OK")
    wait_closed(s, "Combo Key")
    apply_and_expect(s, window, [(DEVICE_L_CTRL, True), (DEVICE_A, True), (DEVICE_A, False),
                                 (DEVICE_L_CTRL, False)], "Ctrl+A")


def recorded_macro_reaches_the_mouse(s):
    program = s.start()
    window = s.wait_main_shown(pid=program.pid)
    dialog = open_dialog(s, window, MENU_MACRO_MANAGER, "Macro Manager")
    s.click_item(dialog, MANAGER_SKIN, "BUTTON_New")
    time.sleep(0.2)
    s.key("r", "e", "c", "Return")
    s.click_item(dialog, MANAGER_SKIN, "BUTTON_Start_Record")
    time.sleep(0.2)
    s.key("x", "y")
    s.click_item(dialog, MANAGER_SKIN, "BUTTON_Start_Record")
    s.click_item(dialog, MANAGER_SKIN, "BUTTON_OK")
    wait_closed(s, "Macro Manager")

    macro_file = os.path.join(s.home, "config", "macro.rux")
    with open(macro_file, "rb") as f:
        data = f.read()
    check(len(data) == 8804 and data[0] == 1, "macro.rux does not hold the one macro")
    check(data[2:8].decode("utf-16-le") == "rec", f"the macro is named {data[2:8]!r}")

    apply_and_expect(s, window, [(DEVICE_X, True), (DEVICE_X, False), (DEVICE_Y, True),
                                 (DEVICE_Y, False)], "rec")


def held_key_is_recorded_once(s):
    """A key held for two seconds repeats (under X11 as release and press
    pairs); the macro still gets one press and one release."""
    program = s.start()
    window = s.wait_main_shown(pid=program.pid)
    dialog = open_dialog(s, window, MENU_MACRO_MANAGER, "Macro Manager")
    s.click_item(dialog, MANAGER_SKIN, "BUTTON_New")
    time.sleep(0.2)
    s.key("h", "o", "l", "d", "Return")
    s.click_item(dialog, MANAGER_SKIN, "BUTTON_Start_Record")
    time.sleep(0.2)
    s.display.xdotool("keydown", "c")
    time.sleep(2.0)
    s.display.xdotool("keyup", "c")
    time.sleep(0.3)
    s.click_item(dialog, MANAGER_SKIN, "BUTTON_Start_Record")
    s.click_item(dialog, MANAGER_SKIN, "BUTTON_OK")
    wait_closed(s, "Macro Manager")
    apply_and_expect(s, window, [(DEVICE_C, True), (DEVICE_C, False)], "hold")


CASES = {
    "combo_key_reaches_the_mouse": combo_key_reaches_the_mouse,
    "recorded_macro_reaches_the_mouse": recorded_macro_reaches_the_mouse,
    "held_key_is_recorded_once": held_key_is_recorded_once,
}

if __name__ == "__main__":
    sys.exit(harness.run(CASES))
