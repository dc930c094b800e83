#!/usr/bin/env python3
"""Shots of the skinned popup menus of the real program over a busy desktop:
the function menu with a submenu open, and the language menu. Runs the
program with the simulated receiver on a private Xvfb (the end-to-end
harness), with a colourful picture as the desktop background so that the
blurred, darkened copy of the screen behind each menu shows.

usage: menus.py BUILD_DIR OUT_DIR
"""

import os
import subprocess
import sys
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402


def busy_background(path, width=1280, height=1024):
    """A picture with sharp stripes, rings and a gradient: every kind of
    detail the blur should soften."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            ring = ((x - 640) ** 2 + (y - 512) ** 2) // 1800 % 2
            stripe = (x // 24 + y // 24) % 2
            r = (x * 255 // width) if stripe else 250
            g = 220 if ring else (y * 255 // height)
            b = 40 if (x // 64) % 2 else 200
            row += bytes((r, g, b))
        rows.append(bytes(row))
    with open(path, "wb") as f:
        f.write(f"P6 {width} {height} 255\n".encode())
        f.writelines(rows)


def shot(s, path, crop=None):
    args = ["import", "-window", "root"]
    if crop:
        x, y, w, h = crop
        args += ["-crop", f"{w}x{h}+{max(x, 0)}+{max(y, 0)}"]
    subprocess.run(args + [path], env=s.display.env, check=True, timeout=30)


def main():
    build, out = sys.argv[1], sys.argv[2]
    program = os.path.join(os.path.abspath(build), "halvorn-mouse")
    with harness.Session(program) as s:
        background = os.path.join(s.dir, "busy.ppm")
        busy_background(background)
        # ImageMagick's display sets the picture as the root window's
        # background and leaves (with status 1 even when it succeeded).
        subprocess.run(["display", "-window", "root", background], env=s.display.env,
                       timeout=60)
        first = s.start()
        main = s.wait_main_shown(pid=first.pid)
        # Most of the window above the screen's top edge, so that the menu
        # of the lowest button opens mostly over the desktop below it.
        s.display.xdotool("windowmove", str(main), "330", "-500")
        time.sleep(0.8)
        wx, wy, ww, wh = s.display.geometry(main)

        # Button 10's function menu, and the Multimedia submenu beside it.
        s.click_page(main, harness.BUTTON_PAGE_SKIN, "Btn10")
        harness.wait_for(lambda: len(s.display.windows(".*", pid=first.pid)) > 3, 5,
                         what="the function menu")
        time.sleep(0.4)
        s.key(*(["Down"] * 10), "Right")
        time.sleep(0.6)
        shot(s, os.path.join(out, "menu-function.png"), (wx + 200, 0, 700, 640))
        s.key("Escape", "Escape")
        time.sleep(0.4)

        # The language menu below its item in the frame's title bar.
        s.display.xdotool("windowmove", str(main), "330", "60")
        time.sleep(0.8)
        wx, wy, ww, wh = s.display.geometry(main)
        s.click_frame(main, "Language")
        time.sleep(0.8)
        shot(s, os.path.join(out, "menu-language.png"), (wx + 560, wy, 420, 160))
        s.key("Escape")
    print(f"menu shots in {out}")


if __name__ == "__main__":
    try:
        main()
    except harness.Skip as skip:
        print(f"skipping the menu shots: {skip}")
