#!/usr/bin/python3
"""The level editor of the web build in a real browser (headless Chromium as
a phone, as tests/web/browser_test.py drives it).

    tests/web/editor_browser_test.py [--web DIR] [--out DIR]

Checks, with touch only:
  - index.html?edit opens the editor on a new board, "unwinnable";
  - a level built by taps and a touch drag becomes "winnable in 3 swipes";
  - Save keeps it in My levels, which survive a reload (IndexedDB);
  - Share puts the link in the address; the link opened in a fresh browser
    profile shows the same board with its verdict, and Play wins it by
    touch swipes, back in the editor afterwards;
  - a damaged link gives a clear message and stores nothing.
Writes screenshots to --out (default build/web-test). Exit 0 when every
check passed.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import ROOT, WALL_LIMIT, Browser, Failure, Game, load_page, serve, wait_for  # noqa: E402


class Editor(Game):
    def ed(self):
        q = self.query() or {}
        return q.get("editor") or {}

    def button(self, name):
        b = self.ed()["buttons"].get(name)
        if not b:
            raise Failure("no button '%s' in the editor" % name)
        return int(round(b[0])), int(round(b[1]))

    def cell(self, col, row):
        e = self.ed()
        x0, y0 = e["cell00"]
        s = e["cell_size"]
        return int(round(x0 + col * s)), int(round(y0 + row * s))

    def press(self, name):
        self.tap(*self.button(name))

    def draw(self, piece, cells):
        """Chooses a palette piece, then taps each cell and waits for the board to hold it."""
        self.press("palette " + piece)
        for c, r in cells:
            self.tap(*self.cell(c, r))
            wait_for("'%s' on cell %d,%d" % (piece, c, r), lambda: self.ed()["rows"][r][c] == piece)

    def drag_cells(self, piece, row, col0, col1):
        """A touch drag along a row, painting `piece`."""
        self.press("palette " + piece)
        x0, y = self.cell(col0, row)
        x1, _ = self.cell(col1, row)
        steps = [{"type": "pointerMove", "duration": 0, "x": x0, "y": y, "origin": "viewport"},
                 {"type": "pointerDown", "button": 0}, {"type": "pause", "duration": 50}]
        for i in range(1, 13):
            steps.append({"type": "pointerMove", "duration": 30, "origin": "viewport", "x": x0 + (x1 - x0) * i // 12, "y": y})
        steps.append({"type": "pointerUp", "button": 0})
        self.d.call("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "finger1", "parameters": {"pointerType": "touch"}, "actions": steps}]})
        self.d.call("DELETE", "/actions")
        wait_for("the dragged row", lambda: self.ed()["rows"][row][col0:col1 + 1] == piece * (col1 - col0 + 1))

    def verdict(self, text, timeout=WALL_LIMIT):
        return wait_for("the verdict '%s'" % text, lambda: (lambda e: e if e.get("verdict_current") and
                                                            e.get("verdict") == text else None)(self.ed()), timeout)


def run(args):
    web = os.path.abspath(args.web)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    server = serve(web)
    base = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    checks = []

    first = Browser(out)
    try:
        first.start()
        g = Editor(first.driver)
        load_page(first.driver, base + "?edit")
        wait_for("the editor", lambda: g.ed().get("active"))
        g.verdict("unwinnable")
        checks.append("?edit opens the editor, unwinnable")

        g.drag_cells("#", 1, 1, 7)
        g.draw("!", [(3, 1)])
        g.draw("-", [(3, 0)])
        g.draw("0", [(2, 2)])
        g.verdict("unwinnable")
        g.draw("X", [(3, 2)])
        g.verdict("winnable in 3 swipes")
        g.screenshot(os.path.join(out, "editor_built.png"))
        checks.append("a level built by touch: unwinnable, then winnable in 3 swipes")

        copies = first.driver.script("return Module.slidestackSaves.copies;")
        g.press("Save")
        wait_for("My levels to hold the level", lambda: "my_level.level" in g.ed().get("my_levels", []))
        wait_for("the copy to IndexedDB", lambda: first.driver.script(
            "return Module.slidestackSaves.copies > arguments[0] && !Module.slidestackSaves.busy;", copies))

        g.press("Share")
        fragment = wait_for("the share link", lambda: g.ed().get("fragment"))
        href = first.driver.script("return location.href;")
        if not href.endswith("#" + fragment):
            raise Failure("the address %s does not hold the link" % href)
        checks.append("Share puts the link in the address (%d characters)" % len(fragment))

        load_page(first.driver, base + "?edit")
        wait_for("the editor after the reload", lambda: g.ed().get("active"))
        if "my_level.level" not in g.ed()["my_levels"]:
            raise Failure("My levels lost the level in a reload: %s" % g.ed()["my_levels"])
        checks.append("My levels survive a reload")

        # A damaged link: a message, and My levels as they were.
        bad = fragment[:-6] + ("AAAAAA" if not fragment.endswith("AAAAAA") else "BBBBBB")
        load_page(first.driver, base + "#" + bad)
        wait_for("the editor with the damaged link", lambda: g.ed().get("active"))
        msg = wait_for("the message", lambda: g.ed().get("message"))
        if "cannot be opened" not in msg:
            raise Failure("a damaged link says '%s'" % msg)
        if g.ed()["my_levels"] != ["my_level.level"]:
            raise Failure("a damaged link changed My levels: %s" % g.ed()["my_levels"])
        g.screenshot(os.path.join(out, "editor_bad_link.png"))
        checks.append("a damaged link: '%s', nothing stored" % msg)
    finally:
        first.close()

    second = Browser(out)
    try:
        second.start()
        g = Editor(second.driver)
        load_page(second.driver, base + "#" + fragment)
        wait_for("the editor with the shared level", lambda: g.ed().get("active"))
        g.verdict("winnable in 3 swipes")
        rows = g.ed()["rows"]
        if rows[0][3] != "-" or rows[2][2:4] != "0X":
            raise Failure("the shared level came out as %s" % rows)
        if g.ed()["my_levels"]:
            raise Failure("a fresh profile has My levels %s" % g.ed()["my_levels"])
        g.screenshot(os.path.join(out, "editor_shared.png"))
        checks.append("the link opens in a fresh profile with its verdict")

        g.press("Play")
        wait_for("the play-test", lambda: g.ed().get("playing") and "player" in g.ed())
        for n, s in enumerate("U R U".split()):
            wait_for("the character to stand before swipe %d" % (n + 1),
                     lambda: (lambda e: e.get("player", {}).get("standing") or not e.get("playing"))(g.ed()))
            if g.ed().get("player", {}).get("outcome", "playing") != "playing":
                break
            at, frames = g.ed()["player"]["position"], g.query()["frames"]
            g.swipe(s)
            # The slide shows as moving, or (a short one, over between two
            # looks) as a new place; a swipe not taken leaves the character
            # standing where it was frames later.
            moved = lambda e: (not e.get("playing") or e["player"]["outcome"] != "playing" or
                               not e["player"]["standing"] or e["player"]["position"] != at)
            wait_for("swipe %d to move the character" % (n + 1),
                     lambda: moved(g.ed()) or g.query()["frames"] > frames + 30)
            if not moved(g.ed()):
                raise Failure("swipe %d (%s) was not taken: the character still stands at %s" % (n + 1, s, at))
        wait_for("the win", lambda: g.ed().get("play_result") == "won" or g.ed().get("last_play") == "won")
        g.screenshot(os.path.join(out, "editor_play_won.png"))
        wait_for("the editor again", lambda: not g.ed().get("playing") and g.ed().get("last_play") == "won")
        if g.ed()["rows"] != rows:
            raise Failure("the board changed through the play-test")
        checks.append("Play wins it by touch swipes and comes back to the editor")
    finally:
        second.close()
    for c in checks:
        print("editor web test: " + c)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    p.add_argument("--out", default=os.path.join(ROOT, "build", "web-test"))
    args = p.parse_args()
    try:
        run(args)
    except Failure as e:
        print("editor web test FAILED: %s" % e, file=sys.stderr)
        return 1
    print("editor web test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
