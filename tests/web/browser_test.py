"""The browser build in headless Chromium, against the headless backend.

The page is served from a local server and driven by key scripts by BIOS
tick (the page's test hook types them as KeyboardEvents) and by real key
events from the DevTools protocol. Pictures of the same moments from
zumpek-headless are the reference, pixel for pixel; the speaker changes
that reach WebAudio are compared with the headless sound log.

    usage: browser_test.py WEB_DIR HEADLESS_BINARY DATA_DIR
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

WEB, HEADLESS, DATA = (sys.argv[1:4] + [None] * 3)[:3] if __name__ == "__main__" else (None, None, None)

# Key names of the headless scripts -> KeyboardEvent.code.
CODES = {"Enter": "Enter", "Esc": "Escape", "Space": "Space", "Up": "ArrowUp", "Down": "ArrowDown",
         "Left": "ArrowLeft", "Right": "ArrowRight", "Backspace": "Backspace"}


def code_of(name):
    return CODES.get(name) or "Key" + name.upper()


def headless(keys, shots=(), sound=False):
    """Runs zumpek-headless on a fresh copy of the data with `keys`
    [(tick, name)], returning the pictures at `shots` {tick: picture} and the
    sound log [(ms, hz)] when asked."""
    tmp = tempfile.mkdtemp(prefix="zumpek-ref-")
    try:
        data = os.path.join(tmp, "data")
        shutil.copytree(DATA, data)
        if os.path.exists(os.path.join(data, "score.scr")):
            os.remove(os.path.join(data, "score.scr"))
        last = max(list(shots) + [t for t, _ in keys] + [0]) + 1
        with open(os.path.join(tmp, "keys.txt"), "w") as f:
            for tick, name in keys:
                f.write("%d %s\n" % (tick, name))
            # A key past the end, so that the run lasts to the last picture
            # even when the game waits for a key before it.
            f.write("%d x\n" % (last + 1))
        args = [HEADLESS, "--dir", data, "--keys", os.path.join(tmp, "keys.txt"), "--max-ticks", str(last)]
        for t in shots:
            args += ["--shot", "%d:%s/s%d.png" % (t, tmp, t)]
        if sound:
            args += ["--sound-log", os.path.join(tmp, "sound.txt")]
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        pics = {}
        for t in shots:
            with open("%s/s%d.png" % (tmp, t), "rb") as f:
                pics[t] = png_rgb(f.read())
        log = []
        if sound:
            with open(os.path.join(tmp, "sound.txt")) as f:
                log = [(float(a), int(b)) for a, b in (line.split() for line in f)]
        return pics, log
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def page_url(server, keys=(), stop=None, real_clock=False):
    """The page with test keys and a first stop. Unless `real_clock`, the
    game's time counts only its waits, as the headless backend's does, so
    that a tick finds the page where the headless run is however slowly
    this machine draws (the title grows for 0.8 s of the game's time, and
    level 1's board is drawn before its first frame)."""
    q = "index.html?test=1"
    if not real_clock:
        q += "&waitclock=1"
    if keys:
        q += "&keys=" + ",".join("%d:%s" % (t, code_of(n)) for t, n in keys)
    if stop is not None:
        q += "&stop=%d" % stop
    return server.url(q)


class Page:
    """Helpers over one browser page running the game."""

    def __init__(self, browser):
        self.b = browser

    def wait_stopped(self, what, timeout=180):
        self.b.wait_for("window.Module && Module.zumpek && Module.zumpek.stopped && !Module.zumpek.rafId",
                        timeout, what)
        self.b.pump(0.05)   # the frame drawn by the last animation callback is on screen

    def resume(self, stop):
        self.b.js("Module.zumpek.resume(%d)" % stop)

    def tick(self):
        return self.b.js("Module.zumpek.tickNow")

    def reach(self, want, what, step=10, tries=60):
        """On the real clock, a screen comes at a tick that depends on how
        fast this machine draws what comes before it: from a stop, runs on
        a few ticks at a time until the picture is `want`, and returns the
        tick it stands at."""
        for _ in range(tries):
            self.wait_stopped(what)
            if first_difference(self.picture(), want) is None:
                return self.tick()
            self.resume(self.tick() + step)
        raise AssertionError("the page never showed %s" % what)

    def picture(self):
        r = self.b.js("(function(){var r=document.getElementById('screen').getBoundingClientRect();"
                      "return [r.left, r.top, r.width, r.height];})()")
        return png_rgb(self.b.screenshot({"x": r[0], "y": r[1], "width": r[2], "height": r[3]}))


def same(test, got, want, moment):
    diff = first_difference(got, want)
    test.assertIsNone(diff, "%s: %s" % (moment, diff))


class Pictures(unittest.TestCase):
    """The title, the menu, level 1's first frame, a game over and the
    high-score table, each as the headless backend draws it."""

    # New Game; Esc while the level waits to start, so the first frame asks
    # and Y abandons with the score still 0; a key leaves the game-over
    # picture for the table.
    KEYS = [(50, "Enter"), (56, "Esc"), (90, "y"), (110, "Space"), (150, "Space")]
    # Stops fall in the middle of steady stretches, so that they show the
    # same pictures on the page's real clock too.
    MOMENTS = [(1, "the title's first frame"), (40, "the menu"), (55, "level 1's first frame"),
               (85, "the question to abandon"), (105, "the game over"), (128, "the high-score table")]

    def test_moments_match_the_headless_pictures(self):
        ref, _ = headless(self.KEYS, [t for t, _ in self.MOMENTS])
        b = Browser(640, 600)
        s = Server(WEB)
        try:
            p = Page(b)
            b.goto(page_url(s, self.KEYS, self.MOMENTS[0][0]))
            for i, (tick, moment) in enumerate(self.MOMENTS):
                if i:
                    p.resume(tick)
                p.wait_stopped(moment)
                same(self, p.picture(), ref[tick], moment)
            self.assertEqual(b.exceptions, [])
        finally:
            b.close()
            s.close()

    def test_the_picture_is_scaled_by_whole_numbers_with_crisp_pixels(self):
        ref, _ = headless([], [40])
        b = Browser(1280, 1100)   # the largest 4:3 size that fits is twice 640x480
        s = Server(WEB)
        try:
            p = Page(b)
            b.goto(page_url(s, stop=40))
            p.wait_stopped("the menu")
            w, h, rows = p.picture()
            self.assertEqual((w, h), (1280, 960))
            for y in range(0, h, 2):
                for x in range(0, w, 2):
                    px = rows[y][x]
                    if rows[y][x + 1] != px or rows[y + 1][x] != px or rows[y + 1][x + 1] != px:
                        self.fail("pixel (%d, %d) of the picture is not one 2x2 block" % (x // 2, y // 2))
            small = (640, 480, [row[::2] for row in rows[::2]])
            same(self, small, ref[40], "the menu at twice the size")
        finally:
            b.close()
            s.close()


class Keys(unittest.TestCase):
    """Real key events: the browser's own repeat is not ours, and a page
    that loses focus lets go of every key."""

    def test_browser_repeats_and_held_keys_over_a_focus_loss_move_nothing(self):
        ref, _ = headless([(30, "Down")], [53])
        b = Browser(640, 600)
        s = Server(WEB)
        try:
            p = Page(b)
            b.goto(page_url(s, stop=30))
            p.wait_stopped("the menu")
            # Down pressed at tick 30 and held for three ticks (less than our
            # repeat's 0.5 s), the browser's repeats coming at 31 and 32.
            b.key("ArrowDown", "ArrowDown")
            for tick in (31, 32, 33):
                p.resume(tick)
                p.wait_stopped("Down held at tick %d" % tick)
                for _ in range(5 if tick < 33 else 0):
                    b.page("Input.dispatchKeyEvent", type="rawKeyDown", code="ArrowDown", key="ArrowDown",
                           autoRepeat=True)
            # Focus lost while the key is still down; no release comes. Our
            # repeat would have started within the next 20 ticks (1.1 s).
            b.js("window.dispatchEvent(new Event('blur'))")
            p.resume(53)
            p.wait_stopped("the menu after Down")
            same(self, p.picture(), ref[53], "the menu with one step down")
            b.key("ArrowDown", "ArrowDown", down=False)
        finally:
            b.close()
            s.close()


class Scores(unittest.TestCase):
    """A score entered survives a reload of the page."""

    def test_an_entered_score_is_still_in_the_table_after_a_reload(self):
        default, _ = headless([(40, "Down"), (41, "Down"), (42, "Enter")], [60])
        # New Game; abandoned after some play (the score is above 0), a key
        # past the game-over picture, a name, then View High Scores.
        keys = [(50, "Enter"), (90, "Esc"), (110, "y"), (130, "Space"),
                (150, "w"), (151, "e"), (152, "b"), (153, "Enter"),
                (200, "Down"), (201, "Down"), (202, "Enter")]
        b = Browser(640, 600)
        s = Server(WEB)
        try:
            p = Page(b)
            b.goto(page_url(s, keys, 220))
            p.wait_stopped("the table after the entry")
            entered = p.picture()
            self.assertIsNotNone(first_difference(entered, default[60]), "the table did not change")
            b.wait_for("Module.zumpek.saves >= 1", 60, "the scores written to storage")
            b.goto(page_url(s, [(40, "Down"), (41, "Down"), (42, "Enter")], 60))
            p.wait_stopped("the table after the reload")
            same(self, p.picture(), entered, "the table after the reload")
        finally:
            b.close()
            s.close()


class Hidden(unittest.TestCase):
    """While the page is hidden the game's time stands still and the
    speaker is silent."""

    def test_a_hidden_page_loses_no_time_and_no_life(self):
        menu, _ = headless([(20, "x")], [45])
        b = Browser(640, 600)
        s = Server(WEB)
        try:
            p = Page(b)
            b.goto(page_url(s, [(20, "x")], 40, real_clock=True))
            at = p.reach(menu[45], "the menu")
            b.js("Module.zumpek.addKeys('%d:Enter')" % (at + 1))
            p.resume(at + 41)
            p.wait_stopped("level 1 in play")
            before = p.picture()
            t0 = p.tick()
            self.assertEqual(b.js("Module.zumpek.audioState()"), "running", "no sound in play to silence")
            b.js("Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                 "Module.zumpek.resume(-1); document.dispatchEvent(new Event('visibilitychange'))")
            time.sleep(4.0)   # 73 ticks of play, were the time running
            self.assertEqual(p.tick(), t0)
            self.assertEqual(b.js("Module.zumpek.audioState()"), "suspended")
            same(self, p.picture(), before, "the level after 4 s hidden")
            b.js("Object.defineProperty(document, 'hidden', {value: false, configurable: true});"
                 "document.dispatchEvent(new Event('visibilitychange'))")
            b.wait_for("Module.zumpek.tickNow >= %d" % (t0 + 5), 60, "the game going on")
        finally:
            b.close()
            s.close()


def relative(run):
    t0 = run[0][0]
    return [(round(t - t0, 3), hz) for t, hz in run]


def chomps_in(log):
    """Every chomp: the rising chirp from 120 Hz to its silence."""
    out = []
    for i, (_, hz) in enumerate(log):
        if hz == 120 and (i == 0 or log[i - 1][1] == 0):
            j = i
            while j < len(log) and log[j][1] != 0:
                j += 1
            if j < len(log):
                out.append(relative(log[i:j + 1]))
    return out


DEATH_CHANGES = 2 * 37 * 2   # two passes of 37 notes, each a tone and its silence


def first_death_in(log):
    """The first death: the sweep down from 2000 Hz, twice."""
    for i, (_, hz) in enumerate(log):
        if hz == 2000 and len(log) >= i + DEATH_CHANGES:
            return relative(log[i:i + DEATH_CHANGES])
    return None


class Sound(unittest.TestCase):
    """The speaker's changes reaching WebAudio are those of the headless
    sound log, for a chomp and for a death; the worklet plays them."""

    def test_a_chomp_and_a_death_reach_webaudio_as_in_the_headless_log(self):
        # A key in the title starts the sound; New Game once the menu is
        # shown, which on the page's real clock comes when the title ends.
        keys = [(20, "x"), (50, "Enter")]
        menu, log = headless(keys, [45, 1200], sound=True)
        chomps, death = chomps_in(log), first_death_in(log)
        self.assertTrue(chomps and death, "the headless run has no chomp or no death")
        b = Browser(640, 600)
        s = Server(WEB)
        try:
            p = Page(b)
            b.goto(page_url(s, keys[:1], 40, real_clock=True) + "&soundlog=1")
            at = p.reach(menu[45], "the menu")
            b.js("Module.zumpek.addKeys('%d:Enter')" % (at + 1))
            p.resume(-1)
            b.wait_for("Module.zumpek.toneLog.some(function (e) { return e[1] === 2000; })", 300,
                       "a death's sweep", progress="Module.zumpek.tickNow")
            b.wait_for("Module.zumpek.toneLog.length > 0 && (function (l) { var i = l.findIndex("
                       "function (e) { return e[1] === 2000; }); return l.length >= i + %d; })"
                       "(Module.zumpek.toneLog)" % DEATH_CHANGES, 60, "the whole sweep")
            got = [(t, hz) for t, hz in b.js("Module.zumpek.toneLog")]
            stats = b.js("Module.zumpek.audioStats")
        finally:
            b.close()
            s.close()
        web_chomps, web_death = chomps_in(got), first_death_in(got)
        self.assertTrue(web_chomps, "no chomp reached WebAudio")
        self.assertTrue(web_death, "no whole death reached WebAudio")
        for name, web, ref in (("chomp", web_chomps[-1], chomps[0]), ("death", web_death, death)):
            self.assertEqual([hz for _, hz in web], [hz for _, hz in ref], "%s: the tones differ" % name)
        # A chomp's changes follow one another at the speaker's own pace,
        # with no wait between them: the same times.
        worst = max(abs(a[0] - r[0]) for a, r in zip(web_chomps[-1], chomps[0]))
        self.assertLess(worst, 1.0, "chomp: a change is %.3f ms away from its time" % worst)
        # A death's notes are 5 ms waits. None is cut short; a wake-up
        # later than the platform's 2 ms allowance (a busy machine) only
        # lengthens its note and moves the rest of the sweep by its
        # lateness, so the sweep is never shorter than the reference, and
        # has no upper bound here.
        notes = sorted(web_death[k + 1][0] - web_death[k][0] for k in range(0, DEATH_CHANGES - 1, 2))
        self.assertAlmostEqual(notes[0], 5.0, delta=0.1, msg="death: the shortest note is not 5 ms")
        length, ref_length = web_death[-1][0], death[-1][0]
        self.assertGreaterEqual(length, ref_length - 0.5, "death: the sweep is shorter than it should be")
        self.assertGreater(stats["played"], 0, "the worklet played no sound")
        self.assertGreater(stats["peak"], 0.05)
        self.assertLess(stats["peak"], 0.35, "louder than the speaker's level")


def lines(t):
    ls = [line.rstrip() for line in t.split("\n")]
    while ls and not ls[0]:
        ls.pop(0)
    while ls and not ls[-1]:
        ls.pop()
    return ls


class Leaving(unittest.TestCase):
    """The end of a run shows, in the page, what the terminal shows: the
    exit box in its colours, or a fatal error's line."""

    def end_of(self, keys, remove=None):
        """What zumpek-headless prints and its status, then the page's
        text, colour classes and status, for the same keys."""
        tmp = tempfile.mkdtemp(prefix="zumpek-exit-")
        try:
            data = os.path.join(tmp, "data")
            shutil.copytree(DATA, data)
            if remove:
                os.remove(os.path.join(data, remove))
            with open(os.path.join(tmp, "k.txt"), "w") as f:
                f.write("".join("%d %s\n" % k for k in keys))
            run = subprocess.run([HEADLESS, "--dir", data, "--keys", os.path.join(tmp, "k.txt")],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
        b = Browser(640, 600)
        s = Server(WEB)
        try:
            b.goto(page_url(s, keys) + ("&remove=" + remove if remove else ""))
            b.wait_for("Module.zumpek.ended", 120, "the end of the run")
            page = b.js("[document.getElementById('term').textContent, Module.zumpek.status,"
                        " Array.from(new Set(Array.from(document.querySelectorAll('#term span'))"
                        ".map(function (e) { return e.className; }))),"
                        " !document.getElementById('end').hidden && document.getElementById('stage').hidden]")
        finally:
            b.close()
            s.close()
        return run.stdout.decode(), run.returncode, page

    def test_exit_game_shows_the_exit_box_in_its_colours(self):
        ref, ref_status, (text, status, colours, shown) = self.end_of([(40, "Up"), (41, "Enter"), (60, "y")])
        self.assertTrue(lines(ref), "the headless run printed nothing")
        self.assertEqual(lines(text), lines(ref))
        self.assertGreaterEqual(len(colours), 2, "the box is shown without its colours: %s" % colours)
        self.assertTrue(shown)
        self.assertEqual((status, ref_status), (0, 0))

    def test_a_fatal_error_shows_its_line_and_status(self):
        ref, ref_status, (text, status, _, shown) = self.end_of([(40, "Enter")], remove="nivel1.bin")
        self.assertEqual(len(lines(ref)), 1, ref)
        self.assertEqual(lines(text), lines(ref))
        self.assertTrue(shown)
        self.assertEqual(status, ref_status)
        self.assertNotEqual(status, 0)


if __name__ == "__main__":
    if not (WEB and HEADLESS and DATA):
        sys.exit(__doc__)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
