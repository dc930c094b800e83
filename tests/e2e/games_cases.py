#!/usr/bin/env python3
"""End-to-end cases of game switching on X11: the program in front, seen
through openbox's _NET_ACTIVE_WINDOW, makes the simulated mouse hold the
profile whose game it is. The two "games" are copies of one small X program
(xmessage) under two paths; the process comes from the X server's client IDs.
A game run by bubblewrap in a PID namespace of its own, its folder mounted
at another path (as Steam's runtime and Flatpak run games), still switches
its profile, and so does a Windows program that Wine runs (Wine's own
notepad.exe in a scratch prefix)."""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from dialog_cases import start_window_manager, stop_window_manager  # noqa: E402
from harness import check, wait_for  # noqa: E402

SETTLE_S = 0.5


def upload_starts(s):
    """How many uploads the mouse has seen begin: each starts with button 0
    (a 0x53 for button 0, or the first 0x51 chunk of button 0)."""
    return sum(1 for line in s.device_log_lines()
               if line.startswith("out 05 53 00 ") or line.startswith("out 05 51 00 00 "))


def current_profile(s):
    with open(os.path.join(s.home, "config.ini"), encoding="utf-8") as f:
        m = re.search(r"^CurrentProfile=(\d+)", f.read(), re.M)
    return int(m.group(1)) if m else None


def mousectl(s, *args):
    tool = os.path.join(s.build_dir, "halvorn-mousectl")
    result = subprocess.run([tool, "--home", s.home, *args], env=s.env, capture_output=True,
                            text=True, timeout=30)
    check(result.returncode == 0, f"mousectl {args}: {result.stderr}")


