#!/usr/bin/env python3
"""Writes the fuzzers' seed files into fuzz/corpus/<target>/: a few valid
files of each kind and a few near misses. Level and score files are made
by the game's own format tools (zumpek-level, zumpek-scores) of a build
directory: the first argument, or build/ beside this folder."""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
LEVEL_TOOL = os.path.join(BUILD, "bin", "zumpek-level")
SCORES_TOOL = os.path.join(BUILD, "bin", "zumpek-scores")
for tool in (LEVEL_TOOL, SCORES_TOOL):
    if not os.access(tool, os.X_OK):
        sys.exit("make_corpus.py: no %s (build zumpek-level and zumpek-scores first)" % tool)

DIRS = {72: "Up", 80: "Down", 75: "Left", 77: "Right"}


def w(v):
    return struct.pack("<h", v if v < 0x8000 else v - 0x10000)


def built(tool_args, suffix):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out" + suffix)
        subprocess.run(tool_args(out, tmp), check=True)
        return open(out, "rb").read()


def level(cols, rows, chasers, prey, player=(2, 2, 77), params=(1, 4, 3, 5, 90, 0, 9),
          wall=b"wall.cim", number=1):
    """A level file from its source: walls round the edge, dots and
    horizontal slots inside."""
    slot, stock, chase, flee, life, door, outline = params
    src = ["level %d" % number, "tile %s" % wall.decode(), "outline %d" % outline,
           "start_slot %s" % ("horizontal" if slot else "vertical"), "bar_stock %d" % stock,
           "chase_odds %d" % chase, "flee_odds %d" % flee, "bar_life %d" % life, "door %d" % door,
           "player %d %d %s" % (player[0], player[1], DIRS[player[2]])]
    for kind, group in (("chaser", chasers), ("prey", prey)):
        for name, col, row, d in group:
            src.append("%s %s %d %d %s" % (kind, name.decode(), col, row, DIRS[d]))
    src.append("map")
    for r in range(rows):
        src.append("".join("#" if r in (0, rows - 1) or c in (0, cols - 1) else ("." if (r + c) % 3 else "-")
                           for c in range(cols)))
    src.append("end")

    def args(out, tmp):
        path = os.path.join(tmp, "level.txt")
        with open(path, "w") as f:
            f.write("\n".join(src) + "\n")
        return [LEVEL_TOOL, "build", path, out]
    return built(args, ".bin")


def score_file(entries=()):
    """A score file: the default table with `entries` (name, score) on top."""
    return built(lambda out, tmp: [SCORES_TOOL, "write", out] + ["%s=%d" % e for e in entries], ".scr")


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

defaults = score_file()
write("scores", "defaults", defaults)
write("scores", "mixed", score_file([("Abcdefghijklmnopqrstuvwxyz!~", 1234567), ("Bob", 50000)]))
write("scores", "short", defaults[:389])
write("scores", "damaged", defaults[:100] + b"X" + defaults[101:])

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

# A tile name with a line feed in it (no source can hold one, so the byte
# goes in afterwards): its refusal must still be one line.
write("level", "tile_name_line_feed", level(7, 7, [], [], wall=b"Xall.cim").replace(b"Xall.cim", b"\nall.cim", 1))
