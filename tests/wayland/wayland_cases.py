#!/usr/bin/env python3
"""End-to-end cases on real Wayland compositors: the program with the
simulated mouse under headless sway (window size, moving by the skin's
title, the cut corners, the function menu in the skin's colours, key capture
with the compositor's shortcuts passed on) and under headless weston (a
start with transparent corners). Pointer input comes from a virtual pointer
of the test, keys from wtype; sway's tree says where windows are."""

import json
import os
import socket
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

    def start(self, *params):
        args = [self.program, *params, "--simulate", "--home", self.home, "--device-log", self.log,
                "--sim-control", self.control]
        self.stderr = self.c.log("program.stderr")
        self.proc = self.c.popen(args, env={"HALVORN_NO_DEVICE": "1"}, stdout=subprocess.DEVNULL,
                                 stderr=self.stderr)
        wait_for(lambda: os.path.exists(self.control) or self.proc.poll() is not None, 20,
                 what="the control socket")
        check(self.proc.poll() is None, "the program ended at start")

    def sim(self, line):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5)
            s.connect(self.control)
            s.sendall(line.encode() + b"\n")
            reply = b""
            while not reply.endswith(b"\n"):
                chunk = s.recv(4096)
                if not chunk:
                    break
                reply += chunk
        reply = reply.decode().strip()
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

    def key(self, *args):
        self.c.run(["wtype", *args], timeout=10, check=True)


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


# A keyboard that stays: each wtype brings its own virtual keyboard and takes
# it away when done, and a seat that loses its last keyboard tells the
# program's window it lost the focus. A wtype that only waits keeps one there.
def keep_keyboard(comp):
    comp.popen(["wtype", "-s", "600000"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.3)


@on("sway")
def sway_window_moves_by_its_title(comp, r):
    r.start()
    rect = r.wait_main()
    check(rect[2:] == (980, 640), f"the main window is {rect[2]}x{rect[3]}, not 980x640")
    pointer = comp.pointer()
    # The title bar: a point of the frame with no control under it.
    start = (rect[0] + 300, rect[1] + 12)
    pointer.drag(start, (start[0] - 90, start[1] + 70))
    moved = wait_for(lambda: (lambda m: m if m and m[:2] != rect[:2] else None)(r.main_rect()), 5,
                     what="the window to move")
    check(close_to(moved[:2], (rect[0] - 90, rect[1] + 70), 4),
          f"dragged by (-90, +70) from {rect[:2]}, the window is at {moved[:2]}")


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
    keep_keyboard(comp)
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
    r.key("-k", "Escape")


@on("sway", sway_config="bindsym Mod4+b exec touch $XDG_RUNTIME_DIR/desktop-took-super-b")
def sway_capture_takes_the_desktops_keys_while_it_runs(comp, r):
    """Super+B is a binding of the desktop. While the macro manager records,
    the program asks sway to pass its shortcuts on: the recording gets
    Super+B and the binding does not fire; after the dialog, it fires."""
    flag = os.path.join(comp.runtime, "desktop-took-super-b")
    r.start()
    rect = r.wait_main()
    keep_keyboard(comp)
    pointer = comp.pointer()
    px, py = r.page_offset()
    pointer.click(*r.item_point(rect, BUTTON_PAGE_SKIN, f"Btn{BUTTON + 1}", (px, py)))
    time.sleep(0.8)
    r.key(*(["-k", "Down"] * (MENU_MACRO_MANAGER + 1)), "-k", "Return")
    dialog = wait_for(lambda: comp.find_window(name="Macro Manager"), 10, what="the macro manager")
    d = dialog["rect"]
    drect = (d["x"], d["y"], d["width"], d["height"])
    time.sleep(0.5)
    pointer.click(*r.item_point(drect, MANAGER_SKIN, "BUTTON_New"))
    time.sleep(0.3)
    r.key("rec", "-k", "Return")
    pointer.click(*r.item_point(drect, MANAGER_SKIN, "BUTTON_Start_Record"))
    time.sleep(0.5)
    r.key("-M", "logo", "b", "-m", "logo")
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
    presses = [key for key, press in recorded if press]
    check(len(recorded) == 4 and len(presses) == 2,
          f"Super+B should record two presses and two releases: {recorded}")
    r.key("-M", "logo", "b", "-m", "logo")
    wait_for(lambda: os.path.exists(flag), 5, what="the desktop to take Super+B again")


@on("weston")
def weston_starts_with_transparent_corners(comp, r):
    before = comp.screenshot()
    r.start()
    time.sleep(3.0)
    after = comp.screenshot()
    width, height, _ = before
    changed = [(x, y) for y in range(0, height, 2) for x in range(0, width, 2)
               if compositors.pixel(before, x, y) != compositors.pixel(after, x, y)]
    check(changed, "nothing new on the screen")
    xs = sorted(x for x, _ in changed)
    ys = sorted(y for _, y in changed)
    left, top, right, bottom = xs[0], ys[0], xs[-1], ys[-1]
    # The main window (the simulated mouse's panel may show beside it): the
    # largest new area; its corner pixel shows what was there before.
    check(right - left >= 970 and bottom - top >= 630,
          f"the new area is {right - left}x{bottom - top}")
    check(compositors.pixel(after, left, top) == compositors.pixel(before, left, top),
          "the window's corner covers the desktop")


CASES = {
    "sway_window_moves_by_its_title": sway_window_moves_by_its_title,
    "sway_corners_show_the_desktop": sway_corners_show_the_desktop,
    "sway_function_menu_opens_beside_its_item": sway_function_menu_opens_beside_its_item_in_the_skin_colours,
    "sway_capture_takes_the_desktops_keys": sway_capture_takes_the_desktops_keys_while_it_runs,
    "weston_starts_with_transparent_corners": weston_starts_with_transparent_corners,
}


def main():
    selected = sys.argv[1:] or list(CASES)
    failed = 0
    for name in selected:
        try:
            CASES[name]()
            print(f"PASS {name}")
        except Skip as skip:
            print(f"SKIP {name}: {skip}")
            return harness.SKIP
        except Failure as failure:
            print(f"FAIL {name}: {failure}")
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
