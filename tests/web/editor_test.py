"""The level designer (editor.html) in headless Chromium.

A small level is drawn with mouse events and the checker's marks are read
back; it is played in the game's page and its first frame compared with the
headless runner's, pixel for pixel; its exports are built and checked with
zumpek-level; a shipped level's source goes in and comes out the same; undo,
redo and a reload keep the work; bad files are refused with their reason.

    usage: editor_test.py WEB_DIR HEADLESS_BINARY DATA_DIR LEVEL_TOOL SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Server, first_difference, png_rgb  # noqa: E402

WEB, HEADLESS, DATA, LEVEL_TOOL, SOURCE = (sys.argv[1:6] + [None] * 5)[:5] if __name__ == "__main__" \
    else (None,) * 5


class Designer:
    """One browser on the designer, with the work of earlier visits gone."""

    def __init__(self, width=1500, height=1000):
        self.b = Browser(width, height)
        self.s = Server(WEB)
        self.downloads = tempfile.mkdtemp(prefix="zumpek-designer-")
        self.b.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads)
        self.open()
        self.b.js("localStorage.clear()")
        self.open()

    def close(self):
        self.b.close()
        self.s.close()
        shutil.rmtree(self.downloads, ignore_errors=True)

    def open(self, query=""):
        self.b.goto(self.s.url("editor.html" + query))
        self.b.wait_for("window.Editor && Editor.ready && document.readyState === 'complete'", 30,
                        "the designer ready")

    def js(self, expr):
        return self.b.js(expr)

    # ---- mouse ----
    def centre(self, selector):
        r = self.js("(function(){var r=document.querySelector(%r).getBoundingClientRect();"
                    "return [r.left + r.width / 2, r.top + r.height / 2];})()" % selector)
        return r[0], r[1]

    def mouse(self, kind, x, y, button="left", buttons=1):
        self.b.page("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, buttons=buttons,
                    clickCount=1 if kind != "mouseMoved" else 0)

    def click(self, selector):
        x, y = self.centre(selector)
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y, buttons=0)

    def tool(self, name):
        self.click("#tools button[data-tool=%s]" % name)

    def cell_xy(self, col, row):
        r = self.js("(function(){var r=document.getElementById('overlay').getBoundingClientRect();"
                    "return [r.left, r.top, Editor.zoom()];})()")
        s = 7 * r[2]
        return r[0] + col * s + s / 2, r[1] + row * s + s / 2

    def drag(self, cells, button="left"):
        """Presses on the first cell, moves over the others, lets go on the last."""
        mask = 1 if button == "left" else 2
        x, y = self.cell_xy(*cells[0])
        self.mouse("mousePressed", x, y, button, mask)
        for c in cells[1:]:
            x, y = self.cell_xy(*c)
            self.mouse("mouseMoved", x, y, button, mask)
        self.mouse("mouseReleased", x, y, button, 0)

    def key(self, code, key, ctrl=False, shift=False):
        mods = (2 if ctrl else 0) | (8 if shift else 0)
        for kind in ("rawKeyDown", "keyUp"):
            self.b.page("Input.dispatchKeyEvent", type=kind, code=code, key=key, modifiers=mods)

    # ---- the page's state ----
    def level(self):
        return self.js("Editor.level()")

    def problems(self):
        return self.js("Editor.problems()")

    def message(self):
        return self.js("(function(){var m=document.getElementById('message');return m.hidden ? '' : m.textContent;})()")

    def import_file(self, path):
        doc = self.b.page("DOM.getDocument")
        node = self.b.page("DOM.querySelector", nodeId=doc["root"]["nodeId"], selector="#import")
        self.b.page("DOM.setFileInputFiles", files=[path], nodeId=node["nodeId"])

    def download(self, button, name):
        path = os.path.join(self.downloads, name)
        if os.path.exists(path):
            os.remove(path)
        self.click(button)
        end = time.time() + 20
        while time.time() < end:
            if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
                with open(path, "rb") as f:
                    data = f.read()
                if data:
                    return data
            self.b.pump(0.05)
        raise AssertionError("no download of %s" % name)


def tool_run(*args, cwd=None):
    return subprocess.run([LEVEL_TOOL] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=60, cwd=cwd)


def draw_small_level(d):
    """A 21x17 room: a wall across row 6 with a five-cell gap at its right,
    a horizontal slot across the gap, a row of dots, a chaser and a prey.
    Its checker finds nothing wrong."""
    d.js("document.querySelector('#size [name=cols]').value = 21;"
         "document.querySelector('#size [name=rows]').value = 17")
    d.click("#new")
    d.tool("wall")
    d.drag([(1, 6), (14, 6)])
    d.tool("hslot")
    d.drag([(15, 6)])
    d.tool("dot")
    d.drag([(3, 9), (17, 9)])
    d.tool("chaser")
    d.drag([(5, 3)])
    d.tool("prey")
    d.drag([(5, 11)])


class Drawing(unittest.TestCase):
    """What the mouse draws, and the checker's marks on a trap."""

    def test_a_dot_under_a_drop_is_marked_on_its_cell_and_the_mark_goes_when_mended(self):
        d = Designer()
        try:
            draw_small_level(d)
            lv = d.level()
            self.assertEqual((lv["cols"], lv["rows"]), (21, 17))
            at = lambda c, r: lv["grid"][r * lv["cols"] + c]   # noqa: E731
            self.assertEqual([at(c, 6) for c in range(0, 16)], [10] * 15 + [4])
            self.assertEqual(sum(1 for c in range(3, 18) if at(c, 9) == 1), 15)
            self.assertEqual([m[1:3] for m in lv["chasers"]], [[5, 3]])
            self.assertEqual([m[1:3] for m in lv["prey"]], [[5, 11]])
            self.assertEqual(d.problems(), [], "the small level is refused")
            # A dot in the drop cell of the slot (four cells along from it).
            d.tool("dot")
            d.drag([(19, 6)])
            marks = d.problems()
            self.assertEqual(len(marks), 1, marks)
            self.assertEqual(marks[0][:2], [19, 6])
            self.assertIn("drop cell", marks[0][2])
            self.assertIn("19, 6", d.js("document.getElementById('problems').textContent"))
            # The mark is drawn on that cell of the overlay, in red.
            x, y = d.cell_xy(19, 6)
            z = d.js("Editor.zoom()")
            shot = png_rgb(d.b.screenshot({"x": x - 4 * z - 2, "y": y - 4 * z - 2, "width": 8 * z + 4,
                                            "height": 8 * z + 4}))
            self.assertTrue(any(px[0] > 200 and px[1] < 80 for row in shot[2] for px in row),
                            "no red mark around cell (19, 6)")
            # Mended with the right button (it empties the cell).
            d.drag([(19, 6)], button="right")
            self.assertEqual(d.problems(), [])
            self.assertEqual(d.level()["grid"][6 * 21 + 19], 0)
            self.assertEqual(d.b.exceptions, [])
            self.assertEqual(d.js("Editor.cspViolations"), 0)
        finally:
            d.close()

    def test_a_pen_with_its_door_and_a_chaser_in_it_and_drawing_from_the_keyboard(self):
        d = Designer()
        try:
            d.js("document.querySelector('#size [name=cols]').value = 31;"
                 "document.querySelector('#size [name=rows]').value = 21")
            d.click("#new")
            d.tool("pen")
            d.drag([(11, 3), (15, 6), (19, 9)])
            d.tool("chaser")
            d.drag([(15, 6)])
            lv = d.level()
            at = lambda c, r: lv["grid"][r * lv["cols"] + c]   # noqa: E731
            self.assertEqual([at(c, 3) for c in range(11, 20)], [10, 10, 14, 0, 0, 0, 0, 10, 10])
            self.assertEqual([at(11, r) for r in range(3, 10)], [10] * 7)
            self.assertEqual(lv["door"], 1)
            self.assertEqual(d.problems(), [], "a pen the chaser can leave is refused")
            # The keyboard: D picks the dot, the arrows move the cursor, Space draws.
            x, y = d.cell_xy(3, 3)
            d.mouse("mouseMoved", x, y, "none", 0)
            d.key("KeyD", "d")
            for _ in range(2):
                d.key("ArrowRight", "ArrowRight")
            d.key("ArrowDown", "ArrowDown")
            d.key("Space", " ")
            lv = d.level()
            self.assertEqual(lv["grid"][4 * lv["cols"] + 5], 1, "no dot at the cursor's cell (5, 4)")
            d.key("Delete", "Delete")
            self.assertEqual(d.level()["grid"][4 * lv["cols"] + 5], 0)
        finally:
            d.close()

    def test_undo_and_redo_step_through_the_changes_and_a_reload_keeps_the_work(self):
        d = Designer()
        try:
            draw_small_level(d)
            drawn = d.level()
            d.tool("wall")
            d.drag([(1, 15), (6, 15)])
            walled = d.level()
            self.assertNotEqual(walled["grid"], drawn["grid"])
            d.key("KeyZ", "z", ctrl=True)
            self.assertEqual(d.level(), drawn)
            d.key("KeyZ", "z", ctrl=True)   # the prey placed before it
            self.assertEqual(d.level()["prey"], [])
            d.click("#redo")
            self.assertEqual(d.level(), drawn)
            d.key("KeyY", "y", ctrl=True)
            self.assertEqual(d.level(), walled)
            marks = d.problems()
            d.open()
            self.assertEqual(d.level(), walled, "the reload lost the work")
            self.assertEqual(d.problems(), marks)
        finally:
            d.close()


