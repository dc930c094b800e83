#!/usr/bin/env python3
"""End-to-end cases on real Wayland compositors: the program with the
simulated mouse under headless sway (window size, moving by the skin's
title, the cut corners, the function menu in the skin's colours, key capture
with the compositor's shortcuts passed on) and under headless weston (a
start with transparent corners). Pointer input comes from a virtual pointer
of the test, keys from a virtual keyboard of the test with the standard keymap; sway's
tree says where windows are."""

import json
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import compositors  # noqa: E402
import harness  # noqa: E402
from harness import (BUTTON_PAGE_SKIN, FRAME_SKIN, TITLE, Failure, Skip, check,  # noqa: E402
                     read_skin, wait_for)

APP_ID = "halvorn-mouse"
GREEN = (0, 255, 0)
MANAGER_SKIN = "skin_macro_manager.ini"
MENU_MACRO_MANAGER = 0
BUTTON = 2  # the third button: another one keeps Click


def close_to(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class Run:
    """The program on one compositor: a copy the test user can run, its home,
    the simulated mouse's control socket."""

    def __init__(self, comp):
        self.c = comp
        program = os.environ.get("HALVORN_MOUSE_PROGRAM", "")
        if not program or not os.access(program, os.X_OK):
            raise Skip(f"program not built: {program or '(none given)'}")
        self.skins = os.path.join(os.path.dirname(os.path.abspath(program)), "skins")
        self.program = comp.install(program)
        self.home = comp.user_dir("work/home", mode=0o700)
        self.control = os.path.join(comp.work, "sim-control")
        self.log = os.path.join(comp.work, "device.log")
        self.proc = None
        self.env = {}

    def judge_exit(self):
        """The program's next start runs with the test's sanitizer options
        and its leak suppressions (copied where the compositor's user can
        read them), so that its exit status says whether it ended clean."""
        supp = os.path.join(self.c.work, "lsan.supp")
        shutil.copy(os.path.join(HERE, "..", "lsan.supp"), supp)
        os.chmod(supp, 0o644)
        # Qt's libraries have no frame pointers: only the slow unwinder
        # reaches the Qt functions the suppressions name.
        asan = os.environ.get("ASAN_OPTIONS", "detect_leaks=1")
        self.env = {"ASAN_OPTIONS": f"{asan}:fast_unwind_on_malloc=0",
                    "UBSAN_OPTIONS": os.environ.get("UBSAN_OPTIONS", ""),
                    "LSAN_OPTIONS": f"suppressions={supp}"}

    def start(self, *params):
        args = [self.program, *params, "--simulate", "--home", self.home, "--device-log", self.log,
                "--sim-control", self.control]
        self.stderr = self.c.log("program.stderr")
        self.proc = self.c.popen(args, env={"HALVORN_NO_DEVICE": "1", **self.env}, stdout=subprocess.DEVNULL,
                                 stderr=self.stderr)
        wait_for(lambda: os.path.exists(self.control) or self.proc.poll() is not None, 20,
                 what="the control socket")
        check(self.proc.poll() is None, "the program ended at start")

    def sim(self, line):
        reply = harness.send_to_sim(self.control, line)
        check(reply.startswith("ok"), f"{line!r} -> {reply!r}")
        return reply[2:].strip()

    # -- sway

    def main_rect(self):
        node = self.c.find_window(app_id=APP_ID, name=TITLE)
        if not node:
            return None
        r = node["rect"]
        return r["x"], r["y"], r["width"], r["height"]

    def wait_main(self):
        rect = wait_for(self.main_rect, 15, what="the main window in sway's tree")
        # The simulated mouse's panel goes to another workspace: what lies
        # beneath the main window is then the bare desktop.
        self.c.swaymsg("command", '[title="^Virtual mouse$"] move to workspace 9')
        time.sleep(0.5)
        return self.main_rect() or rect

    def item_point(self, rect, skin, item, offset=(0, 0)):
        x, y, w, h = read_skin(self.skins, skin)[item]
        return rect[0] + offset[0] + x + w // 2, rect[1] + offset[1] + y + h // 2

    def page_offset(self):
        x, y, _, _ = read_skin(self.skins, FRAME_SKIN)["Page position"]
        return x, y


def on(name, **kw):
    """Runs a case on compositor `name`."""
    def wrap(case):
        def run():
            with compositors.start(name, **kw) as comp:
                r = Run(comp)
                try:
                    case(comp, r)
                except BaseException:
                    if r.proc is not None and r.stderr:
                        r.stderr.flush()
                    raise
        return run
    return wrap


def desktop_pixel(comp):
    """The colour of the bare desktop (sway draws a plain grey without a
    background program)."""
    return compositors.pixel(comp.screenshot(), 2, 2)


@on("sway")
def sway_window_moves_by_its_title(comp, r):
    r.start()
    rect = r.wait_main()
    check(rect[2:] == (980, 640), f"the main window is {rect[2]}x{rect[3]}, not 980x640")
    pointer = comp.pointer()
    # The title bar: a point of the frame with no control under it.
    start = (rect[0] + 300, rect[1] + 12)
    # The compositor moves the window from the moment the program hands it the
    # press; the pointer waits for that (a slow, sanitized build takes a
    # while) so no step of the drag goes before the move has begun.
    pointer.drag(start, (start[0] - 90, start[1] + 70), hold=0.8)
    target = (rect[0] - 90, rect[1] + 70)
    last = [rect]

    def arrived():
        m = r.main_rect()
        if m:
            last[0] = m
        return m if m and close_to(m[:2], target, 4) else None

    try:
        wait_for(arrived, 5, what="the window to arrive")
    except Failure:
        pass  # the check below says where it stopped
    check(close_to(last[0][:2], target, 4),
          f"dragged by (-90, +70) from {rect[:2]}, the window is at {last[0][:2]}")


@on("sway")
def sway_corners_show_the_desktop(comp, r):
    background = desktop_pixel(comp)
    r.start()
    rect = r.wait_main()
    time.sleep(0.5)
    shot = comp.screenshot()
    x, y, w, h = rect
    corner = compositors.pixel(shot, x, y)
    inside = compositors.pixel(shot, x + w // 2, y + h // 2)
    check(close_to(corner, background), f"the cut corner shows {corner}, the desktop is {background}")
    check(not close_to(inside, background), "the window's middle shows the desktop")


@on("sway")
def sway_function_menu_opens_beside_its_item_in_the_skin_colours(comp, r):
    r.start()
    rect = r.wait_main()
    keyboard = comp.keyboard()
    pointer = comp.pointer()
    px, py = r.page_offset()
    bx, by, bw, bh = read_skin(r.skins, BUTTON_PAGE_SKIN)[f"Btn{BUTTON + 1}"]
    pointer.click(*r.item_point(rect, BUTTON_PAGE_SKIN, f"Btn{BUTTON + 1}", (px, py)))
    time.sleep(1.0)
    shot = comp.screenshot()
    # The menu's top-left corner lies one pixel right of the item, level
    # with its top edge plus one.
    mx, my = rect[0] + px + bx + bw + 1, rect[1] + py + by + 1
    frame = compositors.pixel(shot, mx, my)
    along = compositors.pixel(shot, mx + 40, my)
    check(frame == GREEN and along == GREEN,
          f"no green menu frame at ({mx}, {my}): {frame}, {along}")
    inner = compositors.pixel(shot, mx + 1, my + 40)
    check(max(inner) <= 80, f"the menu's background is not the dark mix: {inner}")
    keyboard.press("esc")


def is_green(colour):
    """The menu frame's green, after a fractional scale's filtering."""
    r, g, b = colour
    return g >= 160 and r <= 100 and b <= 100


def menu_frame_shown(shot, corner, scale, zoom=1.0, length=36):
    """Whether a menu frame's top and left edges start at `corner` (layout
    coordinates) in an output screenshot at `scale`, the program drawn at
    `zoom` layout pixels per skin pixel: a green pixel where each skin pixel
    of both edges lands (skipping the corner, where the item's own outline
    may lie; a pixel of slack outwards from the item for rounding)."""
    step = scale * zoom  # output pixels per skin pixel
    cx, cy = corner[0] * scale, corner[1] * scale

    def green_in(xs, ys):
        return any(is_green(compositors.pixel(shot, i, j)) for i in xs for j in ys)

    def span(start, slack_before):
        return range(int(start) - slack_before, int(start + step) + 1)

    top = sum(green_in(span(cx + (4 + k) * step, 0), span(cy, 1)) for k in range(length))
    left = sum(green_in(span(cx, 0), span(cy + (4 + k) * step, 0)) for k in range(length))
    return min(top, left) >= length * 9 // 10


def menu_opens_beside_button_at_scale(scale):
    """At `scale`, with the output 1280x800 layout pixels: a quick click
    (pressed and let go at once), a slow one and a double click (the menu
    stays open) on button 3's caption, each
    into the window while another window of the program has the focus, open
    the function menu as a popup beside the caption in the skin's frame: no
    new window in sway's tree, the main window keeps the focus, the green
    frame starts one pixel right of the caption. A dialog floats over the
    window."""
    size = (round(1280 * scale), round(800 * scale))

    @on("sway", size=size, scale=scale)
    def case(comp, r):
        r.start()
        rect = wait_for(r.main_rect, 15, what="the main window in sway's tree")
        wait_for(lambda: comp.find_window(name=harness.PANEL_TITLE), 15, what="the mouse's panel")
        time.sleep(0.5)
        rect = r.main_rect()
        keyboard = comp.keyboard()
        pointer = comp.pointer()
        px, py = r.page_offset()
        bx, by, bw, bh = read_skin(r.skins, BUTTON_PAGE_SKIN)[f"Btn{BUTTON + 1}"]
        corner = (rect[0] + px + bx + bw + 1, rect[1] + py + by + 1)
        caption = r.item_point(rect, BUTTON_PAGE_SKIN, f"Btn{BUTTON + 1}", (px, py))
        check(not menu_frame_shown(comp.screenshot(), corner, scale),
              "green frame pixels beside the caption before any click")
        views = len(comp.windows())
        for kind in ("quick", "slow", "double"):
            # The click is the one that brings the window to the front.
            comp.swaymsg("command", f'[title="^{harness.PANEL_TITLE}$"] focus')
            time.sleep(0.3)
            pointer.move(*caption)
            time.sleep(0.2)
            pointer.button(True)
            if kind == "slow":
                time.sleep(0.6)
            pointer.button(False)
            if kind == "double":
                pointer.button(True)
                pointer.button(False)
            try:
                wait_for(lambda: menu_frame_shown(comp.screenshot(), corner, scale), 8,
                         what="the menu frame")
                if kind == "double":
                    # The second click, handled after the menu opened, leaves it open.
                    time.sleep(1.0)
                    check(menu_frame_shown(comp.screenshot(), corner, scale), "the menu closed again")
            except Failure as why:
                raise Failure(f"scale {scale}, {kind} click: no menu frame beside the caption "
                              f"at {corner} ({why}); views: {[n.get('name') for n in comp.windows()]}")
            check(len(comp.windows()) == views,
                  f"scale {scale}, {kind} click: the menu is a window of its own in the tree")
            main = comp.find_window(app_id=APP_ID, name=TITLE)
            check(main and main.get("focused"),
                  f"scale {scale}, {kind} click: the main window lost the focus to the menu")
            keyboard.press("esc")
            wait_for(lambda: not menu_frame_shown(comp.screenshot(), corner, scale), 5,
                     what=f"the menu to close after the {kind} click")
        # A dialog at this scale: button 1 holds the only Click, so its
        # caption opens the warning box, floating over the window.
        pointer.click(*r.item_point(rect, BUTTON_PAGE_SKIN, "Btn1", (px, py)))
        box = wait_for(lambda: next((n for n in comp.windows()
                                     if n.get("name") not in (TITLE, harness.PANEL_TITLE)), None),
                       8, what="the click warning")
        b = box["rect"]
        inside = (rect[0] <= b["x"] and rect[1] <= b["y"] and b["x"] + b["width"] <= rect[0] + rect[2]
                  and b["y"] + b["height"] <= rect[1] + rect[3])
        check(box["type"] == "floating_con" and inside,
              f"scale {scale}: the warning is a {box['type']} at {b}, not over the window at {rect}")
        keyboard.press("esc")

    return case


@on("sway", size=(1280, 720), scale=1.5)
def sway_window_fits_small_output(comp, r):
    """A 1280x720 output at scale 1.5 is 853x480 layout pixels, less than the
    980x640 window: the window opens wholly on it, as large as fits, and a
    click on button 3's caption opens the menu beside it."""
    r.start()
    wait_for(r.main_rect, 15, what="the main window in sway's tree")
    # The mouse's panel maps after the window and takes the focus, which
    # would close a menu opened before it.
    wait_for(lambda: comp.find_window(name=harness.PANEL_TITLE), 15, what="the mouse's panel")
    time.sleep(1.0)
    x, y, w, h = rect = r.main_rect()
    check(x >= 0 and y >= 0 and x + w <= 853 and y + h <= 480,
          f"on an 853x480 output the window lies at {rect}")
    check(abs(w * 640 - h * 980) <= 2 * 980 and (w >= 853 * 0.95 or h >= 480 * 0.95),
          f"the window is {w}x{h}: not the skin's shape as large as fits")
    zoom = h / 640
    px, py = r.page_offset()
    bx, by, bw, bh = read_skin(r.skins, BUTTON_PAGE_SKIN)[f"Btn{BUTTON + 1}"]
    corner = (x + (px + bx + bw + 1) * zoom, y + (py + by + 1) * zoom)
    comp.pointer().click(x + (px + bx + bw // 2) * zoom, y + (py + by + bh // 2) * zoom)
    wait_for(lambda: menu_frame_shown(comp.screenshot(), corner, 1.5, zoom), 8,
             what=f"the menu frame beside the caption at {corner}")


@on("sway", sway_config="bindsym Mod4+b exec touch $XDG_RUNTIME_DIR/desktop-took-super-b")
def sway_capture_takes_the_desktops_keys_while_it_runs(comp, r):
    """Super+B is a binding of the desktop. While the macro manager records,
    the program asks sway to pass its shortcuts on: the recording gets
    Super+B and the binding does not fire; after the dialog, it fires."""
    flag = os.path.join(comp.runtime, "desktop-took-super-b")
    r.start()
    rect = r.wait_main()
    keyboard = comp.keyboard()
    pointer = comp.pointer()
    drect = open_recording(comp, r, keyboard, pointer)
    check(limit_line_pixels(comp, r, drect) == 0,
          "the dialog says keys are kept though sway passes them on")
    keyboard.press("leftmeta", "b")
    time.sleep(0.5)
    check(not os.path.exists(flag), "the desktop took Super+B during the recording")
    pointer.click(*r.item_point(drect, MANAGER_SKIN, "BUTTON_Start_Record"))
    pointer.click(*r.item_point(drect, MANAGER_SKIN, "BUTTON_OK"))
    wait_for(lambda: not comp.find_window(name="Macro Manager"), 5, what="the dialog to close")
    pointer.click(*r.item_point(rect, FRAME_SKIN, "BUTTON_APPLY"))

    def events():
        button = json.loads(r.sim("state"))["buttons"][BUTTON]
        return [(e["key"], e["press"]) for e in button.get("events", [])] \
            if button.get("kind") == "sequence" else None

    recorded = wait_for(events, 10, what="the recorded macro in the mouse")
    check(len(recorded) == 4 and recorded[0][0] == recorded[3][0] != recorded[1][0]
          and [p for _, p in recorded] == [True, True, False, False],
          f"Super+B should record Super down, B down, B up, Super up: {recorded}")
    keyboard.press("leftmeta", "b")
    wait_for(lambda: os.path.exists(flag), 5, what="the desktop to take Super+B again")


def sway_rect(comp, title):
    node = comp.find_window(name=title)
    return (node["rect"]["x"], node["rect"]["y"], node["rect"]["width"], node["rect"]["height"]) \
        if node else None


def open_recording(comp, r, keyboard, pointer, find=sway_rect, rect=None, settle=0.8):
    """Opens the macro manager from the function menu, makes a macro and
    starts recording; the dialog's rectangle. `find(comp, title)` gives a
    window's rectangle."""
    rect = rect or r.main_rect()
    px, py = r.page_offset()
    pointer.click(*r.item_point(rect, BUTTON_PAGE_SKIN, f"Btn{BUTTON + 1}", (px, py)))
    time.sleep(settle)
    for _ in range(MENU_MACRO_MANAGER + 1):
        keyboard.press("down")
    keyboard.press("enter")
    drect = wait_for(lambda: find(comp, "Macro Manager"), 10, what="the macro manager")
    time.sleep(0.5)
    pointer.click(*r.item_point(drect, MANAGER_SKIN, "BUTTON_New"))
    time.sleep(0.3)
    keyboard.type("rec")
    keyboard.press("enter")
    pointer.click(*r.item_point(drect, MANAGER_SKIN, "BUTTON_Start_Record"))
    time.sleep(0.8)
    return drect


def limit_line_pixels(comp, r, drect, shot=None):
    """Pixels in the amber of the line that says the desktop keeps keys."""
    x, y, w, h = read_skin(r.skins, MANAGER_SKIN)["Caption Capture Limit"]
    shot = shot or comp.screenshot()
    return sum(close_to(compositors.pixel(shot, drect[0] + x + i, drect[1] + y + j),
                        (0xF0, 0xC0, 0x40), 40)
               for j in range(h) for i in range(w))


@on("sway", sway_config="seat * shortcuts_inhibitor disable")
def sway_capture_says_when_the_desktop_keeps_its_keys(comp, r):
    """A sway that refuses to pass its shortcuts on: the recording runs, and
    the dialog says in a line of its own that such keys cannot be captured."""
    r.start()
    r.wait_main()
    drect = open_recording(comp, r, comp.keyboard(), comp.pointer())
    check(limit_line_pixels(comp, r, drect) > 20, "no line says the desktop keeps its keys")


def longest_run(flags):
    """(start, length) of the longest run of true values."""
    best, start = (0, 0), None
    for i, flag in enumerate(flags + [False]):
        if flag and start is None:
            start = i
        elif not flag and start is not None:
            best = max(best, (i - start, start))
            start = None
    return best[1], best[0]


@on("weston")
def weston_starts_with_transparent_corners(comp, r):
    before = comp.screenshot()
    r.start()
    time.sleep(3.0)
    after = comp.screenshot()
    width, height, old = before
    new = after[2]
    # Weston's panel (with its clock) is the top 32 rows; below it, the main
    # window is the one area of new pixels at least 900 wide (the simulated
    # mouse's panel is smaller).
    changed = []
    for y in range(height):
        row_old = old[y * width * 3:(y + 1) * width * 3]
        row_new = new[y * width * 3:(y + 1) * width * 3]
        changed.append([y >= 40 and row_old[i:i + 3] != row_new[i:i + 3]
                        for i in range(0, width * 3, 3)])
    rows = [y for y in range(height) if longest_run(changed[y])[1] >= 900]
    check(rows, "no window on the screen")
    top, bottom = rows[0], rows[-1]
    left, run = longest_run(changed[(top + bottom) // 2])
    check(abs(run - 980) <= 2 and abs(bottom - top + 1 - 640) <= 2,
          f"the main window is {run}x{bottom - top + 1}, not 980x640")
    # The cut corners show what was there before; just inside them, the window.
    for x, y in ((left, top), (left + run - 1, bottom)):
        check(not changed[y][x], f"the corner at ({x}, {y}) covers the desktop")
    check(changed[top + 24][left + 24], "the window is not drawn inside its corner")


DATA_DESKTOP = os.path.join(HERE, "..", "..", "data", "desktop")
BAR_HEIGHT = 30
TRAY_ICON_SIZE = 20
RIGHT_BUTTON = 0x111


def start_tray_host(comp):
    """waybar with its tray module alone at the top of the output: a
    StatusNotifierItem host (and watcher) on the session bus. The user's
    icon theme holds the program's named icons, as the package installs
    them."""
    if not shutil.which("waybar"):
        raise Skip("waybar is needed for a StatusNotifierItem host")
    apps = comp.user_dir("home/.local/share/icons/hicolor/scalable/apps")
    for name in ("halvorn-mouse.svg", "halvorn-mouse-unplugged.svg"):
        shutil.copy(os.path.join(DATA_DESKTOP, name), apps)
    config = os.path.join(comp.work, "waybar.json")
    style = os.path.join(comp.work, "waybar.css")
    with open(config, "w") as f:
        json.dump({"layer": "top", "position": "top", "height": BAR_HEIGHT,
                   "modules-left": ["tray"], "modules-center": [], "modules-right": [],
                   "tray": {"icon-size": TRAY_ICON_SIZE, "spacing": 0}}, f)
    with open(style, "w") as f:
        f.write("* { margin: 0; padding: 0; border: none; min-height: 0; }\n"
                "window#waybar { background: #202020; }\n")
    bar = comp.popen(["waybar", "-c", config, "-s", style], stdout=comp.log("waybar.log"),
                     stderr=subprocess.STDOUT)
    wait_for(lambda: bar.poll() is not None or comp.bus_has("org.kde.StatusNotifierWatcher"),
             20, what="waybar's StatusNotifierWatcher")
    if bar.poll() is not None:
        raise Skip(f"waybar ended with status {bar.returncode}")
    return bar


def bus_property(comp, service, path, interface, name):
    """A property on the session bus as dbus-send prints it."""
    result = comp.run(["dbus-send", "--session", "--print-reply", f"--dest={service}", path,
                       "org.freedesktop.DBus.Properties.Get", f"string:{interface}",
                       f"string:{name}"], timeout=5)
    return result.stdout


def icon_name(comp, service):
    """The IconName of the program's StatusNotifierItem."""
    m = re.search(r'variant\s+string "([^"]*)"',
                  bus_property(comp, service, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                               "IconName"))
    return m.group(1) if m else None


def registered_item(comp):
    """The bus name of the one item registered at the host, or None."""
    names = re.findall(r'string "([^"/]+)', bus_property(
        comp, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"))
    return names[0] if names else None


@on("sway")
def sway_tray_icon_by_name_and_click_shows(comp, r):
    """On a StatusNotifierItem host the tray icon goes by its theme name,
    the unplugged one too; a left click on it shows the window."""
    start_tray_host(comp)
    r.start("Hide")
    service = wait_for(lambda: registered_item(comp), 15, what="the tray item at the host")
    for action, name in ((None, "halvorn-mouse"), ("unplug", "halvorn-mouse-unplugged"),
                         ("plug", "halvorn-mouse")):
        if action:
            r.sim(action)
        try:
            wait_for(lambda: icon_name(comp, service) == name, 10, what=f"the icon {name}")
        except Failure:
            raise Failure(f"after {action or 'the start'} the icon is named "
                          f"{icon_name(comp, service)!r}, not {name!r}") from None
    check(r.main_rect() is None, "the window showed despite Hide")
    comp.pointer().click(TRAY_ICON_SIZE // 2, BAR_HEIGHT // 2)
    wait_for(r.main_rect, 10, what="the window after a click on the tray icon")


def menu_rows(shot):
    """Centres (y) of the text rows of the host's menu below the tray icon,
    where text is dark on the menu's light background."""
    rows, band = [], []
    for y in range(BAR_HEIGHT // 2, BAR_HEIGHT + 160):
        dark = any(max(compositors.pixel(shot, x, y)) < 90 for x in range(20, 140, 2))
        light = min(compositors.pixel(shot, 150, y)) > 200
        if dark and light:
            band.append(y)
        elif band:
            if len(band) >= 5:
                rows.append((band[0] + band[-1]) // 2)
            band = []
    return rows


@on("sway")
def sway_tray_menu_items_work(comp, r):
    """A right click on the tray icon opens its menu, drawn by the host
    (waybar) from the item's exported menu; its first item shows the
    window, its last (Exit) ends the program."""
    start_tray_host(comp)
    r.judge_exit()
    r.start("Hide")
    wait_for(lambda: registered_item(comp), 15, what="the tray item at the host")
    # The simulated mouse's panel goes to another workspace: below the bar
    # lies the bare desktop.
    wait_for(lambda: comp.find_window(name="Virtual mouse"), 15, what="the simulated mouse's panel")
    comp.swaymsg("command", '[title="^Virtual mouse$"] move to workspace 9')
    pointer = comp.pointer()

    def open_menu():
        # waybar fetches the item's menu at the first right click and shows
        # it from the next one on.
        for _ in range(3):
            pointer.move(TRAY_ICON_SIZE // 2, BAR_HEIGHT // 2)
            time.sleep(0.3)
            pointer.button(True, RIGHT_BUTTON)
            time.sleep(0.1)
            pointer.button(False, RIGHT_BUTTON)
            try:
                return wait_for(lambda: len(menu_rows(comp.screenshot())) >= 2 and menu_rows(comp.screenshot()),
                                3, interval=0.3, what="the tray menu")
            except Failure:
                comp.keyboard().press("esc")
        raise Failure("no menu after three right clicks on the tray icon")

    def pick(y):
        # A GTK menu takes an item once the pointer has moved onto it.
        for x in (50, 60):
            pointer.move(x, y)
            time.sleep(0.3)
        pointer.button(True)
        time.sleep(0.1)
        pointer.button(False)

    pick(open_menu()[0])
    wait_for(r.main_rect, 10, what="the window after the tray menu's first item")
    pick(open_menu()[-1])
    try:
        r.proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure("the program still runs after Exit in the tray menu") from None
    r.stderr.flush()
    with open(os.path.join(comp.log_dir, "program.stderr"), errors="replace") as f:
        tail = f.read()[-3000:]
    check(r.proc.returncode == 0, f"Exit ended the program with status {r.proc.returncode}: {tail}")


def starts_and_runs(comp, r):
    """Where the test can neither see windows nor take screenshots (KWin and
    GNOME Shell answer those only to their own trusted programs), the
    program at least starts with its translucent windows and its tray icon
    and keeps running."""
    r.start()
    time.sleep(4.0)
    check(r.proc.poll() is None, f"the program ended with status {r.proc.returncode}")
    r.sim("state")


kwin_starts_and_runs = on("kwin")(starts_and_runs)
gnome_starts_and_runs = on("gnome")(starts_and_runs)


CASES = {
    "sway_window_moves_by_its_title": sway_window_moves_by_its_title,
    "sway_corners_show_the_desktop": sway_corners_show_the_desktop,
    "sway_function_menu_beside_its_item": sway_function_menu_opens_beside_its_item_in_the_skin_colours,
    "sway_function_menu_at_scale_125": menu_opens_beside_button_at_scale(1.25),
    "sway_function_menu_at_scale_150": menu_opens_beside_button_at_scale(1.5),
    "sway_function_menu_at_scale_200": menu_opens_beside_button_at_scale(2),
    "sway_window_fits_small_output": sway_window_fits_small_output,
    "sway_capture_takes_the_desktops_keys": sway_capture_takes_the_desktops_keys_while_it_runs,
    "sway_capture_says_when_keys_are_kept": sway_capture_says_when_the_desktop_keeps_its_keys,
    "sway_tray_icon_by_name_and_click_shows": sway_tray_icon_by_name_and_click_shows,
    "sway_tray_menu_items_work": sway_tray_menu_items_work,
    "weston_starts_with_transparent_corners": weston_starts_with_transparent_corners,
    "kwin_starts_and_runs": kwin_starts_and_runs,
    "gnome_starts_and_runs": gnome_starts_and_runs,
}


def main():
    return harness.run(CASES, session=False)


if __name__ == "__main__":
    sys.exit(main())
