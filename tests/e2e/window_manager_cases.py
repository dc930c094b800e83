#!/usr/bin/env python3
"""End-to-end cases of the main window with and without a window manager:
a drag on the skin's title moves the window on a bare X server (the program
moves it) and under openbox (the window manager moves it, asked through
_NET_WM_MOVERESIZE), the skin's minimise button minimises it under openbox,
and the combination dialog captures Alt+Tab, which openbox keeps for
itself, once it holds the keyboard."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dialog_cases  # noqa: E402
import harness  # noqa: E402
import macro_cases  # noqa: E402
from harness import check, wait_for  # noqa: E402


def drag_title(s, window, dx, dy):
    """Drags the window by a point of its title bar with no control under it."""
    x, y, _, _ = s.display.geometry(window)
    s.display.move(x + 300, y + 12)
    s.display.xdotool("mousedown", "1")
    time.sleep(0.2)
    for i in range(1, 11):
        s.display.xdotool("mousemove", str(x + 300 + dx * i // 10), str(y + 12 + dy * i // 10))
        time.sleep(0.03)
    time.sleep(0.2)
    s.display.xdotool("mouseup", "1")


def title_drag_moves_the_window(s):
    program = s.start()
    window = s.wait_main_shown(pid=program.pid)
    time.sleep(0.3)
    before = s.display.geometry(window)
    drag_title(s, window, -80, 60)
    after = wait_for(lambda: (lambda g: g if g[:2] != before[:2] else None)(
        s.display.geometry(window)), 5, what="the window to move")
    check(abs(after[0] - (before[0] - 80)) <= 4 and abs(after[1] - (before[1] + 60)) <= 4,
          f"dragged by (-80, +60) from {before[:2]}, the window is at {after[:2]}")


def minimise_button_minimises(s):
    program = s.start()
    window = s.wait_main_shown(pid=program.pid)
    time.sleep(0.3)
    s.click_frame(window, "BUTTON_MIN")
    wait_for(lambda: "_NET_WM_STATE_HIDDEN" in dialog_cases.xprop(s, "-id", str(window),
                                                                   "_NET_WM_STATE"),
             5, what="the window to be minimised")


COMBO_SKIN = macro_cases.COMBO_SKIN
DEVICE_TAB = 16
AMBER = (0xF0, 0xC0, 0x40)


def limit_line_pixels(s, dialog):
    """Pixels in the amber of the dialog's line that says the desktop keeps
    keys for itself."""
    x, y, w, h = harness.read_skin(s.skins, COMBO_SKIN)["Caption Capture Limit"]
    rgb = harness.grab_pixels(s.display, dialog, (x, y, w, h))
    return sum(1 for i in range(0, len(rgb), 3)
               if all(abs(c - a) <= 40 for c, a in zip(rgb[i:i + 3], AMBER)))


def combo_dialog_captures_alt_tab(s):
    """Alt+Tab in the combination dialog's key field gives the button Tab:
    the dialog holds the keyboard, the line about keys the desktop keeps
    goes once it does, and the window manager does not switch windows."""
    program = s.start()
    window = s.wait_main_shown(pid=program.pid)
    dialog = macro_cases.open_dialog(s, window, macro_cases.MENU_COMBO_KEY, "Combo Key")
    wait_for(lambda: limit_line_pixels(s, dialog) == 0, 5,
             what="the line about kept keys to go")
    s.key("alt+Tab")
    time.sleep(0.3)
    s.click_item(dialog, COMBO_SKIN, "BUTTON_OK")
    macro_cases.wait_closed(s, "Combo Key")
    macro_cases.apply_and_expect(s, window, [(DEVICE_TAB, True), (DEVICE_TAB, False)], "TAB")


CASES = {
    "title_drag_moves_the_window_on_bare_x": title_drag_moves_the_window,
    "title_drag_moves_the_window_with_openbox": dialog_cases.run_with_openbox(
        title_drag_moves_the_window),
    "minimise_button_minimises_with_openbox": dialog_cases.run_with_openbox(
        minimise_button_minimises),
    "combo_dialog_captures_alt_tab_on_bare_x": combo_dialog_captures_alt_tab,
    "combo_dialog_captures_alt_tab_with_openbox": dialog_cases.run_with_openbox(
        combo_dialog_captures_alt_tab),
}

if __name__ == "__main__":
    sys.exit(harness.run(CASES))
