#!/usr/bin/python3
"""The web build in a real browser: Debian's headless Chromium, driven by
Debian's chromedriver (WebDriver over HTTP, so only the standard library is
needed), with a phone's viewport (390x844 CSS pixels, touch, DPR 3).

    tests/web/browser_test.py [--web DIR] [--out DIR]

Serves DIR (default build/web) on 127.0.0.1 and checks, in one browser:
  - the page draws its first frame, at the device pixel ratio, in time
  - the safe-area insets of the page reach the UI
  - synthetic touch swipes reach the game as pointer input, and start the audio
  - a shipped level is won by touch swipes
  - saved progress survives a reload (IndexedDB)
Writes a screenshot and the measured figures (JSON) to --out (default
build/web-test). Exit 0 when every check passed.
"""

import argparse
import atexit
import base64
import json
import os
import socket
import subprocess
import sys
import tempfile
import shutil
import time
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "web"))
import server as web_server  # noqa: E402

if __name__ == "__main__":
    sys.modules["browser_test"] = sys.modules["__main__"]  # one module for the helpers that import it
VIEW_W, VIEW_H, DPR = 390, 844, 3.0
# Every wait follows the page's own progress (frames drawn, state reached);
# the wall limit only catches a page that hung, and is generous because CI
# shares a loaded machine.
WALL_LIMIT = float(os.environ.get("WEB_TEST_LIMIT", "300"))


