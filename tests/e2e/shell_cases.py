#!/usr/bin/env python3
"""End-to-end cases of the program's shell: showing on the receiver's arrival,
the single instance with its show and end messages, and unplugging."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import check, wait_for  # noqa: E402


def shows_on_arrival(s):
    """Starts hidden with the receiver unplugged; the window appears only
    when the receiver arrives."""
    first = s.start(unplugged=True)
    check(s.stays_hidden(1.5), "the window showed without a receiver")
    # The panel is made once the start-up is done, which a loaded machine
    # stretches.
    wait_for(lambda: s.display.windows(f"^{harness.PANEL_TITLE}$", pid=first.pid), 10,
             what="the virtual mouse panel")
    s.sim_ok("plug")
    s.wait_main_shown()


def hide_keeps_the_window_hidden(s):
    """With "Hide" the arrival keeps the window hidden; the program runs."""
    first = s.start("Hide")
    check(s.stays_hidden(2.0), "the window showed despite Hide")
    check(first.running(), "the program ended")


def second_start_shows_and_destroy_ends(s):
    first = s.start("Hide")
    check(s.stays_hidden(1.5), "the window showed despite Hide")
    began = time.monotonic()
    second = s.start(simulate=False, name="second")
    check(second.wait(5) == 0, "the second start failed")
    check(time.monotonic() - began < 3, "the second start took too long")
    s.wait_main_shown(pid=first.pid)
    check(second.stderr().strip() == "", f"the second start said: {second.stderr()!r}")

    # "destroy" in lower case is no parameter: it only shows the window.
    lower = s.start("destroy", simulate=False, name="lower")
    check(lower.wait(5) == 0 and first.running(), "lower-case destroy ended the program")

    # The line about the wait is for the debug log only: Destroy says nothing
    # unless that log is switched on.
    ender = s.start("Destroy", simulate=False, name="destroy",
                    env=dict(s.env, QT_LOGGING_RULES="halvorn.instance.debug=true"))
    check(ender.wait(10) == 0, "Destroy failed")
    wait_for(lambda: not first.running(), 5, what="the first instance to end")
    check("RuxWindow_IsProcessExist---return WAIT_OBJECT_0" in ender.stderr(),
          f"Destroy wrote {ender.stderr()!r}")
    check(ender.stdout() == "" and second.stdout() == "",
          f"stdout of Destroy {ender.stdout()!r}, of the second start {second.stdout()!r}")
    again = s.start("Hide")
    check(s.stays_hidden(1.0), "the window showed despite Hide")
    quiet = s.start("Destroy", simulate=False, name="quiet")
    check(quiet.wait(10) == 0, "Destroy failed")
    wait_for(lambda: not again.running(), 5, what="the second instance to end")
    check(quiet.stdout() == "" and quiet.stderr() == "",
          f"Destroy wrote {quiet.stdout()!r} and {quiet.stderr()!r}")
    check(first.proc.returncode == 0, f"the first instance ended with {first.proc.returncode}")

    # With nothing running, Destroy ends at once and starts nothing.
    began = time.monotonic()
    alone = s.start("Destroy", simulate=False, name="alone")
    check(alone.wait(5) == 0 and time.monotonic() - began < 3, "a lone Destroy did not end")
    check(not s.main_windows(), "a lone Destroy showed a window")


def second_start_during_a_start_into_the_tray(s):
    """A start into the tray has its icon drawn before it makes the window,
    and takes in later starts only then: one made meanwhile still shows the
    window."""
    first = s.start("Hide")
    second = s.start(simulate=False, name="second")
    check(second.wait(10) == 0, f"the second start failed: {second.stderr()!r}")
    s.wait_main_shown(pid=first.pid)
    check(first.running(), "the program ended")


def hand_over_needs_no_display(s):
    """A second start and Destroy only talk to the running instance: they
    work without any display to connect to (from a terminal without one, a
    login script, ssh)."""
    first = s.start("Hide")
    check(s.stays_hidden(1.0), "the window showed despite Hide")
    bare = {k: v for k, v in s.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    second = s.start(simulate=False, name="second", env=bare)
    check(second.wait(10) == 0, f"the second start failed: {second.stderr()!r}")
    s.wait_main_shown(pid=first.pid)
    ender = s.start("Destroy", simulate=False, name="destroy", env=bare)
    check(ender.wait(10) == 0, f"Destroy failed: {ender.stderr()!r}")
    wait_for(lambda: not first.running(), 5, what="the instance to end")
    check(second.stderr() == "" and ender.stderr() == "",
          f"they said {second.stderr()!r} and {ender.stderr()!r}")


def loaded_objects(folder, name):
    """The shared objects the dynamic loader opened in the runs whose
    LD_DEBUG=files output went to folder/name.<pid>, as one text."""
    text = ""
    for entry in sorted(os.listdir(folder)):
        if entry.startswith(name + "."):
            with open(os.path.join(folder, entry)) as f:
                text += f.read()
    return text


def talking_to_the_instance_loads_no_gui(s):
    """--help, --version, a second start and Destroy are done by the launcher
    on QtCore alone: no GUI library is mapped. The instance itself loads it
    (which shows that the loader's record would name it)."""
    traces = os.path.join(s.dir, "ld")
    os.makedirs(traces)

    def traced(name):
        return dict(s.env, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(traces, name))

    def run(name, *params):
        program = s.start(*params, simulate=False, name=name, env=traced(name))
        check(program.wait(10) == 0, f"{name} ended with {program.proc.returncode}: "
              f"{program.stderr()!r}")
        return program

    check(run("version", "--version").stdout().strip().startswith("halvorn-mouse "),
          "--version printed no version")
    check("Usage: halvorn-mouse" in run("help", "--help").stdout(), "--help printed no usage")
    run("lone_destroy", "Destroy")
    first = s.start("Hide", env=traced("instance"))
    check(s.stays_hidden(1.0), "the window showed despite Hide")
    run("second")
    s.wait_main_shown(pid=first.pid)
    run("destroy", "Destroy")
    wait_for(lambda: not first.running(), 5, what="the instance to end")

    check("libhalvorn-mouse-gui.so" in loaded_objects(traces, "instance")
          and "libQt6Gui" in loaded_objects(traces, "instance"),
          "the instance's loader record names no GUI library")
    for name in ("version", "help", "lone_destroy", "second", "destroy"):
        loaded = loaded_objects(traces, name)
        check("libQt6Core" in loaded, f"no loader record of {name}")
        for library in ("libhalvorn-mouse-gui.so", "libQt6Gui", "libQt6Widgets"):
            check(library not in loaded, f"{name} loaded {library}")


def a_copy_of_the_program_finds_its_library_or_says_why_not(s):
    """A copy of the launcher loads the library beside it; without one, or
    with a broken one, a start fails with status 1 and says which file and
    why, while --version still answers."""
    copy_dir = os.path.join(s.dir, "copy")
    os.makedirs(copy_dir)
    copy = os.path.join(copy_dir, "halvorn-mouse")
    shutil.copy2(s.program, copy)
    library = os.path.join(copy_dir, "libhalvorn-mouse-gui.so")

    def run(*params, env=None):
        return subprocess.run([copy, *params], env=env or s.env, capture_output=True, text=True,
                              timeout=60)

    version = run("--version")
    check(version.returncode == 0 and version.stdout.startswith("halvorn-mouse "),
          f"--version of a lone copy: {version.returncode} {version.stderr!r}")
    cases = [
        # (library beside the copy, what the start says)
        (None, "libhalvorn-mouse-gui.so is missing: it is neither beside the program nor in"),
        (b"", f"cannot load the program's library {library}"),
    ]
    for content, said in cases:
        if content is not None:
            with open(library, "wb") as f:
                f.write(content)
        started = run("--simulate")
        check(started.returncode == 1 and said in started.stderr,
              f"with library {content!r}: {started.returncode} {started.stderr!r}")
    check(not s.main_windows(), "a copy without its library showed a window")

    # With the real library beside it, the copy's GUI reads a bad option.
    shutil.copy2(os.path.join(s.build_dir, "libhalvorn-mouse-gui.so"), library)
    traces = os.path.join(s.dir, "ld")
    bogus = run("--bogus", env=dict(s.env, LD_DEBUG="files", LD_DEBUG_OUTPUT=traces))
    check(bogus.returncode == 2 and "Usage: halvorn-mouse" in bogus.stderr,
          f"--bogus: {bogus.returncode} {bogus.stderr!r}")
    check(f"file={library}" in loaded_objects(s.dir, "ld"),
          "the copy did not load the library beside it")


def another_home_is_told_which_home_runs(s):
    """A second start with another home shows the running window and says
    which home that program works on; it makes nothing of its own home."""
    first = s.start("Hide")
    check(s.stays_hidden(1.5), "the window showed despite Hide")
    other = os.path.join(s.dir, "other-home")
    second = s.start("--home", other, simulate=False, name="other")
    check(second.wait(5) == 0, "the second start failed")
    s.wait_main_shown(pid=first.pid)
    said = second.stderr()
    check(f"already runs with the home folder {s.home};" in said and "window is shown" in said,
          f"the second start said {said!r}")
    check(not os.path.exists(other), "the second start made its home folder")


def without_a_private_runtime_folder(s):
    """XDG_RUNTIME_DIR unset and the folder in /tmp taken by someone else: the
    program runs, says that a second start is not caught, and Destroy fails
    with a message instead of claiming success."""
    tmp = os.path.join(s.dir, "tmp")
    taken = os.path.join(tmp, f"halvorn-mouse-{os.getuid()}")
    os.makedirs(taken)
    os.chmod(taken, 0o777)  # as another user would have left it
    env = dict(s.env, TMPDIR=tmp)
    env.pop("XDG_RUNTIME_DIR")
    first = s.start("Hide", env=env)
    check("single-instance protection is off" in first.stderr() and taken in first.stderr(),
          f"the program said {first.stderr()!r}")
    ender = s.start("Destroy", simulate=False, name="destroy", env=env)
    check(ender.wait(5) == 1, f"Destroy ended with {ender.proc.returncode}")
    check("cannot reach a running instance" in ender.stderr(), f"Destroy said {ender.stderr()!r}")
    check(ender.stdout() == "", f"Destroy wrote {ender.stdout()!r} on stdout")
    check(first.running(), "the program ended")


def unplug_hides_the_window(s):
    first = s.start()
    s.wait_main_shown(pid=first.pid)
    s.sim_ok("unplug")
    s.wait_main_hidden(pid=first.pid)
    check(first.running(), "unplugging ended the program")
    # A later arrival reloads the profiles but keeps the window hidden.
    s.sim_ok("plug")
    check(s.stays_hidden(1.5, pid=first.pid), "a later arrival showed the window")


def tray_double_click_shows(s):
    first = s.start("Hide")
    check(s.stays_hidden(1.0), "the window showed despite Hide")
    tray = s.display.tray_window()
    if tray is None:
        raise harness.Skip("no tray host")
    x, y, w, h = s.display.geometry(tray)
    wait_for(lambda: s.display.geometry(tray)[2] > 4, 5, what="the tray icon")
    x, y, w, h = s.display.geometry(tray)
    s.display.click(x + w // 2, y + h // 2, repeat=2)
    s.wait_main_shown(pid=first.pid)


def tray_menu_is_skinned_and_exit_ends(s):
    """A right click on the tray icon opens the tray menu in the program's
    colours (a green frame); its Exit ends the program."""
    first = s.start("Hide")
    tray = s.display.tray_window()
    if tray is None:
        raise harness.Skip("no tray host")
    wait_for(lambda: s.display.geometry(tray)[2] > 4, 5, what="the tray icon")
    # The virtual mouse panel shows at the end of the start-up: once it is
    # there, the only new window is the menu.
    wait_for(lambda: s.display.windows(f"^{harness.PANEL_TITLE}$", pid=first.pid), 10,
             what="the virtual mouse panel")
    x, y, w, h = s.display.geometry(tray)
    s.display.click(x + w // 2, y + h // 2, button=3)
    menu = wait_for(lambda: s.other_windows(first), 5, what="the tray menu")[0]
    time.sleep(0.3)
    corner = harness.grab_pixels(s.display, menu, (0, 0, 1, 1))
    check(corner == bytes((0, 255, 0)), f"the menu's frame is {corner.hex()}, not green")
    # Config, Virtual mouse (a simulated run's), Exit.
    s.key("Down", "Down", "Down", "Return")
    check(first.wait(10) == 0, "Exit did not end the program cleanly")


def tray_menu_opens_the_closed_virtual_mouse(s):
    """Started into the tray, with the virtual mouse panel closed through the
    window manager, the tray menu's "Virtual mouse" opens the panel again;
    the main window stays hidden."""
    import dialog_cases
    dialog_cases.start_window_manager(s)
    try:
        first = s.start("Hide")
        tray = s.display.tray_window()
        if tray is None:
            raise harness.Skip("no tray host")
        panel_title = f"^{harness.PANEL_TITLE}$"
        panel = wait_for(lambda: s.display.windows(panel_title, pid=first.pid), 10,
                         what="the virtual mouse panel")[0]
        s.display.xdotool("windowactivate", "--sync", str(panel), check=False)
        s.key("alt+F4")
        wait_for(lambda: not s.display.windows(panel_title, pid=first.pid), 5,
                 what="the panel to close")
        wait_for(lambda: s.display.geometry(tray)[2] > 4, 5, what="the tray icon")
        x, y, w, h = s.display.geometry(tray)
        s.display.click(x + w // 2, y + h // 2, button=3)
        wait_for(lambda: s.other_windows(first), 5, what="the tray menu")
        # From the bottom: Exit, then Virtual mouse (Game switching, which
        # openbox makes available, sits above).
        s.key("Up", "Up", "Return")
        wait_for(lambda: s.display.windows(panel_title, pid=first.pid), 5,
                 what="the panel to open from the tray menu")
        check(s.stays_hidden(0.5, pid=first.pid), "the main window showed")
        check(first.running(), "the program ended")
    finally:
        dialog_cases.stop_window_manager(s)


CASES = {
    "shows_on_arrival": shows_on_arrival,
    "hide_keeps_the_window_hidden": hide_keeps_the_window_hidden,
    "second_start_shows_and_destroy_ends": second_start_shows_and_destroy_ends,
    "second_start_during_a_start_into_the_tray": second_start_during_a_start_into_the_tray,
    "hand_over_needs_no_display": hand_over_needs_no_display,
    "talking_to_the_instance_loads_no_gui": talking_to_the_instance_loads_no_gui,
    "a_copy_of_the_program_finds_its_library_or_says_why_not": a_copy_of_the_program_finds_its_library_or_says_why_not,  # noqa: E501
    "another_home_is_told_which_home_runs": another_home_is_told_which_home_runs,
    "without_a_private_runtime_folder": without_a_private_runtime_folder,
    "unplug_hides_the_window": unplug_hides_the_window,
    "tray_double_click_shows": tray_double_click_shows,
    "tray_menu_is_skinned_and_exit_ends": tray_menu_is_skinned_and_exit_ends,
    "tray_menu_opens_the_closed_virtual_mouse": tray_menu_opens_the_closed_virtual_mouse,
}

if __name__ == "__main__":
    sys.exit(harness.run(CASES))
