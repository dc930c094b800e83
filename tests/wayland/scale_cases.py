#!/usr/bin/env python3
"""The main window on headless sway with its output at scale 2: it is drawn
from the skin's 2x pictures, pixel for pixel, its cut corners at device
pixels, its captions at device resolution. The crispness of its button list
is printed beside a GTK window's on the same output. The function menu, the
macro manager, the message box and the profile window at scale 2, and the
window moved between outputs of scale 1 and 2, drawn each time from the
pictures of its output's scale."""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import harness  # noqa: E402
import scale_pictures as pictures  # noqa: E402
from harness import Failure, Skip, check, wait_for  # noqa: E402
import compositors  # noqa: E402
from wayland_cases import APP_ID, BUTTON, MANAGER_SKIN, MENU_MACRO_MANAGER, on  # noqa: E402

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


def menu_rect(shot, corner, scale):
    """The device rectangle of the menu whose green frame starts at layout
    point `corner`: as far as its top row and left column stay green."""
    sw, sh, _ = shot
    x, y = corner[0] * scale, corner[1] * scale
    green = lambda px, py: pictures.is_green(compositors.pixel(shot, px, py))  # noqa: E731
    right, bottom = x, y
    while right + 1 < sw and green(right + 1, y):
        right += 1
    while bottom + 1 < sh and green(x, bottom + 1):
        bottom += 1
    return x, y, right - x + 1, bottom - y + 1


def open_from_function_menu(position):
    """Opens a dialog through the entry at `position` of button 3's function
    menu, picked with the keyboard."""
    def opener(comp, r, rect, pointer, keyboard):
        px, py = r.page_offset()
        pointer.click(*r.item_point(rect, harness.BUTTON_PAGE_SKIN, f"Btn{BUTTON + 1}", (px, py)))
        wait_for(lambda: menu_rect(comp.screenshot(), menu_corner(r, rect), SCALE)[3] > 100, 8,
                 what="the function menu")
        for _ in range(position + 1):
            keyboard.press("down")
        keyboard.press("enter")
    return opener


def open_from_frame(item):
    """Opens a window through an item of the main window's frame."""
    return lambda comp, r, rect, pointer, keyboard: pointer.click(
        *r.item_point(rect, harness.FRAME_SKIN, item))


# Windows drawn from their own skins: what each is called, its skin, how it
# opens and the captions judged for crispness. Each closes by its Cancel.
DIALOGS = [("macro manager", MANAGER_SKIN, open_from_function_menu(MENU_MACRO_MANAGER),
            ["Caption Title"]),
           ("message box", pictures.MESSAGE_SKIN, open_from_frame("Reset"),
            ["Caption Title", "Caption Message"]),
           ("profile window", pictures.PROFILE_SKIN, open_from_frame("Edit"),
            ["Caption Title", "Caption Name"])]


def other_window(comp):
    """The program's window other than the main window and the simulated
    mouse's panel (a dialog or box), or None."""
    return next((w for w in comp.windows() if w.get("app_id") == APP_ID and
                 w.get("name") not in (harness.TITLE, harness.PANEL_TITLE)), None)


def menu_corner(r, rect):
    """The layout point where the function menu of button 3's caption
    starts: one skin pixel right of the caption, one below its top."""
    px, py = r.page_offset()
    bx, by, bw, _ = harness.read_skin(r.skins, harness.BUTTON_PAGE_SKIN)[f"Btn{BUTTON + 1}"]
    return rect[0] + px + bx + bw + 1, rect[1] + py + by + 1


