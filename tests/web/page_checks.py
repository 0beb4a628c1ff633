"""The page as a player meets it, in headless chromium: a mouse on a wide window, a resize,
the keyboard, odd addresses, help and errors on the page, the tablet shape, the game's
questions and sharing without the browser's own dialogs, sound that waits for a touch, one
tab owning the saves, a storage that fails and recovers, offline play, and a scene whose
pictures are still on their way. Each check opens
fresh tabs (and a fresh profile where it matters) on the site served at `base`.

    run_checks(chromium, base, work, site=..., store_check=...) -> [(name, passed, detail)]

`site` is the site's folder (the offline check serves it itself, then stops its server);
`store_check` the desktop's e2e_game_check, which says whether a store holds a finished life.
"""

import json
import os
import shutil
import subprocess
import threading
import time
import traceback
import urllib.parse

import browser
import serve

HERE = os.path.dirname(os.path.abspath(__file__))

SCENE = ("(window.Module && Module.calledRun && Module._omb_scene_name ? "
         "UTF8ToString(Module._omb_scene_name()) : '')")
# The centre of a named node a player could tap, in design units, or null.
NODE = ("(function (name) { var p = Module.ccall('omb_node_centre', 'number', ['string'], "
        "[name]); return p ? [HEAPF32[p >> 2], HEAPF32[(p >> 2) + 1]] : null; })")
DESIGN = (640, 960)
# Records every alert(), confirm() and prompt() a page calls (none may be).
NO_BROWSER_DIALOGS = """
window.__browserDialogs = [];
["alert", "confirm", "prompt"].forEach(function (name) {
  window[name] = function (text) { window.__browserDialogs.push(name + ": " + text); return false; };
});
"""


class CheckFailed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


def scene_is(tab, name, timeout=90):
    return tab.wait_for("%s === %s" % (SCENE, json.dumps(name)), timeout,
                        "the scene %s (now %s)" % (name, "?"))


def wait_scene_not(tab, name, timeout=30):
    """The scene once it is another than `name` (and there is one)."""
    return tab.wait_for("(function (s) { return s && s !== %s ? s : ''; })(%s)"
                        % (json.dumps(name), SCENE), timeout, "a scene after " + name)


def css_point(tab, node, page, frame, scale=1.0):
    """Where a player's pointer must go to touch `node`: its design centre through the
    view (a frame of the design's shape) and the canvas's letterbox, in CSS pixels."""
    centre = tab.evaluate("%s(%s)" % (NODE, json.dumps(node)))
    expect(centre is not None, "no node named %s on screen" % node)
    fw, fh = frame
    pw, ph = page[0] * scale, page[1] * scale
    fit = min(pw / fw, ph / fh)
    x0, y0 = (pw - fw * fit) / 2, (ph - fh * fit) / 2
    k = fw / float(DESIGN[0])
    fx, fy = centre[0] * k, fh - centre[1] * k
    return (x0 + fx * fit) / scale, (y0 + fy * fit) / scale


def read_pixel(png_path, x, y):
    from run_web_test import read_png
    _, _, rows = read_png(png_path)
    row = rows[y]
    return tuple(row[4 * x:4 * x + 3])


def to_home(tab, base, query, page, frame):
    """A fresh profile's first start: the language question, answered with a click on
    English where it is drawn; then the home scene."""
    tab.go(base + "/?" + query)
    scene_is(tab, "start")
    time.sleep(0.5)
    x, y = css_point(tab, "changeLanguage0", page, frame)
    tab.click(x, y)
    scene_is(tab, "home", 30)
    time.sleep(1.0)


def check_wide_page_mouse_and_keys(chromium, base, work):
    """1280 x 720: the frame is a 480 x 720 phone between two bars; a click lands where it is
    drawn, Enter starts a life from home, Escape goes back."""
    page, frame = (1280, 720), (480, 720)
    with browser.Browser(chromium) as b:
        tab = b.tab(*page)
        to_home(tab, base, "lang=en&no-offline", page, frame)
        tab.key("Enter", "Enter", 13)
        scene_is(tab, "game", 30)
        time.sleep(2.5)
        tab.key("Escape", "Escape", 27)
        time.sleep(1.0)
        tab.key("Escape", "Escape", 27)
        wait_scene_not(tab, "game", 30)


