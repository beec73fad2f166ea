"""The other browser engines phones have, for the browser test: Gecko
(Debian's firefox-esr through the Marionette client in marionette.py) and
WebKit (WebKitGTK's MiniBrowser through Debian's WebKitWebDriver), both in
a window on an Xvfb display of their own, WebGL on Mesa's llvmpipe.

    Xvfb()            a virtual display (its number from -displayfd)
    Firefox(out, env) / WebKit(out, env)
        .start()      the browser, a VIEW_W x VIEW_H window; .driver speaks W3C paths
        .close()

Firefox gets a fresh profile with Marionette on a free port, touch events
on, WebGL allowed on a software renderer, and no first-run pages, updates
or telemetry. Its audio goes to a private PulseAudio daemon with a null
sink (without a sound server Firefox's audio context never starts).
"""

import os
import shutil
import subprocess
import tempfile

import browser_test as bt
from marionette import Marionette

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
FIREFOX = "/usr/bin/firefox-esr"
WEBKIT_DRIVER = "/usr/bin/WebKitWebDriver"


class Xvfb:
    def __init__(self, width=1024, height=1000):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (width, height),
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise bt.Failure("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class PulseNull:
    """A private PulseAudio daemon with one null sink (none when pulseaudio is not installed)."""

    def __init__(self, env):
        self.proc = None
        self.dir = tempfile.mkdtemp(prefix="slidestack-pulse-")
        if not shutil.which("pulseaudio"):
            return
        env["PULSE_RUNTIME_PATH"] = self.dir
        env["PULSE_SERVER"] = "unix:" + os.path.join(self.dir, "native")
        self.proc = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--system=false",
             "-n", "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % os.path.join(self.dir, "native"),
             "--load=module-null-sink sink_name=slidestack_null", "--log-target=stderr"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bt.wait_for("the PulseAudio socket", lambda: os.path.exists(os.path.join(self.dir, "native")))

    def close(self):
        if self.proc:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


FIREFOX_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.aboutwelcome.enabled": False,
    "browser.sessionstore.resume_from_crash": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "extensions.update.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.newtabpage.enabled": False,
    "dom.w3c_touch_events.enabled": 1,
    "webgl.force-enabled": True,
    "media.autoplay.default": 0,
    "remote.prefs.recommended": True,
}


class Firefox:
    name = "gecko"
    pointer = "touch"

    def __init__(self, out, env):
        self.env = dict(env)
        self.profile = tempfile.mkdtemp(prefix="slidestack-firefox-")
        self.port = bt.free_port()
        prefs = dict(FIREFOX_PREFS, **{"marionette.port": self.port})
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for k, v in prefs.items():
                f.write("user_pref(%s, %s);\n" % (_js(k), _js(v)))
        self.log = open(os.path.join(out, "firefox.log"), "w")
        self.pulse = PulseNull(self.env)
        self.proc = subprocess.Popen([FIREFOX, "--marionette", "--no-remote", "--new-instance", "--profile", self.profile,
                                      "about:blank"], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.driver = Marionette(self.port)

    def start(self):
        self.driver.connect(timeout=bt.WALL_LIMIT)
        caps = self.driver.start({"pageLoadStrategy": "normal"})
        self.version = caps.get("browserVersion", "?")
        self.driver.call("POST", "/window/rect", {"x": 0, "y": 0, "width": bt.VIEW_W, "height": bt.VIEW_H + 80})

    def close(self):
        self.driver.quit()
        _stop(self.proc)
        self.pulse.close()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class WebKit:
    name = "webkit"
    pointer = "mouse"   # WebKitGTK's WebDriver has no touch input

    def __init__(self, out, env):
        self.env = dict(env)
        self.port = bt.free_port()
        self.log = open(os.path.join(out, "webkitdriver.log"), "w")
        self.proc = subprocess.Popen([WEBKIT_DRIVER, "--port=%d" % self.port], env=self.env,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        self.driver = bt.WebDriver(self.port)

    def start(self):
        bt.wait_for("WebKitWebDriver", lambda: bt._up(self.driver))
        v = self.driver.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "MiniBrowser",
            "webkitgtk:browserOptions": {"binary": MINIBROWSER, "args": ["--automation"]}}}})
        self.driver.session = v["sessionId"]
        self.version = v.get("capabilities", {}).get("browserVersion", "?")
        self.driver.call("POST", "/window/rect", {"x": 0, "y": 0, "width": bt.VIEW_W, "height": bt.VIEW_H})

    def close(self):
        self.driver.quit()
        _stop(self.proc)
        self.log.close()


