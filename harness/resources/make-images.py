#!/usr/bin/python3
"""Draws Skifftest's step badges and pointing-hand cursor as PNG files beside this script.

badge1.png to badge4.png: 15 x 20 pixels, a light digit on a dark square.
hand.png: 32 x 32 pixels with transparency; its hot spot is at column 12, row 2.
Run it again after changing a drawing; the PNG files are committed.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

DIGITS = {
    "1": ["..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."],
    "2": [".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"],
    "3": [".XXX.", "X...X", "....X", "..XX.", "....X", "X...X", ".XXX."],
    "4": ["...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."],
}

HAND = [
    "................................",
    "................................",
    "...........XXX..................",
    "..........XoooX.................",
    "..........XoooX.................",
    "..........XoooX.................",
    "..........XoooX.................",
    "..........XoooXXX...............",
    "..........XoooXoooXXX...........",
    "..........XoooXoooXoooXX........",
    "..........XoooXoooXoooXooX......",
    "...XXX....XoooXoooXoooXoooX.....",
    "...XoooX..XoooooooooooooooX.....",
    "....XoooX.XoooooooooooooooX.....",
    ".....XoooXXoooooooooooooooX.....",
    "......XoooXoooooooooooooooX.....",
    ".......XooooooooooooooooooX.....",
    "........XoooooooooooooooooX.....",
    ".........XooooooooooooooX.......",
    "..........XoooooooooooooX.......",
    "..........XoooooooooooooX.......",
    "...........XooooooooooooX.......",
    "...........XXXXXXXXXXXXXX.......",
] + ["." * 32] * 9

DARK = (32, 40, 72, 255)
LIGHT = (240, 240, 240, 255)
CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


def write_png(name, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + b"".join(struct.pack("4B", *px) for px in row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9))
           + chunk(b"IEND", b""))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def badge(digit):
    rows = [[DARK] * 15 for _ in range(20)]
    # The 5 x 7 digit drawn at twice its size, centred: columns 3-12, rows 3-16.
    for y, line in enumerate(DIGITS[digit]):
        for x, cell in enumerate(line):
            if cell == "X":
                for dy in (0, 1):
                    for dx in (0, 1):
                        rows[3 + 2 * y + dy][3 + 2 * x + dx] = LIGHT
    return rows


def hand():
    colours = {".": CLEAR, "X": BLACK, "o": WHITE}
    assert len(HAND) == 32 and all(len(line) == 32 for line in HAND)
    return [[colours[c] for c in line] for line in HAND]


for d in DIGITS:
    write_png(f"badge{d}.png", badge(d))
write_png("hand.png", hand())