def check_resize_redraws(chromium, base, work):
    """A resize with no input after it (a phone turned, its address bar sliding) leaves a
    drawn frame, not a black canvas."""
    page, frame = (640, 960), (640, 960)
    with browser.Browser(chromium) as b:
        tab = b.tab(*page)
        tab.go(base + "/?lang=en&no-offline")
        scene_is(tab, "start")
        time.sleep(1.0)
        tab.call("Emulation.setDeviceMetricsOverride",
                 {"width": 600, "height": 900, "deviceScaleFactor": 1, "mobile": False})
        time.sleep(1.5)
        shot = os.path.join(work, "after-resize.png")
        tab.screenshot(shot)
        colour = read_pixel(shot, 300, 450)
        expect(max(colour) > 40, "the canvas is black after a resize (%s)" % (colour,))


def check_addresses(chromium, base, work):
    """Parameters the game does not know are left out (said once on the console), an empty
    ?lang= counts as none; ?help, ?version and a bad value are shown on the page."""
    with browser.Browser(chromium) as b:
        tab = b.tab(640, 960)
        tab.go(base + "/?fbclid=IwAR0x&ref=x&lang=&no-offline")
        wait_scene_not(tab, "splash", 90)
        notes = [l for l in tab.console() if "left out" in l]
        expect(len(notes) == 1 and "fbclid" in notes[0] and "ref" in notes[0],
               "unknown parameters not said once: %s" % notes)
        args = tab.evaluate("Module.arguments")
        expect("--fbclid" not in args and args.count("--device-language") == 1 and
               args[args.index("--device-language") + 1] != "",
               "the command line: %s" % args)
        for query, wanted in (("help", "--seed"), ("version", "."), ("seed=seven", "--seed")):
            tab.go(base + "/?" + query + "&no-offline")
            text = tab.wait_for("(function () { var m = document.getElementById('message'); "
                                "return m && m.style.display === 'block' ? m.textContent : ''; })()",
                                60, "the page's message for ?" + query)
            expect(wanted in text, "?%s shows %r" % (query, text[:200]))


def check_tablet_shape(chromium, base, work):
    """A 768 x 1024 touch screen (3:4) is a tablet: the frame is the whole page."""
    with browser.Browser(chromium) as b:
        tab = b.tab(768, 1024, touch=True)
        tab.go(base + "/?lang=en&no-offline")
        scene_is(tab, "start")
        args = tab.evaluate("Module.arguments")
        expect(args[args.index("--frame-size") + 1] == "768x1024" and "--tablet" in args,
               "the tablet's command line: %s" % args)
        time.sleep(1.0)
        shot = os.path.join(work, "tablet.png")
        tab.screenshot(shot)
        for x in (4, 763):
            colour = read_pixel(shot, x, 512)
            expect(max(colour) > 40, "a bar at x=%d on a tablet (%s)" % (x, colour))


def check_phone_page(chromium, base, work):
    """A tall phone with a notch and a home bar: its safe-area insets (env(safe-area-inset-*))
    reach the game in device pixels, the frame is the page's own shape, and the page neither
    zooms on a double tap, nor pulls to refresh, nor selects text on a long press."""
    with browser.Browser(chromium) as b:
        tab = b.tab(412, 915, scale=2.0, mobile=True, touch=True)
        tab.call("Emulation.setSafeAreaInsetsOverride",
                 {"insets": {"top": 40, "bottom": 30, "left": 0, "right": 0}})
        tab.go(base + "/?lang=en&no-offline")
        scene_is(tab, "start")
        args = tab.evaluate("Module.arguments")
        expect(args[args.index("--frame-size") + 1] == "824x1830", "the frame: %s" % args)
        expect("--safe-insets" in args and args[args.index("--safe-insets") + 1] == "80,60,0,0",
               "the safe area does not reach the game: %s" % args)
        style = tab.evaluate("(function () { var s = getComputedStyle(document.body), "
                             "h = getComputedStyle(document.documentElement); return [s.touchAction, "
                             "s.userSelect || s.webkitUserSelect, h.overscrollBehaviorY]; })()")
        expect(style == ["none", "none", "none"],
               "touch action, selection and overscroll: %s" % style)


