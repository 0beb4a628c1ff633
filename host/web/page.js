// The page around the game's WebAssembly module. The address's parameters become the game's
// command line (?lang=zh-TW&seed=7 gives --device-language zh-TW --seed 7); a few are the
// page's own:
//   script=TEXT   a host script, lines separated by newlines or ';', run from the first frame
//   frame=WxH     the frame size (default: the page's height, in a phone's shape on a wide page)
//   fixed-step    every frame advances the game by 1/60 s (scripted runs match the desktop)
//   report        when the script is done, send the store, the timings and the result to
//                 the test server that served the page (make test-web)
// The store lives in /save, kept in IndexedDB: loaded before the game starts, and sent back
// after every frame that wrote to it.
(function () {
  "use strict";

  var params = new URLSearchParams(window.location.search);
  var statusLine = document.getElementById("status");
  var canvas = document.getElementById("canvas");
  var reporting = params.has("report");
  var logLines = [];
  // Milliseconds since the navigation began at each step of the start, for the report.
  var marks = { pageScript: performance.now() };

  function setStatus(text) {
    statusLine.textContent = text;
    statusLine.style.display = text ? "block" : "none";
  }

  var firstError = "";
  function log(line, isError) {
    if (reporting) logLines.push(line);
    if (isError && !firstError) firstError = line;
    (isError ? console.warn : console.log)(line);
  }

  // The frame: the page's own shape on a tall page, a 2:3 phone frame on a wide one, in
  // device pixels; ?frame=WxH overrides it.
  function frameSize() {
    var ratio = window.devicePixelRatio || 1;
    var height = Math.round(window.innerHeight * ratio);
    var width = Math.round(window.innerWidth * ratio);
    if (width * 3 > height * 2) width = Math.round(height * 2 / 3);
    var clamp = function (v) { return Math.max(16, Math.min(8192, v)); };
    return clamp(width) + "x" + clamp(height);
  }

  // The page's unsafe margins (env(safe-area-inset-*)) in device pixels as T,B,L,R, or null
  // when there are none or the frame is not the whole page.
  function safeInsets() {
    var ratio = window.devicePixelRatio || 1;
    if (window.innerWidth * 3 > window.innerHeight * 2) return null;
    var probe = document.createElement("div");
    probe.style.cssText = "position:fixed;visibility:hidden;padding:env(safe-area-inset-top) " +
      "env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
    document.body.appendChild(probe);
    var style = getComputedStyle(probe);
    var sides = [style.paddingTop, style.paddingBottom, style.paddingLeft, style.paddingRight]
      .map(function (v) { return Math.round((parseFloat(v) || 0) * ratio); });
    document.body.removeChild(probe);
    return sides.some(function (v) { return v > 0; }) ? sides.join(",") : null;
  }

  function commandLine() {
    var args = [];
    var own = { "script": 1, "frame": 1, "fixed-step": 1, "report": 1 };
    params.forEach(function (value, key) {
      if (own[key]) return;
      if (!/^[a-z][a-z0-9-]*$/.test(key)) return;
      if (key === "lang") key = "device-language";
      args.push("--" + key);
      if (value !== "") args.push(value);
    });
    if (!params.has("lang") && !params.has("device-language") && navigator.language) {
      args.push("--device-language", navigator.language);
    }
    args.push("--frame-size", params.get("frame") || frameSize());
    // A touch screen of a tablet's size gets the tablet layout, as the phone's Java part
    // would report it.
    var shortSide = Math.min(window.innerWidth, window.innerHeight);
    if (!params.has("tablet") && navigator.maxTouchPoints > 0 && shortSide >= 600) {
      args.push("--tablet");
    }
    // A phone's notch and home bar, when the frame is the page itself.
    var insets = safeInsets();
    if (!params.has("frame") && !params.has("safe-insets") && insets) {
      args.push("--safe-insets", insets);
    }
    if (params.has("script")) args.push("--script", "/tmp/page.script");
    if (params.has("fixed-step")) args.push("--fixed-step");
    if (reporting) args.push("--report");
    return args;
  }

  // One flush to IndexedDB at a time; a request during a flush asks for one more after it.
  var flushing = false;
  var flushAgain = false;
  var settledWaiters = [];
  function flushSaves() {
    if (flushing) {
      flushAgain = true;
      return;
    }
    flushing = true;
    FS.syncfs(false, function (error) {
      flushing = false;
      if (error) log("onemorebite: the saves could not be stored: " + error, true);
      if (flushAgain) {
        flushAgain = false;
        flushSaves();
        return;
      }
      var waiters = settledWaiters;
      settledWaiters = [];
      waiters.forEach(function (w) { w(); });
    });
  }
  function savesSettled() {
    return new Promise(function (resolve) {
      if (!flushing) resolve(); else settledWaiters.push(resolve);
    });
  }

  function post(path, body) {
    return fetch(path, { method: "POST", body: body }).then(function (r) {
      if (!r.ok) throw new Error(path + ": " + r.status);
      return r;
    });
  }

  // Sends /out/*.json, the log and the shots the script wrote under /out/, then asks the
  // server what to load next.
  function sendReport() {
    var audio = Module.SDL2 && Module.SDL2.audioContext;
    marks.audio = audio ? audio.state : "none";
    // The canvas as the player sees it (the game drew it in this same task).
    var picture = atob(canvas.toDataURL("image/png").split(",")[1]);
    var canvasPng = new Uint8Array(picture.length);
    for (var i = 0; i < picture.length; ++i) canvasPng[i] = picture.charCodeAt(i);
    var names = FS.readdir("/out").filter(function (n) { return n !== "." && n !== ".."; });
    var uploads = names.map(function (name) {
      return post("/__report/" + encodeURIComponent(name), FS.readFile("/out/" + name));
    });
    uploads.push(post("/__report/page.log", logLines.join("\n") + "\n"));
    uploads.push(post("/__report/marks.json", JSON.stringify(marks)));
    uploads.push(post("/__report/canvas.png", canvasPng));
    return savesSettled()
      .then(function () { return Promise.all(uploads); })
      .then(function () { return post("/__report/done", String(window.location.search)); })
      .then(function (r) { return r.json(); })
      .then(function (answer) { if (answer.next) window.location.href = answer.next; })
      .catch(function (e) { log("onemorebite: the report failed: " + e, true); });
  }

  var Module = {
    canvas: canvas,
    arguments: commandLine(),
    print: function (text) { log(text, false); },
    printErr: function (text) { log(text, true); },
    preRun: [function () {
      marks.preRun = performance.now();
      FS.mkdir("/save");
      FS.mount(IDBFS, {}, "/save");
      addRunDependency("saves");
      FS.syncfs(true, function (error) {
        if (error) log("onemorebite: the saves could not be read: " + error, true);
        marks.savesRead = performance.now();
        removeRunDependency("saves");
      });
      if (params.has("script")) {
        FS.writeFile("/tmp/page.script", params.get("script").split(";").join("\n") + "\n");
      }
    }],
    onRuntimeInitialized: function () { marks.runtimeReady = performance.now(); },
    ombStarted: function () {
      marks.launched = performance.now();
      setStatus("");
      if (reporting) post("/__report/started", "");
    },
    ombStopped: function (code) {
      setStatus(code === 0 ? "" : firstError || "The game could not start (" + code + ").");
      if (reporting) {
        post("/__report/page.log", logLines.join("\n") + "\n")
          .then(function () { return post("/__report/done", String(window.location.search)); })
          .then(function (r) { return r.json(); })
          .then(function (answer) { if (answer.next) window.location.href = answer.next; });
      }
    },
    ombFirstFrame: function (ms) { marks.firstFrame = ms; window.ombFirstFrameMs = ms; },
    ombFlushSaves: flushSaves,
    ombReport: function () { if (reporting) sendReport(); },
    setStatus: function () {},
    monitorRunDependencies: function (left) { setStatus(left ? "Loading…" : ""); }
  };
  window.Module = Module;

  // Browsers let a page start sound only from a player's touch, click or key. SDL's own
  // helper listens to touchstart once, which does not count as one on phones: the audio is
  // resumed on every such event until it runs. The music asked for before stays where it
  // was, since nothing is mixed while the audio is suspended.
  function resumeAudio() {
    var audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.state === "suspended") audio.resume();
  }
  ["touchend", "pointerup", "mousedown", "keydown"].forEach(function (name) {
    document.addEventListener(name, resumeAudio, true);
  });
  window.addEventListener("error", function (e) { log("page error: " + e.message, true); });
})();