class Failure(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve(directory, port=0):
    """scripts/serve-web's server for `directory` on 127.0.0.1, on a thread."""
    return web_server.serve(directory, port=port)


class WebDriver:
    """The few WebDriver commands the test needs."""

    def __init__(self, port):
        self.base = "http://127.0.0.1:%d" % port
        self.session = None

    def call(self, method, path, body=None, timeout=WALL_LIMIT):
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


def wait_for(what, fn, timeout=WALL_LIMIT, step=0.05):
    end = time.monotonic() + timeout
    while True:
        v = fn()
        if v:
            return v
        if time.monotonic() > end:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


FLICK_JS = """
const [dir, length, touch, w, h] = arguments;
const c = document.getElementById('canvas');
const [dx, dy] = {L: [-1, 0], R: [1, 0], U: [0, -1], D: [0, 1]}[dir];
const x0 = Math.floor(w / 2), y0 = Math.floor(h / 2) + 60;
const at = (f) => [x0 + dx * length * f, y0 + dy * length * f];
const before = window.slidestack.stats.frames;
if (touch) {
  window.testFlicks = (window.testFlicks || 0) + 1;
  const id = 1000 + window.testFlicks;
  const t = (f) => { const [x, y] = at(f);
    return new Touch({identifier: id, target: c, clientX: x, clientY: y, screenX: x, screenY: y, pageX: x, pageY: y}); };
  const send = (type, p, down) => c.dispatchEvent(new TouchEvent(type, {bubbles: true, cancelable: true, composed: true,
    touches: down ? [p] : [], targetTouches: down ? [p] : [], changedTouches: [p]}));
  send('touchstart', t(0), true);
  send('touchmove', t(0.1), true);
  send('touchmove', t(0.25), true);
  send('touchend', t(1), false);
} else {
  const send = (type, f, buttons) => { const [x, y] = at(f);
    c.dispatchEvent(new MouseEvent(type, {bubbles: true, cancelable: true, composed: true, view: window,
      clientX: x, clientY: y, screenX: x, screenY: y, button: 0, buttons: buttons})); };
  send('mousemove', 0, 0);
  send('mousedown', 0, 1);
  for (const f of [0.25, 0.5, 0.75, 1]) send('mousemove', f, 1);
  send('mouseup', 1, 0);
}
return [before, window.slidestack.stats.frames, JSON.stringify(Module.slidestackTouchUps || null)];
"""


class Game:
    """The running game in a page: `pointer` is the WebDriver pointer type
    swipes and taps use ("touch", or "mouse" where the driver has no touch),
    `view` the viewport's CSS size."""

    def __init__(self, driver, pointer="touch", view=(VIEW_W, VIEW_H)):
        self.d = driver
        self.pointer = pointer
        self.view = view

    def query(self):
        return self.d.script("return window.slidestack && window.slidestack.query ? window.slidestack.query() : null;")

    def stats(self):
        return self.d.script("return window.slidestack ? window.slidestack.stats : null;")

    def wait_frames(self, n, timeout=WALL_LIMIT):
        start = (self.query() or {}).get("frames", 0)
        wait_for("%d more frames" % n, lambda: (self.query() or {}).get("frames", 0) >= start + n, timeout)

    def swipe(self, direction, length=140):
        """A one-finger swipe from the middle of the screen (CSS pixels),
        through the driver: four moves about 30 ms apart."""
        dx, dy = {"L": (-1, 0), "R": (1, 0), "U": (0, -1), "D": (0, 1)}[direction]
        x0, y0 = self.view[0] // 2, self.view[1] // 2 + 60
        steps = [{"type": "pointerMove", "duration": 0, "x": x0, "y": y0, "origin": "viewport"},
                 {"type": "pointerDown", "button": 0}]
        for i in range(1, 5):
            steps.append({"type": "pointerMove", "duration": 30, "origin": "viewport",
                          "x": x0 + dx * length * i // 4, "y": y0 + dy * length * i // 4})
        steps.append({"type": "pointerUp", "button": 0})
        self.d.call("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "finger1", "parameters": {"pointerType": self.pointer}, "actions": steps}]})
        self.d.call("DELETE", "/actions")

    def flick(self, direction, length=140):
        """A flick inside one frame: its press, moves and release are
        dispatched in one script call, so the page holds all of them before
        it draws again. By touch the moves stop a quarter of the way and the
        release comes far beyond them, as a browser that merged the last
        moves away hands it over; by mouse the pointer moves to where it goes
        up. Answers the frames drawn before and after (the same number) and
        the releases the page has recorded for the game's window."""
        return self.d.script(FLICK_JS, direction, length, self.pointer == "touch", self.view[0], self.view[1])

    def tap(self, x, y):
        """A one-finger tap at (x, y), CSS pixels."""
        self.d.call("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "finger1", "parameters": {"pointerType": self.pointer}, "actions": [
                {"type": "pointerMove", "duration": 0, "x": x, "y": y, "origin": "viewport"},
                {"type": "pointerDown", "button": 0}, {"type": "pause", "duration": 50},
                {"type": "pointerUp", "button": 0}]}]})
        self.d.call("DELETE", "/actions")

    def key(self, k):
        self.d.call("POST", "/actions", {"actions": [
            {"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": k}, {"type": "keyUp", "value": k}]}]})

    def screenshot(self, path):
        png = base64.b64decode(self.d.call("GET", "/screenshot"))
        with open(path, "wb") as f:
            f.write(png)


class Browser:
    """Debian's headless Chromium through chromedriver, as a phone: a
    VIEW_W x VIEW_H viewport with touch at `dpr`, WebGL on SwiftShader."""

    def __init__(self, out, dpr=DPR, extra_args=()):
        self.dpr = dpr
        self.extra_args = list(extra_args)
        self.port = free_port()
        self.profile = tempfile.mkdtemp(prefix="slidestack-chromium-")
        self.log = open(os.path.join(out, "chromedriver.log"), "w")
        self.proc = subprocess.Popen(["chromedriver", "--port=%d" % self.port], stdout=self.log,
                                     stderr=subprocess.STDOUT)
        self.driver = WebDriver(self.port)

    def start(self):
        wait_for("chromedriver", lambda: _up(self.driver))
        chrome_args = ["--headless=new", "--user-data-dir=" + self.profile, "--no-first-run", "--mute-audio",
                       "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                       "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                       "--autoplay-policy=user-gesture-required", "--window-size=%d,%d" % (VIEW_W, VIEW_H)] + self.extra_args
        if os.geteuid() == 0:
            chrome_args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.driver.start({"browserName": "chrome", "goog:loggingPrefs": {"browser": "ALL"}, "goog:chromeOptions": {
            "binary": "/usr/bin/chromium", "args": chrome_args,
            "mobileEmulation": {"deviceMetrics": {"width": VIEW_W, "height": VIEW_H, "pixelRatio": self.dpr, "touch": True},
                                "userAgent": "Mozilla/5.0 (Linux; Android 13; Phone) AppleWebKit/537.36 "
                                             "(KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36"}}})

    def close(self):
        self.driver.quit()
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.log.close()
        subprocess.run(["rm", "-rf", self.profile])


