"""Headless Chromium driven over the DevTools protocol on a pipe (no
WebSocket library needed), a static file server for the page, and a small
PNG reader for comparing pictures. Used by the browser tests and the
benchmark."""
import base64
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import zlib


def chromium_path():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        p = shutil.which(name)
        if p:
            return p
    return None


class Server:
    """Serves a directory on 127.0.0.1 on a free port."""

    def __init__(self, root):
        handler = functools.partial(Quiet, directory=root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Browser:
    """One headless Chromium with one page, spoken to over
    --remote-debugging-pipe (file descriptors 3 and 4, NUL-separated JSON)."""

    def __init__(self, width=800, height=600, extra=()):
        exe = chromium_path()
        if not exe:
            raise RuntimeError("no chromium on PATH")
        self.profile = tempfile.mkdtemp(prefix="zumpek-chromium-")
        args = [exe, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-extensions", "--disable-default-apps", "--mute-audio",
                "--autoplay-policy=no-user-gesture-required",
                "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
                "--window-size=%d,%d" % (width, height)] + list(extra)
        if os.geteuid() == 0:
            args.append("--no-sandbox")   # Chromium refuses to run as root with its sandbox
        to_child_r, to_child_w = os.pipe()
        from_child_r, from_child_w = os.pipe()
        os.set_inheritable(to_child_r, True)
        os.set_inheritable(from_child_w, True)

        def fds():
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)

        self.proc = subprocess.Popen(args + ["about:blank"], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     preexec_fn=fds, close_fds=False)
        os.close(to_child_r)
        os.close(from_child_w)
        self.wfd = to_child_w
        self.rfd = from_child_r
        self.buf = b""
        self.next_id = 0
        self.events = []
        self.console = []
        self.exceptions = []
        targets = self.call("Target.getTargets")["targetInfos"]
        page = [t for t in targets if t["type"] == "page"][0]
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"], flatten=True)["sessionId"]
        self.page("Page.enable")
        self.page("Runtime.enable")
        # The page's viewport exactly, whatever the window's frame takes.
        self.page("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=False)

    # ---- protocol ----
    def _send(self, msg):
        os.write(self.wfd, json.dumps(msg).encode() + b"\0")

    def _read(self, timeout):
        import select
        end = time.time() + timeout
        while b"\0" not in self.buf:
            left = end - time.time()
            if left <= 0:
                raise TimeoutError("no answer from chromium")
            r, _, _ = select.select([self.rfd], [], [], left)
            if r:
                chunk = os.read(self.rfd, 1 << 20)
                if not chunk:
                    raise RuntimeError("chromium went away")
                self.buf += chunk
        msg, self.buf = self.buf.split(b"\0", 1)
        return json.loads(msg)

    def _note(self, msg):
        m = msg.get("method")
        if m == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in msg["params"]["args"]))
        elif m == "Runtime.exceptionThrown":
            d = msg["params"]["exceptionDetails"]
            self.exceptions.append(d.get("exception", {}).get("description", d.get("text")))
        elif m:
            self.events.append(msg)

    def call(self, method, session=None, timeout=30, **params):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params}
        if session:
            msg["sessionId"] = session
        self._send(msg)
        while True:
            r = self._read(timeout)
            if r.get("id") == self.next_id:
                if "error" in r:
                    raise RuntimeError("%s: %s" % (method, r["error"]))
                return r.get("result", {})
            self._note(r)

    def page(self, method, **params):
        return self.call(method, session=self.session, **params)

    def pump(self, seconds):
        """Reads events for a while (console lines, exceptions)."""
        end = time.time() + seconds
        while time.time() < end:
            try:
                self._note(self._read(max(0.01, end - time.time())))
            except TimeoutError:
                return

    # ---- page ----
    def goto(self, url):
        self.page("Page.navigate", url=url)

    def js(self, expr, await_promise=False):
        r = self.page("Runtime.evaluate", expression=expr, returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in r:
            raise RuntimeError("page: %s" % r["exceptionDetails"].get("exception", {}).get("description"))
        return r["result"].get("value")

    def wait_for(self, expr, timeout=30, what=None, progress=None):
        """Waits until `expr` is true. With `progress`, an expression whose
        value changes while the page works its way there (the game's tick,
        say), the limit counts from its last change, up to four times the
        limit in all: only a page that stops getting on fails, however
        slowly a busy machine runs it."""
        start = last_change = time.time()
        seen = None
        while True:
            now = time.time()
            if now - last_change >= timeout or now - start >= 4 * timeout:
                break
            try:
                v = self.js(expr)
            except RuntimeError:
                v = None
            if v:
                return v
            if progress:
                try:
                    p = self.js(progress)
                except RuntimeError:
                    p = None
                if p != seen:
                    seen, last_change = p, time.time()
            self.pump(0.05)
        raise TimeoutError("page never reached: %s (console: %s; errors: %s)"
                           % (what or expr, self.console[-5:], self.exceptions[-3:]))

    def screenshot(self, clip=None):
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(clip, scale=1)
        return base64.b64decode(self.page("Page.captureScreenshot", **params)["data"])

    def key(self, code, key, text=None, down=True):
        """A real key event through the browser's input path."""
        params = {"type": ("keyDown" if text else "rawKeyDown") if down else "keyUp", "code": code, "key": key}
        if text and down:
            params["text"] = text
        self.page("Input.dispatchKeyEvent", **params)

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.wfd)
        os.close(self.rfd)
        shutil.rmtree(self.profile, ignore_errors=True)


# ---- PNG ----
def png_rgb(data):
    """Decodes a PNG (8-bit grey, RGB, RGBA or palette; not interlaced) into
    (width, height, rows of (r, g, b) tuples)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos = 8
    idat = b""
    palette = None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if interlace:
        raise ValueError("interlaced PNG")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    bits = depth * channels
    stride = (w * bits + 7) // 8
    bpp = max(1, bits // 8)
    raw = zlib.decompress(idat)
    rows = []
    prev = bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if ctype == 3:
            if depth == 8:
                idx = list(line[:w])
            else:
                per = 8 // depth
                idx = [(line[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1) for x in range(w)]
            rows.append([palette[i] for i in idx])
        elif ctype == 0:
            rows.append([(v, v, v) for v in line[:w]])
        else:
            rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(w)])
    return w, h, rows


def first_difference(a, b):
    """None when two decoded pictures are equal, else a sentence naming the
    first pixel that differs and its two colours."""
    (wa, ha, ra), (wb, hb, rb) = a, b
    if (wa, ha) != (wb, hb):
        return "sizes differ: %dx%d and %dx%d" % (wa, ha, wb, hb)
    count = 0
    first = None
    for y in range(ha):
        if ra[y] != rb[y]:
            for x in range(wa):
                if ra[y][x] != rb[y][x]:
                    count += 1
                    if first is None:
                        first = (x, y, ra[y][x], rb[y][x])
    if first is None:
        return None
    x, y, ca, cb = first
    return "%d pixels differ; the first at (%d, %d): #%02x%02x%02x in the browser, #%02x%02x%02x expected" % (
        (count, x, y) + ca + cb)
