#!/usr/bin/env python3
"""The accessibility tier: the main window read as a screen reader reads it
(AT-SPI on a private accessibility bus, openbox managing the windows) and
driven with the keyboard alone (xdotool key, the pointer parked in a corner).
Every control a user operates must have a role and a name, in the window's
language; AT-SPI actions and keys must do what the matching clicks do."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_session  # noqa: E402
import harness  # noqa: E402
from harness import (BUTTON_PAGE_SKIN, DPI_PAGE_SKIN, TITLE, check,  # noqa: E402
                     function_index, read_profile, wait_for)

# Offsets in a profile record (the profile file).
CURRENT_STAGE = 1965
STAGES = 1974      # six stages of five bytes: enabled, colour, DPI index
STAGE = 5
STAGE_DPI = 4
COPY = 36          # FunctionIndex of Copy
TURKISH = 6        # the Language setting of the Turkish list


def config_value(s, key):
    path = os.path.join(s.home, "config.ini")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8", errors="replace") as f:
        m = re.search(rf"^{key}=(.*)$", f.read(), re.M)
    return m.group(1).strip() if m else None


def upload_done(s, since=0):
    lines = s.device_log_lines()[since:]
    sent = [i for i, line in enumerate(lines) if line.startswith("out 05 b2")]
    return bool(sent) and any(line.startswith("in 05 62") for line in lines[sent[0]:])


def uploads(s):
    """The commands of the first upload: what went out before the mouse
    first confirmed."""
    out = []
    for line in s.device_log_lines():
        if line.startswith("in 05 62"):
            break
        if line.startswith("out "):
            out.append(line)
    return out


def park_pointer(s):
    s.display.move(1, 1)


def start(s, a11y, language=None):
    if language is not None:
        with open(os.path.join(s.home, "config.ini"), "w") as f:
            f.write(f"[Config]\nLanguage={language}\n")
    program = s.start()
    s.wait_main_shown(pid=program.pid)
    frame = a11y.window(program.pid, "frame", TITLE)
    time.sleep(0.3)
    return program, frame


def window_id(s, program):
    return s.wait_main_shown(pid=program.pid)


def check_named(a11y, root, where):
    controls = a11y.controls(root)
    unnamed = [c.getRoleName() for c in controls if not c.name.strip()]
    check(not unnamed, f"{where}: unnamed controls of roles {unnamed}")
    return controls


def names(controls):
    return [c.name for c in controls]


# --- screen reader -----------------------------------------------------------

def every_control_named_in_both_languages(s, a11y):
    """Both pages and the function menu: every control has a role and a
    name; Turkish renames them, the language menu working through AT-SPI."""
    program, frame = start(s, a11y)
    check(frame.getRoleName() == "frame", f"the main window is a {frame.getRoleName()}")
    general = check_named(a11y, frame, "button page")
    english = names(general)
    for wanted in ("Apply", "OK", "Cancel", "Report rate 500 Hz", "Minimise", "Close"):
        check(wanted in english, f"no control named {wanted!r} in {english}")
    for prefix in ("Button 4: ", "Profile 1", "DPI stage 2: ", "Language: "):
        check(any(n.startswith(prefix) for n in english), f"no {prefix!r}... in {english}")
    check(any(a.getRoleName() == "progress bar" and a.name.startswith("Battery")
              for a in a11y.walk(frame)), "no battery gauge")
    print(f"button page: {len(general)} controls")

    a11y.do(a11y.find(frame, "DPI / LIGHT", "page tab"), "Press")
    wait_for(lambda: a11y.find_prefix(frame, "DPI stage 1 on", timeout=1), 5,
             what="the DPI page's controls")
    dpi = check_named(a11y, frame, "DPI page")
    check(not any(n.startswith("Button 4") for n in names(dpi)),
          "the page behind is still read")
    print(f"DPI page: {len(dpi)} controls")

    # The function menu, opened and answered through AT-SPI.
    a11y.do(a11y.find(frame, "GENERAL", "page tab"), "Press")
    button = a11y.find_prefix(frame, "Button 4: ")
    a11y.do(button, "ShowMenu")
    forward = wait_for(lambda: find_menu_item(a11y, frame, "Forward"), 5,
                       what="the function menu")
    a11y.do(forward, "Press")
    wait_for(lambda: a11y.has(frame, "Button 4: Forward"), 5,
             what="button 4 to say Forward")

    # The language menu: Türkçe renames everything.
    a11y.do(a11y.find_prefix(frame, "Language: "), "Press")
    turkish = wait_for(lambda: find_menu_item(a11y, frame, "Türkçe"), 5,
                       what="the language menu")
    a11y.do(turkish, "Press")
    wait_for(lambda: a11y.has(frame, "Uygula"), 5, what="Apply to read Uygula")
    translated = names(check_named(a11y, frame, "button page in Turkish"))
    check(any(n.startswith("Düğme 4: ") for n in translated), f"untranslated: {translated}")
    check("Apply" not in translated, "Apply kept its English name")


def find_menu_item(a11y, frame, name):
    """A menu item of the open menu: popups are no top-level objects, the
    control that opened one holds it."""
    for a in a11y.walk(frame):
        if a.getRoleName().endswith("menu item") and a.name.replace("&", "") == name:
            return a
    return None


def actions_do_what_clicks_do(s, a11y):
    """DPI stage 3 and Apply pressed through AT-SPI give the same profile
    file and the same upload as the same two clicks."""
    program, frame = start(s, a11y)
    a11y.do(a11y.find(frame, "DPI / LIGHT", "page tab"), "Press")
    stage = a11y.find_prefix(frame, "DPI stage 3: ", "radio button")
    a11y.do(stage, "Press")
    wait_for(lambda: a11y.checked(stage), 5, what="stage 3 to be checked")
    a11y.do(a11y.find(frame, "Apply", "push button"), "Press")
    wait_for(lambda: upload_done(s), 20, what="the upload")
    by_tool = (read_profile(s, 0), uploads(s))
    check(by_tool[0][CURRENT_STAGE] == 2, "the file does not hold stage 3 as current")

    with harness.Session() as clicked:
        program = clicked.start()
        main = clicked.wait_main_shown(pid=program.pid)
        time.sleep(0.3)
        clicked.click_frame(main, "DPI Page")
        clicked.click_page(main, DPI_PAGE_SKIN, "Mode3")
        clicked.click_frame(main, "BUTTON_APPLY")
        wait_for(lambda: upload_done(clicked), 20, what="the clicked upload")
        by_click = (read_profile(clicked, 0), uploads(clicked))
    check(by_tool[0] == by_click[0], "the profile files differ")
    check(by_tool[1] == by_click[1], f"the uploads differ:\n{by_tool[1]}\n{by_click[1]}")


def dialog(a11y, program, name=None, timeout=10):
    return a11y.window(program.pid, "dialog", name, timeout=timeout)


def closed(a11y, program, name):
    app = a11y.application(program.pid)
    return not any(w is not None and w.getRoleName() == "dialog" and w.name == name and
                   a11y.showing(w) for w in (app.getChildAtIndex(i)
                                             for i in range(app.childCount)))


def dialogs_are_named_and_answer_tools(s, a11y):
    """The message box, the profile window, both assignment dialogs and the
    macro manager: dialogs with their titles, every control named, the
    box's question readable, answered through AT-SPI or the keyboard."""
    program, frame = start(s, a11y)
    counts = {}

    a11y.do(a11y.find(frame, "Restore", "push button"), "Press")
    box = dialog(a11y, program)
    check(box.name, "the message box has no title")
    check("factory" in box.description, f"the box does not say its question: {box.description!r}")
    counts["message box"] = len(check_named(a11y, box, "message box"))
    a11y.do(a11y.find(box, "Cancel"), "Press")
    wait_for(lambda: closed(a11y, program, box.name), 5, what="the box to close")

    a11y.do(a11y.find(frame, "Name and game...", "push button"), "Press")
    window = dialog(a11y, program)
    controls = check_named(a11y, window, "profile window")
    counts["profile window"] = len(controls)
    for wanted in ("OK", "Cancel", "Choose file...", "Clear"):
        check(wanted in names(controls), f"the profile window has no {wanted!r}: {names(controls)}")
    # The name field has the focus: a new name, and Return is OK.
    park_pointer(s)
    s.key("ctrl+a")
    s.display.xdotool("type", "--delay", "30", "Sniper")
    s.key("Return")
    wait_for(lambda: a11y.has(frame, "Profile 1: Sniper"), 10,
             what="profile 1 to be called Sniper")

    for entry, title in (("Combo Key", "Combo Key"), ("Macro Manager", "Macro Manager")):
        a11y.do(a11y.find_prefix(frame, "Button 4: "), "ShowMenu")
        item = wait_for(lambda: find_menu_item(a11y, frame, entry), 5, what="the function menu")
        a11y.do(item, "Press")
        window = dialog(a11y, program, title)
        controls = check_named(a11y, window, title)
        counts[title] = len(controls)
        if title == "Combo Key":
            for modifier in ("CTRL", "SHIFT", "ALT", "WIN"):
                a11y.find(window, modifier, "check box")
            # Toggle through AT-SPI: the check's state follows, as after a click.
            ctrl = a11y.find(window, "CTRL", "check box")
            was = a11y.checked(ctrl)
            a11y.do(ctrl, "Toggle")
            wait_for(lambda: a11y.checked(ctrl) != was, 5, what="Ctrl to change its state")
        a11y.do(a11y.find(window, "Cancel"), "Press")
        wait_for(lambda: closed(a11y, program, title), 5, what=f"{title} to close")
    print("controls per dialog:", counts)


