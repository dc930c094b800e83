#!/usr/bin/env python3
"""End-to-end cases inside headless GNOME Shell and KWin, driven the way
their own tools drive them (desktop_drive.py): the program's window moved by
its title and its cut corners, the function menu in the skin's colours
beside its item (on KWin at scale 2 as well), key capture of Super+B and
Alt+Tab, and game switching between two programs brought to the front by a
click."""

import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import compositors  # noqa: E402
import desktop_drive  # noqa: E402
import harness  # noqa: E402
from harness import BUTTON_PAGE_SKIN, FRAME_SKIN, PANEL_TITLE, TITLE, Failure, Skip, check, read_skin, wait_for  # noqa: E402
from wayland_cases import (BUTTON, GREEN, MANAGER_SKIN, Run, close_to, limit_line_pixels,  # noqa: E402
                           menu_frame_shown, open_recording)

FRONT_EXTENSION = "front-program@halvorn-mouse.example"
SETTLE_S = 0.5


def driven(name, **kw):
    """Runs a case inside compositor `name` with its driver; GNOME Shell's
    overview, where it starts, is closed first with Escape as a user would."""
    def wrap(case):
        def once():
            with compositors.start(name, driven=True, **kw) as comp:
                d = desktop_drive.Desktop(comp)
                try:
                    if name == "gnome":
                        leave_overview(comp, d)
                    case(comp, Run(comp), d)
                finally:
                    d.close()

        def run():
            try:
                once()
            except (Failure, compositors.Failure) as failure:
                # Now and then, under load, a headless KWin stops running the
                # scripts that report its windows for good; the program is
                # not involved, so the case runs once more in a new KWin.
                if name != "kwin" or KWIN_SCRIPTS_STOPPED not in str(failure):
                    raise
                print(f"the KWin of the first try stopped running scripts ({failure}); once more",
                      file=sys.stderr)
                once()
        return run
    return wrap


KWIN_SCRIPTS_STOPPED = "the KWin script printed nothing"


def at_scale(name, scale):
    """Compositor `name` with one output of 1280x800 layout pixels at `scale`."""
    return driven(name, size=(round(1280 * scale), round(800 * scale)), scale=scale)


def shell_property(comp, name):
    result = comp.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                       "/org/gnome/Shell", "--method", "org.freedesktop.DBus.Properties.Get",
                       "org.gnome.Shell", name], timeout=10)
    return result.stdout.strip()


def leave_overview(comp, d):
    try:
        wait_for(lambda: shell_property(comp, "OverviewActive") == "(<true>,)", 10, what="the overview")
    except Failure:
        pass  # a shell that starts on the desktop
    d.press("esc")
    wait_for(lambda: shell_property(comp, "OverviewActive") == "(<false>,)", 10, what="the overview to close")


def wait_main(r, d, zoom=1):
    """The main window's rectangle once shown, raised above the simulated
    mouse's panel by a click on its title where the panel does not lie over
    it (`zoom` layout pixels to a skin pixel: at GNOME's physical layout at
    scale 2 both windows are twice as large, and the panel covers the
    title's left part)."""
    rect = wait_for(lambda: d.find_window(TITLE), 20, what="the main window")
    time.sleep(1.0)
    panel = d.find_window(PANEL_TITLE)
    x = rect[0] + 300 * zoom
    if panel and panel[0] <= x < panel[0] + panel[2]:
        x = panel[0] + panel[2] + 40
    d.click(x, rect[1] + 12 * zoom)
    time.sleep(0.5)
    return d.find_window(TITLE)


def placed(d, title):
    """The rectangle of the window titled `title` once the compositor has
    placed it (a new dialog first shows at 0, 0), or None."""
    first = d.find_window(title)
    time.sleep(0.3)
    return first if first and first == d.find_window(title) else None


def corners_show(d, shot, before, rect):
    """The window's cut corners (top left, bottom right) show the desktop as
    it was before the program started, where the simulated mouse's panel
    does not lie over them; just inside each, the window is drawn."""
    x, y, w, h = rect
    panel = d.find_window(PANEL_TITLE) or (0, 0, 0, 0)
    checked = 0
    for cx, cy, ix, iy in ((x, y, x + 30, y + 30), (x + w - 1, y + h - 1, x + w - 30, y + h - 30)):
        if panel[0] <= cx < panel[0] + panel[2] and panel[1] <= cy < panel[1] + panel[3]:
            continue
        corner = compositors.pixel(shot, cx, cy)
        was = compositors.pixel(before, cx, cy)
        check(close_to(corner, was), f"the cut corner at ({cx}, {cy}) shows {corner}, the desktop {was}")
        inside = compositors.pixel(shot, ix, iy)
        check(not close_to(inside, compositors.pixel(before, ix, iy)),
              f"the window is not drawn at ({ix}, {iy})")
        checked += 1
    check(checked, f"the panel {panel} covers both corners of {rect}")