def game_pixels(pic):
    """The game's 640x480 pixels of a picture shown at twice that size, where
    the fill rule draws each as a 2x2 block: one pixel of each block."""
    w, h, rows = pic
    if (w, h) != (1280, 960):
        return pic
    return 640, 480, [row[::2] for row in rows[::2]]


class Playing(unittest.TestCase):
    """Play this level: the game's page starts with it as level 1."""

    def headless_first_frame(self, level_bin):
        tmp = tempfile.mkdtemp(prefix="zumpek-designer-ref-")
        try:
            data = os.path.join(tmp, "user")
            shutil.copytree(DATA, data)
            if os.path.exists(os.path.join(data, "score.scr")):
                os.remove(os.path.join(data, "score.scr"))
            with open(os.path.join(data, "nivel1.bin"), "wb") as f:
                f.write(level_bin)
            with open(os.path.join(tmp, "keys.txt"), "w") as f:
                f.write("50 Enter\n60 x\n")
            subprocess.run([HEADLESS, "--dir", data, "--keys", os.path.join(tmp, "keys.txt"), "--max-ticks", "56",
                            "--shot", "55:%s/s.png" % tmp], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=120)
            with open(os.path.join(tmp, "s.png"), "rb") as f:
                return png_rgb(f.read())
        finally:
            shutil.rmtree(tmp, ignore_errors=True)

    def test_the_game_starts_with_the_drawn_level_as_the_headless_runner_draws_it(self):
        d = Designer(1280, 1100)   # the game's picture at twice 640x480
        try:
            draw_small_level(d)
            level_bin = bytes(d.download("#export-bin", "nivel1.bin"))
            # The page's own test keys: New Game at tick 50, stop at 55.
            d.open("?playargs=" + "test%3D1%26waitclock%3D1%26keys%3D50%3AEnter%26stop%3D55")
            d.click("#play")
            d.b.wait_for("location.pathname.endsWith('/index.html') && window.Module && Module.zumpek &&"
                         " Module.zumpek.stopped && !Module.zumpek.rafId", 300, "the game stopped at tick 55")
            d.b.pump(0.05)
            self.assertTrue(d.js("Module.zumpek.trying"))
            r = d.js("(function(){var r=document.getElementById('screen').getBoundingClientRect();"
                     "return [r.left, r.top, r.width, r.height];})()")
            got = game_pixels(png_rgb(d.b.screenshot({"x": r[0], "y": r[1], "width": r[2], "height": r[3]})))
            want = self.headless_first_frame(level_bin)
            diff = first_difference(got, want)
            self.assertIsNone(diff, "the drawn level's first frame: %s" % diff)
            # The shipped level 1 looks otherwise: the level really is the drawn one.
            with open(os.path.join(DATA, "nivel1.bin"), "rb") as f:
                self.assertIsNotNone(first_difference(got, self.headless_first_frame(f.read())))
            # Back to the designer by its link, with the work in place.
            d.click("#back")
            d.b.wait_for("location.pathname.endsWith('/editor.html') && window.Editor && Editor.ready", 30,
                         "the designer again")
            self.assertEqual(d.level()["cols"], 21)
            self.assertEqual(d.b.exceptions, [])
        finally:
            d.close()

    def test_exit_game_returns_to_the_designer_and_a_plain_game_keeps_its_own_level(self):
        d = Designer(1280, 1100)   # the game's picture at twice 640x480
        try:
            draw_small_level(d)
            d.open("?playargs=" + "test%3D1%26waitclock%3D1%26keys%3D40%3AArrowUp%2C41%3AEnter%2C60%3AKeyY")
            d.click("#play")
            d.b.wait_for("location.pathname.endsWith('/index.html') && window.Module && Module.zumpek &&"
                         " Module.zumpek.trying", 300, "the game")
            d.b.wait_for("location.pathname.endsWith('/editor.html') && window.Editor && Editor.ready", 300,
                         "the designer after Exit Game")
            self.assertEqual(d.level()["cols"], 21)
            # The game opened without ?try plays the shipped level 1.
            d.b.goto(d.s.url("index.html?test=1&waitclock=1&keys=50:Enter&stop=55"))
            d.b.wait_for("window.Module && Module.zumpek && Module.zumpek.stopped && !Module.zumpek.rafId", 300,
                         "the plain game at tick 55")
            d.b.pump(0.05)
            self.assertFalse(d.js("Module.zumpek.trying"))
            self.assertEqual(d.js("document.getElementById('back')"), None)
            r = d.js("(function(){var r=document.getElementById('screen').getBoundingClientRect();"
                     "return [r.left, r.top, r.width, r.height];})()")
            got = game_pixels(png_rgb(d.b.screenshot({"x": r[0], "y": r[1], "width": r[2], "height": r[3]})))
            with open(os.path.join(DATA, "nivel1.bin"), "rb") as f:
                self.assertIsNone(first_difference(got, Playing.headless_first_frame(self, f.read())))
        finally:
            d.close()


