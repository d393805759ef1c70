#!/usr/bin/env python3
"""Writes the fuzzers' seed files into fuzz/corpus/<target>/: a few valid
files of each kind and a few near misses. The constants are read from the
game's headers so the seeds follow them."""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "..", "src")


def constant(header, name):
    text = open(os.path.join(SRC, header)).read()
    return int(re.search(name + r"\s*=\s*(0x[0-9A-Fa-f]+|\d+)", text).group(1), 0)


TAG = constant("files/files.h", "LEVEL_TAG_FACTOR")
DIVISOR = constant("scores/scores.h", "SCORE_CHECK_DIVISOR")
OFFSET = constant("scores/scores.h", "SCORE_SCRAMBLE_OFFSET")


def w(v):
    return struct.pack("<h", v if v < 0x8000 else v - 0x10000)


def level(cols, rows, chasers, prey, player=(2, 2, 77), params=(1, 4, 3, 5, 90, 0, 9),
          wall=b"wall.cim", number=1):
    f = w((number * TAG) & 0xFFFF) + wall + b"\0" + w(cols) + w(rows) + w(len(chasers)) + w(len(prey))
    for name, col, row, d in chasers + prey:
        f += name + b"\0" + w(col) + w(row) + bytes([d])
    f += w(player[0]) + w(player[1]) + bytes([player[2]])
    for p in params:
        f += w(p)
    grid = bytearray()
    for r in range(rows):
        for c in range(cols):
            edge = r in (0, rows - 1) or c in (0, cols - 1)
            grid.append(10 if edge else (1 if (r + c) % 3 else 4))
    return f + bytes(grid)


