#!/usr/bin/python3
"""The page server (host/web/serve.py) on a site folder of its own: what it sends, what it
refuses and how it lets go of idle connections."""

import gzip
import http.client
import os
import socket
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "host", "web"))
import serve  # noqa: E402


# The brotli copy of the page's script (its bytes as the server finds them).
BROTLI_COPY = b"brotli copy of the script"


class QuickHandler(serve.SiteHandler):
    timeout = 0.5


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        top = cls.folder.name
        cls.site = os.path.join(top, "site")
        os.makedirs(os.path.join(cls.site, "sub"))
        secret = os.path.join(top, "secret.txt")
        with open(secret, "w") as f:
            f.write("outside the site")
        cls.files = {
            "index.html": b"<!doctype html><title>page</title>" + b" " * 200,
            "page.0123456789.js": b"var x = 1;" + b" " * 200,
            "sub/a.txt": b"in a folder",
            "plain.txt": b"the plain file",
        }
        for name, body in cls.files.items():
            with open(os.path.join(cls.site, name), "wb") as f:
                f.write(body)
        for name in ("index.html", "page.0123456789.js"):
            with open(os.path.join(cls.site, name + ".gz"), "wb") as f:
                f.write(gzip.compress(cls.files[name], mtime=0))
        # The server sends a copy as it finds it: any bytes stand for a brotli one.
        with open(os.path.join(cls.site, "page.0123456789.js.br"), "wb") as f:
            f.write(BROTLI_COPY)
        # A link beside a file, standing for its compressed copy, and a link as a file.
        os.symlink(secret, os.path.join(cls.site, "plain.txt.gz"))
        os.symlink(secret, os.path.join(cls.site, "link.txt"))
        cls.server = serve.SiteServer(cls.site, port=0, handler=QuickHandler, max_connections=8)
        cls.port = cls.server.server_address[1]
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.folder.cleanup()

    def get(self, path, headers=None, method="GET"):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        try:
            connection.request(method, path, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def test_files_and_their_compressed_copies(self):
        index_gz = gzip.compress(self.files["index.html"], mtime=0)
        page_gz = gzip.compress(self.files["page.0123456789.js"], mtime=0)
        cases = [
            # path, Accept-Encoding, status, body, encoding
            ("/", None, 200, self.files["index.html"], None),
            ("/", "gzip", 200, index_gz, "gzip"),
            # No brotli copy: the gzip one.
            ("/", "gzip, deflate, br", 200, index_gz, "gzip"),
            ("/page.0123456789.js", "gzip, deflate, br, zstd", 200, BROTLI_COPY, "br"),
            ("/page.0123456789.js", "gzip", 200, page_gz, "gzip"),
            ("/page.0123456789.js", "br;q=0, gzip", 200, page_gz, "gzip"),
            ("/page.0123456789.js", "x-brotli", 200, self.files["page.0123456789.js"], None),
            ("/page.0123456789.js", "gzip;q=0", 200, self.files["page.0123456789.js"], None),
            ("/sub/a.txt", "gzip", 200, self.files["sub/a.txt"], None),
            ("/sub//a.txt", None, 200, self.files["sub/a.txt"], None),
            # The .gz beside it is a link out of the site: the plain file is sent.
            ("/plain.txt", "gzip", 200, self.files["plain.txt"], None),
            ("/link.txt", None, 404, None, None),
            ("/plain.txt.gz", None, 404, None, None),
            ("/missing.txt", None, 404, None, None),
            ("/sub", None, 404, None, None),
        ]
        for path, accepts, status, body, encoding in cases:
            with self.subTest(path=path, accepts=accepts):
                headers = {"Accept-Encoding": accepts} if accepts else {}
                got, answer, content = self.get(path, headers)
                self.assertEqual(got, status)
                if body is not None:
                    self.assertEqual(content, body)
                    self.assertEqual(answer.get("Content-Encoding"), encoding)
                self.assertNotIn(b"outside the site", content)

    def test_malformed_addresses_are_refused(self):
        for path in ("/index.html%00", "/%00", "/sub/%2e%2e/%2e%2e/secret.txt", "/..%2fsecret.txt",
                     "/%ff%fe", "/sub%5c..%5cplain.txt"):
            with self.subTest(path=path):
                status, _, content = self.get(path)
                self.assertIn(status, (400, 404))
                self.assertNotIn(b"outside the site", content)
                self.assertNotIn(b"Traceback", content)
        # The server is still there.
        self.assertEqual(self.get("/")[0], 200)

    def test_caching(self):
        status, named, _ = self.get("/page.0123456789.js")
        self.assertEqual(status, 200)
        self.assertIn("immutable", named["Cache-Control"])
        status, page, _ = self.get("/")
        self.assertEqual(page["Cache-Control"], "no-cache")
        status, again, content = self.get("/", {"If-None-Match": page["ETag"]})
        self.assertEqual((status, content), (304, b""))
        # The compressed copy has a tag of its own.
        status, packed, _ = self.get("/", {"Accept-Encoding": "gzip"})
        self.assertNotEqual(packed["ETag"], page["ETag"])
        status, _, _ = self.get("/", {"If-None-Match": '"other"'})
        self.assertEqual(status, 200)
        status, head, content = self.get("/", method="HEAD")
        self.assertEqual((status, content), (200, b""))
        self.assertEqual(int(head["Content-Length"]), len(self.files["index.html"]))

    def test_idle_connections_are_let_go(self):
        threads_before = threading.active_count()
        idle = []
        for _ in range(40):
            s = socket.create_connection(("127.0.0.1", self.port))
            idle.append(s)
        time.sleep(0.2)
        # No more threads than the limit while they wait...
        self.assertLessEqual(threading.active_count() - threads_before, 8)
        # ...and each is closed after the time-out, so later visitors are served.
        status, _, _ = self.get("/")
        self.assertEqual(status, 200)
        for s in idle:
            s.settimeout(10)
            try:
                self.assertEqual(s.recv(1), b"")
            except ConnectionResetError:
                pass
            s.close()


if __name__ == "__main__":
    unittest.main()
