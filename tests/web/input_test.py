"""The page's other inputs in headless Chromium: the touch controls (touch
emulation on a phone's viewport, upright and on its side) and a gamepad
(a scripted navigator.getGamepads). Each input is given while the game
stands still at a test stop, so it reaches the game at that BIOS tick, as a
key of zumpek-headless's script does; the game's pictures at the next stops
are then those of the headless run with the same keys.

    usage: input_test.py WEB_DIR HEADLESS_BINARY DATA_DIR
"""
import base64
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402
from browser import Browser, Server, first_difference  # noqa: E402

# New Game; in play a step left (the pad) and one up (a swipe), a bar, pause
# and go on, Esc and Y to abandon, a key past the game-over picture; then a
# name, typed into the name field, and Enter.
STEPS = [(72, "Left"), (78, "Up"), (84, "Space"), (92, "w"), (102, "w"), (110, "Esc"),
         (120, "y"), (140, "Space")]
SHOTS = [76, 82, 88, 96, 106, 116, 130, 150]
NAME_AT, END = 165, 200
SETTLED = 70   # in play, before the first step


def game_picture(b):
    """The game's own 640x480 picture, read from the canvas (which holds it
    at a whole multiple, whatever size the page shows it at)."""
    data = b.js("(function(){var c=document.getElementById('screen'),k=c.width/640,"
                "x=c.getContext('2d').getImageData(0,0,c.width,c.height).data,o=new Uint8Array(640*480*3);"
                "for(var y=0;y<480;y++)for(var i=0;i<640;i++){var s=((y*k)*c.width+i*k)*4,d=(y*640+i)*3;"
                "o[d]=x[s];o[d+1]=x[s+1];o[d+2]=x[s+2];}"
                "var t='';for(var j=0;j<o.length;j+=8192)t+=String.fromCharCode.apply(null,o.subarray(j,j+8192));"
                "return btoa(t);})()")
    raw = base64.b64decode(data)
    rows = [[tuple(raw[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3]) for x in range(640)] for y in range(480)]
    return 640, 480, rows


