"""The browser build's files over time, in headless Chromium: play with no
network after one visit and an update that loads only the new files; two
tabs that end their games together keep both names; export and import of
the table and the replays; replays recorded, downloaded and watched in the
page, against zumpek-headless.

    usage: store_test.py WEB_DIR HEADLESS_BINARY DATA_DIR
"""
import base64
import http.server
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, first_difference, png_rgb  # noqa: E402
from browser_test import Page, code_of, headless  # noqa: E402
import browser_test  # noqa: E402
from input_test import game_picture  # noqa: E402

WEB, HEADLESS, DATA = (sys.argv[1:4] + [None] * 3)[:3] if __name__ == "__main__" else (None, None, None)
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HASH_NAMES = os.path.join(ROOT, "tools", "web", "hash_names.py")
REPLAYS = os.path.join(ROOT, "tests", "replays")


# ---- A site in a directory of its own, whose network can be cut ----
class Site:
    """Serves a copy of the build (plus extra files) on 127.0.0.1; `offline`
    drops every connection unanswered, and `paths` lists what was asked."""

    def __init__(self, extra=None):
        self.dir = tempfile.mkdtemp(prefix="zumpek-site-")
        self.fill(WEB, extra)
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **k):
                super().__init__(*a, directory=site.dir, **k)

            def do_GET(self):
                if site.offline:
                    self.close_connection = True
                    return
                site.paths.append(self.path.split("?")[0].lstrip("/"))
                super().do_GET()

            def log_message(self, *args):
                pass

        self.offline = False
        self.paths = []
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def fill(self, source, extra=None):
        for n in os.listdir(self.dir):
            os.remove(os.path.join(self.dir, n))
        for n in os.listdir(source):
            p = os.path.join(source, n)
            if os.path.isfile(p):
                shutil.copy(p, self.dir)
        for name, data in (extra or {}).items():
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        shutil.rmtree(self.dir, ignore_errors=True)


def game_url(site, keys=(), stop=None, extra=""):
    # The game's time counts only its waits (see browser_test.page_url), so
    # that keys by tick find the same screens however slowly the page draws.
    q = "index.html?test=1&waitclock=1"
    if keys:
        q += "&keys=" + ",".join("%d:%s" % (t, code_of(n)) for t, n in keys)
    if stop is not None:
        q += "&stop=%d" % stop
    return site.url(q + extra)


def sw_files(directory):
    with open(os.path.join(directory, "sw.js")) as f:
        head = f.read().split("\n")
    version = json.loads(head[1].split("=", 1)[1].strip().rstrip(";"))
    files = json.loads(head[2].split("=", 1)[1].strip().rstrip(";"))
    return version, files


# ---- The score table's format, to make tables and read them ----
SCORE_RECORD, SCORE_COUNT, DIVISOR, OFFSET = 39, 10, 0x8BB7, 0x11


def checksum16(b):
    acc = (b[0] << 8) | b[1]
    for byte in b[2:]:
        for bit in range(7, -1, -1):
            if acc & 0x8000:
                acc ^= DIVISOR
            acc = ((acc << 1) | ((byte >> bit) & 1)) & 0xFFFF
    if acc & 0x8000:
        acc ^= DIVISOR
    return acc


def table_bytes(entries):
    """A score file of [(name, score)], best first."""
    out = b""
    for name, value in entries:
        work = name.encode()[:29] + b"\0"
        work += b" " * (30 - len(work)) + ("%7d" % value).encode()
        rec = bytearray(b - OFFSET if 0x20 <= b < 0x80 else b for b in work) + b"\0\0"
        check = checksum16(rec)
        rec[37], rec[38] = check >> 8, check & 0xFF
        out += bytes(rec)
    return out


def table_entries(data):
    rows = []
    for i in range(SCORE_COUNT):
        rec = data[i * SCORE_RECORD:(i + 1) * SCORE_RECORD]
        work = bytes((b + OFFSET) & 0xFF if 1 <= b < 0x80 else b for b in rec[:37])
        rows.append((work[:30].split(b"\0")[0].decode("latin-1"), int(work[30:37])))
    return rows


EMPTY_TABLE = table_bytes([("nobody", 0)] * SCORE_COUNT)


