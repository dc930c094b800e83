#!/usr/bin/env python3
"""Crops of the main window's button list (button 3's caption among its
rows) on headless sway at the output scales 1, 1.25, 1.5 and 2, each beside
the same kind of text area of another mouse program: the rows of Solaar's
rule editor (Solaar from Debian; without it, a small GTK window of the same
captions). One PNG per scale, the program's crop on the left, and
crispness.txt with the figures of each crop: the share of 2x2 blocks of
device pixels that are one colour (every block of a picture enlarged from
its 1x pixels is) and the steep one-pixel brightness steps (a picture
enlarged smoothly has few).

usage: scale_crops.py BUILD_DIR OUT_DIR [SCALE...]
"""

import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "wayland"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import compositors  # noqa: E402
import scale_pictures as pictures  # noqa: E402
import wayland_cases  # noqa: E402
from harness import wait_for  # noqa: E402

SCALES = ["1", "1.25", "1.5", "2"]
LAYOUT = (1280, 800)  # the output in layout units at every scale
# The rule editor's rows, in layout units of its window: below its two
# buttons, as many rows as there are.
RULE_ROWS = (0, 50, 500, 240)
GAP = 24  # device pixels between the two crops


def device_rect(rect, scale):
    """A rectangle of layout units as device pixels, each edge rounded."""
    x, y, w, h = rect
    left, top = round(x * scale), round(y * scale)
    return left, top, round((x + w) * scale) - left, round((y + h) * scale) - top


def figures(shot, rect):
    return pictures.uniform_share(shot, rect), pictures.steep_steps(shot, rect)


def program_crop(comp, run, scale, name):
    """The button list of the program's main window; its device rectangle."""
    run.start()
    rect = run.wait_main()
    comp.pointer().move(2, 2)  # no row under the pointer
    time.sleep(1.5)
    shot = comp.screenshot()
    # The list in layout units, its page's place in the window included.
    x, y, w, h = pictures.button_list_rect(run.skins, (0, 0), 1)
    units = (rect[0] + x, rect[1] + y, w, h)
    crop = device_rect(units, scale)
    pictures.save_crop(shot, crop, name)
    comp.swaymsg("command", '[app_id="halvorn-mouse"] move to workspace 8')
    return shot, crop


def solaar_crop(comp, scale, name):
    """The rows of Solaar's rule editor, or of the GTK reference window when
    Solaar is not installed; (what it is, screenshot, device rectangle)."""
    if shutil.which("solaar"):
        comp.popen(["solaar", "--window=show"], env={"GDK_BACKEND": "wayland"},
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        main = wait_for(lambda: comp.find_window(app_id="solaar", name="solaar"), 30,
                        what="Solaar's window")["rect"]
        time.sleep(1.0)
        # Its Rule Editor button is in the bottom-right corner.
        comp.pointer().click(main["x"] + main["width"] - 70, main["y"] + main["height"] - 25)
        title, what, rows = "Solaar Rule Editor", "Solaar rule editor", RULE_ROWS
        wait_for(lambda: comp.find_window(name=title), 30, what="Solaar's rule editor")
        comp.swaymsg("command", '[title="^solaar$"] move to workspace 7')
    else:
        pictures.start_gtk_reference(lambda args: comp.popen(args, env={"GDK_BACKEND": "wayland"}))
        title, what, rows = "Crisp reference", "GTK reference", (0, 0, 300, 450)
        wait_for(lambda: comp.find_window(name=title), 30, what="the GTK reference")
    comp.pointer().move(LAYOUT[0] - 2, LAYOUT[1] - 2)
    time.sleep(1.5)
    window = comp.find_window(name=title)["rect"]
    shot = comp.screenshot()
    crop = device_rect((window["x"] + rows[0], window["y"] + rows[1], rows[2], rows[3]), scale)
    pictures.save_crop(shot, crop, name)
    return what, shot, crop


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    scales = sys.argv[3:] or SCALES
    # Where the harness's run of the program finds it.
    os.environ["HALVORN_MOUSE_PROGRAM"] = os.path.join(build, "halvorn-mouse")
    os.makedirs(out, exist_ok=True)
    os.environ["HALVORN_SCALE_SHOTS"] = out  # where save_crop keeps the crops
    lines = ["Crispness of each crop: uniform 2x2 blocks (share of all blocks), steep "
             "one-pixel brightness steps (count, and per 1000 device pixels).", ""]
    for text in scales:
        scale = float(text)
        size = (round(LAYOUT[0] * scale), round(LAYOUT[1] * scale))
        ours, theirs = f".program-{text}.png", f".other-{text}.png"
        with compositors.start("sway", size=size, scale=scale) as comp:
            shot, crop = program_crop(comp, wayland_cases.Run(comp), scale, ours)
            share, steep = figures(shot, crop)
            name, oshot, ocrop = solaar_crop(comp, scale, theirs)
            oshare, osteep = figures(oshot, ocrop)
        side = os.path.join(out, f"scale-{text}.png")
        ours, theirs = os.path.join(out, ours), os.path.join(out, theirs)
        subprocess.run(["convert", "-background", "#808080", ours, "-size", f"{GAP}x1",
                        "xc:#808080", theirs, "+append", side], timeout=30, check=True)
        os.unlink(ours)
        os.unlink(theirs)
        for what, rect, s, n in (("halvorn-mouse button list", crop, share, steep),
                                 (name, ocrop, oshare, osteep)):
            density = 1000 * n / (rect[2] * rect[3])
            lines.append(f"scale {text}: {what} ({rect[2]}x{rect[3]} device pixels): uniform "
                         f"2x2 blocks {s:.3f}, steep steps {n} ({density:.1f} per 1000 pixels)")
        print(lines[-2], lines[-1], sep="\n", flush=True)
    with open(os.path.join(out, "crispness.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"Crops in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
