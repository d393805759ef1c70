#!/usr/bin/env python3
"""Puts the browser build's files under names that carry a hash of their
contents, so that a browser or cache never mixes the files of two builds,
and writes the service worker's list of them.

    usage: hash_names.py STAGE_DIR OUT_DIR

STAGE_DIR holds the build as linked (index.html, index.js, index.wasm,
index.data and whatever static files were copied beside them). Every file
there except index.html, sw.js and manifest.webmanifest becomes
NAME.HASH.EXT in OUT_DIR; the references to it in the other files are
rewritten (a file that names another is hashed after it, so that its own
hash covers the new names). sw.js gets the list of files to keep for
offline play and a version made of their names. The files of an earlier
build in OUT_DIR are removed; its subdirectories are left alone.
"""
import hashlib
import json
import os
import re
import shutil
import sys

FIXED = ("index.html", "sw.js", "manifest.webmanifest")   # found by their names
TEXT = (".html", ".js", ".css", ".webmanifest", ".json")


def hashed_name(name, data):
    stem, dot, ext = name.rpartition(".")
    digest = hashlib.sha256(data).hexdigest()[:12]
    return "%s.%s.%s" % (stem, digest, ext) if dot else "%s.%s" % (name, digest)


def pattern(name):
    # The name on its own: not the tail of a longer name, not its head.
    return re.compile(r"(?<![\w.-])" + re.escape(name) + r"(?![\w-]|\.\w)")


def main(stage, out):
    names = sorted(n for n in os.listdir(stage) if os.path.isfile(os.path.join(stage, n)))
    contents = {}
    for n in names:
        with open(os.path.join(stage, n), "rb") as f:
            contents[n] = f.read()
    movable = [n for n in names if n not in FIXED]
    pats = {n: pattern(n) for n in movable}

    def refs(n):
        if not n.endswith(TEXT):
            return set()
        text = contents[n].decode("utf-8", "replace")
        return {m for m in movable if m != n and pats[m].search(text)}

    deps = {n: refs(n) for n in names}
    new_name = {}
    done = set()
    order = []
    while len(done) < len(names):
        ready = [n for n in names if n not in done and deps[n] <= done]
        if not ready:
            sys.exit("hash_names: files name each other in a circle: %s" % sorted(set(names) - done))
        for n in ready:
            if deps[n]:
                text = contents[n].decode("utf-8")
                for m in sorted(deps[n], key=len, reverse=True):
                    text = pats[m].sub(new_name[m], text)
                contents[n] = text.encode("utf-8")
            if n in movable:
                new_name[n] = hashed_name(n, contents[n])
            done.add(n)
            order.append(n)

    files = sorted(new_name.values())
    version = hashlib.sha256("\n".join(files).encode()).hexdigest()[:12]
    if "sw.js" in contents:
        head = ("// Written by the build: the files of this build and its version.\n"
                "const VERSION = %s;\nconst FILES = %s;\n" % (json.dumps(version), json.dumps(files)))
        contents["sw.js"] = head.encode() + contents["sw.js"]

    os.makedirs(out, exist_ok=True)
    for n in os.listdir(out):
        p = os.path.join(out, n)
        if os.path.isfile(p) or os.path.islink(p):
            os.remove(p)
    for n in names:
        with open(os.path.join(out, new_name.get(n, n)), "wb") as f:
            f.write(contents[n])
    for n in names:
        print("%8d %s" % (len(contents[n]), new_name.get(n, n)))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