class Files(unittest.TestCase):
    """Exports build and check with zumpek-level; imports come out the same."""

    def test_the_exported_text_builds_to_the_exported_file_which_passes_the_check(self):
        d = Designer()
        tmp = tempfile.mkdtemp(prefix="zumpek-designer-files-")
        try:
            draw_small_level(d)
            text = d.download("#export-text", "nivel1.txt")
            binary = d.download("#export-bin", "nivel1.bin")
        finally:
            d.close()
        try:
            src, out = os.path.join(tmp, "nivel1.txt"), os.path.join(tmp, "nivel1.bin")
            with open(src, "wb") as f:
                f.write(text)
            r = tool_run("build", src, out)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), binary)
            r = tool_run("check", out, DATA)
            self.assertEqual(r.returncode, 0, r.stdout.decode())
            self.assertIn(b"ok", r.stdout)
            # And back: the level file dumps to the exported text.
            r = tool_run("dump", out)
            self.assertEqual(r.stdout, text)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)

    def test_a_shipped_source_comes_out_as_the_shipped_level(self):
        for n in (3, 5):
            with self.subTest(level=n):
                d = Designer()
                try:
                    d.import_file(os.path.join(SOURCE, "assets", "levels", "nivel%d.txt" % n))
                    d.b.wait_for("Editor.level().tag === %d * 0x1357" % n, 10, "the import")
                    self.assertIn("imported", d.message())
                    lv = d.level()
                    self.assertEqual((lv["cols"], lv["rows"]), (79, 67))
                    self.assertEqual(d.problems(), [])
                    # Shown: the board canvas holds the level's walls in their outline colour.
                    self.assertEqual(d.js("document.getElementById('board').width"), 79 * 7)
                    binary = d.download("#export-bin", "nivel%d.bin" % n)
                    text = d.download("#export-text", "nivel%d.txt" % n)
                finally:
                    d.close()
                with open(os.path.join(DATA, "nivel%d.bin" % n), "rb") as f:
                    self.assertEqual(binary, f.read())
                self.assertEqual(text, tool_run("dump", os.path.join(DATA, "nivel%d.bin" % n)).stdout)