def picture(width, height, seed=0):
    """An image block: width - 1, height - 1, then the pixels, two to a byte,
    each row padded to a whole byte."""
    pixels = ((width + 1) // 2) * height
    return w(width - 1) + w(height - 1) + bytes((i * 7 + 3 + seed) & 0xFF for i in range(pixels))


def image(block, first=6, second=6, size=None):
    return w(first) + w(second) + w(len(block) if size is None else size) + block


def sprites(block_size=None, count=8, width=35, height=35, side=35):
    blocks = [picture(side, side, k * 13) for k in range(count)]
    size = len(blocks[0]) if block_size is None else block_size
    body = b"".join(b[:size] + bytes(max(0, size - len(b))) for b in blocks)
    return w(width) + w(height) + w(size) + w(count) + body


def checksum(data):
    acc = (data[0] << 8) | data[1]
    for byte in data[2:]:
        for bit in range(7, -1, -1):
            if acc & 0x8000:
                acc ^= DIVISOR
            acc = ((acc << 1) & 0xFFFF) | ((byte >> bit) & 1)
    if acc & 0x8000:
        acc ^= DIVISOR
    return acc


def record(name, score_text):
    plain = name + b"\0" + b" " * (29 - len(name)) + score_text
    rec = bytearray(b - OFFSET if b >= 0x20 and b < 0x80 else b for b in plain) + b"\0\0"
    check = checksum(rec)
    rec[37], rec[38] = check >> 8, check & 0xFF
    return bytes(rec)


def score_file(entries):
    return b"".join(record(n, s) for n, s in entries)


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


write("level", "small", level(7, 7, [(b"ghost.c8", 3, 3, 75)], [(b"prey.c8", 4, 4, 72)]))
write("level", "no_monsters", level(5, 5, [], [], player=(2, 2, 80)))
write("level", "ten_each", level(20, 12, [(b"g%d.c8" % i, 2 + i, 5, 80) for i in range(10)],
                                 [(b"p%d.c8" % i, 3 + i, 8, 72) for i in range(10)], player=(9, 9, 75)))
write("level", "door", level(30, 20, [(b"ghost.c8", 14, 9, 77)] * 3, [], player=(5, 15, 77),
                             params=(0, 8, 4, 6, 120, 1, 14)))
write("level", "trailing", level(9, 6, [], [(b"prey.c8", 3, 3, 77)]) + b"after the grid")
write("level", "wrong_tag", level(7, 7, [], [], number=2))

write("image", "small", image(picture(7, 7)))
write("image", "panel_size", image(picture(80, 480)))
write("image", "odd_words", image(picture(9, 3), 0xFFFF, 0x8000))
write("image", "truncated", image(picture(8, 8))[:-1])
write("image", "size_zero", image(picture(7, 7), size=0))
# Blocks smaller than the picture their own header describes.
write("image", "claims_65536_square", image(w(0xFFFF) + w(0xFFFF) + bytes(6)))
write("image", "header_only_7x7", image(w(6) + w(6)))
write("image", "one_byte", image(b"\x06"))

write("sprites", "valid", sprites())
write("sprites", "tiny", sprites(4))
write("sprites", "short_blocks", sprites(600))
write("sprites", "picture_34", sprites(side=34))
write("sprites", "count_7", sprites(count=7))
write("sprites", "height_34", sprites(height=34))

defaults = [(b"Super ZUMPEK", b"   %d000" % (9 - i)) for i in range(10)]
write("scores", "defaults", score_file(defaults))
mixed = [(b"Abcdefghijklmnopqrstuvwxyz!~", b"1234567"), (b"Bob", b"  50000")] + defaults[2:]
write("scores", "mixed", score_file(mixed))
write("scores", "short", score_file(defaults)[:389])
write("scores", "damaged", score_file(defaults)[:100] + b"X" + score_file(defaults)[101:])

# Key streams for fuzz_game: (tick delta, key) pairs; key numbers index the
# fuzzer's table, larger ones are typed as that byte.
K = {name: i for i, name in enumerate(
    "Up Down Left Right Enter Esc Space y n Y N s r w Backspace Tab Home End Del Ins PgUp PgDn F1".split())}


def keys(*steps):
    out = bytearray()
    for delta, key in steps:
        out += bytes([delta, K[key] if key in K else ord(key)])
    return bytes(out)


title = 40   # the title animation is over by then
write("game", "exit", keys((title, "Up"), (1, "Enter"), (4, "Y")))
write("game", "exit_refused", keys((title, "Up"), (1, "Enter"), (4, "n"), (3, "Up"), (1, "Enter"), (3, "Enter")))
write("game", "boxes", keys((title, "Down"), (1, "Enter"), (5, "Space"), (5, "Down"), (1, "Down"), (1, "Enter"),
                            (5, "Space"), (10, "Down"), (1, "Enter"), (5, "Esc"), (5, "Down"), (1, "Enter"),
                            (5, "Enter"), (10, "Up"), (1, "Enter"), (4, "Y")))
write("game", "play_abandon", keys((title, "Enter"), (30, "Left"), (10, "Up"), (8, "Space"), (8, "Right"),
                                   (10, "Down"), (5, "s"), (5, "r"), (10, "Esc"), (4, "n"), (10, "Esc"),
                                   (4, "Y"), (20, "Space"), (10, "Space")))
# One dot is enough to beat the default table's last entry (0 points).
write("game", "name_entry", keys((title, "Enter"), (25, "Left"), (20, "Right"), (20, "Esc"), (4, "Y"),
                                 (20, "Space"), (10, "A"), (1, "b"), (1, "Backspace"), (1, "Home"),
                                 (1, "Z"), (1, "End"), (1, "Del"), (1, "Enter"), (10, "Down"), (1, "Down"),
                                 (1, "Enter"), (10, "Space"), (10, "Up"), (1, "Enter"), (4, "Y")))
write("game", "long_play", keys((title, "Enter"), *[(12, d) for d in ["Left", "Up", "Right", "Down"] * 12],
                                (6, "Space"), (30, "w"), (30, "Esc"), (4, "Y")))

# A tile name with a line feed in it: its refusal must still be one line.
write("level", "tile_name_line_feed", level(7, 7, [], [], wall=b"\nall.cim"))
