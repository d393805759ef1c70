#!/usr/bin/env python3
"""Prints what a zumpek replay holds: files, keys, end and final state.
   zrp_info.py FILE.zrp [--keys]"""
import struct, sys, zlib

def main():
    path = sys.argv[1]
    data = open(path, "rb").read()
    if data[:4] != b"ZRPL":
        sys.exit("%s: not a replay" % path)
    version, _, n_files, n_keys = struct.unpack_from("<HHII", data, 4)
    crc_ok = zlib.crc32(data[:-4]) == struct.unpack_from("<I", data, len(data) - 4)[0]
    print("version %d, %d files, %d keys, check value %s" % (version, n_files, n_keys, "ok" if crc_ok else "WRONG"))
    at = 16
    kinds = {0: "data", 1: "player", 2: "absent"}
    for _ in range(n_files):
        kind, n = data[at], data[at + 1]
        name = data[at + 2:at + 2 + n].decode("latin-1")
        crc, size = struct.unpack_from("<II", data, at + 2 + n)
        at += 2 + n + 8 + (size if kind == 1 else 0)
        print("  file %-7s %-14s crc %08x size %d" % (kinds.get(kind, "?"), name, crc, size))
    wheres = {0: "before", 1: "pump", 2: "idle"}
    for _ in range(n_keys):
        q, off, where, ascii, scan, _ = struct.unpack_from("<IIBBBB", data, at)
        at += 12
        if "--keys" in sys.argv:
            print("  key query %7d %-6s +%6d us  ascii %3d scan %3d" % (q, wheres.get(where, "?"), off, ascii, scan))
    (magic, q, w, flags, how, status, t, score, lives, level, fileno, dots, frames) = \
        struct.unpack_from("<4sIIBBhqihhhhI", data, at)
    hows = {0: "exit", 1: "window closed", 2: "kept at a high score"}
    print("end: %s (status %d) at query %d wait %d flags %d, %.3f s" % (hows.get(how, "?"), status, q, w, flags, t / 1e6))
    print("state: score %d lives %d level_number %d file_number %d dots_eaten %d frames %d"
          % (score, lives, level, fileno, dots, frames))

main()
