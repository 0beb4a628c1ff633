#!/usr/bin/python3
"""Serves the game's web site on this machine: each file compressed when the browser accepts
gzip and the site has a .gz copy of it, nothing cached, and nothing outside the site folder.

    serve.py [--port 8017] [--host 127.0.0.1] SITE_DIR

The page's test reports (POST /__report/NAME) are taken only by the test runner's server
(tests/web/run_web_test.py builds on SiteServer); this one refuses them.
"""

import argparse
import http.server
import os
import posixpath
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".png": "image/png",
}


class SiteHandler(http.server.BaseHTTPRequestHandler):
    server_version = "OneMoreBite"

    def log_message(self, fmt, *args):
        if self.server.verbose:
            super().log_message(fmt, *args)

    def site_path(self):
        path = urllib.parse.urlsplit(self.path).path
        path = posixpath.normpath(urllib.parse.unquote(path))
        parts = [p for p in path.split("/") if p and p not in (".", "..")]
        if not parts:
            parts = ["index.html"]
        full = os.path.join(self.server.site, *parts)
        root = os.path.realpath(self.server.site)
        if not os.path.realpath(full).startswith(root + os.sep):
            return None
        return full

    def do_GET(self):
        full = self.site_path()
        if full is None or not os.path.isfile(full):
            self.send_error(404)
            return
        body_path = full
        encoding = None
        accepts = self.headers.get("Accept-Encoding", "")
        if "gzip" in accepts and os.path.isfile(full + ".gz"):
            body_path = full + ".gz"
            encoding = "gzip"
        with open(body_path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type",
                         TYPES.get(os.path.splitext(full)[1], "application/octet-stream"))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.send_error(404)


class SiteServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, site, host="127.0.0.1", port=8017, handler=SiteHandler, verbose=False):
        self.site = os.path.abspath(site)
        self.verbose = verbose
        super().__init__((host, port), handler)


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
