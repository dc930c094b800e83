#!/usr/bin/env python3
"""End-to-end cases of the program scaled on X11 (QT_SCALE_FACTOR): the
function menu opens beside button 3's caption in the skin's frame after a
quick and after a slow click; a window larger than the screen at the
desktop's scale opens wholly on it, drawn smaller, down to one screen pixel
per skin pixel."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import BUTTON_PAGE_SKIN, check, read_skin, wait_for  # noqa: E402

WINDOW = (980, 640)  # the main window in the skin's pixels
BUTTON = 3


def is_green(r, g, b):
    return g >= 160 and r <= 100 and b <= 100


def green_share(pixels):
    """Share of green pixels in raw RGB bytes."""
    count = len(pixels) // 3
    green = sum(is_green(*pixels[i * 3:i * 3 + 3]) for i in range(count))
    return green / max(count, 1)


def start_scaled(s, factor):
    program = s.start(env=dict(s.env, QT_SCALE_FACTOR=str(factor)))
    main = s.wait_main_shown(pid=program.pid)
    time.sleep(0.5)
    return program, main


def click(s, point, kind):
    """A quick click (pressed and let go at once) or a slow one."""
    s.display.move(*point)
    if kind == "quick":
        s.display.xdotool("click", "1")
    else:
        s.display.xdotool("mousedown", "1")
        time.sleep(0.6)
        s.display.xdotool("mouseup", "1")


def menu_beside_caption(s, program, main, factor):
    """Opens the function menu from button 3's caption with a quick and with
    a slow click; each time it lies one skin pixel right of the caption, level
    with its top edge plus one, and its top and left edges are the skin's
    green frame."""
    wx, wy, _, _ = s.display.geometry(main)
    px, py = s.page_offset()
    bx, by, bw, bh = read_skin(s.skins, BUTTON_PAGE_SKIN)[f"Btn{BUTTON}"]
    caption = (wx + round((px + bx + bw // 2) * factor), wy + round((py + by + bh // 2) * factor))
    corner = (wx + round((px + bx + bw + 1) * factor), wy + round((py + by + 1) * factor))
    edge = max(1, int(factor))  # the frame's one skin pixel in screen pixels
    for kind in ("quick", "slow"):
        click(s, caption, kind)
        menu = wait_for(lambda: s.other_windows(program, main), 5,
                        what=f"the function menu after a {kind} click")[0]
        time.sleep(0.5)  # drawn
        mx, my, mw, mh = s.display.geometry(menu)
        check(abs(mx - corner[0]) <= 2 and abs(my - corner[1]) <= 2,
              f"scale {factor}, {kind} click: the menu is at ({mx}, {my}), not beside the "
              f"caption at {corner}")
        top = harness.grab_pixels(s.display, menu, (4 * edge, 0, mw - 8 * edge, edge))
        left = harness.grab_pixels(s.display, menu, (0, 4 * edge, edge, mh - 8 * edge))
        check(green_share(top) > 0.9 and green_share(left) > 0.9,
              f"scale {factor}, {kind} click: the menu has no green frame "
              f"(top {green_share(top):.2f}, left {green_share(left):.2f})")
        s.key("Escape")
        wait_for(lambda: not s.other_windows(program, main), 5, what="the menu to close")


def function_menu_at_scale(factor):
    """QT_SCALE_FACTOR=`factor` on a screen of 1280x1024 skin pixels: the
    window is the skin's size times the factor and the menu opens beside the
    caption after both clicks."""
    def case(s):
        program, main = start_scaled(s, factor)
        _, _, w, h = s.display.geometry(main)
        check(abs(w - WINDOW[0] * factor) <= 1 and abs(h - WINDOW[1] * factor) <= 1,
              f"the window is {w}x{h} at scale {factor}")
        menu_beside_caption(s, program, main, factor)

    case.screen_size = f"{round(1280 * factor)}x{round(1024 * factor)}x24"
    return case


def fits(rect, screen):
    """Whether `rect` (x, y, w, h) lies wholly on a screen (w, h), is the
    window's shape and is as large as fits: one side (nearly) fills it."""
    x, y, w, h = rect
    on_screen = x >= 0 and y >= 0 and x + w <= screen[0] and y + h <= screen[1]
    shape = abs(w * WINDOW[1] - h * WINDOW[0]) <= 2 * WINDOW[0]
    largest = w >= screen[0] * 0.95 or h >= screen[1] * 0.95
    return on_screen and shape and largest


def window_fits_small_screen(s):
    """QT_SCALE_FACTOR=1.5 on a 1280x720 screen: 980x640 at 1.5 is 1470x960,
    larger than the screen. The window opens wholly on it, as large as fits,
    and its menu still opens beside the caption."""
    program, main = start_scaled(s, 1.5)
    rect = s.display.geometry(main)
    check(fits(rect, (1280, 720)), f"on a 1280x720 screen the window lies at {rect}")
    menu_beside_caption(s, program, main, rect[3] / WINDOW[1])


window_fits_small_screen.screen_size = "1280x720x24"


def window_too_large_keeps_its_title_on_screen(s):
    """QT_SCALE_FACTOR=1.5 on a 1024x600 screen would need less than one
    screen pixel per skin pixel: the window stays at one to one, its top-left
    corner (the title) on the screen rather than centred above it."""
    _, main = start_scaled(s, 1.5)
    x, y, w, h = s.display.geometry(main)
    check((w, h) == WINDOW and x >= 0 and y == 0 and x + w <= 1024,
          f"on a 1024x600 screen the window lies at {(x, y, w, h)}")


window_too_large_keeps_its_title_on_screen.screen_size = "1024x600x24"

CASES = {
    "x11_function_menu_at_scale_125": function_menu_at_scale(1.25),
    "x11_function_menu_at_scale_150": function_menu_at_scale(1.5),
    "x11_function_menu_at_scale_200": function_menu_at_scale(2),
    "x11_window_fits_small_screen": window_fits_small_screen,
    "x11_window_too_large_keeps_its_title_on_screen": window_too_large_keeps_its_title_on_screen,
}

if __name__ == "__main__":
    sys.exit(harness.run(CASES))
