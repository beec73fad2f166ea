#!/usr/bin/python3
"""The web build in a real browser: Debian's headless Chromium, driven by
Debian's chromedriver (WebDriver over HTTP, so only the standard library is
needed), with a phone's viewport (390x844 CSS pixels, touch, DPR 3).

    tests/web/browser_test.py [--web DIR] [--out DIR]

Serves DIR (default build/web) on 127.0.0.1 and checks, in one browser:
  - the page draws its first frame, at the device pixel ratio, in time
  - synthetic touch swipes reach the game as pointer input
  - saved progress survives a reload (IndexedDB)
Writes a screenshot and the measured figures (JSON) to --out (default
build/web-test). Exit 0 when every check passed.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VIEW_W, VIEW_H, DPR = 390, 844, 3.0


class Failure(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream", ".js": "text/javascript"}

    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class WebDriver:
    """The few WebDriver commands the test needs."""

    def __init__(self, port):
        self.base = "http://127.0.0.1:%d" % port
        self.session = None

    def call(self, method, path, body=None, timeout=60):
        url = self.base + (path if self.session is None else "/session/%s%s" % (self.session, path))
        data = json.dumps(body if body is not None else {}).encode() if method == "POST" else None
        req = urllib.request.Request(url, data=data, method=method, headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            raise Failure("webdriver %s %s: %s" % (method, path, e.read().decode(errors="replace")[:2000]))

    def start(self, capabilities):
        v = self.call("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
        self.session = v["sessionId"]

    def script(self, source, *args):
        return self.call("POST", "/execute/sync", {"script": source, "args": list(args)})

    def quit(self):
        if self.session:
            try:
                self.call("DELETE", "", timeout=10)
            except Exception:
                pass


def wait_for(what, fn, timeout=30.0, step=0.05):
    end = time.monotonic() + timeout
    while True:
        v = fn()
        if v:
            return v
        if time.monotonic() > end:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


class Game:
    def __init__(self, driver):
        self.d = driver

    def query(self):
        return self.d.script("return window.slidestack && window.slidestack.query ? window.slidestack.query() : null;")

    def stats(self):
        return self.d.script("return window.slidestack ? window.slidestack.stats : null;")

    def wait_frames(self, n, timeout=20.0):
        start = (self.query() or {}).get("frames", 0)
        wait_for("%d more frames" % n, lambda: (self.query() or {}).get("frames", 0) >= start + n, timeout)

    def swipe(self, direction, length=140):
        """A one-finger touch swipe from the middle of the screen (CSS pixels)."""
        dx, dy = {"L": (-1, 0), "R": (1, 0), "U": (0, -1), "D": (0, 1)}[direction]
        x0, y0 = VIEW_W // 2, VIEW_H // 2 + 60
        steps = [{"type": "pointerMove", "duration": 0, "x": x0, "y": y0, "origin": "viewport"},
                 {"type": "pointerDown", "button": 0}]
        for i in range(1, 5):
            steps.append({"type": "pointerMove", "duration": 30, "origin": "viewport",
                          "x": x0 + dx * length * i // 4, "y": y0 + dy * length * i // 4})
        steps.append({"type": "pointerUp", "button": 0})
        self.d.call("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "finger1", "parameters": {"pointerType": "touch"}, "actions": steps}]})
        self.d.call("DELETE", "/actions")

    def key(self, k):
        self.d.call("POST", "/actions", {"actions": [
            {"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": k}, {"type": "keyUp", "value": k}]}]})

    def screenshot(self, path):
        png = base64.b64decode(self.d.call("GET", "/screenshot"))
        with open(path, "wb") as f:
            f.write(png)


def load_page(d, url):
    """Opens the page; returns the milliseconds from navigation to the first drawn frame."""
    d.call("POST", "/url", {"url": url})
    g = Game(d)
    st = wait_for("the first drawn frame", lambda: (lambda s: s if s and (s["firstFrame"] >= 0 or s["error"]) else None)(g.stats()))
    if st["error"]:
        raise Failure("the page reports: " + st["error"])
    # performance.now() counts from the navigation's start.
    return d.script("return window.slidestack.stats.started + window.slidestack.stats.firstFrame;")


def percentile(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p / 100.0 * (len(v) - 1))))] if v else 0.0


def run(args):
    web = os.path.abspath(args.web)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    for f in ("index.html", "slidestack.js", "slidestack.wasm", "slidestack.data"):
        if not os.path.isfile(os.path.join(web, f)):
            raise Failure("%s/%s is missing: build it with scripts/build-web" % (web, f))
    sizes = {f: os.path.getsize(os.path.join(web, f)) for f in ("slidestack.js", "slidestack.wasm", "slidestack.data")}
    server = serve(web)
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    port = free_port()
    profile = tempfile.mkdtemp(prefix="slidestack-chromium-")
    log = open(os.path.join(out, "chromedriver.log"), "w")
    driver_proc = subprocess.Popen(["chromedriver", "--port=%d" % port], stdout=log, stderr=subprocess.STDOUT)
    d = WebDriver(port)
    figures = {"bytes": sizes, "total_bytes": sum(sizes.values())}
    checks = []
    try:
        wait_for("chromedriver", lambda: _up(d), timeout=20)
        chrome_args = ["--headless=new", "--user-data-dir=" + profile, "--no-first-run", "--mute-audio",
                       "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                       "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                       "--autoplay-policy=user-gesture-required", "--window-size=%d,%d" % (VIEW_W, VIEW_H)]
        if os.geteuid() == 0:
            chrome_args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        d.start({"browserName": "chrome", "goog:chromeOptions": {
            "binary": "/usr/bin/chromium", "args": chrome_args,
            "mobileEmulation": {"deviceMetrics": {"width": VIEW_W, "height": VIEW_H, "pixelRatio": DPR, "touch": True},
                                "userAgent": "Mozilla/5.0 (Linux; Android 13; Phone) AppleWebKit/537.36 "
                                             "(KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36"}}})
        g = Game(d)

        # First frame, drawn at the device pixel ratio.
        first = load_page(d, url)
        figures["first_frame_ms"] = round(first, 1)
        q = g.query()
        if q["drawable"] != [int(VIEW_W * DPR), int(VIEW_H * DPR)]:
            raise Failure("drawable %s, expected %dx%d (CSS size times the pixel ratio)" % (q["drawable"], VIEW_W * DPR, VIEW_H * DPR))
        if not q["persistent"]:
            raise Failure("the store is not on a file (IDBFS): %s" % q)
        checks.append("first frame after %.0f ms at %dx%d" % (first, *q["drawable"]))

        # Touch swipes reach the game as the primary pointer.
        before = q["pointer_events"]
        g.swipe("R")
        wait_for("the swipe's touch events in the game", lambda: g.query()["pointer_events"] >= before + 3, timeout=10)
        checks.append("touch swipe reached the game (%d pointer events)" % (g.query()["pointer_events"] - before))

        # Frame times: the game's own work per frame, and the browser's frame interval.
        g.wait_frames(120)
        st = g.stats()
        figures["frame_work_ms_median"] = round(percentile(st["work"][-120:], 50), 2)
        figures["frame_work_ms_p95"] = round(percentile(st["work"][-120:], 95), 2)
        figures["frame_interval_ms_median"] = round(percentile(st["intervals"][-120:], 50), 2)

        # Saved progress survives a reload: the debug key N stores the next
        # level; after the page is reloaded the store still holds it.
        level = g.query()["saves"].get("level", 0)
        g.key("n")
        wait_for("the level key to be stored", lambda: g.query()["saves"].get("level") == level + 1, timeout=10)
        wait_for("the copy to IndexedDB", lambda: d.script(
            "const s = Module.slidestackSaves; return !s.busy && !s.again && s.copies > 0;"), timeout=10)
        load_page(d, url)
        after = g.query()["saves"]
        if after.get("level") != level + 1:
            raise Failure("after a reload the stored level is %s, expected %d" % (after.get("level"), level + 1))
        checks.append("saved level %d kept across a reload" % (level + 1))
        g.key("m")  # the debug key back to the level before, for the play-through
        wait_for("the level before", lambda: g.query()["saves"].get("level") == level, timeout=10)
        g.wait_frames(10)

        g.screenshot(os.path.join(out, "web_phone.png"))
        checks.append("screenshot " + os.path.join(out, "web_phone.png"))
    finally:
        with open(os.path.join(out, "figures.json"), "w") as f:
            json.dump(figures, f, indent=2)
        d.quit()
        driver_proc.terminate()
        try:
            driver_proc.wait(10)
        except subprocess.TimeoutExpired:
            driver_proc.kill()
        server.shutdown()
        log.close()
        subprocess.run(["rm", "-rf", profile])
    for c in checks:
        print("web test: " + c)
    print("web test: figures " + json.dumps(figures))


def _up(d):
    try:
        return d.call("GET", "/status", timeout=2) is not None or True
    except Exception:
        return False


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    p.add_argument("--out", default=os.path.join(ROOT, "build", "web-test"))
    args = p.parse_args()
    try:
        run(args)
    except Failure as e:
        print("web test FAILED: %s" % e, file=sys.stderr)
        return 1
    print("web test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
