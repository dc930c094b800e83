"""The pointer's path of a drag, shared by the test's own Wayland clients
(compositors.py) and the desktop driver that runs as the compositor's user
(desktop_drive.py): press at the start, move there in steps, let go."""

import time


def drag(pointer, start, end, steps=10, hold=0.1):
    """`pointer` has move(x, y) and button(pressed)."""
    pointer.move(*start)
    time.sleep(0.05)
    pointer.button(True)
    time.sleep(hold)
    for i in range(1, steps + 1):
        pointer.move(start[0] + (end[0] - start[0]) * i // steps,
                     start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(0.02)
    time.sleep(hold)
    pointer.button(False)
