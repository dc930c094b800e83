#!/usr/bin/env python3
"""The main window under X11 with Qt's scale factor at 2: it is drawn from the
skin's 2x pictures, pixel for pixel, with its captions at device resolution,
not enlarged from the 1x pictures. The crispness of its button list is
printed beside a GTK window's at the same scale."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import scale_pictures as pictures  # noqa: E402
from harness import PANEL_TITLE, Failure, Skip, check, wait_for  # noqa: E402

SCALE = 2


def screenshot(display):
    out = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=display.env,
                         capture_output=True, timeout=30)
    check(out.returncode == 0, f"import failed: {out.stderr.decode(errors='replace')}")
    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"halvorn-shot-{os.getpid()}.ppm")
    with open(path, "wb") as f:
        f.write(out.stdout)
    try:
        return pictures.read_picture(path)
    finally:
        os.unlink(path)


def x11_scale_two_draws_the_2x_pictures(s):
    program = s.start(env=dict(s.env, QT_SCALE_FACTOR=str(SCALE)))
    main = s.wait_main_shown(pid=program.pid)
    # The simulated mouse's panel goes aside (there is no window manager).
    for panel in s.display.windows(f"^{PANEL_TITLE}$", pid=program.pid):
        s.display.xdotool("windowmove", str(panel), "2400", "0")
    s.display.xdotool("windowmove", str(main), "0", "0")
    time.sleep(1.0)
    x, y, w, h = s.display.geometry(main)
    check((w, h) == (980 * SCALE, 640 * SCALE), f"the main window is {w}x{h}")
    # A loaded machine may take a while to draw and shape the moved window.
    shot, compared, bad = pictures.settled(lambda: screenshot(s.display), (x, y), s.skins, SCALE)
    check(compared > 400000, f"only {compared} pixels could be compared")
    check(not bad, f"{len(bad)} pixels differ from the 2x pictures, as (x, y, shown, file): "
          f"{[b for b in bad if b][:8]}")
    rows = pictures.button_list_rect(s.skins, (x, y), SCALE)
    share = pictures.uniform_share(shot, rows)
    pictures.save_crop(shot, (x, y, w, h), "x11-scale2-window.png")
    pictures.save_crop(shot, rows, "x11-scale2-buttons.png")
    # An enlarged 1x picture has every block uniform.
    check(share < 0.97, f"{share:.3f} of the button list's 2x2 blocks are uniform: enlarged")

    reference = None
    gtk = pictures.start_gtk_reference(
        lambda args: subprocess.Popen(args, env=dict(s.display.env, GDK_SCALE=str(SCALE)),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    if gtk is not None:
        try:
            window = wait_for(lambda: s.display.windows("^Crisp reference$"), 20,
                              what="the GTK reference")[0]
            s.display.xdotool("windowmove", str(window), "2000", "900")
            time.sleep(1.0)
            gx, gy, gw, gh = s.display.geometry(window)
            gshot = screenshot(s.display)
            reference = pictures.uniform_share(gshot, (gx, gy, gw, gh))
            pictures.save_crop(gshot, (gx, gy, gw, gh), "x11-scale2-gtk.png")
        finally:
            harness.stop_processes(gtk)
    pictures.report("X11, QT_SCALE_FACTOR=2", compared, bad, share, reference)


CASES = {
    "x11_scale_two_draws_the_2x_pictures": x11_scale_two_draws_the_2x_pictures,
}


def main():
    return harness.run(CASES, session=lambda: harness.Session(tray=False, size="3200x1800x24"))


if __name__ == "__main__":
    sys.exit(main())
