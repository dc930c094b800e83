#!/usr/bin/env python3
"""Writes the seeds of profile_files_fuzzer into corpus/.

The factory record comes from the test fixtures' own builder; on top of it the
seeds carry the slot kinds that are captioned from their bytes (combo key,
keyboard key, macro) and a macro file with a few macros, so that mutations
start from files the program accepts.
"""
import os
import struct
import sys

sys.dont_write_bytecode = True  # nothing left behind in the fixtures folder

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "data", "profiles"))
from make_fixtures import factory_profile  # noqa: E402

KEY_A, KEY_F5, KEY_SPACE = 1, 73, 57
L_CTRL, L_SHIFT = 127, 129
CATEGORY_COMBO, CATEGORY_KEY, CATEGORY_MACRO = 2, 3, 7


def checksum(data):
    return (0x3851 + sum(data)) & 0xFFFF


def slot(category, function_index, single_key=0, name="", flags=(), events=()):
    details = bytearray(37)
    encoded = name.encode("utf-16-le")[:30]
    details[0:len(encoded)] = encoded
    for flag in flags:  # 1 Ctrl, 2 Shift, 3 Alt, 4 Win
        details[flag] = 1
    details[32:35] = bytes([1, 1, 1])  # one loop, delay on, repeat mode 1
    function = bytearray(51)
    function[0:5] = bytes([category, function_index, single_key, 0, len(events)])
    for i, (key, press) in enumerate(events):
        function[11 + i] = key
        if press:
            function[6 + i // 8] |= 1 << (i % 8)
    return bytes(details + function)


def with_buttons(record, buttons):
    rec = bytearray(record)
    for n, data in buttons.items():
        rec[1084 + 88 * n:1084 + 88 * (n + 1)] = data
    rec[2018:2020] = struct.pack("<H", checksum(rec[:2018]))
    return bytes(rec)


def presses_then_releases(keys):
    return [(k, True) for k in keys] + [(k, False) for k in reversed(keys)]


def macro_file(macros):
    table = bytearray(8804)
    table[0:2] = struct.pack("<H", len(macros))
    for k, data in enumerate(macros):
        table[2 + 88 * k:2 + 88 * (k + 1)] = data
    table[8802:8804] = struct.pack("<H", checksum(table[:8802]))
    return bytes(table)


def main():
    out = os.path.join(HERE, "corpus")
    os.makedirs(out, exist_ok=True)
    factory = factory_profile(0)
    assigned = with_buttons(factory_profile(1), {
        3: slot(CATEGORY_COMBO, 19, flags=(1, 2),
                events=presses_then_releases([L_CTRL, L_SHIFT, KEY_A])),
        4: slot(CATEGORY_KEY, 17, single_key=KEY_F5),
        9: slot(CATEGORY_MACRO, 7, name="Jump",
                events=presses_then_releases([KEY_SPACE])),
    })
    macros = macro_file([
        slot(CATEGORY_MACRO, 7, name="Jump", events=presses_then_releases([KEY_SPACE])),
        slot(CATEGORY_MACRO, 7, name="FifteenCharName",
             events=presses_then_releases([L_CTRL, KEY_A])),
        slot(CATEGORY_MACRO, 7, name="Reload", events=presses_then_releases([KEY_F5])),
    ])
    seeds = {
        "factory.pro": factory,
        "assigned.pro": assigned,
        "truncated.pro": factory[:1000],
        "macro.rux": macros,
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
