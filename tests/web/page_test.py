"""The page around the game in headless Chromium: the picture's size in
windows from a wide desktop to a phone, the messages when the game cannot
load, the game under a strict Content-Security-Policy, and the JS heap over
minutes of play.

    usage: page_test.py WEB_DIR HEADLESS_BINARY DATA_DIR
"""
import http.server
import functools
import math
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402
from browser import Browser, Quiet, Server, png_rgb  # noqa: E402

TOUCH_MARGIN, TOUCH_UNDER = 200, 200   # what the touch controls take (page.css)


def open_page(b, width, height, touch):
    if touch:
        b.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.page("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=True)


# ---- The desktop game's fill rule, as a picture ----
def taps(n, src, k):
    """For each of n output pixels: the two source pixels it mixes and the
    second one's weight, for src pixels enlarged k times and then scaled
    smoothly to n."""
    big = src * k
    out = []
    for x in range(n):
        u = (x + 0.5) * big / n - 0.5
        i = math.floor(u)
        f = u - i
        if i < 0:
            i, f = 0, 0.0
        if i >= big - 1:
            i, f = big - 1, 0.0
        a, b = i // k, min((i + 1) // k, src - 1)
        out.append((a, b, f if a != b else 0.0))
    return out


def filled(picture, w, h):
    """The 640x480 picture at w x h by the fill rule: whole multiples pixel
    for pixel, otherwise the next whole multiple up, then one smooth step."""
    _, _, rows = picture
    k = w // 640 if w % 640 == 0 else w // 640 + 1
    cols, lines = taps(w, 640, k), taps(h, 480, k)
    out = []
    for ay, by, fy in lines:
        ra, rb = rows[ay], rows[by]
        line = []
        for ax, bx, fx in cols:
            p = [ra[ax][c] * (1 - fx) + ra[bx][c] * fx for c in range(3)]
            if fy:
                q = [rb[ax][c] * (1 - fx) + rb[bx][c] * fx for c in range(3)]
                p = [p[c] * (1 - fy) + q[c] * fy for c in range(3)]
            line.append(p)
        out.append(line)
    return out


class Size(unittest.TestCase):
    """At each window size the picture is whole, inside the window, 4:3, as
    large as the fill rule gives beside the key line (and the touch
    controls), and looks like the headless picture scaled by that rule."""

    SIZES = [(1920, 969, False), (1366, 657, False), (390, 844, True), (844, 390, True), (600, 420, False)]

    def test_the_picture_fills_each_window_by_the_rule(self):
        # The menu once its title has settled (it grows for 0.8 s, in the
        # page's real time).
        ref, _ = bt.headless([], [60])
        s = Server(bt.WEB)
        try:
            for width, height, touch in self.SIZES:
                with self.subTest(size="%dx%d%s" % (width, height, " touch" if touch else "")):
                    self.check(s, ref[60], width, height, touch)
        finally:
            s.close()

    def check(self, s, ref, width, height, touch):
        b = Browser(width, height)
        try:
            open_page(b, width, height, touch)
            p = bt.Page(b)
            b.goto(bt.page_url(s, stop=60))
            p.wait_stopped("the menu")
            x, y, w, h = b.js("(function(){var r=document.getElementById('screen').getBoundingClientRect();"
                              "return [r.left, r.top, r.width, r.height];})()")
            bar = b.js("(function(){var r=document.getElementById('bar').getBoundingClientRect();"
                       "return [r.left, r.top, r.width, r.height];})()")
            room_w, room_h = width, height - bar[3]
            if touch:
                if height > width:
                    room_h -= TOUCH_UNDER
                else:
                    room_w -= 2 * TOUCH_MARGIN
            m = min(room_w // 4, room_h // 3)
            self.assertEqual((w, h), (4 * m, 3 * m), "not the largest 4:3 size in %dx%d" % (room_w, room_h))
            self.assertTrue(x >= 0 and y >= 0 and x + w <= width and y + h <= height, "the picture is cropped")
            self.assertLessEqual(y + h, bar[1], "the key line overlaps the picture")
            self.assertGreaterEqual(bar[1] + bar[3], 0)
            self.assertLessEqual(bar[1] + bar[3], height, "the key line is off the screen")
            if touch:
                for sel in ("#pad", "#keys"):
                    r = b.js("(function(){var r=document.querySelector('%s').getBoundingClientRect();"
                             "return [r.left, r.top, r.width, r.height];})()" % sel)
                    inside = min(r[0] + r[2], x + w) > max(r[0], x) and min(r[1] + r[3], y + h) > max(r[1], y)
                    self.assertFalse(inside, "%s covers the picture" % sel)
            got = png_rgb(b.screenshot({"x": x, "y": y, "width": w, "height": h}))[2]
            want = filled(ref, int(w), int(h))
            far = total = 0
            for gr, wr in zip(got, want):
                for g, e in zip(gr, wr):
                    d = max(abs(g[0] - e[0]), abs(g[1] - e[1]), abs(g[2] - e[2]))
                    total += d
                    if d > 64:
                        far += 1
            n = w * h
            print("  %dx%d: picture %dx%d, mean difference %.2f, %.3f%% pixels far off" % (
                width, height, w, h, total / n / 1.0, 100.0 * far / n), file=sys.stderr)
            # The browser's smooth step is the same bilinear step within
            # rounding (a mean of 0.01 measured); the menu with its next
            # entry lit differs by 0.67 and has 0.3 % of its pixels far off.
            self.assertLess(total / n, 0.2, "the picture is not the headless one scaled")
            self.assertLess(far / n, 0.0005, "the picture is not the headless one scaled")
        finally:
            b.close()


class Errors(unittest.TestCase):
    """A page that cannot start says why, in the page."""

    def message(self, b):
        return b.wait_for("(function(){var m=document.getElementById('msg');"
                          "return m.className === 'error' && !m.hidden && m.textContent;})()", 120, "a message")

    def test_a_page_opened_as_a_file_says_it_needs_a_web_server(self):
        b = Browser(800, 600)
        try:
            b.goto("file://" + os.path.abspath(os.path.join(bt.WEB, "index.html")))
            text = self.message(b)
            self.assertIn("needs a web server", text)
            self.assertIn("python3 -m http.server", text)
        finally:
            b.close()

    def test_a_missing_file_is_named(self):
        for kind in ("wasm", "data"):
            # The built file's name carries its content's hash.
            gone = [f for f in os.listdir(bt.WEB) if f.startswith("index.") and f.endswith("." + kind)]
            self.assertEqual(len(gone), 1, gone)
            gone = gone[0]
            with self.subTest(missing=gone):
                tmp = tempfile.mkdtemp(prefix="zumpek-web-")
                try:
                    for f in os.listdir(bt.WEB):
                        if os.path.isfile(os.path.join(bt.WEB, f)) and f != gone:
                            shutil.copy(os.path.join(bt.WEB, f), tmp)
                    s = Server(tmp)
                    b = Browser(800, 600)
                    try:
                        b.goto(s.url("index.html"))
                        text = self.message(b)
                        self.assertIn("could not load " + gone + " (404", text)
                        self.assertEqual(b.js("Module.zumpek ? Module.zumpek.frames : 0"), 0)
                    finally:
                        b.close()
                        s.close()
                finally:
                    shutil.rmtree(tmp, ignore_errors=True)

    def test_a_browser_without_webassembly_is_told_so(self):
        s = Server(bt.WEB)
        b = Browser(800, 600)
        try:
            b.page("Page.addScriptToEvaluateOnNewDocument", source="delete window.WebAssembly;")
            b.goto(s.url("index.html"))
            self.assertIn("needs WebAssembly", self.message(b))
        finally:
            b.close()
            s.close()


POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"


class Strict(Quiet):
    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        super().end_headers()


class StrictPolicy(unittest.TestCase):
    """With the policy set by the server, the page loads, plays and sounds,
    and nothing is refused."""

    def test_the_game_plays_with_sound_under_a_strict_policy(self):
        httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Strict, directory=bt.WEB))
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
        b = Browser(640, 600)
        try:
            b.page("Page.addScriptToEvaluateOnNewDocument", source=(
                "window.refused = []; document.addEventListener('securitypolicyviolation',"
                " function (e) { window.refused.push(e.violatedDirective + ' ' + e.blockedURI); });"))
            # The game's time by its waits (browser_test.page_url), so that
            # New Game at tick 50 finds the menu however slow the machine.
            b.goto("http://127.0.0.1:%d/index.html?test=1&waitclock=1&soundlog=1&keys=20:KeyX,50:Enter"
                   % httpd.server_address[1])
            b.wait_for("Module.zumpek && Module.zumpek.tickNow > 120", 180, "play")
            b.wait_for("Module.zumpek.audioStats.played > 0", 120, "sound from the worklet")
            self.assertTrue(b.js("Module.zumpek.toneLog.length > 0"))
            self.assertGreater(b.js("Module.zumpek.frames"), 10)
            self.assertEqual(b.js("window.refused"), [])
            self.assertEqual(b.exceptions, [])
        finally:
            b.close()
            httpd.shutdown()
            httpd.server_close()


