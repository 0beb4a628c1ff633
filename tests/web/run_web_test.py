#!/usr/bin/python3
"""The web build in a real browser: serves build-web/site/ and drives it in headless
chromium.

1. The page loads and runs a scripted launch: the script (tests/web/first_launch.script)
   plays a life to its death through the host's script language, fed through the address,
   and ends with a shot of the death screen.
2. The same script runs in the desktop program headless; the two shots must match.
3. The engine's HTTP client runs its cases in a page of its own (with --http-check).
   The page reloads in the same browser profile: the store it reads back from IndexedDB
   must still hold the life (checked by the desktop's e2e_game_check).
   Before that, in the first launch, one real touch (through chromium's DevTools pipe) must
   have started the page's audio, which stays suspended until then.
   Last, a page asked for a seed that is no number must not start, and say why.
4. The page as a player meets it (page_checks.py): a mouse on a wide window, a resize,
   the keyboard, odd addresses, the tablet shape, the game's questions and sharing, sound
   that waits for a touch, two tabs, a storage that fails, offline play.
5. Prints the site's size, the time to the first interactive frame and the frame times
   (figures for the report, not pass marks: a busy machine makes them longer).

    run_web_test.py --site build-web/site --desktop build/bin/onemorebite
                    --check build/bin/e2e_game_check --work build-web/test
"""

import argparse
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import threading
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "host", "web"))
import serve  # noqa: E402

import browser  # noqa: E402
import page_checks  # noqa: E402
import start_figures  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FRAME = (640, 960)
SEED = 7
LANGUAGE = "ja"
SHOT = "life.png"
# How far the two shots may differ: the mean difference per channel (0..255), and the share
# of pixels differing by more than a quarter of the range in some channel.
MAX_MEAN_DIFFERENCE = 2.0
MAX_DIFFERING_PIXELS = 0.01
TIMEOUT_SECONDS = 120


def fail(message):
    print("test-web: FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def read_png(path):
    """Width, height and RGBA rows of an 8-bit RGB or RGBA PNG (what the engine writes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width = int.from_bytes(body[0:4], "big")
            height = int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                fail(path + ": only 8-bit RGB(A) PNGs without interlacing are read")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if channels == 4 else
                    b"".join(bytes(line[x:x + 3]) + b"\xff" for x in range(0, stride, 3)))
        previous = line
    return width, height, rows


def compare_shots(desktop_path, web_path):
    w1, h1, a = read_png(desktop_path)
    w2, h2, b = read_png(web_path)
    if (w1, h1) != (w2, h2):
        fail("the shots differ in size: desktop %dx%d, web %dx%d" % (w1, h1, w2, h2))
    total, differing = 0, 0
    for ra, rb in zip(a, b):
        for x in range(0, len(ra), 4):
            d = [abs(ra[x + k] - rb[x + k]) for k in range(3)]
            total += sum(d)
            if max(d) > 64:
                differing += 1
    pixels = w1 * h1
    return total / (3.0 * pixels), differing / float(pixels)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def script_lines(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f
                if line.strip() and not line.lstrip().startswith("#")]


class Run:
    """What the pages reported, phase by phase."""

    def __init__(self, work, pages):
        self.work = work
        self.pages = pages  # the addresses to load, in order
        self.phase = 0
        self.done = threading.Event()
        self.started = threading.Event()
        self.lock = threading.Lock()

    def folder(self):
        return os.path.join(self.work, "phase%d" % (self.phase + 1))


class ReportHandler(serve.SiteHandler):
    def do_GET(self):
        if urllib.parse.urlsplit(self.path).path.startswith("/__http/"):
            self.answer_http_check(b"")
        else:
            super().do_GET()

    def answer_http_check(self, body):
        """The answers the page's HTTP check expects (tests/web/HttpCheck.cpp)."""
        path = urllib.parse.urlsplit(self.path).path
        if path == "/__http/echo":
            reply = ("%s %s %s" % (self.command, body.decode("utf-8", "replace"),
                                   self.headers.get("X-Check", ""))).encode()
            status = 200
        elif path == "/__http/big":
            reply, status = b"x" * 5000, 200
        else:
            reply, status = b"no such page", 404
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("X-Reply", "yes")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def do_POST(self):
        run = self.server.run
        path = urllib.parse.urlsplit(self.path).path
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if path.startswith("/__http/"):
            self.answer_http_check(body)
            return
        if not path.startswith("/__report/"):
            self.send_error(404)
            return
        name = os.path.basename(urllib.parse.unquote(path[len("/__report/"):]))
        with run.lock:
            folder = run.folder()
            os.makedirs(folder, exist_ok=True)
            answer = {}
            if name == "started":
                if run.phase == 0:
                    run.started.set()
            elif name == "done":
                run.phase += 1
                if run.phase < len(run.pages):
                    answer["next"] = run.pages[run.phase]
                else:
                    run.done.set()
            elif name:
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(body)
        reply = json.dumps(answer).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


class DevToolsPipe:
    """Chromium's DevTools protocol over --remote-debugging-pipe: JSON messages ended by a
    NUL byte, read by the browser on its fd 3 and written on its fd 4."""

    def __init__(self):
        self.to_browser_read, self.to_browser = os.pipe()
        self.from_browser, self.from_browser_write = os.pipe()
        self.next_id = 0
        self.buffer = b""

    def fds(self):
        # The child moves its ends to 3 and 4 before the fds it does not keep are closed.
        return (3, 4, self.to_browser_read, self.from_browser_write)

    def child_setup(self):
        read_end, write_end = os.dup(self.to_browser_read), os.dup(self.from_browser_write)
        os.dup2(read_end, 3)
        os.dup2(write_end, 4)

    def started(self):
        os.close(self.to_browser_read)
        os.close(self.from_browser_write)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    fail("chromium closed its DevTools pipe")
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(raw)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    fail("DevTools %s: %s" % (method, answer["error"]))
                return answer.get("result", {})


def touch_once(pipe):
    """One touch on the page, as a player's finger, where the game has no button (above the
    day's card, while the day comes in)."""
    targets = pipe.call("Target.getTargets")["targetInfos"]
    page = next(t for t in targets if t["type"] == "page")
    session = pipe.call("Target.attachToTarget",
                        {"targetId": page["targetId"], "flatten": True})["sessionId"]
    pipe.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1},
              session)
    point = {"x": FRAME[0] / 2, "y": 110}
    pipe.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]},
              session)
    pipe.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []}, session)


