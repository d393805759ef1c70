#!/usr/bin/env python3
"""Compares two pictures pixel by pixel (8-bit PNG: grey, RGB, palette, with
or without alpha; alpha is ignored).

    pngcmp.py SCREEN.png PART.png [--at X,Y] [--region X0,Y0,X1,Y1] [--min-match PERCENT]

PART is compared with the rectangle of SCREEN of the same size whose top-left
corner is (X, Y) (default 0,0; PART must fit). --region limits the comparison
to the inclusive rectangle (X0,Y0)-(X1,Y1) of PART. Prints how many pixels differ,
the first one that differs and the box around all of them.

Status: 0 when at least PERCENT (default 100) of the pixels are equal, 1 when
fewer are, 2 on bad input.
"""
import struct
import sys
import zlib


def fail(text):
    sys.stderr.write("pngcmp: " + text + "\n")
    sys.exit(2)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Returns width, height and rows of RGB bytes."""
    try:
        data = open(path, "rb").read()
    except OSError as e:
        fail("cannot read %s: %s" % (path, e.strerror))
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG file")
    pos, idat, palette = 8, b"", None
    width = height = depth = ctype = interlace = None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if width is None:
        fail(path + " has no header")
    if depth != 8 or interlace != 0 or ctype not in (0, 2, 3, 4, 6):
        fail("%s: only 8-bit, non-interlaced pictures are supported" % path)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    if ctype == 3 and palette is None:
        fail(path + " has no palette")
    raw = zlib.decompress(idat)
    stride = width * channels
    if len(raw) < (stride + 1) * height:
        fail(path + " is cut short")
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        bpp = channels
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up_left = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + paeth(left, prev[i], up_left)) & 0xFF
        elif kind != 0:
            fail("%s: unknown row filter %d" % (path, kind))
        prev = line
        if ctype == 2:
            rgb = bytes(line)
        elif ctype == 6:
            rgb = bytearray(width * 3)
            for c in range(3):
                rgb[c::3] = line[c::4]
            rgb = bytes(rgb)
        elif ctype == 3:
            rgb = b"".join(palette[i * 3:i * 3 + 3] for i in line)
        else:
            grey = line[::channels]
            rgb = bytes(v for g in grey for v in (g, g, g))
        rows.append(rgb)
    return width, height, rows


def main():
    args = sys.argv[1:]
    at, region, min_match, files = (0, 0), None, 100.0, []
    while args:
        a = args.pop(0)
        if a == "--at" and args:
            try:
                at = tuple(int(v) for v in args.pop(0).split(","))
            except ValueError:
                fail("--at wants X,Y")
            if len(at) != 2:
                fail("--at wants X,Y")
        elif a == "--region" and args:
            try:
                region = tuple(int(v) for v in args.pop(0).split(","))
            except ValueError:
                fail("--region wants X0,Y0,X1,Y1")
            if len(region) != 4:
                fail("--region wants X0,Y0,X1,Y1")
        elif a == "--min-match" and args:
            try:
                min_match = float(args.pop(0))
            except ValueError:
                fail("--min-match wants a percentage")
        else:
            files.append(a)
    if len(files) != 2:
        raise SystemExit("usage: pngcmp.py SCREEN.png PART.png [--at X,Y] [--region X0,Y0,X1,Y1] "
                         "[--min-match PERCENT]")
    sw, sh, screen = read_png(files[0])
    pw, ph, part = read_png(files[1])
    ax, ay = at
    if ax < 0 or ay < 0 or ax + pw > sw or ay + ph > sh:
        fail("%dx%d at (%d,%d) does not fit in %dx%d" % (pw, ph, ax, ay, sw, sh))

    rx0, ry0, rx1, ry1 = region if region else (0, 0, pw - 1, ph - 1)
    if not (0 <= rx0 <= rx1 < pw and 0 <= ry0 <= ry1 < ph):
        fail("the region is not inside the %dx%d picture" % (pw, ph))
    differ, first, box = 0, None, None
    for y in range(ry0, ry1 + 1):
        a_row = screen[ay + y][(ax + rx0) * 3:(ax + rx1 + 1) * 3]
        b_row = part[y][rx0 * 3:(rx1 + 1) * 3]
        if a_row == b_row:
            continue
        for x in range(rx0, rx1 + 1):
            i = (x - rx0) * 3
            a_px, b_px = a_row[i:i + 3], b_row[i:i + 3]
            if a_px != b_px:
                differ += 1
                sx, sy = ax + x, ay + y
                if first is None:
                    first = (sx, sy, a_px.hex(), b_px.hex())
                    box = [sx, sy, sx, sy]
                box = [min(box[0], sx), min(box[1], sy), max(box[2], sx), max(box[3], sy)]
    total = (rx1 - rx0 + 1) * (ry1 - ry0 + 1)
    match = 100.0 * (total - differ) / total
    if differ:
        print("%d of %d pixels differ (%.2f%% equal); first at (%d,%d): %s against %s; "
              "all within (%d,%d)-(%d,%d)" % ((differ, total, match) + first + tuple(box)))
    else:
        print("all %d pixels equal" % total)
    sys.exit(0 if match >= min_match else 1)


if __name__ == "__main__":
    main()
