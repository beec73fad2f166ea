"""A small Marionette client: drives Debian's firefox-esr (which comes
without geckodriver) over Firefox's own remote protocol, with the standard
library only.

The protocol: a TCP stream of messages `LENGTH:JSON`. Firefox greets with
{"applicationType": "gecko", "marionetteProtocol": 3}; a command is
[0, id, "WebDriver:Name", {parameters}], its answer [1, id, error, result].

`Marionette.call(method, path, body)` takes the same W3C WebDriver paths as
the HTTP client in browser_test.py (POST /url, POST /execute/sync, POST and
DELETE /actions, GET /screenshot, ...), so the tests' helpers drive either.
"""

import json
import os
import socket
import time

# The longest a command may take: generous, since CI shares a loaded machine
# (the browser test's WEB_TEST_LIMIT).
WALL_LIMIT = float(os.environ.get("WEB_TEST_LIMIT", "300"))


class MarionetteError(Exception):
    pass


# W3C WebDriver (method, path) -> Marionette command.
COMMANDS = {
    ("POST", "/url"): "WebDriver:Navigate",
    ("GET", "/url"): "WebDriver:GetCurrentURL",
    ("POST", "/back"): "WebDriver:Back",
    ("POST", "/forward"): "WebDriver:Forward",
    ("POST", "/refresh"): "WebDriver:Refresh",
    ("POST", "/execute/sync"): "WebDriver:ExecuteScript",
    ("POST", "/execute/async"): "WebDriver:ExecuteAsyncScript",
    ("POST", "/actions"): "WebDriver:PerformActions",
    ("DELETE", "/actions"): "WebDriver:ReleaseActions",
    ("GET", "/screenshot"): "WebDriver:TakeScreenshot",
    ("POST", "/window/rect"): "WebDriver:SetWindowRect",
    ("GET", "/window/rect"): "WebDriver:GetWindowRect",
    ("POST", "/timeouts"): "WebDriver:SetTimeouts",
}


class Marionette:
    def __init__(self, port, host="127.0.0.1"):
        self.host, self.port = host, port
        self.sock = None
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def connect(self, timeout=WALL_LIMIT):
        """Connects (Firefox opens the port a while after it starts) and reads the greeting."""
        end = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.create_connection((self.host, self.port), timeout=5)
                break
            except OSError:
                if time.monotonic() > end:
                    raise MarionetteError("no Marionette on port %d after %.0f s" % (self.port, timeout))
                time.sleep(0.2)
        self.sock.settimeout(WALL_LIMIT)
        hello = self._read()
        if hello.get("marionetteProtocol") != 3:
            raise MarionetteError("unexpected greeting %s" % hello)

    def _read(self):
        while b":" not in self.buffer:
            self._fill()
        length, _, rest = self.buffer.partition(b":")
        n = int(length)
        self.buffer = rest
        while len(self.buffer) < n:
            self._fill()
        msg, self.buffer = self.buffer[:n], self.buffer[n:]
        return json.loads(msg)

    def _fill(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise MarionetteError("Firefox closed the connection")
        self.buffer += chunk

    def command(self, name, params=None, timeout=WALL_LIMIT):
        self.next_id += 1
        msg = json.dumps([0, self.next_id, name, params or {}]).encode()
        self.sock.settimeout(timeout)
        self.sock.sendall(b"%d:%s" % (len(msg), msg))
        while True:
            answer = self._read()
            if answer[0] == 1 and answer[1] == self.next_id:
                break
        _, _, error, result = answer
        if error:
            raise MarionetteError("%s: %s: %s" % (name, error.get("error"), error.get("message")))
        return result

    def start(self, capabilities):
        r = self.command("WebDriver:NewSession", {"capabilities": {"alwaysMatch": capabilities}})
        self.session = r["sessionId"]
        return r["capabilities"]

    def call(self, method, path, body=None, timeout=WALL_LIMIT):
        if path == "" and method == "DELETE":
            return self.command("WebDriver:DeleteSession", timeout=timeout)
        name = COMMANDS.get((method, path))
        if name is None:
            raise MarionetteError("no Marionette command for %s %s" % (method, path))
        result = self.command(name, body or {}, timeout=timeout)
        return result.get("value") if isinstance(result, dict) and "value" in result else result

    def script(self, source, *args):
        return self.call("POST", "/execute/sync", {"script": source, "args": list(args)})

    def quit(self):
        if self.sock is None:
            return
        try:
            self.command("Marionette:Quit", {"flags": ["eForceQuit"]}, timeout=10)
        except Exception:
            pass
        try:
            self.sock.close()
        except OSError:
            pass
        self.sock = None
