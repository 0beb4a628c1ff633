"""How soon the page shows something and how soon the game runs, on a phone and on a desktop,
for the first visit, a repeat visit and an offline one; and what each visit downloaded.
Figures for the report, not pass marks (a busy machine makes them longer).

    start_figures.py --site build-web/site [--chromium chromium] [--json FILE]

The phone is chromium's mobile emulation: 412 x 915 CSS pixels at a device scale of 2.6,
touch, the CPU slowed 4 times and the network at 9 Mbit/s with 40 ms of latency. The desktop
is a 1280 x 720 window on the machine's own CPU and network.
"""

import argparse
import json
import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "host", "web"))
import browser  # noqa: E402
import serve  # noqa: E402

PROFILES = {
    "phone": {"size": (412, 915), "scale": 2.6, "mobile": True, "cpu": 4,
              "network": {"offline": False, "latency": 40,
                          "downloadThroughput": 9e6 / 8, "uploadThroughput": 9e6 / 8}},
    "desktop": {"size": (1280, 720), "scale": 1.0, "mobile": False, "cpu": 1, "network": None},
}
# Milliseconds from the navigation's start: the first paint of anything (the page's loading
# screen), the game's first drawn frame (its splash: it runs and takes input from here), the
# first frame past the splash's fixed 2 s (the first the game draws anything on), and what
# came over the network.
# The bytes before the first interactive frame are those of the files that had come by then;
# the steps of the start are the page's own marks (ms), to see where the time goes.
MEASURE = """(function () {
  var paint = performance.getEntriesByType("paint").filter(function (p) {
    return p.name === "first-contentful-paint"; })[0];
  var entries = performance.getEntriesByType("navigation").concat(
    performance.getEntriesByType("resource"));
  var sum = function (list) {
    return list.reduce(function (total, e) { return total + (e.transferSize || 0); }, 0); };
  var before = entries.filter(function (e) { return e.responseEnd <= window.ombFirstFrameMs; });
  var marks = {};
  Object.keys(window.ombMarks || {}).forEach(function (k) {
    if (typeof window.ombMarks[k] === "number") marks[k] = Math.round(window.ombMarks[k]); });
  return window.ombPastSplashMs ? { visible: paint ? paint.startTime : -1,
                                    interactive: window.ombFirstFrameMs,
                                    game: window.ombPastSplashMs, bytes: sum(entries),
                                    bytesBefore: sum(before), marks: marks } : null;
})()"""


def visit(tab, url):
    tab.go(url)
    figures = tab.wait_for(MEASURE, 180, "the game's first frame")
    # Resources still on their way (the offline copy's) are counted as they finish.
    time.sleep(1.0)
    return dict(figures, bytes=tab.evaluate(MEASURE)["bytes"])


def site_bytes(site):
    """What the whole site takes to download (make_site.py's figure), in bytes."""
    path = os.path.join(os.path.dirname(os.path.abspath(site)), "site-size.json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f).get("download")


def measure(chromium, site, name):
    profile = PROFILES[name]
    server = serve.SiteServer(site, port=0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/?lang=en" % server.server_address[1]
    result = {}
    try:
        with browser.Browser(chromium) as b:
            tab = b.tab(*profile["size"], scale=profile["scale"], mobile=profile["mobile"],
                        touch=profile["mobile"])
            if profile["cpu"] > 1:
                tab.call("Emulation.setCPUThrottlingRate", {"rate": profile["cpu"]})
            if profile["network"]:
                tab.call("Network.emulateNetworkConditions", profile["network"])
            result["first"] = visit(tab, url)
            tab.wait_for("navigator.serviceWorker.ready.then(function () { return true; })", 120)
            # The offline copy is complete once the service worker runs.
            tab.wait_for("navigator.serviceWorker.ready.then(function (r) { "
                         "return !!r.active && r.active.state === 'activated'; })", 120)
            tab.go("about:blank")
            result["repeat"] = visit(tab, url)
            tab.go("about:blank")
            server.shutdown()
            server.server_close()
            result["offline"] = visit(tab, url)
    finally:
        try:
            server.shutdown()
        except OSError:
            pass
    return result


def report(figures):
    lines = []
    for name, visits in figures.items():
        for kind in ("first", "repeat", "offline"):
            f = visits[kind]
            lines.append("  %-7s %-7s visit: first visible %5.0f ms, first interactive %5.0f ms, "
                         "past the splash %5.0f ms, %7.1f KB before interactive, %7.1f KB "
                         "downloaded" % (name, kind, f["visible"], f["interactive"], f["game"],
                                         f.get("bytesBefore", 0) / 1024.0, f["bytes"] / 1024.0))
            steps = sorted((v, k) for k, v in f.get("marks", {}).items())
            lines.append("      steps (ms): " + ", ".join("%s %d" % (k, v) for v, k in steps))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--json", help="also write the figures here")
    args = parser.parse_args()
    figures = {name: measure(args.chromium, args.site, name) for name in PROFILES}
    whole = site_bytes(args.site)
    if whole:
        print("  the whole site: %.1f KB to download" % (whole / 1024.0))
    print(report(figures))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
