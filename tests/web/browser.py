"""Headless chromium driven over its DevTools protocol (--remote-debugging-pipe), for the web
build's checks: pages in tabs of their own, scripts evaluated in them, a player's mouse,
touches and keys, network conditions, and the protocol's events kept for looking at."""

import json
import os
import select
import shutil
import subprocess
import tempfile
import time


class BrowserError(Exception):
    pass


def chromium_command(chromium, profile, extra=()):
    """The command line of a fresh, quiet, headless chromium on the profile folder."""
    command = [chromium, "--headless=new", "--remote-debugging-pipe", "--disable-gpu",
               "--disable-quic", "--no-first-run", "--no-default-browser-check",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--disable-extensions", "--mute-audio", "--hide-scrollbars",
               "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
               "--user-data-dir=" + profile]
    # Chromium's sandbox refuses to run as root; anyone else keeps it.
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command + list(extra)


class Browser:
    """One chromium with a profile folder of its own (removed on close unless given)."""

    def __init__(self, chromium="chromium", profile=None, extra=(), log_path=None):
        self.own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="omb-chromium-")
        self.to_browser_read, self.to_browser = os.pipe()
        self.from_browser, self.from_browser_write = os.pipe()
        self.next_id = 0
        self.buffer = b""
        self.events = []
        self.log = open(log_path, "a") if log_path else subprocess.DEVNULL
        self.process = subprocess.Popen(
            chromium_command(chromium, self.profile, extra) + ["about:blank"],
            stdout=self.log, stderr=subprocess.STDOUT,
            pass_fds=(3, 4, self.to_browser_read, self.from_browser_write),
            preexec_fn=self._child_setup)
        os.close(self.to_browser_read)
        os.close(self.from_browser_write)

    def _child_setup(self):
        read_end, write_end = os.dup(self.to_browser_read), os.dup(self.from_browser_write)
        os.dup2(read_end, 3)
        os.dup2(write_end, 4)

    def close(self):
        try:
            self.process.terminate()
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(10)
        for fd in (self.to_browser, self.from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        if self.log is not subprocess.DEVNULL:
            self.log.close()
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.time()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("chromium closed its DevTools pipe")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)

    def call(self, method, params=None, session=None, timeout=60):
        self.next_id += 1
        wanted = self.next_id
        message = {"id": wanted, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer is None:
                raise BrowserError("DevTools %s: no answer in %d s" % (method, timeout))
            if answer.get("id") == wanted:
                if "error" in answer:
                    raise BrowserError("DevTools %s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def pump(self, seconds):
        """Reads events for a while."""
        deadline = time.time() + seconds
        while True:
            message = self._read_message(deadline)
            if message is None:
                return
            if "method" in message:
                self.events.append(message)

    def tab(self, width=640, height=960, scale=1.0, mobile=False, touch=False):
        """A new tab (its own page target) of the given size."""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        tab = Tab(self, target, session)
        for domain in ("Page", "Runtime", "Network"):
            tab.call(domain + ".enable")
        tab.call("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": scale,
                  "mobile": mobile})
        if touch:
            tab.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        return tab


class Tab:
    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session

    def call(self, method, params=None, timeout=60):
        return self.browser.call(method, params, self.session, timeout)

    def events(self, method):
        return [e["params"] for e in self.browser.events
                if e.get("sessionId") == self.session and e["method"] == method]

    def console(self):
        """The console's lines so far, each as its joined arguments."""
        lines = []
        for e in self.events("Runtime.consoleAPICalled"):
            lines.append(" ".join(str(a.get("value", a.get("description", "")))
                                  for a in e.get("args", [])))
        return lines

    def go(self, url):
        self.call("Page.navigate", {"url": url})

    def reload(self):
        self.call("Page.reload", {"ignoreCache": False})

    def evaluate(self, expression, timeout=60, await_promise=False):
        answer = self.call("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True,
                            "awaitPromise": await_promise}, timeout)
        if "exceptionDetails" in answer:
            raise BrowserError("%s: %s" % (expression, answer["exceptionDetails"]))
        return answer["result"].get("value")

    def wait_for(self, expression, timeout=90, what=None):
        """Polls `expression` (a promise's value where it gives one) until it is truthy; its
        value."""
        deadline = time.time() + timeout
        last_error = None
        while time.time() < deadline:
            try:
                value = self.evaluate(expression, timeout=max(1, int(deadline - time.time())),
                                      await_promise=True)
                if value:
                    return value
            except BrowserError as e:
                last_error = e
            self.browser.pump(0.1)
        raise BrowserError("waited %d s for %s%s" % (timeout, what or expression,
                                                       " (%s)" % last_error if last_error else ""))

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y,
                                                   "button": "left", "clickCount": 1})

    def touch(self, x, y):
        self.call("Input.dispatchTouchEvent", {"type": "touchStart",
                                               "touchPoints": [{"x": x, "y": y}]})
        self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def key(self, key, code, key_code):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": key_code,
                                                 "nativeVirtualKeyCode": key_code})

    def screenshot(self, path):
        import base64
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        self.browser.call("Target.closeTarget", {"targetId": self.target})
