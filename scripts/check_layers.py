#!/usr/bin/env python3
"""Checks that no library of src/ includes a header of a library it may not
use: the Layers table of docs/architecture.md, written out below. A library
may use what it names and, through them, what those may use.

Every library links what it needs, and the linker resolves a static
library's symbols wherever they come from, so a wrong include would
otherwise pass unnoticed until it made a cycle.

Usage: check_layers.py SRC_FOLDER   (exit status 1 with one line per fault)
"""

import os
import re
import sys

# folder: the folders of src/ it may use directly (docs/architecture.md).
MAY_USE = {
    "platform": [],
    "desktop": ["platform"],
    "settings": ["platform"],
    "profiles": ["settings"],
    "device": ["profiles", "settings", "platform"],
    "apply": ["device", "profiles", "settings", "platform"],
    "games": ["apply", "games/wayland"],
    "games/wayland": ["desktop"],
    "sim": ["platform"],
    "skin": [],
    "skinhost": ["skin", "desktop"],
    "dialogs": ["apply", "games", "sim", "skinhost"],
    "macro": ["dialogs"],
    "mainwindow": ["macro"],
    "app": ["mainwindow"],
    "cli": ["apply", "device", "profiles", "settings", "sim", "platform"],
}

# Single headers a lower library may include from a higher one, and why.
EXCEPTIONS = {
    # The Wayland sources implement this interface; it is compiled into
    # their library, the lowest that implements it.
    ("games/wayland", "games/FrontProgramSource.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def reachable(folder, seen=None):
    seen = set() if seen is None else seen
    for used in MAY_USE[folder]:
        if used not in seen:
            seen.add(used)
            reachable(used, seen)
    return seen


def library_of(path):
    """The library a path below src/ belongs to: games/wayland before games."""
    parts = path.split("/")
    if len(parts) > 2 and "/".join(parts[:2]) in MAY_USE:
        return "/".join(parts[:2])
    return parts[0] if parts[0] in MAY_USE else None


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src")
    faults = []
    unknown = set()
    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
            owner = library_of(path)
            if owner is None:
                unknown.add(path.split("/")[0])
                continue
            allowed = reachable(owner) | {owner}
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                used = library_of(header)
                if used is None or used in allowed or (owner, header) in EXCEPTIONS:
                    continue
                faults.append(f"src/{path}: {owner}/ may not include {header} ({used}/)")
    for folder in sorted(unknown):
        faults.append(f"src/{folder}/ is not in the layer table of {sys.argv[0]}")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"layers: every include of {len(MAY_USE)} libraries is allowed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
