"""Where the page's renderer spends its CPU in play, second by second: the
main thread, the compositor, the audio worklet and the rest, from each
thread's scheduler run time (nanoseconds, finer than the CPU ticks that
web_bench.py reads), beside the AudioContext's state and the game's BIOS
tick. Run it to see which part of the play figure follows the picture and
which the sound (a running AudioContext costs its threads whether or not
anything sounds).

    usage: web_threads.py WEB_DIR [SECONDS] [KEYS]
"""
import collections
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Server  # noqa: E402
from web_bench import processes_of  # noqa: E402

GROUPS = {"chromium": "main", "Compositor": "compositor", "Realtime AudioW": "worklet"}


def run_times(pid):
    """Seconds each group of the process's threads has run."""
    out = collections.Counter()
    for t in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, t)) as f:
                s = f.read()
            with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
                ns = int(f.read().split()[0])
        except OSError:
            continue   # a thread that ended: its time is lost to the second it ended in
        out[GROUPS.get(s[s.index("(") + 1:s.rindex(")")], "other")] += ns / 1e9
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    web = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    keys = sys.argv[3] if len(sys.argv) > 3 else "20:KeyX,400:Enter"   # the benchmark's play
    server = Server(web)
    b = Browser(800, 600)
    try:
        b.goto(server.url("index.html?test=1&keys=" + keys))
        b.wait_for("Module.zumpek.tickNow > 440", 60, "play")
        pids = [p for p, k in processes_of(b.proc.pid) if k == "renderer"]

        def sample():
            c = collections.Counter()
            for p in pids:
                c.update(run_times(p))
            return c, time.time()

        print("  s   main  compositor  worklet  other  total   audio      tick")
        prev, t_prev = sample()
        t0 = t_prev
        for _ in range(seconds):
            time.sleep(1.0)
            now, t_now = sample()
            d = {k: max(0.0, 100 * (now[k] - prev[k]) / (t_now - t_prev)) for k in ("main", "compositor", "worklet", "other")}
            state = b.js("Module.zumpek.audioState() + ' ' + Module.zumpek.tickNow")
            print("%3.0f %6.2f %11.2f %8.2f %6.2f %6.2f   %s" % (
                t_now - t0, d["main"], d["compositor"], d["worklet"], d["other"], sum(d.values()), state))
            prev, t_prev = now, t_now
    finally:
        b.close()
        server.close()


if __name__ == "__main__":
    main()