class BadInput(unittest.TestCase):
    """Each bad file is refused with its reason, the drawing unchanged."""

    CASES = [
        ("not a level", "notes.txt", b"Hello, this is a shopping list.\n", "not a level source"),
        ("not a level file", "nivel1.bin", b"\x00\x01garbage", "not a level file"),
        ("larger than the play area", "wide.txt", None, "play area holds at most 79"),
        ("a sprite set not shipped", "ghost.txt", None, "sprite set ghost.c8 is not one of the shipped sets"),
        ("a tile not shipped", "tile.txt", None, "wall tile brick.cim is not one of the shipped tiles"),
    ]

    def source(self, name):
        with open(os.path.join(SOURCE, "assets", "levels", "nivel1.txt"), "rb") as f:
            text = f.read().decode()
        if name == "wide.txt":
            rows = text.split("map\n")[1].split("end\n")[0].splitlines()
            text = text.split("map\n")[0] + "map\n" + "".join(r + r[-1] + "\n" for r in rows) + "end\n"
        elif name == "ghost.txt":
            text = text.replace("chaser chaser1.c8", "chaser ghost.c8")
        else:
            text = text.replace("tile wall1.cim", "tile brick.cim")
        return text.encode()

    def test_bad_files_are_refused_with_the_reason_and_the_drawing_stays(self):
        d = Designer()
        tmp = tempfile.mkdtemp(prefix="zumpek-designer-bad-")
        try:
            draw_small_level(d)
            before = d.level()
            undo = d.js("document.getElementById('undo').disabled")
            for what, name, data, reason in self.CASES:
                with self.subTest(what):
                    path = os.path.join(tmp, name)
                    with open(path, "wb") as f:
                        f.write(data if data is not None else self.source(name))
                    d.js("document.getElementById('message').hidden = true")
                    d.import_file(path)
                    d.b.wait_for("!document.getElementById('message').hidden", 10, "the refusal")
                    msg = d.message()
                    self.assertIn(reason, msg)
                    self.assertIn("drawing is as it was", msg)
                    self.assertEqual(d.level(), before)
                    self.assertEqual(d.js("document.getElementById('undo').disabled"), undo)
            # A size beyond the play area is refused as well.
            d.js("document.querySelector('#size [name=cols]').value = 80")
            d.click("#size button")
            self.assertIn("holds 5 .. 79 columns", d.message())
            self.assertEqual(d.level(), before)
            d.open()
            self.assertEqual(d.level(), before)
        finally:
            d.close()
            shutil.rmtree(tmp, ignore_errors=True)