def stored(b, session=None):
    """The files the page's storage holds: {name: bytes}."""
    expr = ("Module.zumpek.storedFiles().then(function (fs) { return fs.map(function (f) {"
            " var s = ''; for (var i = 0; i < f.data.length; i++) s += String.fromCharCode(f.data[i]);"
            " return [f.name, btoa(s)]; }); })")
    if session:
        r = b.call("Runtime.evaluate", session=session, expression=expr, returnByValue=True, awaitPromise=True)
        v = r["result"]["value"]
    else:
        v = b.js(expr, await_promise=True)
    return {n: base64.b64decode(d) for n, d in v}


def kept_files(files):
    """The table and the best games' replays (the run's own replay changes
    as the run goes on)."""
    return {n: d for n, d in files.items() if n != "replays/last.zrp"}


def import_table(b, data, name="table.scr"):
    b.js("Module.zumpek.importFile(%s, Uint8Array.from(atob(%s), function (c) { return c.charCodeAt(0); }))"
         % (json.dumps(name), json.dumps(base64.b64encode(data).decode())), await_promise=True)


def ready(b):
    b.wait_for("window.Module && Module.zumpek && Module.zumpek.frames > 0 && !!Module.zumpek.storeLock", 120,
               "the game's first frame")


def run_headless_replay(path, shot=None):
    tmp = tempfile.mkdtemp(prefix="zumpek-replay-")
    try:
        data = os.path.join(tmp, "data")
        shutil.copytree(DATA, data)
        if os.path.exists(os.path.join(data, "score.scr")):
            os.remove(os.path.join(data, "score.scr"))
        args = [HEADLESS, "--dir", data, "--replay", path]
        if shot:
            args += ["--shot-at-exit", shot]
        r = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
        return r.returncode, r.stderr.decode()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


# New Game; abandoned after some play (the score is above 0); a key past the
# game over; a name typed; the entry waits for its Enter at tick 155.
def entry_keys(letters):
    keys = [(50, "Enter"), (90, "Esc"), (110, "y"), (130, "Space")]
    return keys + [(150 + i, c) for i, c in enumerate(letters)]