@on("sway", size=(1280 * SCALE, 800 * SCALE), scale=SCALE)
def sway_scale_two_menu_and_dialog(comp, r):
    """On an output at scale 2 the function menu's frame is two device
    pixels of green and its captions are drawn at device resolution; each
    window of DIALOGS equals its 2x pictures outside its controls, its
    captions drawn at device resolution."""
    r.start()
    rect = r.wait_main()
    keyboard = comp.keyboard()
    pointer = comp.pointer()
    px, py = r.page_offset()
    corner = menu_corner(r, rect)
    pointer.click(*r.item_point(rect, harness.BUTTON_PAGE_SKIN, f"Btn{BUTTON + 1}", (px, py)))
    shot = wait_for(lambda: (lambda s: s if menu_rect(s, corner, SCALE)[3] > 100 else None)(
        comp.screenshot()), 8, what="the function menu")
    time.sleep(0.5)  # drawn
    shot = comp.screenshot()
    mrect = menu_rect(shot, corner, SCALE)
    share, steep = pictures.menu_figures(shot, mrect, SCALE, "sway function menu")
    pictures.save_crop(shot, mrect, "sway-scale2-menu.png")
    keyboard.press("esc")
    wait_for(lambda: menu_rect(comp.screenshot(), corner, SCALE)[3] < 100, 8,
             what="the function menu to close")
    for title, skin, opener, captions in DIALOGS:
        opener(comp, r, rect, pointer, keyboard)
        node = wait_for(lambda: other_window(comp), 10, what=f"the {title}")
        time.sleep(0.5)
        node = other_window(comp) or node
        origin = (node["rect"]["x"] * SCALE, node["rect"]["y"] * SCALE)
        shot, compared, bad = pictures.settled(comp.screenshot, origin, r.skins, SCALE,
                                               differences=pictures.skin_differences_of(skin))
        check(compared > 100000, f"only {compared} pixels of the {title} could be compared")
        check(not bad, f"{len(bad)} pixels of the {title} differ from the 2x pictures, as "
              f"(x, y, shown, file): {[b for b in bad if b][:8]}")
        pictures.save_crop(shot, (*origin, node["rect"]["width"] * SCALE,
                                  node["rect"]["height"] * SCALE), f"sway-scale2-{skin[5:-4]}.png")
        figures = pictures.window_caption_figures(shot, origin, r.skins, skin, captions, SCALE,
                                                  f"the {title}")
        print(f"sway, output scale 2: the {title}'s {compared} pixels equal the 2x pictures; "
              f"{figures}")
        pointer.click(*r.item_point((node["rect"]["x"], node["rect"]["y"]), skin, "BUTTON_CANCEL"))
        wait_for(lambda: not other_window(comp), 10, what=f"the {title} to close")
    print(f"sway, output scale 2, function menu: uniform 2x2 blocks in its captions "
          f"{share:.3f}, steep steps {steep}")


def output_shot(comp, output):
    """(width, height, rgb) of one output, in its own device pixels."""
    result = comp.run(["grim", "-o", output, "-t", "ppm", "-"], timeout=15, text=False)
    check(result.returncode == 0, f"grim -o {output} failed: "
          f"{result.stderr.decode(errors='replace')}")
    return compositors.read_ppm(result.stdout)


@on("sway", size=(1280, 800))
def sway_window_follows_the_scale_of_its_output(comp, r):
    """A second output at scale 2 beside the first at scale 1: the window
    moved there is drawn from the 2x pictures, pixel for pixel, and moved
    back from the 1x pictures again, each time within 15 s."""
    comp.swaymsg("command", "create_output")
    second = wait_for(lambda: next((o["name"] for o in comp.swaymsg("get_outputs")
                                    if o["name"] != "HEADLESS-1"), None), 10,
                      what="the second output")
    comp.swaymsg("command", f"output {second} resolution {1280 * SCALE}x{800 * SCALE} "
                 f"position 1280 0 scale {SCALE}")
    r.start()
    r.wait_main()
    figures = []
    for output, scale, left in (("HEADLESS-1", 1, 0), (second, SCALE, 1280), ("HEADLESS-1", 1, 0)):
        comp.swaymsg("command", f'[app_id="{APP_ID}" title="^{harness.TITLE}$"] '
                     f"move container to output {output}")
        rect = wait_for(lambda: (lambda m: m if m and left <= m[0] < left + 1280 else None)(
            r.main_rect()), 10, what=f"the window on {output}")
        origin = ((rect[0] - left) * scale, rect[1] * scale)
        _, compared, bad = pictures.settled(lambda: output_shot(comp, output), origin, r.skins,
                                            scale)
        check(compared > 100000 * scale * scale,
              f"on {output} only {compared} pixels could be compared")
        check(not bad, f"on {output} at scale {scale}: {len(bad)} pixels differ from the "
              f"{scale}x pictures, as (x, y, shown, file): {[b for b in bad if b][:8]}")
        figures.append(f"{output} (scale {scale}) {compared} pixels")
    print("sway, moved between outputs: every pixel equals the pictures on " + ", ".join(figures))


CASES = {
    "sway_scale_two_draws_the_2x_pictures": sway_scale_two_draws_the_2x_pictures,
    "sway_scale_two_menu_and_dialog": sway_scale_two_menu_and_dialog,
    "sway_window_follows_the_scale_of_its_output": sway_window_follows_the_scale_of_its_output,
}


def main():
    return harness.run(CASES, session=False)


if __name__ == "__main__":
    sys.exit(main())