def run_desktop(args, script_text, work):
    folder = os.path.join(work, "desktop")
    os.makedirs(os.path.join(folder, "data"))
    script = os.path.join(folder, "life.script")
    shot = os.path.join(folder, SHOT)
    with open(script, "w", encoding="utf-8") as f:
        f.write(script_text.replace("@SHOT@", shot))
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    command = [args.desktop, "--headless", "--frame-size", "%dx%d" % FRAME, "--seed", str(SEED),
               "--device-language", LANGUAGE, "--data-dir", os.path.join(folder, "data"),
               "--script", script] + args.extra
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        fail("the desktop run failed:\n" + result.stderr)
    return shot


def run_http_check(args, work):
    """The engine's HTTP client in a page of its own (HttpCheck.cpp), against this server."""
    folder = os.path.join(work, "http")
    run = Run(folder, ["/http_check.html"])
    run.folder = lambda: folder
    server = serve.SiteServer(args.http_check, port=free_port(), handler=ReportHandler)
    server.run = run
    threading.Thread(target=server.serve_forever, daemon=True).start()
    command = [c for c in browser.chromium_command(args.chromium, os.path.join(folder, "profile"))
               if c != "--remote-debugging-pipe"]
    chromium = subprocess.Popen(
        command + ["http://127.0.0.1:%d/http_check.html" % server.server_address[1]],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        finished = run.done.wait(TIMEOUT_SECONDS)
    finally:
        chromium.terminate()
        chromium.wait(10)
        server.shutdown()
    report = os.path.join(folder, "http.txt")
    if not finished or not os.path.exists(report):
        fail("the HTTP check page did not report")
    lines = open(report).read().splitlines()
    if not lines or any(not line.startswith("ok ") for line in lines):
        fail("the HTTP client in the page:\n" + "\n".join(lines))
    return len(lines)


def run_page_checks(args, work):
    """page_checks.py against the site, on a server of its own."""
    server = serve.SiteServer(args.site, port=free_port(), handler=ReportHandler)
    server.run = Run(os.path.join(work, "checks"), [])
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        return page_checks.run_checks(args.chromium, "http://127.0.0.1:%d" % server.server_address[1],
                                      os.path.join(work, "checks"), args.only or None,
                                      site=args.site, store_check=args.check)
    finally:
        server.shutdown()


def site_asset_files(site):
    """Every file the site's packs put under /assets, from their loaders' lists."""
    names = []
    for name in os.listdir(site):
        if name.endswith(".js") and not name.startswith(("page.", "onemorebite.", "sw.")):
            with open(os.path.join(site, name), encoding="utf-8") as f:
                names += re.findall(r'"filename": "([^"]+)"', f.read())
    return names


def check_store(args, store_json, what):
    result = subprocess.run([args.check, store_json], capture_output=True, text=True)
    if result.returncode != 0:
        fail("%s: the store does not hold the life:\n%s" % (what, result.stderr))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--desktop", required=True, help="the desktop program")
    parser.add_argument("--check", required=True, help="the store check of a finished life")
    parser.add_argument("--work", required=True, help="a folder for this run (emptied)")
    parser.add_argument("--script", default=os.path.join(HERE, "first_launch.script"))
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--http-check", help="folder of http_check.html (the web build's)")
    parser.add_argument("--only", action="append", help="run only this page check (repeatable)")
    parser.add_argument("extra", nargs="*", help="more options for both hosts (--scene game)")
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    lines = script_lines(args.script)
    script_text = "\n".join(lines + ["shot @SHOT@"]) + "\n"

    # The page's options mirror the desktop's command line; `extra` are its options
    # (--scene game) turned into parameters.
    base = [("report", ""), ("fixed-step", ""), ("frame", "%dx%d" % FRAME),
            ("seed", str(SEED)), ("lang", LANGUAGE)]
    extra = list(args.extra)
    while extra:
        key = extra.pop(0).lstrip("-")
        value = extra.pop(0) if extra and not extra[0].startswith("--") else ""
        base.append((key, value))
    first = base + [("script", ";".join(lines + ["shot /out/" + SHOT]))]
    # The reload runs the game again past the splash, then reports with the store it read
    # back.
    again = [(k, v) for k, v in base if k != "seed"] + [("script", "wait 3.5")]
    bad = [("report", ""), ("seed", "seven")]
    pages = ["/?" + urllib.parse.urlencode(query, quote_via=urllib.parse.quote)
             for query in (first, again, bad)]

    # The desktop run goes first, so that the page's start is timed on a quiet machine.
    desktop_shot = run_desktop(args, script_text, work)

    port = free_port()
    run = Run(work, pages)
    server = serve.SiteServer(args.site, port=port, handler=ReportHandler)
    server.run = run
    threading.Thread(target=server.serve_forever, daemon=True).start()

    profile = os.path.join(work, "profile")
    browser_log = open(os.path.join(work, "chromium.log"), "w")
    started = time.time()
    pipe = DevToolsPipe()
    chromium = subprocess.Popen(
        browser.chromium_command(args.chromium, profile,
                                 ["--window-size=%d,%d" % FRAME, "--force-device-scale-factor=1",
                                  "--autoplay-policy=document-user-activation-required"]) +
        ["http://127.0.0.1:%d%s" % (port, pages[0])],
        stdout=browser_log, stderr=subprocess.STDOUT, pass_fds=pipe.fds(),
        preexec_fn=pipe.child_setup)
    pipe.started()
    try:
        if not run.started.wait(TIMEOUT_SECONDS):
            fail("the game did not start in the page; see %s" % run.folder())
        touch_once(pipe)
        if not run.done.wait(TIMEOUT_SECONDS):
            log = os.path.join(run.folder(), "page.log")
            tail = open(log).read()[-3000:] if os.path.exists(log) else "(no page log)"
            fail("the page did not finish phase %d within %d s; page log:\n%s"
                 % (run.phase + 1, TIMEOUT_SECONDS, tail))
    finally:
        chromium.terminate()
        try:
            chromium.wait(10)
        except subprocess.TimeoutExpired:
            chromium.kill()
        server.shutdown()
        browser_log.close()
    elapsed = time.time() - started

    phase1 = os.path.join(work, "phase1")
    phase2 = os.path.join(work, "phase2")
    for folder in (phase1, phase2):
        result = json.load(open(os.path.join(folder, "result.json")))
        if result["scriptFailures"]:
            fail("%d script command(s) failed in %s; see %s/page.log"
                 % (result["scriptFailures"], folder, folder))
    bad_log = open(os.path.join(work, "phase3", "page.log")).read()
    if "--seed" not in bad_log:
        fail("the page with a bad seed did not say what was wrong:\n" + bad_log)
    web_shot = os.path.join(phase1, SHOT)
    if not os.path.exists(web_shot):
        fail("the page wrote no shot")
    mean, share = compare_shots(desktop_shot, web_shot)
    check_store(args, os.path.join(phase1, "store.json"), "after the life")
    check_store(args, os.path.join(phase2, "store.json"), "after the reload")
    if mean > MAX_MEAN_DIFFERENCE or share > MAX_DIFFERING_PIXELS:
        fail("the web shot differs from the desktop's: mean %.2f, %.2f%% of the pixels "
             "(%s, %s)" % (mean, 100 * share, desktop_shot, web_shot))

    http_cases = run_http_check(args, work) if args.http_check else 0
    checks = run_page_checks(args, work)
    starts = {}
    for name in start_figures.PROFILES if not args.only else ():
        try:
            starts[name] = start_figures.measure(args.chromium, args.site, name)
        except browser.BrowserError as e:
            print("test-web: the %s start could not be measured: %s" % (name, e))

    timing1 = json.load(open(os.path.join(phase1, "timing.json")))
    timing2 = json.load(open(os.path.join(phase2, "timing.json")))
    size = json.load(open(os.path.join(os.path.dirname(os.path.abspath(args.site)),
                                       "site-size.json")))
    mb = 1024.0 * 1024.0
    print("test-web: the life in the page and on the desktop match (%.0f s)" % elapsed)
    if http_cases:
        print("  HTTP client in the page: %d cases passed" % http_cases)
    print("  shots: mean difference %.2f per channel, %.2f%% of pixels differ"
          % (mean, 100 * share))
    print("  site: %.1f MB, %.1f MB to download compressed"
          % (size["bytes"] / mb, size["download"] / mb))
    print("  first interactive frame (the splash): %.0f ms (first launch), %.0f ms (reload); "
          "past the splash's 2 s: %.0f ms, %.0f ms"
          % (timing1["firstFrameMs"], timing2["firstFrameMs"], timing1["pastSplashMs"],
             timing2["pastSplashMs"]))
    marks = json.load(open(os.path.join(phase1, "marks.json")))
    steps = sorted(((v, k) for k, v in marks.items() if isinstance(v, (int, float))))
    print("  start of the first launch, ms: " + ", ".join("%s %.0f" % (k, v) for v, k in steps))
    print("  audio after the first touch: %s; sounds decoded: %s"
          % (marks.get("audio", "none"), marks.get("sounds", "none")))
    for label, t in (("all frames", timing1["all"]), ("drawn frames", timing1["drawn"])):
        print("  game scene, %s (%d): mean %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms"
              % (label, t["frames"], t["meanMs"], t["medianMs"], t["p95Ms"], t["maxMs"]))
    with open(os.path.join(work, "figures.json"), "w") as f:
        json.dump({"site": size, "firstLaunch": timing1, "reload": timing2, "starts": starts,
                   "shotMeanDifference": mean, "shotDifferingShare": share}, f, indent=1)
    if starts:
        print("  the page's start (phone: 412 x 915 at 2.6, CPU 4x slower, 9 Mbit/s, 40 ms):")
        print(start_figures.report(starts))
    for name, passed, detail in checks:
        print("  page check %s: %s" % (name, "passed, " + detail if passed else "FAILED"))
    if marks.get("audio") != "running":
        fail("the page's audio did not start on the first touch (%s)" % marks.get("audio"))
    decoded, named = (marks.get("sounds") or "0/0").split("/")
    if decoded != named or int(named) == 0:
        fail("the page's mixer decodes %s of the %s sounds the catalogue names" % (decoded, named))
    sound_failures = [line for line in open(os.path.join(phase1, "page.log"))
                      if "AudioEngine: cannot" in line]
    if sound_failures:
        fail("sounds failed in the page:\n" + "".join(sound_failures))
    shipped = site_asset_files(args.site)
    waves = [n for n in shipped if n.lower().endswith(".wav")]
    if waves or not any(n.endswith(".ogg") for n in shipped):
        fail("the site ships WAV sounds (%s) or no Ogg Vorbis" % ", ".join(waves[:5]))
    failed = [(name, detail) for name, passed, detail in checks if not passed]
    if failed:
        fail("page checks failed:\n" + "\n".join("  %s: %s" % f for f in failed))
    print("test-web: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
