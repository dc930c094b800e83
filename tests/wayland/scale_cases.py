#!/usr/bin/env python3
"""The main window on headless sway with its output at scale 2: it is drawn
from the skin's 2x pictures, pixel for pixel, its cut corners at device
pixels, its captions at device resolution. The crispness of its button list
is printed beside a GTK window's on the same output."""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import harness  # noqa: E402
import scale_pictures as pictures  # noqa: E402
from harness import Failure, Skip, check, wait_for  # noqa: E402
from wayland_cases import APP_ID, on  # noqa: E402

SCALE = 2


@on("sway", size=(1280 * SCALE, 800 * SCALE), scale=SCALE)
def sway_scale_two_draws_the_2x_pictures(comp, r):
    r.start()
    rect = r.wait_main()
    check(rect[2:] == (980, 640), f"the main window is {rect[2]}x{rect[3]} units, not 980x640")
    time.sleep(0.5)
    origin = (rect[0] * SCALE, rect[1] * SCALE)
    shot, compared, bad = pictures.settled(comp.screenshot, origin, r.skins, SCALE)
    check(shot[:2] == (1280 * SCALE, 800 * SCALE), f"the screenshot is {shot[0]}x{shot[1]}")
    check(compared > 400000, f"only {compared} pixels could be compared")
    check(not bad, f"{len(bad)} pixels differ from the 2x pictures, as (x, y, shown, file): "
          f"{[b for b in bad if b][:8]}")
    rows = pictures.button_list_rect(r.skins, origin, SCALE)
    share = pictures.uniform_share(shot, rows)
    pictures.save_crop(shot, (*origin, 980 * SCALE, 640 * SCALE), "sway-scale2-window.png")
    pictures.save_crop(shot, rows, "sway-scale2-buttons.png")
    check(share < 0.97, f"{share:.3f} of the button list's 2x2 blocks are uniform: enlarged")

    reference = None
    gtk = pictures.start_gtk_reference(
        lambda args: comp.popen(args, env={"GDK_BACKEND": "wayland"}))
    if gtk is not None:
        comp.swaymsg("command", f'[app_id="{APP_ID}"] move to workspace 8')
        node = wait_for(lambda: comp.find_window(name="Crisp reference"), 20,
                        what="the GTK reference")
        time.sleep(1.0)
        node = comp.find_window(name="Crisp reference") or node
        g = node["rect"]
        gshot = comp.screenshot()
        grect = (g["x"] * SCALE, g["y"] * SCALE, min(g["width"], 300) * SCALE,
                 min(g["height"], 450) * SCALE)
        reference = pictures.uniform_share(gshot, grect)
        pictures.save_crop(gshot, grect, "sway-scale2-gtk.png")
    pictures.report("sway, output scale 2", compared, bad, share, reference)


CASES = {
    "sway_scale_two_draws_the_2x_pictures": sway_scale_two_draws_the_2x_pictures,
}


def main():
    return harness.run(CASES, session=False)


if __name__ == "__main__":
    sys.exit(main())