def _js(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    return '"%s"' % v


def _stop(proc):
    proc.terminate()
    try:
        proc.wait(15)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(5)


def available(engine):
    """'' when the engine's programs are installed, else what is missing."""
    need = {"gecko": [FIREFOX], "webkit": [WEBKIT_DRIVER, MINIBROWSER]}[engine] + ["/usr/bin/Xvfb"]
    missing = [p for p in need if not os.path.exists(p)]
    return ", ".join(missing)


def check_engine(kind, base, out, swipes, env):
    """In one engine: the first frame, level 1 won, the progress across a
    reload, and leaving for another address and coming back (by a new
    address, then by the history) starts the game. Answers report lines."""
    b = kind(out, env)
    lines = []
    name = kind.name
    try:
        b.start()
        d = b.driver
        first = bt.load_page(d, base + "index.html")
        view = d.script("return [window.innerWidth, window.innerHeight];")
        g = bt.Game(d, pointer=b.pointer, view=view)
        q = g.query()
        lines.append("%s %s: first frame after %.0f ms at %dx%d" % (name, b.version, first, *q["drawable"]))
        bt.wait_for("the level's player", lambda: "player" in g.query())
        # The first press of a level only dismisses its hint, as a player's first tap would.
        presses = g.query()["pointer_presses"]
        g.tap(view[0] // 2, view[1] // 2 + 120)
        bt.wait_for("the tap in the game", lambda: g.query()["pointer_presses"] > presses)
        # The last swipe is a flick inside one frame: its press, moves and
        # release reach the page before it draws again.
        seen = []
        bt.win_level(g, swipes, seen, flick=len(swipes.split()) - 1)
        lines += ["%s: %s" % (name, line) for line in seen]
        audio = d.script("return Module.slidestackAudio.state();")
        if audio != "running":
            raise bt.Failure("%s: the audio is '%s' after the swipes, not running" % (name, audio))
        lines.append("%s: level 1 won by %s swipes %s; audio running" % (name, g.pointer, swipes))

        saves = g.query()["saves"]
        bt.wait_for("the copy to IndexedDB", lambda: d.script(
            "const s = Module.slidestackSaves; return !s.busy && !s.again && s.copies > 0;"))
        bt.load_page(d, base + "index.html")
        after = g.query()["saves"]
        kept = {k: v for k, v in saves.items() if k != "scorecoin"}
        if {k: v for k, v in after.items() if k != "scorecoin"} != kept:
            raise bt.Failure("%s: after a reload the saved progress is %s, expected %s" % (name, after, kept))
        lines.append("%s: saved progress (coin %d) kept across a reload" % (name, saves.get("coin", 0)))

        # Away to another address and back by a new one (a bookmark): the
        # new page reads the store while the old one may sit in the
        # back/forward cache.
        g.wait_frames(5)
        d.call("POST", "/url", {"url": base + "manifest.webmanifest"})
        again = bt.load_page(d, base + "index.html?dpr=2")
        if g.query()["saves"].get("coin") != saves.get("coin"):
            raise bt.Failure("%s: back by a new address, the progress is %s" % (name, g.query()["saves"]))
        # Away again and back through the history (the page may come back
        # from the back/forward cache, or load anew): the game runs.
        d.call("POST", "/url", {"url": base + "manifest.webmanifest"})
        d.call("POST", "/back")
        bt.wait_for("the game running after going back", lambda: (lambda s: s and s["firstFrame"] >= 0)(g.stats()))
        g.wait_frames(5)
        lines.append("%s: left for another address and back (new address: first frame after %.0f ms; history: running)"
                     % (name, again))
        g.screenshot(os.path.join(out, "web_%s.png" % name))
        return lines
    except bt.Failure:
        for line in lines:
            print("web test: " + line)
        try:
            print("web test: %s last state %s; page error '%s'; message '%s'" % (
                name, bt.Game(b.driver).query(), (bt.Game(b.driver).stats() or {}).get("error"),
                b.driver.script("return document.getElementById('message').textContent;")))
        except Exception:
            pass
        raise
    finally:
        b.close()
