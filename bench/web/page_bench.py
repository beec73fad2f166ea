#!/usr/bin/python3
"""Figures of the web build in headless Chromium (SwiftShader), for the
budgets in docs/web.md:

    bench/web/page_bench.py [--web DIR] [--loads N] [--frames N]

For a phone's viewport (390x844 CSS pixels) at pixel ratios 1 and 3 (and 3
drawn at 2 through index.html?dpr=2), with shadow maps of 1024 (the web's
default) and 2048 texels, prints: page load
to the first drawn frame (median of N fresh loads), the browser's frame
interval while the level idles, and the median time of one frame drawn and
waited for (slidestack_time_frames: update, draw, GPU finish). Also the
sizes of the four files. Run it on a quiet machine: SwiftShader draws on the
CPU, so other work on the machine shows in every figure.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tests", "web"))
import browser_test as bt  # noqa: E402


def median(v):
    v = sorted(v)
    return v[len(v) // 2] if v else float("nan")


def measure(web, out, dpr, shadow, loads, frames, cap=None):
    server = bt.serve(web)
    url = "http://127.0.0.1:%d/index.html?shadow=%d%s" % (server.server_address[1], shadow, "&dpr=%g" % cap if cap else "")
    browser = bt.Browser(out, dpr)
    try:
        browser.start()
        d = browser.driver
        g = bt.Game(d)
        firsts = [bt.load_page(d, url) for _ in range(loads)]
        bt.wait_for("the level", lambda: "player" in g.query(), timeout=30)
        time.sleep(3)
        intervals = g.stats()["intervals"][-60:]
        frame = d.script("return Module.ccall('slidestack_time_frames', 'number', ['number'], [arguments[0]]);", frames)
        return median(firsts), median(intervals), frame
    finally:
        browser.close()
        server.shutdown()


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--web", default=os.path.join(bt.ROOT, "build", "web"))
    p.add_argument("--out", default=os.path.join(bt.ROOT, "build", "web-bench"))
    p.add_argument("--loads", type=int, default=3)
    p.add_argument("--frames", type=int, default=30)
    a = p.parse_args()
    os.makedirs(a.out, exist_ok=True)
    total = 0
    for f in ("slidestack.js", "slidestack.wasm", "slidestack.data"):
        n = os.path.getsize(os.path.join(a.web, f))
        total += n
        print("%-16s %9d bytes" % (f, n))
    print("%-16s %9d bytes (%.2f MB)" % ("total", total, total / 1e6))
    print("load avg %.1f" % os.getloadavg()[0])
    print("%-5s %-7s %-11s %-12s %-14s %s" % ("dpr", "shadow", "drawable", "first frame", "frame interval", "frame drawn+finished"))
    # (screen's pixel ratio, ?dpr= cap, shadow map)
    for dpr, cap, shadow in ((1.0, None, 1024), (1.0, None, 2048), (3.0, 2.0, 1024), (3.0, None, 1024), (3.0, None, 2048)):
        first, interval, frame = measure(os.path.abspath(a.web), a.out, dpr, shadow, a.loads, a.frames, cap)
        r = cap or dpr
        print("%-5s %-7d %-11s %9.0f ms %11.1f ms %11.1f ms" % (
            "%g" % dpr + ("/%g" % cap if cap else ""), shadow, "%dx%d" % (bt.VIEW_W * r, bt.VIEW_H * r), first, interval, frame))
    return 0


if __name__ == "__main__":
    sys.exit(main())
