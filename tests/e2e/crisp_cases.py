#!/usr/bin/env python3
"""The main window under X11 with Qt's scale factor at 2: it is drawn from the
skin's 2x pictures, pixel for pixel, with its captions at device resolution,
not enlarged from the 1x pictures. The crispness of its button list is
printed beside a GTK window's at the same scale. The function menu's captions
are drawn at device resolution too, and the dialogs, the message box and the
profile window equal their 2x pictures."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import macro_cases  # noqa: E402
import scale_pictures as pictures  # noqa: E402
from harness import BUTTON_PAGE_SKIN, PANEL_TITLE, Failure, Skip, check, wait_for  # noqa: E402

SCALE = 2


def from_function_menu(position, title):
    """Opens a dialog through the entry at `position` of button 3's function
    menu."""
    return lambda s, program, main: macro_cases.open_dialog(s, main, position, title)


def from_frame(item):
    """Opens a window through an item of the main window's frame while the
    simulated mouse's panel is the active window (without a window manager a
    click does not make the main window active): the window still opens
    over the main window, which asks for it, not over the active one."""
    def opener(s, program, main):
        for panel in s.display.windows(f"^{PANEL_TITLE}$", pid=program.pid):
            s.display.xdotool("windowfocus", "--sync", str(panel), check=False)
        s.click_frame(main, item)
        window = wait_for(lambda: s.other_windows(program, main), 10,
                          what=f"the window {item} opens")[0]
        time.sleep(0.3)
        return window
    return opener


# Windows drawn from their own skins: what each is called, its skin, how it
# opens and the captions judged for crispness. Each closes by its Cancel (the
# combo key dialog takes Escape as a key).
DIALOGS = [("Macro Manager", macro_cases.MANAGER_SKIN,
            from_function_menu(macro_cases.MENU_MACRO_MANAGER, "Macro Manager"),
            ["Caption Title"]),
           ("Combo Key", macro_cases.COMBO_SKIN,
            from_function_menu(macro_cases.MENU_COMBO_KEY, "Combo Key"), ["Caption Title"]),
           ("message box", pictures.MESSAGE_SKIN, from_frame("Reset"),
            ["Caption Title", "Caption Message"]),
           ("profile window", pictures.PROFILE_SKIN, from_frame("Edit"),
            ["Caption Title", "Caption Name"])]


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


def start_at_scale_two(s):
    """The program at Qt's scale factor 2, its main window in the top-left
    corner; (program, main window)."""
    program = s.start(env=dict(s.env, QT_SCALE_FACTOR=str(SCALE)))
    main = s.wait_main_shown(pid=program.pid)
    # The simulated mouse's panel goes aside (there is no window manager).
    for panel in s.display.windows(f"^{PANEL_TITLE}$", pid=program.pid):
        s.display.xdotool("windowmove", str(panel), "2400", "0")
    s.display.xdotool("windowmove", str(main), "0", "0")
    time.sleep(1.0)
    s.scale = SCALE  # skin points on the screen
    return program, main


def x11_scale_two_draws_the_2x_pictures(s):
    program, main = start_at_scale_two(s)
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


def x11_scale_two_menu_and_dialogs(s):
    """The function menu and the windows of DIALOGS at Qt's scale factor 2:
    the menu's frame is two device pixels of the skin's green and its
    captions are drawn at device resolution; each window opens centred over
    the main window and equals its 2x pictures outside its controls, its
    captions drawn at device resolution."""
    program, main = start_at_scale_two(s)
    s.click_page(main, BUTTON_PAGE_SKIN, f"Btn{macro_cases.BUTTON + 1}")
    menu = wait_for(lambda: s.other_windows(program, main), 5, what="the function menu")[0]
    time.sleep(0.5)  # drawn
    shot = screenshot(s.display)
    rect = s.display.geometry(menu)
    share, steep = pictures.menu_figures(shot, rect, SCALE, "x11 function menu")
    pictures.save_crop(shot, rect, "x11-scale2-menu.png")
    s.key("Escape")
    wait_for(lambda: not s.other_windows(program, main), 5, what="the menu to close")
    mx, my, mw, mh = s.display.geometry(main)
    for title, skin, opener, captions in DIALOGS:
        dialog = opener(s, program, main)
        x, y, w, h = s.display.geometry(dialog)
        # Without a window manager the program places it: centred over the
        # main window, to the unit (integer division in window units).
        check(abs(2 * x + w - 2 * mx - mw) <= 2 * SCALE and
              abs(2 * y + h - 2 * my - mh) <= 2 * SCALE,
              f"{title} at {(x, y, w, h)} is not centred over the main window {(mx, my, mw, mh)}")
        _, compared, bad = pictures.settled(lambda: screenshot(s.display), (x, y), s.skins, SCALE,
                                            differences=pictures.skin_differences_of(skin))
        check(compared > 100000, f"{title}: only {compared} pixels could be compared")
        check(not bad, f"{title}: {len(bad)} pixels differ from the 2x pictures, as (x, y, shown, "
              f"file): {[b for b in bad if b][:8]}")
        shot = screenshot(s.display)
        pictures.save_crop(shot, (x, y, w, h), f"x11-scale2-{skin[5:-4]}.png")
        figures = pictures.window_caption_figures(shot, (x, y), s.skins, skin, captions, SCALE,
                                                  title)
        print(f"X11, QT_SCALE_FACTOR=2, {title}: {compared} pixels compared with the 2x "
              f"pictures, none differ; {figures}")
        s.click_item(dialog, skin, "BUTTON_CANCEL")
        wait_for(lambda: not s.other_windows(program, main), 5, what=f"the {title} to close")
    print(f"X11, QT_SCALE_FACTOR=2, function menu: uniform 2x2 blocks in its captions "
          f"{share:.3f}, steep steps {steep}")


CASES = {
    "x11_scale_two_draws_the_2x_pictures": x11_scale_two_draws_the_2x_pictures,
    "x11_scale_two_menu_and_dialogs": x11_scale_two_menu_and_dialogs,
}


def main():
    return harness.run(CASES, session=lambda: harness.Session(tray=False, size="3200x1800x24"))


if __name__ == "__main__":
    sys.exit(main())
