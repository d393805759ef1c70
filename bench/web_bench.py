"""Figures of the browser build, printed: the download's size (every file
the page loads), the time from navigation to the title's first frame
(local, and over a slow link with the files served compressed), the
renderer's CPU at the menu, in play and in steered play with the touch
controls shown, against a page that only redraws a 640x480 canvas every
55 ms, frame pacing over a minute of play, and the length of the death
sweep's short notes.

    usage: web_bench.py WEB_DIR [SECONDS_OF_PLAY]
"""
import functools
import gzip
import http.server
import os
import re
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser import Browser, Quiet, Server  # noqa: E402

REFERENCE_PAGE = """<!doctype html><html><body style="margin:0;background:#000">
<canvas id="c" width="640" height="480"></canvas><script>
var ctx = document.getElementById('c').getContext('2d', {alpha: false});
var img = ctx.createImageData(640, 480), n = 0;
setInterval(function () {
  n++;
  for (var i = 0; i < img.data.length; i += 4) { img.data[i] = n & 255; img.data[i + 3] = 255; }
  ctx.putImageData(img, 0, 0);
}, 55);
</script></body></html>"""


def clock_ticks():
    return os.sysconf("SC_CLK_TCK")


def processes_of(root_pid):
    """(pid, type) of every process under `root_pid`."""
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(pid))
        except OSError:
            continue
    out = []
    todo = [root_pid]
    while todo:
        p = todo.pop()
        try:
            with open("/proc/%d/cmdline" % p, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        # Chromium rewrites its children's command lines into one string.
        line = b" ".join(args)
        m = re.search(rb"--type=([\w-]+)", line)
        kind = m.group(1).decode() if m else "browser"
        # Chromium's own interface (the omnibox popup) has a renderer of its
        # own, busy or idle by the browser's age rather than by the page.
        if kind == "renderer" and b"--top-chrome-webui" in line:
            kind = "ui-renderer"
        out.append((p, kind))
        todo.extend(children.get(p, []))
    return out


def cpu_seconds(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / clock_ticks()
    except OSError:
        return 0.0


def cpu_over(browser, seconds):
    """Per cent of one core used by the page's renderers and by every
    Chromium process over `seconds`."""
    procs = processes_of(browser.proc.pid)
    before = {p: cpu_seconds(p) for p, _ in procs}
    t0 = time.time()
    time.sleep(seconds)
    wall = time.time() - t0
    used = {p: cpu_seconds(p) - before[p] for p, _ in procs}
    renderer = sum(used[p] for p, k in procs if k == "renderer")
    return 100 * renderer / wall, 100 * sum(used.values()) / wall


class Gzipped(Server):
    """A static server that sends files gzip-compressed to a browser that
    accepts it, as a production server would."""

    def __init__(self, root):
        handler = functools.partial(GzipHandler, directory=root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        import threading
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()


class GzipHandler(Quiet):
    def send_head(self):
        path = self.translate_path(self.path)
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not os.path.isfile(path):
            return super().send_head()
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), 9)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        import io
        return io.BytesIO(body)


def steering(start, end):
    """Keys that start a game and steer it round and round."""
    keys = ["%d:KeyX" % (start - 10)]
    arrows = ["ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown"]
    t = start
    while t < end:
        keys.append("%d:Enter" % t)
        for i in range(60):
            keys.append("%d:%s" % (t + 4 + 3 * i, arrows[(i // 5) % 4]))
        t += 200
    return ",".join(keys)


def steered_cpu(server, seconds=15):
    """Steered play with sound on a touch screen, the touch controls shown,
    beside the reference page measured in the same way right before."""
    for label, url in (("reference page, touch screen", None),
                       ("zumpek, steered play, touch controls", "index.html?test=1")):
        b = Browser(800, 600)
        try:
            b.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            b.page("Emulation.setDeviceMetricsOverride", width=800, height=600, deviceScaleFactor=1, mobile=True)
            if url is None:
                ref_dir = tempfile.mkdtemp(prefix="zumpek-ref-page-")
                with open(os.path.join(ref_dir, "index.html"), "w") as f:
                    f.write(REFERENCE_PAGE)
                ref = Server(ref_dir)
                b.goto(ref.url("index.html"))
                time.sleep(2)
                r, t = cpu_over(b, seconds)
                ref.close()
            else:
                b.goto(server.url(url))
                b.wait_for("Module.zumpek && Module.zumpek.tickNow > 5", 30, "the title")
                b.js("Module.zumpek.addKeys(%r)" % steering(40, 40 + int((seconds + 20) * 18.2)))
                b.wait_for("Module.zumpek.tickNow > 100", 60, "play")
                shown = b.js("document.body.classList.contains('touch')")
                r, t = cpu_over(b, seconds)
                label += "" if shown else " (NOT shown)"
                label += ", audio %s" % b.js("Module.zumpek.audioState()")
            print("  %-45s renderer %5.1f%%  all of Chromium %5.1f%%" % (label + ":", r, t))
        finally:
            b.close()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    web = sys.argv[1]
    play_s = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0

    print("== download (every file the page loads, first visit) ==")
    raw = packed = 0
    # Everything a first visit fetches: the page, its files (their names
    # carry a hash of their contents), the worker, the manifest and icons.
    for name in sorted(n for n in os.listdir(web) if os.path.isfile(os.path.join(web, n))):
        with open(os.path.join(web, name), "rb") as f:
            data = f.read()
        z = len(gzip.compress(data, 9))
        raw += len(data)
        packed += z
        print("  %-26s %8d bytes  %8d gzip" % (name, len(data), z))
    print("  %-26s %8d bytes  %8d gzip (%.1f KB)" % ("total", raw, packed, packed / 1024))

    server = Server(web)
    ref_dir = tempfile.mkdtemp(prefix="zumpek-ref-page-")
    with open(os.path.join(ref_dir, "index.html"), "w") as f:
        f.write(REFERENCE_PAGE)
    ref_server = Server(ref_dir)
    try:
        print("== navigation to the title's first frame (headless Chromium, 5 loads each) ==")
        for label, link in (("local", None), ("1.6 Mbit/s, 150 ms round trips, gzip", (150, 1.6e6))):
            times = []
            srv = Server(web) if link is None else Gzipped(web)
            try:
                for _ in range(5):
                    b = Browser(800, 600)
                    try:
                        if link:
                            b.page("Network.enable")
                            b.page("Network.emulateNetworkConditions", offline=False, latency=link[0],
                                   downloadThroughput=link[1] / 8, uploadThroughput=link[1] / 8)
                        b.goto(srv.url("index.html"))
                        times.append(b.wait_for("window.Module && Module.zumpek && Module.zumpek.firstFrameAt",
                                                60, "a first frame"))
                    finally:
                        b.close()
            finally:
                srv.close()
            print("  %-38s median %.0f ms (%s)" % (label, statistics.median(times), ", ".join("%.0f" % t for t in times)))

        print("== CPU, per cent of one core, over 15 s ==")
        b = Browser(800, 600)
        try:
            b.goto(ref_server.url("index.html"))
            time.sleep(2)
            r, t = cpu_over(b, 15)
            print("  reference page (640x480 canvas every 55 ms): renderer %5.1f%%  all of Chromium %5.1f%%" % (r, t))
        finally:
            b.close()
        b = Browser(800, 600)
        try:
            b.goto(server.url("index.html?test=1&soundlog=1&keys=20:KeyX,400:Enter"))   # the log: the death sweep below
            b.wait_for("Module.zumpek.tickNow > 60", 30, "the menu")
            r, t = cpu_over(b, 15)
            print("  zumpek at the menu:                           renderer %5.1f%%  all of Chromium %5.1f%%" % (r, t))
            b.wait_for("Module.zumpek.tickNow > 440", 60, "play")
            p0 = b.js("Module.zumpek.pace()")
            f0 = b.js("Module.zumpek.frames")
            w0 = time.time()
            r, t = cpu_over(b, 15)
            print("  zumpek in play (sound on):                    renderer %5.1f%%  all of Chromium %5.1f%%" % (r, t))
            steered_cpu(server)
            if play_s > 15:
                time.sleep(play_s - 15)
            p1 = b.js("Module.zumpek.pace()")
            f1 = b.js("Module.zumpek.frames")
            wall = time.time() - w0
            frames = p1["frames"] - p0["frames"]
            ticks = p1["tick"] - p0["tick"]
            print("== frame pacing over %.0f s of play ==" % wall)
            away = p1["away"] - p0["away"]
            print("  %d BIOS ticks in %.1f s (%.1f expected from the wall clock)" % (ticks, wall, wall * 1193182 / 65536))
            print("  game frames %d, ticks away from the frame loop (deaths, delays) %d, ticks missed %d" % (
                frames, away, p1["missed"] - p0["missed"]))
            print("  wake-ups more than 2 ms late: %d; latest %.1f ms; canvas updates %.1f per second" % (
                p1["late"] - p0["late"], p1["worstMs"], (f1 - f0) / wall))
            log = b.js("Module.zumpek.toneLog")
        finally:
            b.close()

        print("== short waits: the death sweep (74 notes of 5 ms) ==")
        starts = [i for i, (_, hz) in enumerate(log) if hz == 2000]
        if starts:
            i = starts[0]
            seg = log[i:i + 148]
            notes = [seg[k + 1][0] - seg[k][0] for k in range(0, len(seg) - 1, 2)]
            print("  first pass: %.3f ms for 37 notes (%.3f ms as timed by the game's clock); notes %.3f..%.3f ms" % (
                seg[73][0] - seg[0][0], 37 * 5.0, min(notes), max(notes)))
        else:
            print("  no death within the time played")
    finally:
        server.close()
        ref_server.close()


if __name__ == "__main__":
    main()
