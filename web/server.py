"""The static HTTP server for build/web, used by scripts/serve-web and the
browser tests: the right media types for the game's files (WebAssembly,
the web app manifest), and caching headers that let the service worker and
the browser's HTTP cache revalidate instead of keeping a stale build.

    serve(directory, address="127.0.0.1", port=0, quiet=True, tls=None) -> server

Every answer carries `Cache-Control: no-cache` (the browser may keep a copy
but asks the server whether it is current before using it; the
Last-Modified date makes that a cheap 304). The server counts the requests
it answered (`server.requests`), so a test can tell that a page came from
the service worker's cache and not from here.
"""

import functools
import http.server
import ssl
import threading

MEDIA_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **MEDIA_TYPES}
    quiet = True

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)

    def send_head(self):
        with self.server.count_lock:
            self.server.requests += 1
        return super().send_head()

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        # The page, its worker and the game's files all come from here.
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.requests = 0
        self.count_lock = threading.Lock()

    def url(self, path=""):
        host, port = self.server_address[:2]
        scheme = "https" if isinstance(self.socket, ssl.SSLSocket) else "http"
        return "%s://%s:%d/%s" % (scheme, host, port, path)


def make_server(directory, address="127.0.0.1", port=0, quiet=True, tls=None):
    """A server for `directory` (not yet serving). `tls` is (certificate file, key file) for HTTPS."""
    handler = functools.partial(type("QuietHandler" if quiet else "LoudHandler", (Handler,), {"quiet": quiet}),
                                directory=directory)
    server = Server((address, port), handler)
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(tls[0], tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def serve(directory, address="127.0.0.1", port=0, quiet=True, tls=None):
    """Serves `directory` on a background thread; server.shutdown() stops it."""
    server = make_server(directory, address, port, quiet, tls)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server