# --- keyboard only -----------------------------------------------------------

def tab_to(s, a11y, frame, prefix, key="Tab", limit=60):
    """Presses key until the focused control's name starts with prefix."""
    seen = []
    for _ in range(limit):
        focused = a11y.focused(frame)
        if focused is not None and focused.name.startswith(prefix):
            return focused
        seen.append(focused.name if focused is not None else None)
        s.key(key)
        time.sleep(0.05)
    raise harness.Failure(f"{key} never reached {prefix!r}; it went through {seen[:20]}")


def keyboard_only_round(s, a11y):
    """Copy for button 4, DPI stage 2 at 4000 and current, Apply, profile 3
    and Apply again, by keys alone."""
    program, frame = start(s, a11y)
    park_pointer(s)
    main = window_id(s, program)
    s.display.xdotool("windowactivate", "--sync", str(main), check=False)
    s.key("Tab")
    spoken = []
    for _ in range(12):
        focused = a11y.focused(frame)
        if focused is not None:
            spoken.append(a11y.describe(focused))
        s.key("Tab")
    print("tabbing through the main window:\n  " + "\n  ".join(spoken))

    # Copy for button 4: its row, Return, the menu by arrows (Edit > Copy).
    tab_to(s, a11y, frame, "Button 4: ")
    s.key("Return")
    wait_for(lambda: find_menu_item(a11y, frame, "Copy") is not None or
             s.other_windows(program, main), 5, what="the function menu")
    s.key(*(["Down"] * 9), "Right", "Return")
    wait_for(lambda: a11y.has(frame, "Button 4: Copy"), 5,
             what="button 4 to hold Copy")

    # DPI stage 2 to 4000 (index 4): the DPI page, its value, up twice.
    s.key("ctrl+Tab")
    tab_to(s, a11y, frame, "DPI stage 2 resolution")
    s.key("Up", "Up", "Up")
    wait_for(lambda: a11y.find_prefix(frame, "DPI stage 2: 4000 DPI", timeout=1), 5,
             what="stage 2 at 4000 DPI")

    tab_to(s, a11y, frame, "Apply")
    s.key("space")
    wait_for(lambda: upload_done(s), 20, what="the upload")
    record = read_profile(s, 0)
    check(function_index(record, 3) == COPY, f"button 4 holds {function_index(record, 3)}")
    dpi_index = record[STAGES + STAGE * 1 + STAGE_DPI]
    check(dpi_index == 4, f"stage 2 holds index {dpi_index}")
    check(record[CURRENT_STAGE] == 1, f"current stage {record[CURRENT_STAGE]}")
    check(any(line.startswith("out 05 b2") for line in s.device_log_lines()), "no stages sent")

    # Profile 3: its tab by the arrows, Space, then Apply.
    tab_to(s, a11y, frame, "Profile 1")
    s.key("Right", "Right", "space")
    wait_for(lambda: a11y.checked(a11y.find_prefix(frame, "Profile 3", "page tab")), 5,
             what="profile 3 to be shown")
    before = len(s.device_log_lines())
    tab_to(s, a11y, frame, "Apply")
    s.key("Return")
    wait_for(lambda: config_value(s, "CurrentProfile") == "2", 10,
             what="config.ini to name profile 3")
    wait_for(lambda: upload_done(s, before), 20, what="profile 3's upload")

    # The language: its menu by Return, Türkçe (the last item) by Up.
    language_before = config_value(s, "Language")
    tab_to(s, a11y, frame, "Language: ")
    s.key("Return")
    wait_for(lambda: find_menu_item(a11y, frame, "Türkçe") is not None, 5,
             what="the language menu")
    s.key("Up", "Return")
    wait_for(lambda: a11y.has(frame, "Uygula"), 5, what="Apply to read Uygula")
    wait_for(lambda: config_value(s, "Language") not in (None, language_before), 10,
             what="config.ini to keep the language")