def steering(start, end):
    """A key script that starts games and steers them left and right, then
    answers whatever comes (Enter), again and again. The menu ignores Left
    and Right and starts on New Game, so wherever a slow machine's timing
    puts these keys, Enter never picks another entry (Up and Down, there,
    can reach Exit Game)."""
    keys = []
    arrows = ["ArrowLeft", "ArrowRight"]
    t = start
    while t < end:
        keys.append("%d:Enter" % t)
        for i in range(60):
            keys.append("%d:%s" % (t + 4 + 3 * i, arrows[(i // 5) % 2]))
        t += 200
    return ",".join(keys)


class Memory(unittest.TestCase):
    """Minutes of steered play leave the JS heap, after garbage collection,
    less than 1 MB larger than it was after the first seconds."""

    SECONDS = float(os.environ.get("ZUMPEK_WEB_MEMORY_S", "300"))

    def test_the_heap_stays_flat_in_play(self):
        s = Server(bt.WEB)
        b = Browser(800, 600)
        try:
            ticks = int((self.SECONDS + 30) * 18.2)
            b.goto(s.url("index.html?test=1"))
            b.wait_for("Module.zumpek && Module.zumpek.tickNow > 10", 120, "the title")
            b.js("Module.zumpek.addKeys(%r)" % steering(40, ticks))
            b.wait_for("Module.zumpek.tickNow > 300", 180, "play")

            def heap():
                b.page("HeapProfiler.enable")
                b.page("HeapProfiler.collectGarbage")
                return b.page("Runtime.getHeapUsage")["usedSize"]
            before = heap()
            t0 = b.js("Module.zumpek.tickNow")
            time.sleep(self.SECONDS)
            after = heap()
            played = b.js("Module.zumpek.tickNow") - t0
            print("  heap %.2f MB, then %.2f MB after %d ticks (%.0f s) of play" % (
                before / 1e6, after / 1e6, played, played / 18.2), file=sys.stderr)
            self.assertGreater(played, self.SECONDS * 18.2 * 0.9, "play did not go on")
            self.assertLess(after - before, 1e6)
            self.assertFalse(b.js("Module.zumpek.ended"))
        finally:
            b.close()
            s.close()


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    bt.WEB, bt.HEADLESS, bt.DATA = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
