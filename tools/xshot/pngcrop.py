#!/usr/bin/env python3
"""Cuts a rectangle out of a picture and enlarges it by a whole factor
(each pixel becomes a SCALE x SCALE block), written as an 8-bit RGB PNG.

    pngcrop.py IN.png OUT.png X,Y,W,H [SCALE]

Used for the close-ups in docs/ (a small test level drawn in the corner of
the screen, shown at twice its size). Status: 0 when written, 2 on bad input.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngcmp import fail, read_png  # noqa: E402


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    data = (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    try:
        with open(path, "wb") as f:
            f.write(data)
    except OSError as e:
        fail("cannot write %s: %s" % (path, e.strerror))


def main(argv):
    if len(argv) not in (4, 5):
        fail("usage: pngcrop.py IN.png OUT.png X,Y,W,H [SCALE]")
    try:
        x, y, w, h = (int(v) for v in argv[3].split(","))
        scale = int(argv[4]) if len(argv) == 5 else 1
    except ValueError:
        fail("bad rectangle or scale")
    width, height, rows = read_png(argv[1])
    if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > width or y + h > height or scale < 1:
        fail("the rectangle %d,%d,%d,%d does not fit in %dx%d" % (x, y, w, h, width, height))
    out = []
    for row in rows[y:y + h]:
        line = bytearray()
        for i in range(x, x + w):
            line += bytes(row[3 * i:3 * i + 3]) * scale
        out.extend([line] * scale)
    write_png(argv[2], w * scale, h * scale, out)


if __name__ == "__main__":
    main(sys.argv)