class Offline(unittest.TestCase):
    """After one visit the game plays with no network; after an update a
    visit loads the new build's files only, and the old ones are dropped."""

    def test_a_reload_with_no_network_plays_and_an_update_replaces_every_changed_file(self):
        site = Site()
        b = Browser(640, 600)
        tmp = tempfile.mkdtemp(prefix="zumpek-build-b-")
        try:
            version_a, files_a = sw_files(site.dir)
            b.goto(game_url(site))
            ready(b)
            b.wait_for("!!navigator.serviceWorker.controller", 120,
                       "the service worker in control")
            want = len(files_a) + 3
            b.wait_for("caches.open('zumpek-%s').then(function (c) { return c.keys(); })"
                       ".then(function (k) { window.__kept = k.length; }), window.__kept === %d" % (version_a, want),
                       30, "every file kept")
            # No network at all: the page's own requests and the worker's.
            site.offline = True
            b.page("Network.enable")
            b.page("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                   uploadThroughput=-1)
            menu, _ = headless([], [40])
            p = Page(b)
            b.goto(game_url(site, [(50, "Enter")], 40))
            p.wait_stopped("the menu with no network")
            self.assertIsNone(first_difference(game_picture(b), menu[40]), "the menu offline")
            p.resume(90)
            p.wait_stopped("level 1 with no network")
            level = game_picture(b)
            self.assertIsNotNone(first_difference(level, menu[40]), "the level did not start offline")
            self.assertEqual(b.js("Module.zumpek.ended"), False)

            # A new build: one file changed, so its name and the page change.
            stage = os.path.join(tmp, "stage")
            shutil.copytree(os.path.join(WEB, "stage"), stage)
            with open(os.path.join(stage, "index.js"), "a") as f:
                f.write("\n// another build\n")
            out = os.path.join(tmp, "out")
            subprocess.run([sys.executable, HASH_NAMES, stage, out], check=True, stdout=subprocess.DEVNULL)
            version_b, files_b = sw_files(out)
            # The changed script and the page's loader, which names it, have
            # new names; the other scripts keep theirs.
            old_js = [f for f in files_a if f.endswith(".js") and f not in files_b]
            new_js = [f for f in files_b if f.endswith(".js") and f not in files_a]
            self.assertTrue(new_js and len(old_js) == len(new_js), (old_js, new_js))
            site.fill(out)
            site.offline = False
            site.paths = []
            b.page("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                   uploadThroughput=-1)
            b.goto(game_url(site))
            b.wait_for("window.Module && Module.zumpek && Module.zumpek.frames > 0", 120, "the new build's game")
            loaded = b.js("performance.getEntriesByType('resource').map(function (e) {"
                          " return e.name.split('/').pop().split('?')[0]; })")
            script = b.js("Array.from(document.scripts).map(function (s) { return s.src.split('/').pop(); })")
            for f in new_js:
                self.assertIn(f, script)
            self.assertFalse(set(old_js) & set(loaded + script + site.paths), "an old file was loaded")
            # The new worker takes over and keeps only the new build.
            b.wait_for("caches.keys().then(function (k) { window.__caches = k; }), "
                       "JSON.stringify(window.__caches) === %s" % json.dumps(json.dumps(["zumpek-" + version_b])),
                       30, "only the new build's files kept")
            kept = b.js("caches.open('zumpek-%s').then(function (c) { return c.keys(); }).then(function (k) {"
                        " return k.map(function (r) { return r.url.split('/').pop(); }); })" % version_b,
                        await_promise=True)
            self.assertEqual(sorted(set(kept) - {"", "index.html", "manifest.webmanifest"}), sorted(files_b))
        finally:
            b.close()
            site.close()
            shutil.rmtree(tmp, ignore_errors=True)


class TwoTabs(unittest.TestCase):
    """Two tabs open together, each with the table it read at its start,
    end their games together: after a reload both names are in the table.
    With Web Locks, and with the lease in localStorage that stands in for
    them where they are missing."""

    NO_LOCKS = "Object.defineProperty(Navigator.prototype, 'locks', { get: function () { return undefined; } });"

    def both_names_kept(self, without_locks):
        site = Site()
        b = Browser(640, 600)
        try:
            if without_locks:
                b.page("Page.addScriptToEvaluateOnNewDocument", source=self.NO_LOCKS)
            b.goto(game_url(site, extra="&stay=1"))
            ready(b)
            self.assertEqual(b.js("!!navigator.locks"), not without_locks)
            import_table(b, EMPTY_TABLE)
            self.assertEqual(table_entries(stored(b)["score.scr"]), [("nobody", 0)] * SCORE_COUNT)
            # Tab A here, tab B in a window of its own; both play to the
            # name entry and wait there.
            b.goto(game_url(site, entry_keys("alpha"), 157))
            tab = b.call("Target.createTarget", url="about:blank", newWindow=True)
            other = b.call("Target.attachToTarget", targetId=tab["targetId"], flatten=True)["sessionId"]
            b.call("Page.enable", session=other)
            if without_locks:
                b.call("Page.addScriptToEvaluateOnNewDocument", session=other, source=self.NO_LOCKS)
            b.call("Page.navigate", session=other, url=game_url(site, entry_keys("bravo"), 157))

            def in_b(expr):
                r = b.call("Runtime.evaluate", session=other, expression=expr, returnByValue=True)
                return r.get("result", {}).get("value")

            Page(b).wait_stopped("tab A at its name entry")
            end = time.time() + 120
            while not in_b("!!(window.Module && Module.zumpek && Module.zumpek.stopped)"):
                self.assertLess(time.time(), end, "tab B never reached its name entry")
                time.sleep(0.1)
            # Enter in both, one right after the other.
            go = "Module.zumpek.addKeys('158:Enter'); Module.zumpek.resume(300)"
            b.js(go)
            in_b(go)
            b.wait_for("Module.zumpek.saves >= 1", 120, "tab A's entry stored")
            end = time.time() + 120
            while not in_b("Module.zumpek.saves >= 1"):
                self.assertLess(time.time(), end, "tab B's entry never stored")
                time.sleep(0.1)
            b.goto(game_url(site))
            ready(b)
            names = [n for n, _ in table_entries(stored(b)["score.scr"])]
            self.assertIn("alpha", names)
            self.assertIn("bravo", names)
            # The table shown after the reload has both.
            p = Page(b)
            b.goto(game_url(site, [(40, "Down"), (41, "Down"), (42, "Enter")], 60))
            p.wait_stopped("the table after the reload")
            with open(os.path.join(tempfile.gettempdir(), "zumpek-two-tabs.png"), "wb") as f:
                f.write(b.screenshot())
        finally:
            b.close()
            site.close()

    def test_two_tabs_ending_together_both_keep_their_names(self):
        self.both_names_kept(False)

    def test_without_web_locks_the_lease_keeps_both_names_too(self):
        self.both_names_kept(True)


class ExportImport(unittest.TestCase):
    """The table and the replays leave as one .zip and come back the same
    into another browser; a file that is not a table is refused, in words,
    and the stored table stays."""

    def test_export_and_import_round_trip_and_bad_imports_are_refused(self):
        site = Site()
        tmp = tempfile.mkdtemp(prefix="zumpek-export-")
        a = Browser(640, 600)
        try:
            a.goto(game_url(site, entry_keys("web") + [(158, "Enter")], 200))
            Page(a).wait_stopped("the entry made")
            a.wait_for("Module.zumpek.saves >= 1", 120, "the entry stored")
            before = stored(a)
            best = [n for n in before if n.startswith("replays/best-")]
            self.assertEqual(len(best), 1, sorted(before))
            a.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=tmp)
            a.js("document.getElementById('store-export').click()")
            path = os.path.join(tmp, "zumpek-scores.zip")
            end = time.time() + 120
            while not os.path.exists(path):
                self.assertLess(time.time(), end, "no export downloaded")
                time.sleep(0.1)
            time.sleep(0.3)
            with zipfile.ZipFile(path) as z:
                self.assertIsNone(z.testzip())
                exported = {n: z.read(n) for n in z.namelist()}
            self.assertEqual(exported["score.scr"], before["score.scr"])
            self.assertIn("web", [n for n, _ in table_entries(exported["score.scr"])])
            self.assertEqual(sorted(exported), sorted(before))
        finally:
            a.close()
        b = Browser(640, 600)
        try:
            b.goto(game_url(site, extra="&stay=1"))
            ready(b)
            fresh = stored(b)
            # Refused: not a table, a table with a damaged entry, a .zip with
            # a damaged replay. Each says why and nothing changes.
            bad_table = bytearray(exported["score.scr"])
            bad_table[45] ^= 0x40
            bad_zip = io.BytesIO()
            with zipfile.ZipFile(bad_zip, "w") as z:
                z.writestr("score.scr", exported["score.scr"])
                z.writestr(best[0], exported[best[0]][:-9])
            cases = [("notes.txt", b"hello, this is not a table\n" * 20, "not a zumpek score table"),
                     ("bad.scr", bytes(bad_table), "entry 2 fails its check"),
                     ("bad.zip", bad_zip.getvalue(), best[0] + ": it is damaged")]
            for name, data, words in cases:
                with self.subTest(name):
                    import_table(b, data, name)
                    msg = b.js("document.getElementById('store-msg').textContent")
                    self.assertIn(words, msg)
                    self.assertIn("was not imported", msg)
                    self.assertFalse(b.js("document.getElementById('store-msg').hidden"))
                    self.assertEqual(kept_files(stored(b)), kept_files(fresh))
            with open(os.path.join(tmp, "shot-refused.png"), "wb") as f:
                f.write(b.screenshot())
            shutil.copy(os.path.join(tmp, "shot-refused.png"), os.path.join(tempfile.gettempdir(), "zumpek-import-refused.png"))
            # The export, through the page's own file picker: the page
            # starts again with the table and the replays.
            b.goto(game_url(site))
            ready(b)
            doc = b.page("DOM.getDocument")["root"]["nodeId"]
            node = b.page("DOM.querySelector", nodeId=doc, selector="#store-import")["nodeId"]
            b.page("DOM.setFileInputFiles", nodeId=node, files=[path])
            b.wait_for("window.Module && Module.zumpek && Module.zumpek.lastMessage &&"
                       " Module.zumpek.lastMessage.indexOf('Imported') === 0", 120, "the page started again")
            ready(b)
            self.assertEqual(sorted(kept_files(stored(b))), sorted(kept_files(exported)))
            self.assertEqual(kept_files(stored(b)), kept_files(exported))
        finally:
            b.close()
            site.close()
            shutil.rmtree(tmp, ignore_errors=True)


def damaged(data):
    d = bytearray(data)
    d[len(d) // 2] ^= 0xFF
    return bytes(d)


def foreign(data):
    """The same replay recorded with another level file: its first data
    entry's check value changed, the file's own check value made again."""
    import zlib
    d = bytearray(data)
    at = 16
    n = d[at + 1]
    crc_at = at + 2 + n
    d[crc_at] ^= 0x01
    body = bytes(d[:-4])
    return body + (zlib.crc32(body) & 0xFFFFFFFF).to_bytes(4, "little")


class Replays(unittest.TestCase):
    """A game recorded in the page replays in zumpek-headless; a desktop
    recording plays in the page to the same last picture; a damaged or
    foreign replay says so in the page."""

    def test_a_game_recorded_in_the_page_replays_headless(self):
        site = Site()
        tmp = tempfile.mkdtemp(prefix="zumpek-rec-")
        b = Browser(640, 600)
        try:
            b.goto(game_url(site, entry_keys("rec") + [(158, "Enter"), (200, "Enter")], 260))
            Page(b).wait_stopped("a second game under way")
            b.wait_for("Module.zumpek.saves >= 1", 120, "the entry stored")
            # Downloaded from the panel: the run so far and the best game.
            b.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=tmp)
            b.js("document.getElementById('store-open').click()")
            b.wait_for("document.querySelectorAll('#store-list li').length >= 2", 120, "the replays listed")
            with open(os.path.join(tempfile.gettempdir(), "zumpek-replays-panel.png"), "wb") as f:
                f.write(b.screenshot())
            b.js("Array.from(document.querySelectorAll('#store-list li button')).filter(function (x) {"
                 " return x.textContent === 'Download'; }).forEach(function (x) { x.click(); })")
            want = ["zumpek-" + n.split("/")[1] for n in sorted(stored(b)) if n.startswith("replays/")]
            self.assertEqual(len(want), 2, want)
            end = time.time() + 120
            while not all(os.path.exists(os.path.join(tmp, n)) for n in want):
                self.assertLess(time.time(), end, "downloads missing: %s" % os.listdir(tmp))
                time.sleep(0.1)
            time.sleep(0.3)
            for n in want:
                with self.subTest(n):
                    status, err = run_headless_replay(os.path.join(tmp, n))
                    self.assertEqual(status, 0, err)
        finally:
            b.close()
            site.close()
            shutil.rmtree(tmp, ignore_errors=True)

    def test_desktop_recordings_play_in_the_page_as_recorded(self):
        # A death in level 1 at the game's own speed (paused on the way), to
        # the headless run's last picture. A longer game with a chaser held
        # by a bar run fast throughout: to the same state (at eight times
        # the speed a slow machine skips ticks, which moves what the
        # picture shows by the clock, never the game).
        for name, fast in (("death.zrp", False), ("hold-capture.zrp", True)):
            with self.subTest(name):
                self.watch_to_the_end(name, fast)

    def watch_to_the_end(self, name, fast):
        tmp = tempfile.mkdtemp(prefix="zumpek-watch-")
        ref = os.path.join(tmp, "ref.png")
        status, err = run_headless_replay(os.path.join(REPLAYS, name), ref)
        self.assertEqual(status, 0, err)
        with open(os.path.join(REPLAYS, name), "rb") as f:
            data = f.read()
        site = Site({name: data})
        b = Browser(640, 600)
        try:
            b.goto(site.url("index.html?test=1&replay=" + name))
            b.wait_for("Module.zumpek.watching", 120, "the replay playing")
            self.assertIn("Space pauses", b.js("Module.zumpek.lastMessage"))
            if fast:
                # Right held runs it fast: BIOS ticks against the page's
                # real time, both read by the page at each of the game's
                # waits until the end (a slow machine skips ticks, so the
                # rate holds however slowly it draws).
                b.js("(function (Z) { var tick = Z.tick; Z.seen = []; Z.tick = function (k) {"
                     " if (!Z.replayState) Z.seen[Z.seen.length ? 1 : 0] = [k, performance.now()];"
                     " return tick(k); }; })(Module.zumpek)")
                b.key("ArrowRight", "ArrowRight")
                b.wait_for("Module.zumpek.replayState", 300, "the end of the replay", progress="Module.zumpek.tickNow")
                (k0, t0), (k1, t1) = b.js("Module.zumpek.seen")
                self.assertGreater((k1 - k0) / ((t1 - t0) / 1000.0), 18.2 * 2, "Right held did not run it fast")
                b.key("ArrowRight", "ArrowRight", down=False)
            else:
                # Space pauses: the time stands still.
                b.wait_for("Module.zumpek.tickNow > 30", 120, "the replay under way")
                b.key("Space", " ", " ")
                b.key("Space", " ", down=False)
                b.wait_for("Module.zumpek.pausedBy.replay", 120, "the replay paused")
                b.pump(0.3)
                t = b.js("Module.zumpek.tickNow")
                time.sleep(1.0)
                self.assertEqual(b.js("Module.zumpek.tickNow"), t, "the replay did not pause")
                b.key("Space", " ", " ")
                b.key("Space", " ", down=False)
                b.wait_for("Module.zumpek.replayState", 90, "the end of the replay", progress="Module.zumpek.tickNow")
            self.assertEqual(b.js("Module.zumpek.replayState.status"), 0, b.js("Module.zumpek.replayState.line"))
            self.assertIn("ends as recorded", b.js("Module.zumpek.lastMessage"))
            if not fast:
                b.wait_for("!Module.zumpek.rafId", 120, "the last frame drawn")
                b.pump(0.3)
                with open(ref, "rb") as f:
                    want = png_rgb(f.read())
                self.assertIsNone(first_difference(game_picture(b), want), "the last picture")
            with open(os.path.join(tempfile.gettempdir(), "zumpek-replay-end-%s.png" % name[:-4]), "wb") as f:
                f.write(b.screenshot())
            # Esc goes back to the game.
            b.key("Escape", "Escape")
            b.key("Escape", "Escape", down=False)
            b.wait_for("location.search.indexOf('replay') < 0 && window.Module && Module.zumpek &&"
                       " Module.zumpek.frames > 0 && !Module.zumpek.watching", 120, "the game again")
        finally:
            b.close()
            site.close()
            shutil.rmtree(tmp, ignore_errors=True)

    def test_damaged_and_foreign_replays_say_so_and_a_dropped_one_plays(self):
        with open(os.path.join(REPLAYS, "death.zrp"), "rb") as f:
            data = f.read()
        tmp = tempfile.mkdtemp(prefix="zumpek-bad-")
        site = Site({"damaged.zrp": damaged(data), "foreign.zrp": foreign(data)})
        b = Browser(640, 600)
        try:
            cases = [("the address names a damaged file", "damaged.zrp", "cannot be watched: it is damaged or truncated"),
                     ("the address names a missing file", "gone.zrp", "could not be loaded (404"),
                     ("the address names a foreign replay", "foreign.zrp", "recorded with other game files")]
            for what, name, words in cases:
                with self.subTest(what):
                    b.goto(site.url("index.html?test=1&replay=" + name))
                    b.wait_for("window.Module && Module.zumpek && Module.zumpek.lastMessage && "
                               "Module.zumpek.lastMessage.indexOf(%s) >= 0" % json.dumps(words), 30, words)
                    self.assertFalse(b.js("document.getElementById('store-msg').hidden"))
                    shot = os.path.join(tempfile.gettempdir(), "zumpek-bad-%s.png" % name.split(".")[0])
                    with open(shot, "wb") as f:
                        f.write(b.screenshot())
            # Opened in the page: refused before anything is left.
            path = os.path.join(tmp, "broken.zrp")
            with open(path, "wb") as f:
                f.write(data[:-30])
            b.goto(game_url(site))
            ready(b)
            doc = b.page("DOM.getDocument")["root"]["nodeId"]
            node = b.page("DOM.querySelector", nodeId=doc, selector="#store-watch")["nodeId"]
            b.page("DOM.setFileInputFiles", nodeId=node, files=[path])
            b.wait_for("Module.zumpek.lastMessage && Module.zumpek.lastMessage.indexOf('broken.zrp cannot be watched')"
                       " >= 0", 120, "the refusal")
            self.assertFalse(b.js("Module.zumpek.watching || false"))
            # A sound one dropped on the page: the page starts again with it.
            b.js("(function () { var d = new DataTransfer();"
                 " d.items.add(new File([Uint8Array.from(atob(%s), function (c) { return c.charCodeAt(0); })],"
                 " 'dropped.zrp')); window.dispatchEvent(new DragEvent('drop', { dataTransfer: d,"
                 " bubbles: true, cancelable: true })); })()" % json.dumps(base64.b64encode(data).decode()))
            b.wait_for("window.Module && Module.zumpek && Module.zumpek.watching &&"
                       " Module.zumpek.watchName === 'dropped.zrp'", 120, "the dropped replay playing")
        finally:
            b.close()
            site.close()
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    if not (WEB and HEADLESS and DATA):
        sys.exit(__doc__)
    browser_test.WEB, browser_test.HEADLESS, browser_test.DATA = WEB, HEADLESS, DATA
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
