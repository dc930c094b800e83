#!/usr/bin/env python3
"""Writes the factory profile fixtures Default1.pro .. Default5.pro.

The bytes are built here field by field from the documented record layout,
independently of the C++ code, so that the tests compare the program against
a second derivation of the format rather than against itself.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Key numbers used by the default buttons.
MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE = 135, 136, 137
L_CTRL, L_SHIFT, L_ALT = 127, 129, 131
WWW_HOME = 115


def function_record(category, function_index, single_key, button):
    # No default button uses an event sequence: EventCount 0, CheckByte 0x5A.
    rec = bytearray(51)
    rec[0] = category
    rec[1] = function_index
    rec[2] = single_key
    rec[3] = button
    rec[4] = 0
    rec[5] = 0 ^ 0x5A
    return rec


DEFAULT_BUTTONS = [
    (0, 13, MOUSE_LEFT),    # Click
    (0, 14, MOUSE_RIGHT),   # Right Click
    (0, 15, MOUSE_MIDDLE),  # Middle Button
    (8, 32, 0),             # DPI -
    (8, 31, 0),             # DPI +
    (5, 63, L_ALT),         # ALT
    (5, 62, L_CTRL),        # CTRL
    (5, 64, L_SHIFT),       # SHIFT
    (6, 47, WWW_HOME),      # HOME
    (8, 4, 0),              # Fire Key
]

PROFILE_COLOURS = [(9, 9, 0), (0, 9, 0), (0, 9, 9), (9, 0, 9), (9, 0, 0)]
STAGE_COLOURS = [(9, 0, 0), (9, 4, 0), (9, 9, 0), (0, 9, 0), (0, 0, 9), (0, 9, 9)]


def factory_profile(i):
    rec = bytearray(2020)
    name = ("Default%d" % (i + 1)).encode("utf-16-le")
    rec[0:len(name)] = name
    for n, (cat, fidx, key) in enumerate(DEFAULT_BUTTONS):
        off = 1084 + 88 * n + 37
        rec[off:off + 51] = function_record(cat, fidx, key, n)
    rec[1964:1971] = bytes([1, 1, 0, 2, 1, 2, 2])  # rate, stage, wake, battery, light, speed, brightness
    rec[1971:1974] = bytes(PROFILE_COLOURS[i])
    for n, colour in enumerate(STAGE_COLOURS):
        off = 1974 + 5 * n
        rec[off:off + 5] = bytes([1, *colour, n])
    rec[2004:2018] = struct.pack("<iBiiB", 10, 0, 550, 3, 0)
    checksum = (0x3851 + sum(rec[:2018])) & 0xFFFF
    rec[2018:2020] = struct.pack("<H", checksum)
    return bytes(rec)


if __name__ == "__main__":
    for i in range(5):
        with open(os.path.join(HERE, "Default%d.pro" % (i + 1)), "wb") as f:
            f.write(factory_profile(i))
        print("Default%d.pro checksum 0x%04X" % (i + 1, struct.unpack("<H", factory_profile(i)[2018:])[0]))
