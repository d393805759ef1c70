#!/usr/bin/env python3
"""Converts an X window dump (xwd, 24/32-bit TrueColor or DirectColor ZPixmap)
to PNG, and checks what the picture shows.

Used to take screenshots of the real game window under Xvfb without extra
image packages:

    xwd -id WIN -silent | xwd2png.py - out.png [--size 640x480] [--expect ...]

--size WxH   brings a window drawn at an integer scale back to W x H: the
             picture is taken as the largest integer multiple of W x H that
             fits, centred (the game letterboxes its screen the same way),
             and every scale-th pixel is kept.
--expect X0,Y0,X1,Y1,RRGGBB,MIN[,MAX]
             counts the pixels of colour RRGGBB in the inclusive rectangle
             (X0,Y0)-(X1,Y1) of the written picture and requires MIN <= count
             (<= MAX). May be given several times. Every count is printed as
             "count X0,Y0,X1,Y1,RRGGBB N"; the status is 3 when one fails.

Status: 0 converted (and every expectation held), 2 bad input, 3 an
expectation failed.
"""
import struct
import sys
import zlib


def fail(text):
    sys.stderr.write("xwd2png: " + text + "\n")
    sys.exit(2)


def read_xwd(data):
    if len(data) < 100:
        fail("not a window dump (%d bytes)" % len(data))
    fields = struct.unpack(">25I", data[:100])
    header_size = fields[0]
    pixmap_format, width, height = fields[2], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        fail("only 24/32-bit ZPixmap dumps are supported")
    offset = header_size + ncolors * 12
    if len(data) < offset + bytes_per_line * height:
        fail("the dump is cut short")
    bpp = bits_per_pixel // 8

    rows = []
    masks = (red_mask, green_mask, blue_mask)
    if bpp == 4 and byte_order == 0 and masks == (0xFF0000, 0x00FF00, 0x0000FF):
        # The usual case (little-endian BGRX): reorder bytes with slices,
        # which is fast enough to poll the window several times a second.
        for y in range(height):
            line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
            out = bytearray(width * 3)
            out[0::3] = line[2::4]
            out[1::3] = line[1::4]
            out[2::3] = line[0::4]
            rows.append(bytes(out))
        return width, height, rows

    def shift(mask):
        s = 0
        while mask and not (mask >> s) & 1:
            s += 1
        return s

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    order = "little" if byte_order == 0 else "big"
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * bpp]
        out = bytearray()
        for x in range(width):
            v = int.from_bytes(line[x * bpp:(x + 1) * bpp], order)
            out += bytes(((v & red_mask) >> rs, (v & green_mask) >> gs, (v & blue_mask) >> bs))
        rows.append(bytes(out))
    return width, height, rows


def fit(width, height, rows, want_w, want_h):
    """The centred integer-scaled W x H picture inside the window, sampled back to W x H."""
    s = min(width // want_w, height // want_h)
    if s < 1:
        fail("the window is %dx%d, smaller than %dx%d" % (width, height, want_w, want_h))
    x0 = (width - want_w * s) // 2
    y0 = (height - want_h * s) // 2
    out = []
    for y in range(want_h):
        row = rows[y0 + y * s]
        if s == 1:
            out.append(row[x0 * 3:(x0 + want_w) * 3])
            continue
        picked = bytearray(want_w * 3)
        for c in range(3):
            picked[c::3] = row[x0 * 3 + c:(x0 + want_w * s) * 3:3 * s]
        out.append(bytes(picked))
    return want_w, want_h, out


def count_colour(rows, x0, y0, x1, y1, rgb):
    n = 0
    for y in range(y0, y1 + 1):
        row = rows[y]
        for x in range(x0, x1 + 1):
            if row[x * 3:x * 3 + 3] == rgb:
                n += 1
    return n


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def parse_expect(text):
    parts = text.split(",")
    if len(parts) not in (6, 7):
        fail("--expect wants X0,Y0,X1,Y1,RRGGBB,MIN[,MAX], not " + text)
    try:
        x0, y0, x1, y1 = (int(p) for p in parts[:4])
        rgb = bytes.fromhex(parts[4])
        lo = int(parts[5])
        hi = int(parts[6]) if len(parts) == 7 else None
    except ValueError:
        fail("bad --expect " + text)
    if len(rgb) != 3:
        fail("bad colour in --expect " + text)
    return text, (x0, y0, x1, y1), rgb, lo, hi


def main():
    args = sys.argv[1:]
    size = None
    expects = []
    files = []
    while args:
        a = args.pop(0)
        if a == "--size" and args:
            try:
                w, h = args.pop(0).lower().split("x")
                size = (int(w), int(h))
            except ValueError:
                fail("--size wants WxH")
        elif a == "--expect" and args:
            expects.append(parse_expect(args.pop(0)))
        else:
            files.append(a)
    if len(files) != 2:
        raise SystemExit("usage: xwd2png.py IN.xwd|- OUT.png [--size WxH] [--expect X0,Y0,X1,Y1,RRGGBB,MIN[,MAX]]...")
    src = sys.stdin.buffer.read() if files[0] == "-" else open(files[0], "rb").read()
    w, h, rows = read_xwd(src)
    if size:
        w, h, rows = fit(w, h, rows, *size)
    write_png(files[1], w, h, rows)

    status = 0
    for text, (x0, y0, x1, y1), rgb, lo, hi in expects:
        if not (0 <= x0 <= x1 < w and 0 <= y0 <= y1 < h):
            fail("rectangle outside the %dx%d picture: %s" % (w, h, text))
        n = count_colour(rows, x0, y0, x1, y1, rgb)
        print("count %s %d" % (",".join(text.split(",")[:5]), n))
        if n < lo or (hi is not None and n > hi):
            status = 3
    sys.exit(status)


if __name__ == "__main__":
    main()