def window_corners_and_moving(comp, r, d):
    before = d.screenshot()
    r.start()
    rect = wait_main(r, d)
    check(rect[2:] == (980, 640), f"the main window is {rect[2]}x{rect[3]}, not 980x640")
    corners_show(d, d.screenshot(), before, rect)
    # Dragged by the title: the program hands the press to the compositor,
    # which moves the window.
    start = (rect[0] + 300, rect[1] + 12)
    target = (rect[0] - 40, rect[1] + 50)
    last = [rect]

    def arrived():
        last[0] = d.find_window(TITLE) or last[0]
        return close_to(last[0][:2], target, 4)

    # A window that did not move at all is dragged once more, as a user
    # would: on a loaded machine the sanitizer build may still be busy with
    # the work after its first frame when the press comes, and the
    # compositor then ends the move before it starts. A window that moved
    # elsewhere fails at once.
    for attempt in (1, 2):
        d.drag(start, (start[0] - 40, start[1] + 50), hold=0.8)
        try:
            wait_for(arrived, 5, interval=0.3, what="the window to arrive")
            break
        except Failure:
            if attempt == 2 or last[0][:2] != rect[:2]:
                raise Failure(f"dragged by (-40, +50) from {rect[:2]}, "
                              f"the window is at {last[0][:2]}") from None
            print("the window did not move on the first drag; dragging once more",
                  file=sys.stderr)
    time.sleep(0.5)
    corners_show(d, d.screenshot(), before, last[0])


def function_menu_beside_its_item(comp, r, d):
    r.start()
    rect = wait_main(r, d)
    px, py = r.page_offset()
    bx, by, bw, bh = read_skin(r.skins, BUTTON_PAGE_SKIN)[f"Btn{BUTTON + 1}"]
    scale = comp.scale or 1
    d.click(*r.item_point(rect, BUTTON_PAGE_SKIN, f"Btn{BUTTON + 1}", (px, py)))
    # The menu's top-left corner lies one pixel right of the item, level
    # with its top edge plus one; its frame is the skin's green. The
    # screenshot has the output's pixels: at scale 2, two for each.
    mx, my = int((rect[0] + px + bx + bw + 1) * scale), int((rect[1] + py + by + 1) * scale)
    seen = []

    def framed():
        shot = d.screenshot()
        seen[:] = [compositors.pixel(shot, mx, my), compositors.pixel(shot, mx + int(40 * scale), my)]
        return shot if seen == [GREEN, GREEN] else None

    try:
        shot = wait_for(framed, 10, interval=0.5, what="the menu")
    except Failure:
        raise Failure(f"no green menu frame at ({mx}, {my}): {seen}") from None
    inner = compositors.pixel(shot, mx + int(2 * scale), my + int(40 * scale))
    check(max(inner) <= 80, f"the menu's background is not the dark mix: {inner}")
    d.press("esc")