def check_consent_and_share(chromium, base, work):
    """In a privacy region the consent question is the page's dialog, not confirm(); the
    home's share copies the text and downloads the picture (no share sheet in a desktop
    chromium) and the note says so; the browser's own dialogs never open."""
    downloads = os.path.join(work, "downloads")
    shutil.rmtree(downloads, ignore_errors=True)
    os.makedirs(downloads)
    page, frame = (640, 960), (640, 960)
    with browser.Browser(chromium) as b:
        tab = b.tab(*page)
        tab.call("Page.addScriptToEvaluateOnNewDocument", {"source": NO_BROWSER_DIALOGS})
        b.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        tab.go(base + "/?lang=en&country=DE&no-offline")
        origin = base
        b.call("Browser.grantPermissions",
               {"origin": origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        tab.wait_for("document.getElementById('dialog').style.display === 'flex'", 90,
                     "the consent dialog")
        title = tab.evaluate("document.getElementById('dialog-title').textContent")
        expect(title, "the consent dialog has no title")
        tab.evaluate("document.querySelector('#dialog-buttons button.first').click()")
        scene_is(tab, "start", 60)
        time.sleep(0.5)
        x, y = css_point(tab, "changeLanguage0", page, frame)
        tab.click(x, y)
        scene_is(tab, "home", 30)
        time.sleep(1.0)
        x, y = css_point(tab, "share", page, frame)
        tab.click(x, y)
        note = tab.wait_for("document.getElementById('dialog').style.display === 'flex' && "
                            "document.getElementById('dialog-body').textContent", 30,
                            "the share note")
        clip = tab.evaluate("navigator.clipboard.readText()", await_promise=True)
        expect(clip and "http" in clip, "the clipboard holds %r" % clip)
        deadline = time.time() + 10
        while time.time() < deadline and not any(n.endswith(".png") for n in os.listdir(downloads)):
            time.sleep(0.2)
        pictures = [n for n in os.listdir(downloads) if n.endswith(".png")]
        expect(pictures, "no picture was downloaded")
        expect(pictures[0] in note and "clipboard" in note,
               "the note does not say what happened: %r (downloaded %s)" % (note, pictures))
        expect("/home/" not in note, "the note names a path in the page's memory: %r" % note)
        used = tab.evaluate("window.__browserDialogs")
        expect(not used, "the browser's own dialogs opened: %s" % used)


def check_audio_waits_for_touch(chromium, base, work):
    """With the policy that sound needs a gesture, the audio is suspended until the first
    touch and runs after it; it pauses while the tab is hidden and resumes with it."""
    with browser.Browser(chromium, extra=["--autoplay-policy=document-user-activation-required"]) as b:
        tab = b.tab(640, 960, touch=True)
        # The script answers the language question (no gesture) and reaches home, whose
        # music opens the audio.
        tab.go(base + "/?lang=en&no-offline&script=" +
               urllib.parse.quote("wait 3;tap changeLanguage0;wait 1"))
        scene_is(tab, "home")
        state = "(Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : '')"
        before = tab.wait_for(state, 20, "the audio to open")
        expect(before == "suspended", "the audio is %s before any touch" % before)
        tab.touch(320, 60)
        tab.wait_for(state + " === 'running'", 10, "the audio to run after a touch")
        # Another tab in front hides this one: its sound pauses, and comes back with it.
        other = b.tab(640, 960)
        b.call("Target.activateTarget", {"targetId": other.target})
        tab.wait_for("document.hidden && %s === 'suspended'" % state, 10,
                     "the audio to pause in a hidden tab")
        b.call("Target.activateTarget", {"targetId": tab.target})
        tab.wait_for("!document.hidden && %s === 'running'" % state, 10,
                     "the audio to resume when the tab shows again")


def life_script():
    """tests/web/first_launch.script as a page's script= value."""
    with open(os.path.join(HERE, "first_launch.script"), encoding="utf-8") as f:
        lines = [l.strip() for l in f if l.strip() and not l.lstrip().startswith("#")]
    return urllib.parse.quote(";".join(lines))


NOTICE = ("(function () { var n = document.getElementById('notice'); "
          "return n.style.display === 'block' ? n.dataset.key : ''; })()")
SETTLED = "(window.ombSavesIdle && window.ombSavesIdle())"


def store_holds_life(tab, work, name):
    """The running page's store, checked by the desktop's check of a finished life."""
    path = os.path.join(work, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        f.write(tab.evaluate("UTF8ToString(Module._omb_store_json())"))
    result = subprocess.run([OPTIONS["store_check"], path], capture_output=True, text=True)
    expect(result.returncode == 0, "%s: the store does not hold the life:\n%s"
           % (name, result.stderr[-1500:]))


def play_life(tab, url):
    """Loads `url` with the life's script and waits until the life is over and saved."""
    tab.go(url + "&script=" + life_script())
    tab.wait_for("window.ombScriptDone && window.ombScriptDone()", 150, "the life to end")
    tab.wait_for(SETTLED, 30, "the saves to be written")


def reach_home(tab, page=(640, 960), frame=(640, 960)):
    """The home scene, the language question of a first start answered (English) with a
    click where it is drawn."""
    scene = wait_scene_not(tab, "splash", 90)
    if scene == "start":
        time.sleep(0.5)
        tab.click(*css_point(tab, "changeLanguage0", page, frame))
    scene_is(tab, "home", 30)


def check_two_tabs(chromium, base, work):
    """Tab A idles on home; tab B says the game is open elsewhere and starts nothing until
    the player takes over; then A stops writing and says so, B plays a life, A's writes do
    not reach the saves, and the life is there after a reload."""
    with browser.Browser(chromium) as b:
        a = b.tab(640, 960)
        a.go(base + "/?lang=en&no-offline")
        reach_home(a)
        a.wait_for(SETTLED, 30, "A's saves")
        second = b.tab(640, 960)
        second.go(base + "/?lang=en&no-offline")
        key = second.wait_for(NOTICE, 30, "the other-tab notice in B")
        expect(key == "TEXT_WEB_OTHER_TAB", "B's notice is %s" % key)
        expect(second.evaluate(SCENE) == "", "B started a game beside A")
        text = second.evaluate("document.getElementById('notice').textContent")
        expect("another tab" in text, "B's notice reads %r" % text)
        second.evaluate("document.querySelector('#notice button').click()")
        scene_is(second, "home", 60)
        key = a.wait_for(NOTICE, 30, "the taken-over notice in A")
        expect(key == "TEXT_WEB_TAKEN_OVER", "A's notice is %s" % key)
        play_life(second, base + "/?lang=en&no-offline")
        # A writes back what it holds, as toggling its sound would.
        a.evaluate("FS.writeFile('/save/UserStore.sqlite', FS.readFile('/save/UserStore.sqlite'));"
                   "Module.ombFlushSaves()")
        time.sleep(1.0)
        second.go(base + "/?lang=en&no-offline")
        scene_is(second, "home", 60)
        store_holds_life(second, work, "after-two-tabs")


def check_failing_storage(chromium, base, work):
    """With a quota too small for the saves, the player is told that saving is not working;
    when there is room again the notice goes and the saves are written; a database cleared
    under the running game is opened again and given everything; the life survives."""
    with browser.Browser(chromium) as b:
        tab = b.tab(640, 960)
        tab.go(base + "/?no-offline&help")
        tab.call("Storage.overrideQuotaForOrigin", {"origin": base, "quotaSize": 2048})
        tab.go(base + "/?lang=en&no-offline&script=" + life_script())
        key = tab.wait_for(NOTICE, 60, "the notice that saving does not work")
        expect(key == "TEXT_WEB_SAVE_FAILING", "the notice is %s" % key)
        tab.call("Storage.overrideQuotaForOrigin", {"origin": base})
        tab.wait_for("!%s" % NOTICE, 60, "the notice to go once saving works")
        tab.wait_for("window.ombScriptDone && window.ombScriptDone()", 150, "the life to end")
        tab.wait_for(SETTLED, 30, "the saves to be written")
        tab.call("Storage.clearDataForOrigin", {"origin": base, "storageTypes": "indexeddb"})
        time.sleep(0.5)
        tab.evaluate("FS.writeFile('/save/UserStore.sqlite', FS.readFile('/save/UserStore.sqlite'));"
                     "Module.ombFlushSaves()")
        tab.wait_for(SETTLED, 30, "the saves to be written again")
        tab.go(base + "/?lang=en&no-offline")
        scene_is(tab, "home", 60)
        store_holds_life(tab, work, "after-failures")


def check_offline(chromium, base, work):
    """After one visit the site plays with no server at all: offline, reload, a life, reload,
    the life is there."""
    server = serve.SiteServer(OPTIONS["site"], port=0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    own = "http://127.0.0.1:%d" % server.server_address[1]
    try:
        with browser.Browser(chromium) as b:
            tab = b.tab(640, 960)
            tab.go(own + "/?lang=en")
            reach_home(tab)
            tab.wait_for("navigator.serviceWorker.ready.then(function () { return true; })", 60,
                         "the offline copy")
            tab.wait_for("caches.keys().then(function (k) { return k.length > 0; })", 60)
            server.shutdown()
            server.server_close()
            tab.go(own + "/?lang=en")
            scene_is(tab, "home", 90)
            play_life(tab, own + "/?lang=en")
            tab.go(own + "/?lang=en")
            scene_is(tab, "home", 90)
            store_holds_life(tab, work, "offline")
    finally:
        try:
            server.shutdown()
        except Exception:
            pass


def check_new_version(chromium, base, work):
    """A new version of the site is fetched on the next visit but waits while a tab runs the
    old one (that tab's files stay the old ones, a second tab opens the old one too); once
    no tab runs the old version, the next visit gets the new one."""
    old_site = OPTIONS["site"]
    new_site = os.path.join(work, "site-next")
    shutil.rmtree(new_site, ignore_errors=True)
    shutil.copytree(old_site, new_site)
    marker = '<meta name="omb-check" content="next">'
    for name, edit in (("index.html", lambda t: t.replace("<head>", "<head>" + marker, 1)),
                       ("sw.js", lambda t: t.replace('var VERSION = "omb-', 'var VERSION = "omb-next-', 1))):
        path = os.path.join(new_site, name)
        with open(path, encoding="utf-8") as f:
            text = edit(f.read())
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        # The compressed copies are the old file's.
        for suffix in (".gz", ".br"):
            if os.path.exists(path + suffix):
                os.remove(path + suffix)
    server = serve.SiteServer(old_site, port=0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    own = "http://127.0.0.1:%d" % server.server_address[1]
    is_new = "!!document.querySelector('meta[name=omb-check]')"
    try:
        with browser.Browser(chromium) as b:
            a = b.tab(640, 960)
            a.go(own + "/?lang=en")
            wait_scene_not(a, "splash", 90)
            a.wait_for("navigator.serviceWorker.ready.then(function (r) { return !!r.active; })", 60)
            server.site, server.root = new_site, os.path.realpath(new_site)
            second = b.tab(640, 960)
            second.go(own + "/?lang=en")
            second.wait_for("navigator.serviceWorker.getRegistration().then(function (r) { "
                            "return !!(r && r.waiting); })", 60, "the new version to wait")
            expect(not second.evaluate(is_new), "a tab opened beside a running one got the new page")
            expect(not a.evaluate(is_new) and a.evaluate(SCENE), "the running tab changed")
            a.close()
            second.close()
            # Each try is a new tab: a tab the old version served is its client again.
            deadline = time.time() + 30
            while True:
                b.pump(1.0)
                third = b.tab(640, 960)
                third.go(own + "/?lang=en")
                third.wait_for("document.readyState === 'complete'", 30)
                if third.evaluate(is_new):
                    break
                third.close()
                expect(time.time() < deadline, "the new version never came")
    finally:
        server.shutdown()
        server.server_close()


OPTIONS = {}


LOADING_SHOWN = "getComputedStyle(document.getElementById('loading')).display !== 'none'"


def check_late_pack_waits(chromium, base, work):
    """The record scene's pictures come after the game's first frame: held back by the
    network, the record button leads to the page's loading screen (no scene with missing
    pictures, no crash), and once they come the record scene shows. The same for home in a
    language whose face is still on its way."""
    page, frame = (640, 960), (640, 960)
    with browser.Browser(chromium) as b:
        tab = b.tab(*page)
        tab.call("Fetch.enable", {"patterns": [{"urlPattern": "*/records.*.data"}]})
        to_home(tab, base, "lang=en&no-offline", page, frame)
        x, y = css_point(tab, "record", page, frame)
        tab.click(x, y)
        scene_is(tab, "loading", 30)
        tab.wait_for(LOADING_SHOWN, 10, "the page's loading screen")
        time.sleep(1.0)
        tab.screenshot(os.path.join(work, "waiting.png"))
        held = tab.events("Fetch.requestPaused")
        expect(held, "the record scene's pack was never asked for")
        expect(tab.evaluate(SCENE) == "loading", "the wait ended with the pack held back")
        for request in held:
            tab.call("Fetch.continueRequest", {"requestId": request["requestId"]})
        scene_is(tab, "record", 30)
        tab.wait_for("!(%s)" % LOADING_SHOWN, 10, "the loading screen to go")
        time.sleep(1.0)
        tab.screenshot(os.path.join(work, "record.png"))
        errors = [line for line in tab.console() if "cannot" in line or "missing" in line]
        expect(not errors, "the page said: " + "; ".join(errors[:5]))
    # An English device has the traditional face only as the language prompt's cut: Chinese
    # chosen while the whole face is held back waits for it, then home speaks Chinese.
    with browser.Browser(chromium) as b:
        tab = b.tab(*page)
        tab.call("Fetch.enable", {"patterns": [{"urlPattern": "*/font-tc.*.data"}]})
        tab.go(base + "/?lang=en&no-offline")
        scene_is(tab, "start")
        time.sleep(0.5)
        x, y = css_point(tab, "changeLanguage1", page, frame)
        tab.click(x, y)
        scene_is(tab, "loading", 30)
        time.sleep(1.0)
        expect(tab.evaluate(SCENE) == "loading", "home came without the traditional face")
        for request in tab.events("Fetch.requestPaused"):
            tab.call("Fetch.continueRequest", {"requestId": request["requestId"]})
        scene_is(tab, "home", 30)
        time.sleep(1.0)
        tab.screenshot(os.path.join(work, "home-zh.png"))


def run_checks(chromium, base, work, only=None, site=None, store_check=None):
    OPTIONS.update(site=site, store_check=store_check)
    checks = [check_wide_page_mouse_and_keys, check_resize_redraws, check_addresses,
              check_tablet_shape, check_phone_page, check_consent_and_share, check_audio_waits_for_touch,
              check_two_tabs, check_failing_storage, check_offline, check_new_version,
              check_late_pack_waits]
    results = []
    for check in checks:
        name = check.__name__[len("check_"):]
        if only and name not in only:
            continue
        folder = os.path.join(work, name)
        os.makedirs(folder, exist_ok=True)
        started = time.time()
        try:
            check(chromium, base, folder)
            results.append((name, True, "%.1f s" % (time.time() - started)))
        except (CheckFailed, browser.BrowserError) as e:
            results.append((name, False, str(e)))
        except Exception:  # a fault of the check itself is a failure too
            results.append((name, False, traceback.format_exc()))
    return results
