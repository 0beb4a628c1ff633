#!/usr/bin/python3
"""Serves the game's web site on this machine: each file compressed when the browser accepts
brotli or gzip and the site has a .br or .gz copy of it, and nothing outside the site folder
(a link inside it that points out is refused, whether it is the file or a compressed copy).

    serve.py [--port 8017] [--host 127.0.0.1] SITE_DIR

Files named by their content (name.HASH.ext, written once by make_site.py) may be kept by
the browser for good; every other file (the page's address, the manifest, the service
worker) is checked again on each visit, and answered "not modified" when it did not change.
A connection that sends nothing for CONNECTION_TIMEOUT seconds is closed, and at most
MAX_CONNECTIONS are served at once.

The page's test reports (POST /__report/NAME) are taken only by the test runner's server
(tests/web/run_web_test.py builds on SiteServer); this one refuses them.
"""

import argparse
import hashlib
import http.server
import os
import re
import sys
import threading
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".webp": "image/webp",
}
# name.0123456789.ext: named by its content.
CONTENT_NAMED = re.compile(r"\.[0-9a-f]{10}\.[A-Za-z0-9]+$")
CONNECTION_TIMEOUT = 20
MAX_CONNECTIONS = 64


# The compressed copies a file may have beside it, the one preferred first.
COPIES = [("br", ".br"), ("gzip", ".gz")]


def accepted_codings(header):
    """The content codings an Accept-Encoding header takes (those not given q=0)."""
    codings = set()
    for item in header.split(","):
        name, _, params = item.partition(";")
        quality = params.strip().lower()
        if quality.startswith("q="):
            try:
                if float(quality[2:]) <= 0:
                    continue
            except ValueError:
                continue
        if name.strip():
            codings.add(name.strip().lower())
    return codings


class SiteHandler(http.server.BaseHTTPRequestHandler):
    server_version = "OneMoreBite"
    # Applied to the socket before the request is read: an idle or slow client is dropped.
    timeout = CONNECTION_TIMEOUT

    def log_message(self, fmt, *args):
        if self.server.verbose:
            super().log_message(fmt, *args)

    def inside_site(self, path):
        """The real path of `path` when it is a file inside the site, else None."""
        real = os.path.realpath(path)
        if not real.startswith(self.server.root + os.sep) or not os.path.isfile(real):
            return None
        return real

    def site_path(self):
        """The file the address names, or None; False when the address is malformed."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path, errors="strict")
        if "\0" in path or "\\" in path:
            return False
        parts = [p for p in path.split("/") if p]
        if any(p in (".", "..") for p in parts):
            return False
        if not parts:
            parts = ["index.html"]
        return self.inside_site(os.path.join(self.server.site, *parts))

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body):
        try:
            full = self.site_path()
        except UnicodeDecodeError:
            full = False
        if full is False:
            self.send_error(400, "Malformed address")
            return
        if full is None:
            self.send_error(404)
            return
        body_path = full
        encoding = None
        accepted = accepted_codings(self.headers.get("Accept-Encoding", ""))
        for coding, suffix in COPIES:
            packed = self.inside_site(full + suffix) if coding in accepted else None
            if packed is not None:
                body_path = packed
                encoding = coding
                break
        with open(body_path, "rb") as f:
            body = f.read()
        tag = '"%s%s"' % (hashlib.sha256(body).hexdigest()[:20],
                          "-" + encoding if encoding else "")
        immutable = CONTENT_NAMED.search(os.path.basename(full)) is not None
        if tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
            self.send_response(304)
            self.send_header("ETag", tag)
            self.send_cache_headers(immutable)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type",
                         TYPES.get(os.path.splitext(full)[1], "application/octet-stream"))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("ETag", tag)
        self.send_cache_headers(immutable)
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def send_cache_headers(self, immutable):
        if immutable:
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")

    def do_POST(self):
        self.send_error(404)


class SiteServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, site, host="127.0.0.1", port=8017, handler=SiteHandler, verbose=False,
                 max_connections=MAX_CONNECTIONS):
        self.site = os.path.abspath(site)
        self.root = os.path.realpath(site)
        self.verbose = verbose
        self.slots = threading.BoundedSemaphore(max_connections)
        super().__init__((host, port), handler)

    def handle_error(self, request, client_address):
        # A browser that goes away mid-answer (a closed tab, a page left) is no fault.
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, TimeoutError)):
            return
        super().handle_error(request, client_address)

    def process_request(self, request, client_address):
        # A connection past the limit waits for a slot before it gets a thread.
        self.slots.acquire()
        try:
            super().process_request(request, client_address)
        except Exception:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("site")
    parser.add_argument("--port", type=int, default=8017)
    parser.add_argument("--host", default="127.0.0.1")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print("serve: %s has no index.html: run make web first" % args.site, file=sys.stderr)
        return 1
    server = SiteServer(args.site, args.host, args.port, verbose=True)
    print("One More Bite is served at http://%s:%d/ (Ctrl-C stops)" % (args.host, args.port),
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