def load_page(d, url):
    """Opens the page; returns the milliseconds from navigation to the first drawn frame."""
    d.call("POST", "/url", {"url": url})
    g = Game(d)
    st = wait_for("the first drawn frame", lambda: (lambda s: s if s and (s["firstFrame"] >= 0 or s["error"]) else None)(g.stats()))
    if st["error"]:
        raise Failure("the page reports: " + st["error"])
    # performance.now() counts from the navigation's start.
    return d.script("return window.slidestack.stats.started + window.slidestack.stats.firstFrame;")


def win_level(g, swipes, checks=None, flick=None):
    """Plays `swipes` (L R U D) on the level shown, each swipe waiting for
    the character to stand still as a player would; fails unless it is won.
    The swipe at index `flick` is a flick inside one frame (Game.flick)."""
    events_before = g.query()["pointer_events"]
    for n, s in enumerate(swipes.split()):
        wait_for("the character to stand still before swipe %d" % (n + 1), lambda: g.query()["player"]["standing"])
        if g.query()["player"]["outcome"] != "playing":
            break
        before = g.query()
        frames, at = before["frames"], before["player"]["position"]
        what = "swipe %d (%s%s)" % (n + 1, s, ", a flick inside one frame" if n == flick else "")
        drawn = None
        if n == flick:
            drawn = g.flick(s)
            if drawn[0] != drawn[1]:
                raise Failure("%s: the page drew a frame between its events (%s)" % (what, drawn))
        else:
            g.swipe(s)
        if n == 0:
            wait_for("the swipe's %s events in the game" % g.pointer,
                     lambda: g.query()["pointer_events"] >= events_before + 3)
            if checks is not None:
                checks.append("%s swipe reached the game (%d pointer events)" % (g.pointer, g.query()["pointer_events"] - events_before))
        # The slide starts within a few frames of the release (on a slow
        # machine it may be over before the next look: it moved). A swipe
        # the game did not take leaves it standing where it was.
        q = wait_for("the slide of " + what,
                     lambda: (lambda q: q if not q["player"]["standing"] or q["player"]["outcome"] != "playing" or
                              q["player"]["position"] != at or q["frames"] > frames + 30 else None)(g.query()))
        if q["player"]["standing"] and q["player"]["outcome"] == "playing" and q["player"]["position"] == at:
            raise Failure("%s was not taken: the character still stands at %s %d frames later (pointer at %s%s)"
                          % (what, at, q["frames"] - frames, q.get("pointer"),
                             "; releases recorded by the page: %s" % drawn[2] if drawn else ""))
        if n == flick and checks is not None:
            checks.append("%s slid the character" % what)
    result = wait_for("the level's end", lambda: (lambda q: q if q["player"]["outcome"] != "playing" and
                                                    q["player"]["standing"] else None)(g.query()))
    if result["player"]["outcome"] != "won":
        raise Failure("swipes %s gave '%s' at %s, not a win (a changed level? slidestack solve gives its swipes)"
                      % (swipes, result["player"]["outcome"], result["player"]["position"]))


def network(d, offline):
    """Takes the page's network away (or gives it back) through DevTools."""
    d.call("POST", "/goog/cdp/execute", {"cmd": "Network.enable", "params": {}})
    d.call("POST", "/goog/cdp/execute", {"cmd": "Network.emulateNetworkConditions", "params": {
        "offline": offline, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}})