def leaving_captures_by_keyboard(s, a11y):
    """The key field lets the focus go once its key is taken; a recording of
    three keys ends with Escape held for a second; both dialogs are answered
    and their results reach button 4, all by keys alone."""
    program, frame = start(s, a11y)
    park_pointer(s)
    main = window_id(s, program)
    s.display.xdotool("windowactivate", "--sync", str(main), check=False)

    tab_to(s, a11y, frame, "Button 4: ")
    s.key("Return")
    wait_for(lambda: find_menu_item(a11y, frame, "Combo Key"), 5, what="the function menu")
    s.key(*(["Down"] * 8), "Return")
    combo = dialog(a11y, program, "Combo Key")
    field = wait_for(lambda: a11y.focused(combo), 5, what="the key field's focus")
    check(field.getRoleName() in ("text", "entry"), f"{field.getRoleName()} has the focus")
    s.key("Tab")  # taken as the key, and the focus moves on
    wait_for(lambda: (lambda f: f is not None and f.getRoleName() not in ("text", "entry"))(
        a11y.focused(combo)), 5, what="the focus to leave the key field")
    taken = field.queryText().getText(0, -1)
    check(taken.lower() == "tab", f"the key field holds {taken!r}, not Tab")
    s.key("Return")  # OK outside the field
    wait_for(lambda: closed(a11y, program, "Combo Key"), 5, what="the combination to close")
    wait_for(lambda: a11y.find_prefix(frame, "Button 4: ", timeout=1).name.lower().endswith("tab"),
             5,
             what="button 4 to say Tab")

    s.key("Return")  # still on button 4's row
    wait_for(lambda: find_menu_item(a11y, frame, "Macro Manager"), 5, what="the function menu")
    s.key("Down", "Return")
    manager = dialog(a11y, program, "Macro Manager")
    tab_to(s, a11y, manager, "New")
    s.key("space")
    time.sleep(0.3)
    s.display.xdotool("type", "--delay", "30", "rec")
    s.key("Return")
    tab_to(s, a11y, manager, "Start Recording")
    s.key("space")
    wait_for(lambda: a11y.has(manager, "Stop Recording"), 5, what="the recording")
    s.key("x", "y", "z")
    s.display.xdotool("keydown", "Escape")
    time.sleep(1.4)
    s.display.xdotool("keyup", "Escape")
    wait_for(lambda: a11y.has(manager, "Start Recording"), 5,
             what="the held Escape to end the recording")
    events = a11y.find(manager, "Key sequence", "list")
    check(events.childCount == 6, f"the recording holds {events.childCount} events, not six")
    tab_to(s, a11y, manager, "OK")
    s.key("space")
    wait_for(lambda: closed(a11y, program, "Macro Manager"), 5, what="the manager to close")
    wait_for(lambda: a11y.has(frame, "Button 4: rec"), 5,
             what="button 4 to hold the macro")


