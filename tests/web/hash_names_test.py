"""tools/web/hash_names.py on small made-up builds: every file but the
page, the worker and the manifest gets its contents' hash in its name, the
names are rewritten wherever a file names another (and nowhere else), a
file's hash covers the new names it holds, and the worker lists them."""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "web", "hash_names.py")


def build(files):
    """Runs the tool on `files` {name: text}; returns (status, {name: text}
    of the output, stderr)."""
    tmp = tempfile.mkdtemp(prefix="zumpek-hash-")
    try:
        stage, out = os.path.join(tmp, "stage"), os.path.join(tmp, "out")
        os.makedirs(stage)
        os.makedirs(os.path.join(out, "keep"))
        with open(os.path.join(out, "index.0123456789ab.js"), "w") as f:
            f.write("an earlier build's file")
        for name, text in files.items():
            with open(os.path.join(stage, name), "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, TOOL, stage, out], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        result = {}
        for n in os.listdir(out):
            p = os.path.join(out, n)
            if os.path.isfile(p):
                with open(p) as f:
                    result[n] = f.read()
        if r.returncode == 0:
            assert os.path.isdir(os.path.join(out, "keep")), "a directory of the output was removed"
        return r.returncode, result, r.stderr.decode()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def named(result, stem, ext):
    found = [n for n in result if n.startswith(stem + ".") and n.endswith("." + ext) and n.count(".") == 2]
    assert len(found) == 1, (stem, ext, sorted(result))
    return found[0]


class HashNames(unittest.TestCase):
    PAGE = {
        "index.html": '<link rel="stylesheet" href="page.css"><script src="index.js"></script>'
                      '<p>index.json and myindex.js are other files</p>',
        "index.js": 'var wasm = "index.wasm", data = "index.data"; fetch("index.data.map");',
        "index.wasm": "\0asm binary",
        "index.data": "levels",
        "page.css": "body { background: url(icon.png); }",
        "icon.png": "PNG",
        "sw.js": "self.addEventListener('fetch', function () {});",
        "manifest.webmanifest": '{"icons": [{"src": "icon.png"}]}',
    }

    def test_names_carry_the_hash_of_the_contents_and_every_reference_follows(self):
        status, out, err = build(self.PAGE)
        self.assertEqual(status, 0, err)
        self.assertNotIn("index.0123456789ab.js", out, "the earlier build's file stayed")
        for fixed in ("index.html", "sw.js", "manifest.webmanifest"):
            self.assertIn(fixed, out)
        js, wasm, data = named(out, "index", "js"), named(out, "index", "wasm"), named(out, "index", "data")
        css, icon = named(out, "page", "css"), named(out, "icon", "png")
        for name in (js, wasm, data, css, icon):
            self.assertEqual(name.split(".")[1], hashlib.sha256(out[name].encode()).hexdigest()[:12], name)
        self.assertIn('"%s"' % wasm, out[js])
        self.assertIn('"%s"' % data, out[js])
        self.assertIn('"index.data.map"', out[js], "a longer name was rewritten")
        self.assertIn('src="%s"' % js, out["index.html"])
        self.assertIn('href="%s"' % css, out["index.html"])
        self.assertIn("index.json and myindex.js", out["index.html"], "a name inside another was rewritten")
        self.assertIn("url(%s)" % icon, out[css])
        self.assertIn('"src": "%s"' % icon, out["manifest.webmanifest"])
        head = out["sw.js"].split("\n")
        files = json.loads(head[2].split("=", 1)[1].strip().rstrip(";"))
        self.assertEqual(sorted(files), sorted([js, wasm, data, css, icon]))

    def test_a_change_renames_the_file_and_every_file_that_names_it(self):
        _, first, _ = build(self.PAGE)
        changed = dict(self.PAGE, **{"icon.png": "another PNG"})
        _, second, _ = build(changed)
        for stem, ext, moves in (("icon", "png", True), ("page", "css", True), ("index", "js", False),
                                 ("index", "wasm", False)):
            with self.subTest(stem + "." + ext):
                self.assertEqual(named(first, stem, ext) != named(second, stem, ext), moves)
        self.assertNotEqual(first["sw.js"].split("\n")[1], second["sw.js"].split("\n")[1], "the version stayed")

    def test_files_that_name_each_other_are_refused(self):
        status, _, err = build({"index.html": "a.js", "a.js": "b.js", "b.js": "a.js"})
        self.assertNotEqual(status, 0)
        self.assertIn("circle", err)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