def frame_timing(d, frames):
    """Median of `frames` frames run back to back, each drawn and waited
    for: the whole frame, the game's work, the drawing, and the pixels drawn."""
    # Software GL on a loaded machine can take seconds a frame: a long script timeout.
    d.call("POST", "/timeouts", {"script": 900000})
    t = json.loads(d.call("POST", "/execute/sync", {
        "script": "return Module.ccall('slidestack_frame_timing', 'string', ['number'], [arguments[0]]);",
        "args": [frames]}, timeout=900))
    return {k: (round(v, 2) if isinstance(v, float) else v) for k, v in t.items()}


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
    # A copy is served: the test deploys a new build into it.
    scratch = tempfile.mkdtemp(prefix="slidestack-web-")
    atexit.register(shutil.rmtree, scratch, True)  # also when a check fails
    served = os.path.join(scratch, "web")
    shutil.copytree(web, served)
    server = serve(served)
    port = server.server_address[1]
    base = "http://127.0.0.1:%d/" % port
    url = base + "index.html"
    browser = Browser(out)
    d = browser.driver
    figures = {"bytes": sizes, "total_bytes": sum(sizes.values())}
    checks = []
    import app_checks
    try:
        browser.start()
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

        # The installable app: the manifest and its icons; the offline
        # worker installs on the first visit and controls the page after
        # one reload.
        checks.append(app_checks.check_served(base))
        build = app_checks.page_build(d)
        app_checks.wait_worker(d, build)
        load_page(d, url)
        if app_checks.controller_build(d) != build:
            raise Failure("after a reload the page is controlled by build '%s', not %s" % (app_checks.controller_build(d), build))
        checks.append("the offline worker of build %s controls the page after one reload" % build)

        # The network cut: the server stops and DevTools takes the page
        # offline. The reload, the level won by touch and the saved progress
        # below all run from the worker's cache.
        server.shutdown()
        server.server_close()
        network(d, offline=True)
        offline_first = load_page(d, url)
        checks.append("offline: the reload drew its first frame after %.0f ms" % offline_first)

        # Audio waits for the first touch (the browser's autoplay rule; a
        # headless browser may allow it at once, so the context is put back
        # to suspended first, as a phone's browser starts it).
        d.script("return Module.slidestackAudio.suspend();")
        wait_for("the audio to be suspended", lambda: d.script("return Module.slidestackAudio.state();") == "suspended")

        # The safe-area insets reach the UI, in drawable pixels.
        d.script("const s = document.createElement('style'); s.id = 'test-insets';"
                 "s.textContent = '#safe { padding: 47px 0 34px 0 !important; }'; document.head.appendChild(s);")
        g.wait_frames(3)
        want = [0, 0, 47 * DPR, 34 * DPR]
        got = g.query().get("ui_safe_area")
        if got != want:
            raise Failure("UI safe area %s, expected %s (left, right, top, bottom)" % (got, want))
        d.script("document.getElementById('test-insets').remove();")
        g.wait_frames(3)
        checks.append("safe-area insets reach the UI as %s" % want)

        # The canvas follows the viewport: turned to landscape and back.
        def viewport(w, h):
            d.call("POST", "/goog/cdp/execute", {"cmd": "Emulation.setDeviceMetricsOverride", "params": {
                "width": w, "height": h, "deviceScaleFactor": DPR, "mobile": True}})
        for w, h in ((VIEW_H, VIEW_W), (VIEW_W, VIEW_H)):
            viewport(w, h)
            want = [int(w * DPR), int(h * DPR)]
            wait_for("the drawable to become %s" % want, lambda: g.query()["drawable"] == want)
        checks.append("the drawable follows the viewport (landscape and back)")

        # A shipped level won by touch swipes: each swipe waits for the
        # character to stand still, as a player would.
        wait_for("the level's player", lambda: "player" in g.query())
        coin_before = g.query()["saves"].get("coin", 0)

        # A tap is one press: the browser's mouse events that follow a touch
        # must not reach the game as a second one.
        presses = g.query()["pointer_presses"]
        g.tap(VIEW_W // 2, VIEW_H // 2 + 120)
        wait_for("the tap in the game", lambda: g.query()["pointer_presses"] > presses)
        g.wait_frames(5)
        if g.query()["pointer_presses"] != presses + 1:
            raise Failure("one tap gave %d presses" % (g.query()["pointer_presses"] - presses))
        checks.append("a tap is one press")
        win_level(g, args.swipes, checks, flick=len(args.swipes.split()) - 1)
        checks.append("level won by touch swipes %s, the last a flick inside one frame (offline)" % args.swipes)
        audio_after = d.script("return Module.slidestackAudio.state();")
        if audio_after != "running":
            raise Failure("audio is '%s' after the first touch, not running" % audio_after)
        checks.append("audio suspended before the first touch, running after it")

        # Frame times while the win's effects play: the game's own work per
        # frame, and the browser's frame interval (SwiftShader included).
        g.wait_frames(60)
        st = g.stats()
        figures["frame_work_ms_median"] = round(percentile(st["work"][-60:], 50), 2)
        figures["frame_work_ms_p95"] = round(percentile(st["work"][-60:], 95), 2)
        figures["frame_interval_ms_median"] = round(percentile(st["intervals"][-60:], 50), 2)
        g.screenshot(os.path.join(out, "web_phone.png"))
        checks.append("screenshot " + os.path.join(out, "web_phone.png"))

        # The page hidden (another tab, the home screen): audio paused, the
        # saves copied; shown again: audio back.
        copies = d.script("return Module.slidestackSaves.copies;")
        set_hidden = ("Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => arguments[0]});"
                      "document.dispatchEvent(new Event('visibilitychange'));")
        d.script(set_hidden, "hidden")
        wait_for("the audio paused while hidden", lambda: d.script("return Module.slidestackAudio.state();") == "suspended")
        wait_for("a copy to IndexedDB when hidden", lambda: d.script(
            "const s = Module.slidestackSaves; return !s.busy && s.copies > arguments[0];", copies))
        d.script(set_hidden, "visible")
        wait_for("the audio back when shown", lambda: d.script("return Module.slidestackAudio.state();") == "running")
        checks.append("hidden page: audio paused and saves copied; shown: audio back")

        # The win's saved progress survives a reload (IndexedDB).
        saves = g.query()["saves"]
        if saves.get("coin", 0) <= coin_before:
            raise Failure("the win stored no coins: %s" % saves)
        wait_for("the copy to IndexedDB", lambda: d.script(
            "const s = Module.slidestackSaves; return !s.busy && !s.again && s.copies > 0;"))
        load_page(d, url)
        after = g.query()["saves"]
        # Every level start sets the level's score back to 0; the rest stays.
        kept = {k: v for k, v in saves.items() if k != "scorecoin"}
        if {k: v for k, v in after.items() if k != "scorecoin"} != kept:
            raise Failure("after a reload the saved progress is %s, expected %s" % (after, kept))
        checks.append("saved progress (coin %d) kept across a reload (offline)" % saves["coin"])

        # Vibration reaches navigator.vibrate: with vibration on in the
        # settings, the next level's start (the debug key N) pulses 20 ms,
        # now that the page has been tapped.
        if d.script("return Module.ccall('slidestack_store_set_int', 'number', ['string', 'number'], ['Vibrate', 1]);") != 1:
            raise Failure("could not turn vibration on in the store")
        g.tap(VIEW_W // 2, VIEW_H // 2 + 120)
        d.script("window.testVibrations = []; navigator.vibrate = function (p) { testVibrations.push(p); return true; };")
        g.key("n")
        wait_for("a vibration", lambda: d.script("return testVibrations.length > 0;"))
        pulses = d.script("return testVibrations;")
        if pulses[0] != [20]:
            raise Failure("the level start vibrated %s, expected [20]" % pulses)
        checks.append("vibration reaches navigator.vibrate (%s)" % pulses[0])

        # A frame at the phone's resolution, drawn and waited for.
        timing = frame_timing(d, 20)
        figures["frame"] = timing
        checks.append("frame at %dx%d: median %.1f ms (game work %.1f ms, draw %.1f ms), %d pixels drawn"
                      % (*q["drawable"], timing["frame_ms"], timing["work_ms"], timing["draw_ms"], timing["drawn_pixels"]))

        # Back online, a new build deployed: one reload runs it, its worker
        # takes over and the old build's cache goes.
        server = serve(served, port)
        network(d, offline=False)
        new_build = app_checks.deploy_new_build(served)
        load_page(d, url)
        if app_checks.page_build(d) != new_build:
            raise Failure("after a reload the page is build %s, not the new %s" % (app_checks.page_build(d), new_build))
        app_checks.wait_worker(d, new_build)
        wait_for("the new build's worker in control", lambda: app_checks.controller_build(d) == new_build)
        checks.append("a new build (%s) runs after one reload; its worker took over and the old cache is gone" % new_build)
    except Failure:
        for c in checks:
            print("web test: " + c)
        try:
            print("web test: last state " + json.dumps(Game(d).query()), file=sys.stderr)
            print("web test: page stats error: " + str(Game(d).stats()["error"]), file=sys.stderr)
        except Exception:
            pass
        raise
    finally:
        try:
            lines = d.call("POST", "/se/log", {"type": "browser"}) or []
            with open(os.path.join(out, "browser.log"), "w") as f:
                for e in lines:
                    f.write("%s %s\n" % (e.get("level"), e.get("message")))
        except Exception:
            pass
        with open(os.path.join(out, "figures.json"), "w") as f:
            json.dump(figures, f, indent=2)
        browser.close()
    for c in checks:
        print("web test: " + c)
    print("web test: figures " + json.dumps(figures))
    try:
        print("web test: " + check_without_webgl2(base, out))
        check_other_engines(args, base, out)
    finally:
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)


def check_without_webgl2(base, out):
    """A Chromium with WebGL 2 turned off gets the page's plain message and never loads the game."""
    browser = Browser(out, extra_args=["--disable-webgl2"])
    try:
        browser.start()
        d = browser.driver
        d.call("POST", "/url", {"url": base + "index.html"})
        text = wait_for("the page's message", lambda: (lambda t: t if t and "WebGL 2" in t else None)(
            d.script("return document.getElementById('message').textContent;")))
        loaded = d.script("return [!!document.querySelector('script[src^=\"slidestack.js\"]'), typeof Module.calledRun, "
                          "window.slidestack.stats.firstFrame];")
        if loaded[0] or loaded[1] != "undefined" or loaded[2] >= 0:
            raise Failure("without WebGL 2 the game still loaded: %s" % loaded)
        return "without WebGL 2: '%s'; the game is not loaded" % text
    finally:
        browser.close()


def check_other_engines(args, base, out):
    """Gecko and WebKit, each in a window on one Xvfb display."""
    import engines
    from marionette import MarionetteError
    wanted = [e for e in args.engines.split(",") if e in ("gecko", "webkit")]
    if not wanted:
        return
    display = engines.Xvfb()
    env = dict(os.environ, DISPLAY=display.display, LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("WAYLAND_DISPLAY", None)
    try:
        for name in wanted:
            missing = engines.available(name)
            if missing:
                raise Failure("%s: %s not installed (scripts/install-deps installs it)" % (name, missing))
            kind = {"gecko": engines.Firefox, "webkit": engines.WebKit}[name]
            try:
                lines = engines.check_engine(kind, base, out, args.swipes, env)
            except MarionetteError as e:
                raise Failure("%s: %s" % (name, e))
            for line in lines:
                print("web test: " + line)
    finally:
        display.close()


def _up(d):
    try:
        return d.call("GET", "/status", timeout=2) is not None or True
    except Exception:
        return False


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    p.add_argument("--out", default=os.path.join(ROOT, "build", "web-test"))
    # The first shipped level's shortest win (slidestack solve assets/levels/01_first_slide.level).
    p.add_argument("--swipes", default="R U L U", help="swipes that win the first level: L R U D")
    p.add_argument("--engines", default="chromium,gecko,webkit",
                   help="engines to run after Chromium's checks: gecko, webkit (comma-separated)")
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