def focus_ring_only_from_keyboard(s, a11y):
    """No pixel changes with the pointer; Tab shows a ring of at least two
    pixels standing out 3:1; a press of the pointer takes it away again."""
    program, frame = start(s, a11y)
    park_pointer(s)
    main = window_id(s, program)
    s.display.xdotool("windowactivate", "--sync", str(main), check=False)
    time.sleep(0.3)
    wx, wy, ww, wh = s.display.geometry(main)
    before = harness.grab_pixels(s.display, main, (0, 0, ww, wh))
    target = tab_to(s, a11y, frame, "Apply")
    x, y, w, h = a11y.extents(target)
    x, y = x - wx, y - wy
    time.sleep(0.3)
    after = harness.grab_pixels(s.display, main, (0, 0, ww, wh))

    def pixel(img, px, py):
        i = (py * ww + px) * 3
        return tuple(img[i:i + 3])

    def luminance(rgb):
        def channel(c):
            c /= 255
            return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
        r, g, b = (channel(c) for c in rgb)
        return 0.2126 * r + 0.7152 * g + 0.0722 * b

    def contrast(a, b):
        la, lb = sorted((luminance(a), luminance(b)), reverse=True)
        return (la + 0.05) / (lb + 0.05)

    # Along the middle of each side: the ring's band and what lies outside.
    changed = 0
    for px, py, dx, dy in ((x + w // 2, y - 1, 0, -1), (x + w // 2, y + h, 0, 1),
                           (x - 1, y + h // 2, -1, 0), (x + w, y + h // 2, 1, 0)):
        band = [pixel(after, px + dx * k, py + dy * k) for k in range(0, 4)]
        outside = pixel(after, px + dx * 5, py + dy * 5)
        light = [p for p in band if luminance(p) > 0.5]
        check(len(light) >= 2, f"no light band two pixels wide at {px},{py}: {band}")
        check(max(contrast(p, outside) for p in band) >= 3.0,
              f"the ring does not stand out at {px},{py}: {band} on {outside}")
        changed += band != [pixel(before, px + dx * k, py + dy * k) for k in range(0, 4)]
    check(changed == 4, "the ring is not drawn on every side")

    # The pointer takes over: everything as it was before the keyboard.
    ox, oy = s.page_offset()
    bx, by, bw, bh = harness.read_skin(s.skins, BUTTON_PAGE_SKIN)["1000Hz"]
    s.display.click(wx + ox + bx + bw // 2, wy + oy + by + bh // 2)
    park_pointer(s)
    time.sleep(0.5)
    ring = (x - 4, y - 4, w + 8, h + 8)
    check(harness.grab_pixels(s.display, main, ring) ==
          bytes(b for row in range(ring[3]) for b in
                before[((ring[1] + row) * ww + ring[0]) * 3:
                       ((ring[1] + row) * ww + ring[0] + ring[2]) * 3]),
          "the ring stayed after a press of the pointer")


CASES = {
    "every_control_named_in_both_languages": every_control_named_in_both_languages,
    "actions_do_what_clicks_do": actions_do_what_clicks_do,
    "keyboard_only_round": keyboard_only_round,
    "focus_ring_only_from_keyboard": focus_ring_only_from_keyboard,
    "dialogs_are_named_and_answer_tools": dialogs_are_named_and_answer_tools,
    "leaving_captures_by_keyboard": leaving_captures_by_keyboard,
}

if __name__ == "__main__":
    sys.exit(atspi_session.run(CASES))
