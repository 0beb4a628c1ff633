#!/usr/bin/python3
"""Pictures of the web page as a player sees it, for looking at: for each view, headless
chromium opens the site in a window of that size, runs a short script and sends back the
canvas (canvas.png) and the game's own frame (shot.png).

    page_shots.py --site build-web/site --out build-web/shots \\
        "phone:640x960:lang=ja" "wide:1280x720:lang=zh-TW" "tall:540x1170:frame=1080x2340&lang=zh-CN"

A view is NAME:WINDOW_WxH:PARAMETERS (the page's address parameters, & between them);
--script sets the script (default: wait 3 s).
"""

import argparse
import os
import shutil
import subprocess
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_web_test  # noqa: E402
import serve  # noqa: E402  (found through run_web_test's path)


def shoot(site, out, name, window, parameters, script, chromium):
    folder = os.path.join(out, name)
    if os.path.exists(folder):
        shutil.rmtree(folder)
    query = [("report", ""), ("fixed-step", "")] + urllib.parse.parse_qsl(
        parameters, keep_blank_values=True) + [("script", script + ";shot /out/shot.png")]
    page = "/?" + urllib.parse.urlencode(query, quote_via=urllib.parse.quote)
    run = run_web_test.Run(folder, [page])
    run.folder = lambda: folder
    server = serve.SiteServer(site, port=run_web_test.free_port(),
                              handler=run_web_test.ReportHandler)
    server.run = run
    threading.Thread(target=server.serve_forever, daemon=True).start()
    width, height = window.split("x")
    browser = subprocess.Popen(
        [chromium, "--headless=new", "--no-sandbox", "--no-first-run", "--mute-audio",
         "--user-data-dir=" + os.path.join(out, "profile-" + name),
         "--window-size=%s,%s" % (width, height), "--force-device-scale-factor=1",
         "--hide-scrollbars", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
         "http://127.0.0.1:%d%s" % (server.server_address[1], page)],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        finished = run.done.wait(90)
    finally:
        browser.terminate()
        browser.wait(10)
        server.shutdown()
        shutil.rmtree(os.path.join(out, "profile-" + name), ignore_errors=True)
    print("%s: %s" % (name, folder if finished else "no report (see %s/page.log)" % folder))
    return finished


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--script", default="wait 3")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("views", nargs="+")
    args = parser.parse_args()
    ok = True
    for view in args.views:
        name, window, parameters = (view.split(":", 2) + [""])[:3]
        ok = shoot(args.site, os.path.abspath(args.out), name, window, parameters,
                   args.script, args.chromium) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
