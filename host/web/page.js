// The page around the game's WebAssembly module. The address's parameters become the game's
// command line (?lang=zh-TW&seed=7 gives --device-language zh-TW --seed 7); a few are the
// page's own:
//   script=TEXT   a host script, lines separated by newlines or ';', run from the first frame
//   frame=WxH     the frame size (default: the page's shape; a phone's on a wide page)
//   fixed-step    every frame advances the game by 1/60 s (scripted runs match the desktop)
//   report        when the script is done, send the store, the timings and the result to
//                 the test server that served the page (make test-web)
// Any other parameter (a social network's fbclid=, ref=) is left out, said once on the
// console. The page draws the loading screen and its progress, owns the saves (one tab at a
// time, kept in IndexedDB and written back after every frame that changed them) and shows
// the game's questions, notes and notices in its own dialogs.
(function () {
  "use strict";

  // Filled in by make_site.py: the site's files by their plain names, and the page's texts
  // in each of the game's languages.
  var FILES = /*@FILES@*/{};
  var TEXTS = /*@TEXTS@*/{};

  var params = new URLSearchParams(window.location.search);
  var canvas = document.getElementById("canvas");
  var reporting = params.has("report");
  var logLines = [];
  // Milliseconds since the navigation began at each step of the start, for the report.
  var marks = { pageScript: performance.now() };
  window.ombMarks = marks;
  var printed = [];

  var firstError = "";
  function log(line, isError) {
    if (reporting) logLines.push(line);
    if (isError && !firstError) firstError = line;
    (isError ? console.warn : console.log)(line);
  }

  // --- Texts ---------------------------------------------------------------------------------

  // The game's table for a device language, as the game picks it.
  function tableFor(language) {
    var l = (language || "").toLowerCase();
    if (l.indexOf("ja") === 0) return "ja";
    if (l.indexOf("zh") === 0) {
      return /^zh[-_](cn|sg|my|hans)/.test(l) ? "sh" : "zh";
    }
    return "en";
  }
  var deviceTable = tableFor(params.get("lang") || params.get("device-language") ||
                             navigator.language);
  // The play language once the game runs, else the device's.
  function table() {
    if (window.Module && Module.calledRun && Module._omb_play_language) {
      var played = UTF8ToString(Module._omb_play_language());
      if (TEXTS[played]) return played;
    }
    return TEXTS[deviceTable] ? deviceTable : "en";
  }
  function text(key) {
    var t = TEXTS[table()] || {};
    return t[key] || (TEXTS.en || {})[key] || key;
  }

  // --- The page's own screens ----------------------------------------------------------------

  var loading = document.getElementById("loading");
  var loadingText = document.getElementById("loading-text");
  var bar = document.getElementById("bar-fill");
  var message = document.getElementById("message");
  loadingText.textContent = text("TEXT_WEB_LOADING");
  document.documentElement.lang = { ja: "ja", zh: "zh-Hant", sh: "zh-Hans", en: "en" }[deviceTable];

  function progress(share) {
    bar.style.width = Math.round(Math.max(0, Math.min(1, share)) * 100) + "%";
  }
  function hideLoading() { loading.style.display = "none"; }
  // The loading screen with its text and bar, or the picture alone (behind a notice).
  function loadingBusy(busy) {
    loadingText.style.visibility = bar.parentNode.style.visibility = busy ? "visible" : "hidden";
  }

  // Text the game printed or a reason it stopped, shown on the page.
  function showMessage(lines) {
    hideLoading();
    message.textContent = lines;
    message.style.display = "block";
  }

  // A dialog of the page: a title, a message and one or two buttons; `answer` gets the index
  // of the button pressed. One at a time; the next waits for the last to close.
  var dialogs = [];
  function dialog(title, body, choices, answer) {
    dialogs.push({ title: title, body: body, choices: choices, answer: answer });
    if (dialogs.length === 1) openDialog();
  }
  function openDialog() {
    var d = dialogs[0];
    var box = document.getElementById("dialog");
    document.getElementById("dialog-title").textContent = d.title;
    document.getElementById("dialog-body").textContent = d.body;
    var buttons = document.getElementById("dialog-buttons");
    buttons.textContent = "";
    d.choices.forEach(function (label, index) {
      var b = document.createElement("button");
      b.textContent = label;
      b.className = index === 0 ? "first" : "second";
      b.addEventListener("click", function () {
        box.style.display = "none";
        dialogs.shift();
        d.answer(index);
        if (dialogs.length) openDialog();
      });
      buttons.appendChild(b);
    });
    box.style.display = "flex";
  }

  // A notice along the top of the page (saving not working, another tab), with an optional
  // button; null hides it.
  var notice = document.getElementById("notice");
  var noticeKey = null;
  function showNotice(key, buttonKey, onButton) {
    noticeKey = key;
    if (!key) {
      notice.style.display = "none";
      return;
    }
    notice.textContent = "";
    var line = document.createElement("span");
    line.textContent = text(key);
    notice.appendChild(line);
    if (buttonKey) {
      var b = document.createElement("button");
      b.textContent = text(buttonKey);
      b.addEventListener("click", onButton);
      notice.appendChild(b);
    }
    notice.dataset.key = key;
    notice.style.display = "block";
  }

  // --- Options -------------------------------------------------------------------------------

  // The desktop program's options a page takes: those with a value, and flags.
  var VALUED = { "lang": 1, "device-language": 1, "country": 1, "seed": 1, "scene": 1,
                 "safe-insets": 1, "consent-answer": 1, "data-dir": 1 };
  var FLAGS = { "tablet": 1, "verbose": 1, "version": 1, "help": 1, "dump-store": 1,
                "headless": 1 };
  var OWN = { "script": 1, "frame": 1, "fixed-step": 1, "report": 1, "no-offline": 1 };

  // The frame in device pixels: the page's own shape from a tall phone's to a tablet's 3:4
  // (the layout follows the shape), a 2:3 phone frame on anything wider; ?frame=WxH
  // overrides it.
  function frameSize() {
    var ratio = window.devicePixelRatio || 1;
    var height = Math.round(window.innerHeight * ratio);
    var width = Math.round(window.innerWidth * ratio);
    if (width * 4 > height * 3 * 1.02) width = Math.round(height * 2 / 3);
    var clamp = function (v) { return Math.max(16, Math.min(8192, v)); };
    return clamp(width) + "x" + clamp(height);
  }
  function frameIsPage() {
    return window.innerWidth * 4 <= window.innerHeight * 3 * 1.02;
  }

  // The page's unsafe margins (env(safe-area-inset-*)) in device pixels as T,B,L,R, or null
  // when there are none or the frame is not the whole page.
  function safeInsets() {
    var ratio = window.devicePixelRatio || 1;
    if (!frameIsPage()) return null;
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
    var ignored = [];
    var has = function (key) { return params.has(key) && (FLAGS[key] || params.get(key) !== ""); };
    params.forEach(function (value, key) {
      if (OWN[key]) return;
      if (FLAGS[key]) {
        args.push("--" + key);
      } else if (VALUED[key]) {
        // An empty value is no value: the option is left out.
        if (value === "") return;
        args.push("--" + (key === "lang" ? "device-language" : key), value);
      } else {
        ignored.push(key);
      }
    });
    if (ignored.length) {
      console.info("onemorebite: address parameters left out: " + ignored.join(", "));
    }
    if (!has("lang") && !has("device-language") && navigator.language) {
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
    if (!params.has("frame") && !has("safe-insets") && insets) {
      args.push("--safe-insets", insets);
    }
    if (params.has("script")) args.push("--script", "/tmp/page.script");
    if (params.has("fixed-step")) args.push("--fixed-step");
    if (reporting) args.push("--report");
    return args;
  }

  // --- Saves ---------------------------------------------------------------------------------
  //
  // /save lives in the page's memory; its files are kept in IndexedDB (database "/save",
  // store "FILE_DATA", one record a path, as emscripten's IDBFS keeps them, so saves of
  // earlier versions read back). Only the tab holding the Web Lock "onemorebite-saves" reads
  // and writes them; another tab says so and offers to take over. A write-back that fails
  // is tried again, later and later, with a notice until one works; a database that was
  // cleared or closed under the game is opened again and given every file.

  var SAVE_DIR = "/save";
  var DB_NAME = "/save";
  var DB_VERSION = 21;
  var STORE = "FILE_DATA";
  var LOCK = "onemorebite-saves";
  var WRITE_TIMEOUT_MS = 10000;
  var OTHER_TAB_GRACE_MS = 1200;
  var saves = {
    db: null,
    owner: true,        // this tab may write
    written: {},        // path -> "mtime:size" of what the database holds
    readFailed: false,  // the saves could not be read at the start
    writing: false,
    again: false,       // a change came while writing
    failures: 0,
    retry: null,
    waiters: []
  };
  var channel = typeof BroadcastChannel === "function" ? new BroadcastChannel(LOCK) : null;

  function openDatabase() {
    return new Promise(function (resolve, reject) {
      var request;
      try {
        request = indexedDB.open(DB_NAME, DB_VERSION);
      } catch (e) {
        reject(e);
        return;
      }
      request.onupgradeneeded = function () {
        var db = request.result;
        var store = db.objectStoreNames.contains(STORE) ? request.transaction.objectStore(STORE)
                                                        : db.createObjectStore(STORE);
        if (!store.indexNames.contains("timestamp")) {
          store.createIndex("timestamp", "timestamp", { unique: false });
        }
      };
      request.onsuccess = function () {
        var db = request.result;
        // Site data cleared, or the browser closing it: the next write opens it again.
        db.onclose = function () { if (saves.db === db) forget(db); };
        db.onversionchange = function () { db.close(); if (saves.db === db) forget(db); };
        resolve(db);
      };
      request.onerror = function () { reject(request.error); };
      request.onblocked = function () { reject(new Error("the database is blocked")); };
    });
  }
  function forget(db) {
    log("onemorebite: the saves' database closed; it is opened again on the next write", true);
    saves.db = null;
    saves.written = {};
    if (db) try { db.close(); } catch (e) { /* already closed */ }
  }

  function readSaves() {
    return openDatabase().then(function (db) {
      saves.db = db;
      return new Promise(function (resolve, reject) {
        var entries = [];
        var tx = db.transaction([STORE], "readonly");
        var cursor = tx.objectStore(STORE).openCursor();
        cursor.onsuccess = function () {
          var c = cursor.result;
          if (c) {
            entries.push({ path: String(c.key), value: c.value });
            c.continue();
          }
        };
        tx.oncomplete = function () { resolve(entries); };
        tx.onerror = tx.onabort = function () { reject(tx.error); };
      });
    });
  }

  // Puts what readSaves found into /save (in the module's preRun, once its file system is
  // there).
  function applySaves(entries) {
    entries.sort(function (a, b) { return a.path.length - b.path.length; });
    entries.forEach(function (e) {
      if (e.path !== SAVE_DIR && e.path.indexOf(SAVE_DIR + "/") !== 0) return;
      var mode = e.value.mode || 0;
      if (FS.isDir(mode)) {
        if (e.path !== SAVE_DIR) FS.mkdirTree(e.path);
      } else if (e.value.contents) {
        FS.writeFile(e.path, new Uint8Array(e.value.contents), { canOwn: true });
        var t = e.value.timestamp ? new Date(e.value.timestamp).getTime() : Date.now();
        FS.utime(e.path, t, t);
      }
    });
    saves.written = listSaves();
  }

  // Every file and folder under /save: path -> "mtime:size" (folders "dir").
  function listSaves() {
    var found = {};
    (function walk(dir) {
      FS.readdir(dir).forEach(function (name) {
        if (name === "." || name === "..") return;
        var path = dir + "/" + name;
        var stat = FS.stat(path);
        if (FS.isDir(stat.mode)) {
          found[path] = "dir";
          walk(path);
        } else if (FS.isFile(stat.mode)) {
          found[path] = stat.mtime.getTime() + ":" + stat.size;
        }
      });
    })(SAVE_DIR);
    return found;
  }

  // Writes what changed under /save since the last write-back, in one transaction.
  function writeSaves() {
    if (!saves.owner) return;
    if (saves.writing) {
      saves.again = true;
      return;
    }
    clearTimeout(saves.retry);
    saves.retry = null;
    saves.writing = true;
    saves.again = false;
    var now = listSaves();
    var opened = saves.db ? Promise.resolve(saves.db) : openDatabase().then(function (db) {
      saves.db = db;
      saves.written = {};  // a new or cleared database is given everything
      return db;
    });
    opened.then(function (db) {
      return new Promise(function (resolve, reject) {
        var tx = db.transaction([STORE], "readwrite");
        var store = tx.objectStore(STORE);
        var timer = setTimeout(function () {
          try { tx.abort(); } catch (e) { /* already over */ }
          reject(new Error("the write did not finish in " + WRITE_TIMEOUT_MS / 1000 + " s"));
        }, WRITE_TIMEOUT_MS);
        var write = function () {
          store.put({ timestamp: new Date(), mode: FS.stat(SAVE_DIR).mode }, SAVE_DIR);
          Object.keys(now).forEach(function (path) {
            if (saves.written[path] === now[path]) return;
            var stat = FS.stat(path);
            var value = { timestamp: stat.mtime, mode: stat.mode };
            if (now[path] !== "dir") value.contents = FS.readFile(path);
            store.put(value, path);
          });
          Object.keys(saves.written).forEach(function (path) {
            if (!(path in now)) store.delete(path);
          });
        };
        if (!saves.readFailed) {
          write();
        } else {
          // Saves this tab could not read are never written over: only an empty database
          // (storage that was not there at the start) takes this tab's.
          var count = store.count();
          count.onsuccess = function () {
            if (count.result > 0) {
              tx.abort();
              return;
            }
            saves.readFailed = false;
            write();
          };
        }
        tx.oncomplete = function () { clearTimeout(timer); resolve(); };
        tx.onerror = function (e) { e.preventDefault(); };
        tx.onabort = function () { clearTimeout(timer); reject(tx.error || new Error("aborted")); };
      });
    }).then(function () {
      saves.written = now;
      saves.writing = false;
      if (saves.failures) log("onemorebite: the saves are written again", false);
      saves.failures = 0;
      if (noticeKey === "TEXT_WEB_SAVE_FAILING") showNotice(null);
      if (saves.again) writeSaves(); else settle();
    }, function (error) {
      saves.writing = false;
      saves.failures += 1;
      log("onemorebite: the saves could not be written (" + (error && (error.name || error)) +
          "); trying again", true);
      if (error && error.name === "InvalidStateError") forget(saves.db);
      if (saves.owner) showNotice("TEXT_WEB_SAVE_FAILING");
      var delay = Math.min(15000, 500 * Math.pow(2, Math.min(5, saves.failures)));
      saves.retry = setTimeout(writeSaves, delay);
      settle();
    });
  }
  function settle() {
    var waiters = saves.waiters;
    saves.waiters = [];
    waiters.forEach(function (w) { w(); });
    if (channel && !saves.owner) channel.postMessage("settled");
  }
  function savesSettled() {
    return new Promise(function (resolve) {
      if (!saves.writing && !saves.again) resolve(); else saves.waiters.push(resolve);
    });
  }

  // Reloads the page as the owner of the saves.
  function takeOver() {
    try { sessionStorage.setItem("omb-take-over", "1"); } catch (e) { /* private mode */ }
    window.location.reload();
  }

  // Waits for the saves' lock, then reads them. Resolves when the game may start; never
  // when another tab keeps them and the player has not taken over.
  function claimSaves() {
    var takingOver = false;
    try {
      takingOver = sessionStorage.getItem("omb-take-over") === "1";
      sessionStorage.removeItem("omb-take-over");
    } catch (e) { /* private mode */ }
    if (!navigator.locks) return readSaves();  // resolves with the entries
    return new Promise(function (resolve, reject) {
      // Another tab that holds the saves gets a moment to let go (a reload's old page), then
      // the player is told and may take over; the request stays queued meanwhile, so the
      // game starts by itself when the other tab closes.
      var waiting = takingOver ? null : setTimeout(function () {
        loadingBusy(false);
        showNotice("TEXT_WEB_OTHER_TAB", "TEXT_WEB_PLAY_HERE", takeOver);
        marks.otherTab = performance.now();
      }, OTHER_TAB_GRACE_MS);
      navigator.locks.request(LOCK, takingOver ? { steal: true } : {}, function () {
        clearTimeout(waiting);
        if (noticeKey === "TEXT_WEB_OTHER_TAB") {
          showNotice(null);
          loadingBusy(true);
        }
        // The tab it was taken from stops writing; what it had on its way lands first.
        var settled = takingOver && channel ? new Promise(function (done) {
          var timer = setTimeout(done, 1500);
          channel.onmessage = function (e) {
            if (e.data === "settled") { clearTimeout(timer); done(); }
          };
        }) : Promise.resolve();
        settled.then(readSaves).then(resolve, reject);
        // Held as long as the page lives.
        return new Promise(function () {});
      }).catch(function (error) {
        if (error && error.name === "AbortError") {
          // Another tab took the saves over.
          saves.owner = false;
          clearTimeout(saves.retry);
          log("onemorebite: another tab took the saves over; this one no longer writes", false);
          showNotice("TEXT_WEB_TAKEN_OVER", "TEXT_WEB_PLAY_HERE", takeOver);
          if (!saves.writing && channel) channel.postMessage("settled");
        } else {
          reject(error);
        }
      });
    });
  }

  // --- Sharing -------------------------------------------------------------------------------

  function stamp() {
    var d = new Date();
    var two = function (n) { return (n < 10 ? "0" : "") + n; };
    return d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + "-" +
      two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
  }
  function copyText(value) {
    var fallback = function () {
      var area = document.createElement("textarea");
      area.value = value;
      area.style.cssText = "position:fixed;opacity:0";
      document.body.appendChild(area);
      area.select();
      var ok = false;
      try { ok = document.execCommand("copy"); } catch (e) { ok = false; }
      document.body.removeChild(area);
      return ok;
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      return navigator.clipboard.writeText(value).then(function () { return true; }, fallback);
    }
    return Promise.resolve(fallback());
  }
  function download(bytes, name) {
    var url = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
    var a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    document.body.removeChild(a);
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  }
  // The share sheet with the picture where the browser can share files; else the text to the
  // clipboard and the picture as a download. The note says which; a share the player
  // cancelled says nothing.
  function share(value, picture) {
    var bytes = null;
    try { if (picture) bytes = FS.readFile(picture); } catch (e) { bytes = null; }
    var name = "onemorebite-" + stamp() + ".png";
    var files = bytes && typeof File === "function" ? [new File([bytes], name, { type: "image/png" })]
                                                   : [];
    var done = function (shared, key) {
      marks.share = key || (shared ? "shared" : "cancelled");
      Module._omb_share_done(shared ? 1 : 0);
      if (key) dialog(text("TEXT_APP_NAME"), text(key).replace("%s", name), [text("TEXT_WEB_OK")],
                      function () {});
    };
    var data = { text: value, files: files };
    if (navigator.share && navigator.canShare && files.length && navigator.canShare(data)) {
      navigator.share(data).then(function () { done(true, null); }, function (e) {
        if (e && e.name === "AbortError") done(false, null); else fallback();
      });
      return;
    }
    fallback();
    function fallback() {
      copyText(value).then(function (copied) {
        if (bytes) download(bytes, name);
        done(copied || !!bytes,
             copied && bytes ? "TEXT_WEB_SHARE_COPIED_SAVED" :
             copied ? "TEXT_WEB_SHARE_COPIED" :
             bytes ? "TEXT_WEB_SHARE_SAVED" : "TEXT_WEB_SHARE_FAILED");
      });
    }
  }

  // --- The test server's report --------------------------------------------------------------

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
    marks.sounds = UTF8ToString(Module._omb_sounds_decoded());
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

  // --- The module ----------------------------------------------------------------------------

  var claimed = null;
  var Module = {
    canvas: canvas,
    arguments: commandLine(),
    print: function (line) { printed.push(line); log(line, false); },
    printErr: function (line) { log(line, true); },
    locateFile: function (name) { return FILES[name] || name; },
    preRun: [function () {
      marks.preRun = performance.now();
      FS.mkdir(SAVE_DIR);
      addRunDependency("saves");
      claimed.then(function (entries) {
        applySaves(entries);
        marks.savesRead = performance.now();
        removeRunDependency("saves");
      }, function (error) {
        // The game still starts: what it saves now is kept when the storage works again.
        log("onemorebite: the saves could not be read: " + error, true);
        showNotice("TEXT_WEB_SAVE_FAILING");
        saves.db = null;
        saves.readFailed = true;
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
      if (reporting) post("/__report/started", "");
    },
    ombStopped: function (code) {
      if (code === 0) {
        showMessage(printed.join("\n"));
      } else {
        showMessage(firstError || "The game could not start (" + code + ").");
      }
      if (reporting) {
        post("/__report/page.log", logLines.join("\n") + "\n")
          .then(function () { return post("/__report/done", String(window.location.search)); })
          .then(function (r) { return r.json(); })
          .then(function (answer) { if (answer.next) window.location.href = answer.next; });
      }
    },
    ombFirstFrame: function (ms) {
      marks.firstFrame = ms;
      window.ombFirstFrameMs = ms;
      progress(1);
      fetchLaterPacks();
    },
    // The splash (the game's first scene) is blank: the loading picture covers it until the
    // next scene draws.
    ombPastSplash: function (ms) {
      marks.pastSplash = ms;
      window.ombPastSplashMs = ms;
      if (!waiting) hideLoading();
    },
    ombMark: function (step) { marks[step] = performance.now(); },
    ombFlushSaves: writeSaves,
    ombPackReady: packReady,
    ombWaiting: waitingForPacks,
    // The later packs' loaders take the bytes the page fetched itself.
    getPreloadedPackage: function (name) {
      var bytes = fetchedPacks[name] || null;
      delete fetchedPacks[name];
      return bytes;
    },
    ombReport: function () { if (reporting) sendReport(); },
    ombDialog: function (id, title, body, first, second) {
      dialog(title, body, second ? [first, second] : [first], function (choice) {
        Module._omb_dialog_answered(id, choice);
      });
    },
    ombShare: share,
    ombToggleFullScreen: function () {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
    },
    // The file packager's progress: "Downloading data... (loaded/total)".
    setStatus: function (status) {
      var m = /\((\d+)\/(\d+)\)/.exec(status || "");
      if (m) downloads.data = Number(m[1]);
      showProgress();
    },
    // The module is compiled as it downloads (and the browser keeps the compiled code for the
    // next visit); its bytes count on the bar.
    instantiateWasm: function (imports, receive) {
      fetchCounted("onemorebite.wasm").then(function (response) {
        if (WebAssembly.instantiateStreaming) {
          return WebAssembly.instantiateStreaming(response, imports).catch(function (e) {
            log("onemorebite: the module could not be compiled as it came (" + e + ")", false);
            return fetch(FILES["onemorebite.wasm"]).then(function (r) { return r.arrayBuffer(); })
              .then(function (b) { return WebAssembly.instantiate(b, imports); });
          });
        }
        return response.arrayBuffer().then(function (b) { return WebAssembly.instantiate(b, imports); });
      }).then(function (result) {
        marks.compiled = performance.now();
        receive(result.instance, result.module);
      }, loadFailed);
      return {};
    }
  };
  window.Module = Module;
  // For the page's tests: whether every change is in the database, and whether the
  // address's script has run.
  window.ombSavesIdle = function () {
    if (!Module.calledRun || saves.writing || saves.again || saves.retry || saves.failures) {
      return false;
    }
    var now = listSaves();
    return Object.keys(now).every(function (p) { return saves.written[p] === now[p]; }) &&
      Object.keys(saves.written).every(function (p) { return p in now; });
  };
  window.ombScriptDone = function () {
    return Module.calledRun && Module._omb_script_done() === 1;
  };

  // --- The start -----------------------------------------------------------------------------

  // The bar: the bytes of the module and of the first packs that have come, of all together.
  var downloads = { wasm: 0, data: 0 };
  function showProgress() {
    if (waiting) return;
    var sizes = FILES.sizes || {};
    var total = sizes["onemorebite.wasm"] || 0;
    firstPacks.forEach(function (name) { total += sizes[name + ".data"] || 0; });
    if (total) progress((downloads.wasm + downloads.data) / total);
  }

  // --- The packs of the assets ----------------------------------------------------------------
  //
  // The first screens' assets come before the game starts: the pack "assets", the pictures of
  // the device's language and, for a Chinese one, the traditional font. The others (the death
  // and record pictures, the other languages) are fetched one at a time after the game's
  // first frame; a scene that needs one waits for it (the game asks through ombPackReady) with
  // the loading screen, and that pack is fetched next. A scripted run has them all first, so
  // that it goes frame for frame as on the desktop.

  var LATER = FILES.later || [];
  var firstPacks = ["assets"];
  (function () {
    if (params.has("script")) {
      firstPacks = firstPacks.concat(LATER);
      return;
    }
    firstPacks.push("lang-" + deviceTable);
    if (deviceTable === "zh" || deviceTable === "sh") firstPacks.push("font-tc");
  })();
  var packState = {};  // name -> "first", "queued", "fetching", "ready"
  LATER.forEach(function (name) { packState[name] = "queued"; });
  firstPacks.forEach(function (name) { packState[name] = "first"; });
  var packQueue = LATER.filter(function (name) { return packState[name] === "queued"; });
  var fetchedPacks = {};    // content name of a .data -> its bytes, until its loader takes them
  var packBytes = {};       // name -> bytes fetched so far
  var awaited = [];         // the packs the game waits for now
  var waiting = false;
  var fetchingPacks = false;
  var PACK_RETRY_MS = [1000, 2000, 5000, 10000, 30000];
  var packFailures = 0;

  function packReady(name) {
    var state = packState[name];
    // A pack this site does not split off is there with the rest.
    if (!state || state === "first" || state === "ready") return true;
    if (awaited.indexOf(name) < 0) awaited.push(name);
    var at = packQueue.indexOf(name);
    if (at > 0) {
      packQueue.splice(at, 1);
      packQueue.unshift(name);
    }
    return false;
  }

  function waitingForPacks(now) {
    now = !!now;
    waiting = now;
    if (!now) {
      awaited = [];
      if (loading.style.display !== "none" && marks.pastSplash) hideLoading();
      return;
    }
    marks.waitedForPacks = (marks.waitedForPacks || 0) + 1;
    loadingText.textContent = text("TEXT_WEB_LOADING");
    loadingBusy(true);
    loading.style.display = "flex";
    showAwaited();
  }
  function showAwaited() {
    if (!waiting) return;
    var sizes = FILES.sizes || {};
    var total = 0, got = 0;
    awaited.forEach(function (name) {
      total += sizes[name + ".data"] || 0;
      got += packState[name] === "ready" ? sizes[name + ".data"] || 0 : packBytes[name] || 0;
    });
    progress(total ? got / total : 0);
  }

  // Fetches the next pack, hands it to its loader (which puts its files under /assets), tells
  // the game, and goes on; a failed fetch is tried again, later and later. Once every pack is
  // in, the offline copy is made (its worker then finds them in the browser's cache).
  function fetchLaterPacks() {
    if (fetchingPacks) return;
    if (!packQueue.length) {
      registerOfflineCopy();
      return;
    }
    fetchingPacks = true;
    var name = packQueue[0];
    packState[name] = "fetching";
    var dataName = FILES[name + ".data"];
    fetchBytes(dataName, function (n) {
      packBytes[name] = n;
      showAwaited();
    }).then(function (bytes) {
      fetchedPacks[dataName] = bytes;
      return loadScript(name + ".js");
    }).then(function () {
      packState[name] = "ready";
      packQueue.splice(packQueue.indexOf(name), 1);
      packFailures = 0;
      marks["pack-" + name] = performance.now();
      Module._omb_pack_arrived();
      fetchingPacks = false;
      showAwaited();
      fetchLaterPacks();
    }).catch(function (error) {
      delete fetchedPacks[dataName];
      packState[name] = "queued";
      fetchingPacks = false;
      var delay = PACK_RETRY_MS[Math.min(packFailures, PACK_RETRY_MS.length - 1)];
      ++packFailures;
      log("onemorebite: the pack " + name + " did not come (" + error + "); trying again in " +
          delay / 1000 + " s", true);
      // The offline copy would fail alike; the worker is still registered so a later visit has it.
      if (packFailures === 1) registerOfflineCopy();
      setTimeout(fetchLaterPacks, delay);
    });
  }

  // The bytes of a file, `counted` told how many have come as they come.
  function fetchBytes(name, counted) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ": " + response.status);
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader();
      var chunks = [];
      var length = 0;
      return (function next() {
        return reader.read().then(function (step) {
          if (step.done) {
            var all = new Uint8Array(length);
            var at = 0;
            chunks.forEach(function (c) { all.set(c, at); at += c.length; });
            return all.buffer;
          }
          chunks.push(step.value);
          length += step.value.length;
          counted(length);
          return next();
        });
      })();
    });
  }
  function loadFailed(error) {
    log("onemorebite: " + error, true);
    showMessage(text("TEXT_WEB_LOAD_FAILED") + "\n" + error);
  }
  // The response of `name`, its bytes counted into the bar as they come. The count reads a
  // copy of the body: the response itself goes to the compiler as the browser gave it, so
  // that the browser can keep the compiled code with its cached copy for the next visit.
  function fetchCounted(name) {
    return fetch(FILES[name] || name).then(function (response) {
      if (!response.ok) throw new Error(name + ": " + response.status);
      if (!response.body || !response.body.getReader) return response;
      var reader = response.clone().body.getReader();
      (function count() {
        reader.read().then(function (step) {
          if (step.done) return;
          downloads.wasm += step.value.length;
          showProgress();
          count();
        }, function () { /* the compiler reports a broken download */ });
      })();
      return response;
    });
  }
  function loadScript(name) {
    return new Promise(function (resolve, reject) {
      var s = document.createElement("script");
      s.src = FILES[name] || name;
      s.onload = resolve;
      s.onerror = function () { reject(new Error("cannot load " + name)); };
      document.body.appendChild(s);
    });
  }
  function start() {
    claimed = claimSaves();
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().then(function (kept) {
        marks.persisted = kept;
      }, function () { marks.persisted = false; });
    }
    // The first packs' loaders fetch their packs themselves (saying how far they got through
    // setStatus); the module's script then asks for the module (instantiateWasm).
    Promise.all(firstPacks.map(function (name) { return loadScript(name + ".js"); }))
      .then(function () { return loadScript("onemorebite.js"); })
      .catch(loadFailed);
  }

  // Browsers let a page start sound only from a player's touch, click or key. SDL's own
  // helper listens to touchstart once, which does not count as one on phones: the audio is
  // resumed on every such event until it runs. A hidden tab's sound is paused, and resumed
  // when it shows again.
  var audioPausedByPage = false;
  function resumeAudio() {
    var audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.state === "suspended" && !document.hidden) audio.resume();
  }
  ["touchend", "pointerup", "mousedown", "keydown"].forEach(function (name) {
    document.addEventListener(name, resumeAudio, true);
  });
  document.addEventListener("visibilitychange", function () {
    var audio = Module.SDL2 && Module.SDL2.audioContext;
    if (!audio) return;
    if (document.hidden && audio.state === "running") {
      audioPausedByPage = true;
      audio.suspend();
    } else if (!document.hidden && audioPausedByPage) {
      audioPausedByPage = false;
      audio.resume();
    }
  });
  // SDL puts a mouse button where the mouse last moved: a press with no move before it (the
  // page's first click, a pen, a touch screen's mouse) would land where the last one did. The
  // move is handed to SDL first.
  var lastMove = null;
  canvas.addEventListener("mousemove", function (e) { lastMove = [e.clientX, e.clientY]; }, true);
  function moveFirst(e) {
    if (e.target !== canvas || (lastMove && lastMove[0] === e.clientX && lastMove[1] === e.clientY)) {
      return;
    }
    canvas.dispatchEvent(new MouseEvent("mousemove", {
      bubbles: true, cancelable: true, clientX: e.clientX, clientY: e.clientY,
      screenX: e.screenX, screenY: e.screenY, buttons: e.buttons }));
  }
  document.addEventListener("mousedown", moveFirst, true);
  document.addEventListener("mouseup", moveFirst, true);
  window.addEventListener("error", function (e) {
    log("page error: " + e.message, true);
    // Before the game runs, an error is the start failing (the assets not coming).
    if (!Module.calledRun && message.style.display !== "block") loadFailed(e.message);
  });

  // The offline copy: the service worker keeps this version of the site. It is registered
  // once the later packs are in, so that what it keeps comes from the browser's cache instead
  // of the network a second time, and never competes with the first screens' download. A new
  // version waits until no tab runs the old one.
  var offlineRegistered = false;
  function registerOfflineCopy() {
    if (offlineRegistered || !("serviceWorker" in navigator) || params.has("no-offline")) return;
    offlineRegistered = true;
    marks.offlineRegistered = performance.now();
    navigator.serviceWorker.register("sw.js").catch(function (e) {
      log("onemorebite: no offline copy: " + e, false);
    });
  }

  start();
})();