class Touch(unittest.TestCase):
    """A game played by touch alone: the pad and a swipe steer, the buttons
    drop a bar, pause, abandon, and the name field types a name.

    The page's game time counts only its waits (browser_test.page_url), so
    play should be tick for tick the headless run's; the test still finds
    the offset from the picture at a stop before the first step, and
    compares the table at the end with a headless run whose keys are moved
    by it; in play it checks the keys the game was given, and that play
    moves, pauses and goes on."""

    def rect(self, b, selector):
        return b.js("(function(){var r=document.querySelector(%r).getBoundingClientRect();"
                    "return [r.left, r.top, r.width, r.height];})()" % selector)

    def touch(self, b, kind, x, y):
        pts = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        b.page("Input.dispatchTouchEvent", type=kind, touchPoints=pts)

    def tap(self, b, selector, dx=0.0, dy=0.0):
        x, y, w, h = self.rect(b, selector)
        cx, cy = x + w / 2 + dx * w, y + h / 2 + dy * h
        self.touch(b, "touchStart", cx, cy)
        self.touch(b, "touchEnd", cx, cy)

    def swipe_up(self, b):
        x, y, w, h = self.rect(b, "#screen")
        self.touch(b, "touchStart", x + w / 2, y + h / 2)
        for i in range(1, 5):
            self.touch(b, "touchMove", x + w / 2, y + h / 2 - 10 * i)
        self.touch(b, "touchEnd", x + w / 2, y + h / 2 - 40)

    def play(self, width, height):
        b = Browser(width, height)
        s = Server(bt.WEB)
        try:
            b.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            b.page("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                   mobile=True)
            p = bt.Page(b)
            b.goto(bt.page_url(s, stop=45) + "&soundlog=1")
            p.wait_stopped("the menu")
            # The controls are shown and none covers the picture.
            screen = self.rect(b, "#screen")
            for sel in ("#pad", "#keys"):
                r = self.rect(b, sel)
                self.assertGreater(r[2] * r[3], 0, "%s is not shown" % sel)
                overlap = (min(r[0] + r[2], screen[0] + screen[2]) > max(r[0], screen[0]) and
                           min(r[1] + r[3], screen[1] + screen[3]) > max(r[1], screen[1]))
                self.assertFalse(overlap, "%s covers the picture" % sel)
                self.assertTrue(r[0] >= 0 and r[1] >= 0 and r[0] + r[2] <= width and r[1] + r[3] <= height,
                                "%s is off the screen" % sel)
            self.assertEqual(b.js("Module.zumpek.audioState()"), "none", "sound before any touch")
            self.tap(b, "#keys [data-code=Enter]")   # New Game
            self.assertNotEqual(b.js("Module.zumpek.audioState()"), "none", "the first touch started no sound")
            p.resume(SETTLED)
            p.wait_stopped("level 1 in play")
            frames = b.js("Module.zumpek.frames")
            # How far play here is behind the headless run's.
            window = list(range(SETTLED - 20, SETTLED + 1))
            plain, _ = bt.headless([(45, "Enter")], window)
            got = game_picture(b)
            behind = [SETTLED - t for t in window if first_difference(got, plain[t]) is None]
            self.assertTrue(behind, "level 1 is not as in the headless run, %d ticks around" % len(window))
            d = behind[-1]
            keys = [(45, "Enter")] + [(t - d, n) for t, n in STEPS]
            keys += [(NAME_AT - d, "w"), (NAME_AT - d, "e"), (NAME_AT - d, "b"), (NAME_AT + 1 - d, "Enter")]
            ref, _ = bt.headless(keys, [END - d])
            # Every key the game is given, in order.
            b.js("Module.zumpek.given = []; (function (Z) { var p = Z.press; Z.press = function (c, k) {"
                 " Z.given.push(c); p(c, k); }; })(Module.zumpek)")
            actions = {
                "Left": lambda: self.tap(b, "#dpad", dx=-0.35),
                "Up": lambda: self.swipe_up(b),
                "Space": lambda: self.tap(b, "#keys [data-code=Space]"),
                "w": lambda: self.tap(b, "#keys [data-code=KeyW]"),
                "Esc": lambda: self.tap(b, "#keys [data-code=Escape]"),
                "y": lambda: self.tap(b, "#keys [data-code=KeyY]"),
            }
            pictures = {}
            shots = list(SHOTS)
            for i, (tick, name) in enumerate(STEPS):
                p.resume(tick)
                p.wait_stopped("tick %d" % tick)
                pictures[tick] = game_picture(b)
                actions[name]()
                upto = STEPS[i + 1][0] if i + 1 < len(STEPS) else NAME_AT
                while shots and shots[0] < upto:
                    p.resume(shots[0])
                    p.wait_stopped("tick %d" % shots[0])
                    pictures[shots[0]] = game_picture(b)
                    shots.pop(0)
            self.assertEqual(b.js("Module.zumpek.given"),
                             ["ArrowLeft", "ArrowUp", "Space", "KeyW", "KeyW", "Escape", "KeyY", "Space"])
            # Play moves on, stands still while paused, and moves on after.
            self.assertIsNotNone(first_difference(pictures[72], pictures[88]), "play stood still")
            self.assertIsNone(first_difference(pictures[96], pictures[102]), "the pause did not hold play")
            self.assertIsNotNone(first_difference(pictures[102], pictures[110]), "play did not go on")
            self.assertGreater(b.js("Module.zumpek.frames"), frames)
            self.assertTrue(b.js("Module.zumpek.toneLog.length > 0"), "no tone reached the audio path")
            # The name, typed on the device's keyboard into the name field.
            p.resume(NAME_AT)
            p.wait_stopped("the name entry")
            self.tap(b, "#abc")
            b.wait_for("document.activeElement && document.activeElement.id === 'name'", 5, "the name field")
            b.page("Input.insertText", text="web")
            p.resume(NAME_AT + 1)
            p.wait_stopped("the name typed")
            self.tap(b, "#keys [data-code=Enter]")
            p.resume(END)
            p.wait_stopped("the table")
            bt.same(self, game_picture(b), ref[END - d], "the table with the name")
            self.assertTrue(b.js("document.getElementById('name').hidden"), "the name field stayed open")
            b.wait_for("Module.zumpek.saves >= 1", 10, "the table written to storage")
            self.assertTrue(b.js("Module.zumpek.audioStats.played > 0"), "the worklet played nothing")
            self.assertEqual(b.exceptions, [])
        finally:
            b.close()
            s.close()

    def test_a_game_by_touch_on_an_upright_phone(self):
        self.play(390, 844)

    def test_a_game_by_touch_on_a_phone_on_its_side(self):
        self.play(844, 390)


class Gamepad(unittest.TestCase):
    """A scripted pad: its D-pad and stick steer the menu, A chooses, B goes
    back, and a pad that goes away lets go of what it held."""

    PAD = """(function(){
      window.pad = {index: 0, id: 'test pad', connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
        buttons: Array.from({length: 17}, function () { return {pressed: false, value: 0}; })};
      window.padOn = true;
      navigator.getGamepads = function () { return [window.padOn ? window.pad : null]; };
      window.padButton = function (i, on) { pad.buttons[i] = {pressed: on, value: on ? 1 : 0}; };
      window.dispatchEvent(new Event('gamepadconnected'));
    })()"""

    def test_the_pad_steers_the_menu_and_chooses(self):
        # Down twice (D-pad, then the stick), Enter: "View High Scores";
        # Esc back to the menu; Up: "Options"... compared as pictures.
        # Each picture is taken well after its input, when the menu or the
        # table has settled.
        keys = [(60, "Down"), (80, "Down"), (100, "Enter"), (130, "Esc"), (215, "Up")]
        shots = [75, 95, 120, 210, 230]
        ref, _ = bt.headless(keys, shots)
        b = Browser(640, 600)
        s = Server(bt.WEB)
        try:
            p = bt.Page(b)
            b.goto(bt.page_url(s, stop=60))
            p.wait_stopped("the menu")
            b.js(self.PAD)
            held = {"D-pad down": "padButton(13, true)", "stick down": "pad.axes[1] = 0.9",
                    "A": "padButton(0, true)", "B": "padButton(1, true)", "stick up": "pad.axes[1] = -0.7"}
            let_go = {"D-pad down": "padButton(13, false)", "stick down": "pad.axes[1] = 0.2",
                      "A": "padButton(0, false)", "B": "padButton(1, false)",
                      "stick up": "window.padOn = false; window.dispatchEvent(new Event('gamepaddisconnected'))"}
            order = ["D-pad down", "stick down", "A", "B", "stick up"]
            for (tick, _), shot, what in zip(keys, shots, order):
                self.assertEqual(p.tick(), tick)
                b.js(held[what])
                # One frame's poll sees it pressed, the next (two ticks on) let go.
                p.resume(tick + 2)
                p.wait_stopped("%s held" % what)
                b.js(let_go[what])
                p.resume(shot)
                p.wait_stopped("after %s" % what)
                bt.same(self, game_picture(b), ref[shot], "after %s" % what)
                nxt = keys[keys.index((tick, _)) + 1][0] if (tick, _) != keys[-1] else None
                if nxt:
                    p.resume(nxt)
                    p.wait_stopped("tick %d" % nxt)
            self.assertEqual(b.exceptions, [])
        finally:
            b.close()
            s.close()


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    bt.WEB, bt.HEADLESS, bt.DATA = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