def open_game(s, name):
    """A copy of xmessage under its own path, with its window shown."""
    if not shutil.which("xmessage"):
        raise harness.Skip("xmessage is needed")
    folder = os.path.join(s.dir, name)
    os.makedirs(folder)
    path = os.path.join(folder, name)
    shutil.copy2(shutil.which("xmessage"), path)
    proc = subprocess.Popen([path, "-name", name, f"I am {name}"], env=s.display.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.games.append(proc)
    window = wait_for(lambda: s.display.xdotool("search", "--onlyvisible", "--classname", name,
                                                check=False).split(),
                      10, what=f"the window of {name}")[0]
    return path, window


def namespace_pid(pid):
    """The process's number in its own PID namespace (the last of NSpid)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("NSpid:"):
                return int(line.split()[-1])
    return pid


def open_contained_game(s, name):
    """A copy of xmessage that bubblewrap runs in a PID namespace of its own,
    its folder mounted at /opt/game. Its window's _NET_WM_PID holds the
    process's number in that namespace, as a toolkit there writes it; here
    that number is another process or none. Returns the game's path as the
    host sees it, its window and its process."""
    if not shutil.which("bwrap") or not shutil.which("xmessage"):
        raise harness.Skip("bwrap (bubblewrap) and xmessage are needed")
    folder = os.path.join(s.dir, name)
    os.makedirs(folder)
    path = os.path.join(folder, name)
    shutil.copy2(shutil.which("xmessage"), path)
    proc = subprocess.Popen(
        ["bwrap", "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "--tmpfs", "/opt",
         "--bind", folder, "/opt/game", "--unshare-pid", "--die-with-parent",
         f"/opt/game/{name}", "-name", name, f"I am {name} in a container"],
        env=s.display.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    s.games.append(proc)
    try:
        window = wait_for(lambda: proc.poll() is not None or s.display.xdotool(
            "search", "--onlyvisible", "--classname", name, check=False).split(), 10,
            what=f"the window of {name}")
    except harness.Failure:
        window = None
    if window is True or not window:
        raise harness.Skip(f"bwrap cannot run a program here: {proc.stderr.read().decode()}"
                           if proc.poll() is not None else "bwrap's program shows no window")
    window = window[0]

    def game_pid():
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit() and os.readlink(f"/proc/{entry}/exe") == f"/opt/game/{name}":
                    return int(entry)
            except OSError:
                continue
        return None

    pid = wait_for(game_pid, 5, what=f"the process of {name}")
    inner = namespace_pid(pid)
    check(inner != pid, f"{name} runs in the host's PID namespace")
    subprocess.run(["xprop", "-id", window, "-f", "_NET_WM_PID", "32c", "-set", "_NET_WM_PID",
                    str(inner)], env=s.display.env, check=True, timeout=10)
    return path, window, pid


def activate(s, window):
    s.display.xdotool("windowactivate", "--sync", window)


def settled_uploads(s, expected, what):
    """Waits for `expected` upload starts and for the log to be quiet."""
    wait_for(lambda: upload_starts(s) >= expected, 5, what=what)
    time.sleep(SETTLE_S + 0.5)
    check(upload_starts(s) == expected, f"{what}: {upload_starts(s)} uploads, not {expected}")


def with_games(case):
    def wrapped(s):
        s.games = []
        start_window_manager(s)
        try:
            case(s)
        finally:
            for proc in s.games:
                proc.kill()
                proc.wait()
            stop_window_manager(s)
    wrapped.__doc__ = case.__doc__
    return wrapped


@with_games
def switches_to_the_game_and_back(s):
    """Profile 3's game comes to the front: profile 3 is uploaded; another
    program: back to profile 1, chosen by hand."""
    first, first_window = open_game(s, "first")
    _, second_window = open_game(s, "second")
    activate(s, second_window)
    mousectl(s, "profile", "game", "3", first)
    s.start("Hide")
    wait_for(lambda: s.sim("plugged") == "ok yes", 10, what="the receiver")
    time.sleep(SETTLE_S + 0.5)
    before = upload_starts(s)
    check(before == 0, f"{before} uploads at start")

    began = time.monotonic()
    activate(s, first_window)
    settled_uploads(s, 1, "the upload of the game's profile")
    check(current_profile(s) == 2, f"current profile {current_profile(s)}, not 3")
    check(time.monotonic() - began >= SETTLE_S, "sent before the game settled in front")

    activate(s, second_window)
    settled_uploads(s, 2, "the upload of the desktop profile")
    check(current_profile(s) == 0, f"current profile {current_profile(s)}, not 1")

    # Alt-tab through both within the settle time: one upload, for the last.
    for window in (first_window, second_window, first_window):
        activate(s, window)
    settled_uploads(s, 3, "the one upload after three quick switches")
    check(current_profile(s) == 2, f"current profile {current_profile(s)}, not 3")


@with_games
def nothing_while_the_window_is_shown(s):
    """A focus change while the main window is shown sends nothing: the
    user's edits there are never overwritten."""
    first, first_window = open_game(s, "first")
    _, second_window = open_game(s, "second")
    activate(s, second_window)
    mousectl(s, "profile", "game", "3", first)
    program = s.start()
    window = s.wait_main_shown(pid=program.pid)
    time.sleep(SETTLE_S + 0.5)
    before = upload_starts(s)
    activate(s, first_window)
    time.sleep(SETTLE_S + 1.0)
    check(upload_starts(s) == before, "a switch ran while the window was shown")
    check(s.main_windows(pid=program.pid), "the window went away")
    check(current_profile(s) in (None, 0), f"current profile {current_profile(s)}")

    # Hidden again (its Cancel), the game still in front: now it switches.
    s.click_frame(window, "BUTTON_CANCEL")
    s.wait_main_hidden(pid=program.pid)
    activate(s, first_window)
    settled_uploads(s, before + 1, "the switch after the window was hidden")
    check(current_profile(s) == 2, f"current profile {current_profile(s)}, not 3")


def switches_there_and_back(s, game, game_window, other_window, what):
    """With `game` as profile 3's game and the other window in front at the
    start: profile 3 is uploaded while the game's window is in front,
    profile 1 again once the other one is. Returns the seconds from the
    focus change to the first upload."""
    activate(s, other_window)
    mousectl(s, "profile", "game", "3", game)
    s.start("Hide")
    wait_for(lambda: s.sim("plugged") == "ok yes", 10, what="the receiver")
    time.sleep(SETTLE_S + 0.5)
    check(upload_starts(s) == 0, f"{upload_starts(s)} uploads at start")

    began = time.monotonic()
    activate(s, game_window)
    wait_for(lambda: upload_starts(s) >= 1, 10, what=f"the upload for {what}")
    took = time.monotonic() - began
    settled_uploads(s, 1, f"the upload for {what}")
    check(current_profile(s) == 2, f"current profile {current_profile(s)}, not 3")
    activate(s, other_window)
    settled_uploads(s, 2, "the upload of the desktop profile")
    check(current_profile(s) == 0, f"current profile {current_profile(s)}, not 1")
    return took


@with_games
def switches_to_a_game_in_a_container(s):
    """The game runs in a PID and mount namespace of its own: the X server
    names its process by the host's number, and its executable is the
    profile's file under another path. Profile 3 is uploaded while it is in
    front, profile 1 again after."""
    game, game_window, pid = open_contained_game(s, "contained")
    _, other_window = open_game(s, "other")
    check(not os.path.exists("/opt/game/contained"), "the container's path exists here")
    switches_there_and_back(s, game, game_window, other_window,
                            f"the contained game (process {pid})")


def wine_env(s):
    return dict(s.display.env, WINEPREFIX=os.path.join(s.dir, "wine"), WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml=")


def open_wine_game(s):
    """Wine's own notepad.exe in a scratch prefix, its window shown; the
    prefix's copy of the program is the profile's game, as a user would
    pick a game's .exe."""
    if not shutil.which("wine") or not shutil.which("wineboot"):
        raise harness.Skip("wine is needed")
    env = wine_env(s)
    # A new prefix is made without a window (no Mono or Gecko to offer).
    boot = subprocess.run(["wineboot", "--init"], env=dict(env, DISPLAY=""),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=90)
    check(boot.returncode == 0, f"wineboot ended with {boot.returncode}")
    subprocess.run(["wineserver", "-w"], env=env, timeout=60)
    exe = os.path.join(env["WINEPREFIX"], "drive_c", "windows", "system32", "notepad.exe")
    check(os.path.exists(exe), "the prefix has no notepad.exe")
    proc = subprocess.Popen(["wine", "notepad.exe"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    s.games.append(proc)
    window = wait_for(lambda: s.display.xdotool("search", "--onlyvisible", "--name", "Notepad",
                                                check=False).split(),
                      60, what="the window of notepad.exe")[0]
    return exe, window


@with_games
def switches_to_a_wine_game_and_back(s):
    """A Windows program that Wine runs: its profile while it is in front,
    the desktop profile after."""
    try:
        exe, game_window = open_wine_game(s)
        _, other_window = open_game(s, "other")
        took = switches_there_and_back(s, exe, game_window, other_window, "the Wine game")
        print(f"switched to the Wine game's profile {took:.3f} s after the focus change")
    finally:
        if shutil.which("wineserver"):
            subprocess.run(["wineserver", "-k"], env=wine_env(s), timeout=30)


CASES = {
    "switches_to_the_game_and_back": switches_to_the_game_and_back,
    "nothing_while_the_window_is_shown": nothing_while_the_window_is_shown,
    "switches_to_a_game_in_a_container": switches_to_a_game_in_a_container,
    "switches_to_a_wine_game_and_back": switches_to_a_wine_game_and_back,
}

if __name__ == "__main__":
    sys.exit(harness.run(CASES))
