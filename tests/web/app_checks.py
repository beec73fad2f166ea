"""The installable app, for the browser test: the web app manifest and its
icons, the media types the server gives, the offline worker (sw.js) and
its cache, and a new build taking over.

    check_served(url)             manifest, icons and media types, over HTTP
    wait_worker(d, build)         the worker of `build` active, its cache the only one
    controller_build(d)           the build of the worker that controls the page
    deploy_new_build(web_dir)     a changed build in place (the page's source
                                  with one more line), stamped: its name
"""

import json
import os
import struct
import sys
import urllib.request

import browser_test as bt

sys.path.insert(0, os.path.join(bt.ROOT, "web"))
import stamp_build  # noqa: E402


def fetch(url):
    with urllib.request.urlopen(url, timeout=bt.WALL_LIMIT) as r:
        return r.headers.get("Content-Type", ""), r.read()


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def check_served(base):
    """The manifest parses, names its icons (192 and 512, 'any' and
    'maskable'), each icon is a PNG of its stated size; the files come with
    their media types. Answers a line for the report."""
    want_types = {"index.html": "text/html", "slidestack.wasm": "application/wasm",
                  "slidestack.js": "text/javascript", "sw.js": "text/javascript",
                  "manifest.webmanifest": "application/manifest+json"}
    for name, want in want_types.items():
        got, _ = fetch(base + name)
        if not got.startswith(want):
            raise bt.Failure("%s is served as '%s', expected %s" % (name, got, want))
    _, body = fetch(base + "manifest.webmanifest")
    try:
        m = json.loads(body)
    except ValueError as e:
        raise bt.Failure("the manifest does not parse: %s" % e)
    for key, want in (("display", "standalone"), ("orientation", "portrait"), ("start_url", "./")):
        if m.get(key) != want:
            raise bt.Failure("manifest %s is %r, expected %r" % (key, m.get(key), want))
    for key in ("name", "short_name", "theme_color", "background_color"):
        if not m.get(key):
            raise bt.Failure("the manifest has no %s" % key)
    seen = set()
    for icon in m.get("icons", []):
        _, data = fetch(base + icon["src"])
        size = png_size(data)
        w, h = (int(v) for v in icon["sizes"].split("x"))
        if size != (w, h) or icon.get("type") != "image/png":
            raise bt.Failure("icon %s is %s, the manifest says %s %s" % (icon["src"], size, icon["sizes"], icon.get("type")))
        seen.add((w, icon.get("purpose", "any")))
    need = {(192, "any"), (512, "any"), (192, "maskable"), (512, "maskable")}
    if not need <= seen:
        raise bt.Failure("the manifest lacks icons %s" % sorted(need - seen))
    return "manifest: %s, %s %s, %d icons (192 and 512, any and maskable); files served with their media types" % (
        m["name"], m["display"], m["orientation"], len(m["icons"]))


def page_build(d):
    return d.script("return window.slidestack && window.slidestack.app ? window.slidestack.app.build : null;")


def controller_build(d):
    return d.script("return window.slidestack.app.workerBuild();")


def cache_names(d):
    return d.script("return caches.keys();")


def wait_worker(d, build, timeout=bt.WALL_LIMIT):
    """Waits until the worker of `build` is active and its cache is the only one of the game."""
    want = ["slidestack-" + build]
    js = ("return navigator.serviceWorker.getRegistration().then(r => r && r.active ? "
          "caches.keys().then(k => ({active: r.active.state, waiting: !!r.waiting, caches: k})) : null);")
    def ready():
        s = d.script(js)
        return s if s and s["active"] == "activated" and not s["waiting"] and \
            [k for k in s["caches"] if k.startswith("slidestack-")] == want else None
    return bt.wait_for("the offline worker of build %s and its cache alone" % build, ready, timeout=timeout)


def deploy_new_build(web_dir):
    """Puts a new build in web_dir: the page's source gains a line, so the
    build's content (and so its name) changes; answers the new name."""
    source = os.path.join(bt.ROOT, "web", "index.html")
    changed = os.path.join(web_dir, "..", "index-next.html")
    with open(source, encoding="utf-8") as f:
        page = f.read()
    with open(changed, "w", encoding="utf-8") as f:
        f.write(page.replace("</body>", "<!-- the next build -->\n</body>"))
    return stamp_build.stamp(web_dir, index_source=changed)