def function_menu_at_scale(comp, r, d):
    """At the output's scale (1280x800 layout pixels, GNOME Shell at scale 2
    in its default physical layout): a quick click (pressed and let go at
    once) and a slow one on button 3's caption each open the function menu
    beside the caption in the skin's frame, and Escape closes it."""
    r.start()
    zoom = comp.scale / comp.units  # layout pixels per skin pixel
    rect = wait_main(r, d, zoom)
    px, py = r.page_offset()
    bx, by, bw, bh = read_skin(r.skins, BUTTON_PAGE_SKIN)[f"Btn{BUTTON + 1}"]
    corner = (rect[0] + (px + bx + bw + 1) * zoom, rect[1] + (py + by + 1) * zoom)
    caption = (rect[0] + (px + bx + bw // 2) * zoom, rect[1] + (py + by + bh // 2) * zoom)

    def shown(shot):
        return menu_frame_shown(shot, corner, comp.units, zoom)

    check(not shown(d.screenshot()), "green frame pixels beside the caption before any click")
    for kind in ("quick", "slow"):
        d.move(*caption)
        time.sleep(0.3)
        d.button(True)
        if kind == "slow":
            time.sleep(0.6)
        d.button(False)
        shot = [None]

        def framed():
            shot[0] = d.screenshot()
            return shown(shot[0])

        # A screenshot of a large output takes seconds under load, and the
        # first after the menu maps may still miss its frame.
        try:
            wait_for(framed, 15, interval=0.2, what="the menu frame")
        except Failure:
            raise Failure(f"{comp.name} at scale {comp.scale}, {kind} click: no menu frame beside the "
                          f"caption at {corner}; windows: {d.windows()}") from None
        inner = compositors.pixel(shot[0], int((corner[0] + 3 * zoom) * comp.units),
                                  int((corner[1] + 40 * zoom) * comp.units))
        check(max(inner) <= 80, f"{kind} click: the menu's background is not the dark mix: {inner}")
        d.press("esc")
        wait_for(lambda: not shown(d.screenshot()), 15, interval=0.2,
                 what=f"the menu to close after the {kind} click")


def amber_pixels(comp, r, drect, shot):
    """Pixels of the kept-keys line's amber, also where the screen behind a
    question of GNOME Shell is dimmed (the hue, at any brightness)."""
    x, y, w, h = read_skin(r.skins, MANAGER_SKIN)["Caption Capture Limit"]
    count = 0
    for j in range(h):
        for i in range(w):
            red, green, blue = compositors.pixel(shot, drect[0] + x + i, drect[1] + y + j)
            count += red >= 50 and red - blue >= red // 2 and 0.65 * red <= green <= 0.95 * red
    return count


def capture_takes_super_b_and_alt_tab(comp, r, d):
    """The macro manager records Super+B and Alt+Tab, which the desktop
    keeps otherwise, and says nothing about kept keys. GNOME Shell first
    asks whether the program may take them, and meanwhile the line about
    kept keys shows; Enter answers Allow, and the line goes."""
    r.start()
    rect = wait_main(r, d)
    drect = open_recording(comp, r, d, d, find=lambda c, title: placed(d, title), rect=rect,
                           settle=2.0)
    if comp.name == "gnome":
        # While GNOME Shell asks, capture does not hold: the line says so,
        # dimmed with everything behind the question.
        line = [0]

        def line_shown():
            line[0] = amber_pixels(comp, r, drect, d.screenshot())
            return line[0] > 20

        try:
            wait_for(line_shown, 10, interval=0.5, what="the line about kept keys during the question")
        except Failure:
            raise Failure(f"while GNOME Shell asks, the line about kept keys shows {line[0]} pixels") from None
        d.press("enter")

    def line_gone():
        shot = d.screenshot()
        return limit_line_pixels(comp, r, drect, shot) == 0 and amber_pixels(comp, r, drect, shot) == 0

    wait_for(line_gone, 10, interval=0.5, what="the line about kept keys to go")
    d.press("leftmeta", "b")
    time.sleep(0.3)
    d.press("leftalt", "tab")
    time.sleep(0.5)
    check(d.find_window("Macro Manager") == drect, "the desktop took a key: the dialog moved or went")
    d.click(*r.item_point(drect, MANAGER_SKIN, "BUTTON_Start_Record"))
    d.click(*r.item_point(drect, MANAGER_SKIN, "BUTTON_OK"))
    wait_for(lambda: not d.find_window("Macro Manager"), 5, what="the dialog to close")
    d.click(*r.item_point(rect, FRAME_SKIN, "BUTTON_APPLY"))

    def events():
        button = json.loads(r.sim("state"))["buttons"][BUTTON]
        return [(e["key"], e["press"]) for e in button.get("events", [])] \
            if button.get("kind") == "sequence" else None

    recorded = wait_for(events, 10, what="the recorded macro in the mouse")
    keys = [k for k, _ in recorded]
    check([p for _, p in recorded] == [True, True, False, False] * 2
          and keys[0] == keys[3] and keys[1] == keys[2] and keys[4] == keys[7] and keys[5] == keys[6]
          and len(set(keys)) == 4,
          f"Super+B then Alt+Tab should record each down and up in order: {recorded}")


def upload_starts(r):
    if not os.path.exists(r.log):
        return 0
    with open(r.log) as f:
        return sum(1 for line in f if line.startswith("out 05 53 00 ") or line.startswith("out 05 51 00 00 "))


def current_profile(r):
    with open(os.path.join(r.home, "config.ini"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("CurrentProfile="):
                return int(line.split("=")[1])
    return None


def game_switching_between_two_programs(comp, r, d):
    """Profile 3's game and another program, each brought to the front by a
    click: profile 3 is uploaded, then profile 1 again."""
    flower = shutil.which("weston-flower")
    if not flower:
        raise Skip("weston-flower (package weston) is needed for the two programs")
    folder = comp.user_dir("work/game")
    game = os.path.join(folder, "game")
    shutil.copy2(flower, game)
    build = os.path.dirname(os.path.abspath(os.environ["HALVORN_MOUSE_PROGRAM"]))
    tool = comp.install(os.path.join(build, "halvorn-mousectl"), extras=())
    if comp.name == "gnome":
        comp.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                  "/org/gnome/Shell", "--method", "org.gnome.Shell.Extensions.EnableExtension",
                  FRONT_EXTENSION], check=True)
    procs = {}
    for name, path in (("other", flower), ("game", game)):
        procs[name] = comp.popen([path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: any(w["pid"] == procs[name].pid for w in d.windows()), 10, interval=0.3,
                 what=f"the window of {name}")

    def bring(name):
        """Clicks a point of the window that no other window covers."""
        windows = d.windows()
        mine = next(w for w in windows if w["pid"] == procs[name].pid)
        others = [w for w in windows if w is not mine]
        points = [(mine["x"] + i, mine["y"] + j) for j in range(5, mine["height"] - 4, 10)
                  for i in range(5, mine["width"] - 4, 10)]
        for x, y in points:
            if not any(o["x"] <= x < o["x"] + o["width"] and o["y"] <= y < o["y"] + o["height"] for o in others):
                d.click(x, y)
                wait_for(lambda: any(w["pid"] == procs[name].pid and w["focused"] for w in d.windows()), 5,
                         interval=0.3, what=f"{name} in front")
                return
        raise Failure(f"the window of {name} is covered: {windows}")

    bring("other")
    comp.run([tool, "--home", r.home, "profile", "game", "3", game], check=True, timeout=30)
    r.start("Hide")
    wait_for(lambda: r.sim("plugged") == "yes", 10, what="the receiver")
    time.sleep(SETTLE_S + 1.0)
    check(upload_starts(r) == 0, f"{upload_starts(r)} uploads at start")
    for name, uploads, profile in (("game", 1, 2), ("other", 2, 0)):
        bring(name)
        wait_for(lambda: upload_starts(r) >= uploads, 10, what=f"the upload after {name} came to the front")
        time.sleep(SETTLE_S + 0.5)
        check(upload_starts(r) == uploads, f"{upload_starts(r)} uploads after {name}, not {uploads}")
        check(current_profile(r) == profile, f"current profile {current_profile(r)} with {name} in front")


CASES = {
    "gnome_window_corners_and_moving": driven("gnome")(window_corners_and_moving),
    "gnome_function_menu_beside_its_item": driven("gnome")(function_menu_beside_its_item),
    "gnome_capture_takes_super_b_and_alt_tab": driven("gnome")(capture_takes_super_b_and_alt_tab),
    "gnome_game_switching": driven("gnome")(game_switching_between_two_programs),
    "kwin_window_corners_and_moving": driven("kwin")(window_corners_and_moving),
    "kwin_function_menu_beside_its_item": driven("kwin")(function_menu_beside_its_item),
    "kwin_capture_takes_super_b_and_alt_tab": driven("kwin")(capture_takes_super_b_and_alt_tab),
    "kwin_game_switching": driven("kwin")(game_switching_between_two_programs),
    "kwin_scale2_function_menu_beside_its_item": driven("kwin", size=(2560, 1600), scale=2)(
        function_menu_beside_its_item),
    "gnome_function_menu_at_scale_125": at_scale("gnome", 1.25)(function_menu_at_scale),
    "gnome_function_menu_at_scale_150": at_scale("gnome", 1.5)(function_menu_at_scale),
    "gnome_function_menu_at_scale_200": at_scale("gnome", 2)(function_menu_at_scale),
    "kwin_function_menu_at_scale_125": at_scale("kwin", 1.25)(function_menu_at_scale),
    "kwin_function_menu_at_scale_150": at_scale("kwin", 1.5)(function_menu_at_scale),
    "kwin_function_menu_at_scale_200": at_scale("kwin", 2)(function_menu_at_scale),
}


def main():
    return harness.run(CASES, session=False)


if __name__ == "__main__":
    sys.exit(main())