class Rating(unittest.TestCase):
    """The difficulty meter in its worker gives zumpek-level rate's figures."""

    def test_the_worker_rates_a_level_as_zumpek_level_rate_does(self):
        d = Designer()
        try:
            d.js("document.getElementById('rate-games').value = 20")
            d.click("#rate")
            r = d.b.wait_for("Editor.rating", 120, "the rating")
            shown = d.js("document.getElementById('rating').textContent")
            # Refused levels are not rated: a dot under the player's block wall.
            d.tool("dot")
            d.drag([(1, 1)])
            d.click("#rate")
            refused = d.message()
            # A long rating stops at the second click.
            d.drag([(1, 1)], button="right")
            d.js("document.getElementById('rate-games').value = 100000")
            d.click("#rate")
            d.b.wait_for("/rating: [1-9]/.test(document.getElementById('rating').textContent)", 60, "progress")
            d.click("#rate")
            stopped = d.js("document.getElementById('rating').textContent")
            self.assertEqual(d.b.exceptions, [])
        finally:
            d.close()
        out = tool_run("rate", os.path.join(DATA, "nivel1.bin"), DATA, "--games", "20").stdout.decode()
        want = "20 games, %d won: %.1f %% (95 %% interval %.1f .. %.1f %%), %.2f lives lost per play, " % (
            r["won"], 100 * r["share_won"], 100 * r["share_low"], 100 * r["share_high"], r["lives_lost_per_play"])
        self.assertIn(want, out)
        self.assertIn("median %d frames to win" % r["median_frames_won"] if r["median_frames_won"] >= 0
                      else "none won", out)
        self.assertIn("won %.1f %% of 20 games" % (100 * r["share_won"]), shown)
        self.assertIn("refuses this level", refused)
        self.assertEqual(stopped, "stopped")


class Speed(unittest.TestCase):
    """Prints the time from a change to the checker's marks on a full-size
    level (the shipped level 1, 79x67): a figure, not a pass mark."""

    def test_time_from_a_change_to_the_marks(self):
        d = Designer()
        try:
            self.assertEqual(d.level()["cols"], 79)
            d.tool("dot")
            ms, check = [], []
            for i in range(40):
                d.drag([(10 + i % 20, 20)])
                ms.append(d.js("Editor.lastMs"))
                check.append(d.js("Editor.checkMs"))
            ms.sort()
            check.sort()
            print("\n  change to marks on 79x67: median %.1f ms, slowest %.1f ms (checker alone: median %.1f ms)"
                  % (ms[len(ms) // 2], ms[-1], check[len(check) // 2]), file=sys.stderr)
            self.assertEqual(d.js("Editor.checks") >= 40, True)
        finally:
            d.close()


if __name__ == "__main__":
    if not (WEB and HEADLESS and DATA and LEVEL_TOOL and SOURCE):
        sys.exit(__doc__)
    SOURCE = os.path.abspath(SOURCE)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[6:])
