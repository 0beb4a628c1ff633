// The pictures of the web build: lossless WebP files in the asset package, decoded by the
// browser rather than by the module. As a package is unpacked, each picture becomes an image of
// the page (its compressed bytes only). The pictures the game's start loads (those the last
// start asked for, else those directly in artworks/) are decoded ahead as well, off the main
// thread (createImageBitmap), and the game starts once they are. When the engine loads a
// texture, omb_decode_picture hands it the picture through WebGL: the bitmap decoded ahead
// where there is one (closed once taken), else the image, which WebGL then decodes there and
// then. Neither way premultiplies alpha or converts colours, so the pixels are exactly the
// file's (as the desktop's PNG decoder gives them). The decoded copy is the engine's, which
// lets it go once the renderer has it; bitmaps a scene's loading did not take are closed after
// it, and a package that comes later has its pictures decoded ahead for the next scene.
mergeInto(LibraryManager.library, {
  $ombPictures__deps: ["$FS", "$PATH"],
  $ombPictures__postset: "ombPictures.install();",
  $ombPictures: {
    images: {},   // full path in the package -> its HTMLImageElement
    bitmaps: {},  // full path -> its ImageBitmap, decoded ahead and not taken yet
    gl: null,
    START_KEY: "onemorebite-start-pictures",
    ahead: null,     // the paths the start decodes ahead (false: the guess)
    started: false,  // whether the game's start has loaded its pictures
    batch: null,     // the paths the engine asked for in this task (null between tasks)
    // What createImageBitmap keeps as it is in the file.
    BITMAP_OPTIONS: { premultiplyAlpha: "none", colorSpaceConversion: "none" },

    // Whether to decode a picture ahead: at the start, those the last start asked for, else
    // every one directly in artworks/ (the first visit's guess); later, every picture of a
    // package that comes.
    decodesAhead: function (path) {
      if (ombPictures.started) return true;
      if (ombPictures.ahead === null) {
        ombPictures.ahead = false;
        try {
          var kept = JSON.parse(localStorage.getItem(ombPictures.START_KEY) || "null");
          if (Array.isArray(kept)) ombPictures.ahead = kept;
        } catch (e) { /* no storage: the guess */ }
      }
      return ombPictures.ahead ? ombPictures.ahead.indexOf(path) >= 0
                               : /^\/assets\/artworks\/[^\/]+\.webp$/i.test(path);
    },

    // Called for each picture the engine asks for. A scene loads its pictures in one task:
    // once that task is over, the bitmaps it did not take are closed, and the start's list is
    // kept for the next visit.
    noteAsked: function (path) {
      if (ombPictures.batch === null) {
        ombPictures.batch = [];
        setTimeout(function () {
          var batch = ombPictures.batch;
          ombPictures.batch = null;
          if (!ombPictures.started) {
            ombPictures.started = true;
            try { localStorage.setItem(ombPictures.START_KEY, JSON.stringify(batch)); } catch (e) {
              /* the next visit guesses again */
            }
          }
          Object.keys(ombPictures.bitmaps).forEach(ombPictures.closeBitmap);
        }, 0);
      }
      if (ombPictures.batch.indexOf(path) < 0) ombPictures.batch.push(path);
    },

    closeBitmap: function (path) {
      var bitmap = ombPictures.bitmaps[path];
      delete ombPictures.bitmaps[path];
      if (bitmap) bitmap.close();
    },

    // The pictures still on their way (an image to load, a bitmap to decode), and those
    // waiting for them to be ready.
    pending: 0,
    whenReady: [],

    install: function () {
      // Every picture the asset packages unpack is prepared as it is made in the file system:
      // the packages make their files through Module.FS_createDataFile, whenever it is set
      // (a package may unpack before the runtime's own start-up steps have run).
      var wrapped = null;
      var wrap = function (createDataFile) {
        return function (parent, name, data, canRead, canWrite, canOwn) {
          var made = createDataFile.apply(this, arguments);
          var path = name ? PATH.join2(typeof parent == "string" ? parent : FS.getPath(parent), name)
                          : parent;
          if (/\.webp$/i.test(path) && data && data.length) ombPictures.prepare(path, data);
          return made;
        };
      };
      var current = Module["FS_createDataFile"];
      Object.defineProperty(Module, "FS_createDataFile", {
        configurable: true,
        get: function () { return wrapped; },
        set: function (createDataFile) { wrapped = createDataFile ? wrap(createDataFile) : null; }
      });
      if (current) Module["FS_createDataFile"] = current;
      Module["ombPictureDigests"] = ombPictures.digests;
      // A package that comes after the start: its pictures can be asked for once this is
      // settled.
      Module["ombPicturesReady"] = function () {
        return ombPictures.pending === 0 ? Promise.resolve() : new Promise(function (resolve) {
          ombPictures.whenReady.push(resolve);
        });
      };
      // For the web test: the decoded bitmaps the page still holds.
      Module["ombPicturesHeld"] = function () { return Object.keys(ombPictures.bitmaps).length; };
    },

    // Makes the page's image of a picture, and its bitmap when it is decoded ahead; the game
    // does not start until they are there. The file stays in the package as it is: the engine
    // reads its header. Whatever the browser makes of it, the game starts, and the engine says
    // what it could not load.
    prepare: function (path, bytes) {
      var dependency = "picture " + path;
      addRunDependency(dependency);
      ++ombPictures.pending;
      var blob = new Blob([bytes], { type: "image/webp" });
      var image = new Image();
      var url = URL.createObjectURL(blob);
      var waiting = 1;
      var done = function () {
        if (--waiting !== 0) return;
        removeRunDependency(dependency);
        if (--ombPictures.pending === 0) {
          var ready = ombPictures.whenReady;
          ombPictures.whenReady = [];
          ready.forEach(function (resolve) { resolve(); });
        }
      };
      image.onload = function () {
        image.onload = image.onerror = null;
        ombPictures.images[path] = image;
        done();
      };
      image.onerror = function () {
        image.onload = image.onerror = null;
        err("onemorebite: the browser cannot read the picture " + path);
        URL.revokeObjectURL(url);
        done();
      };
      image.src = url;
      if (typeof createImageBitmap === "function" && ombPictures.decodesAhead(path)) {
        ++waiting;
        createImageBitmap(blob, ombPictures.BITMAP_OPTIONS).then(function (bitmap) {
          ombPictures.bitmaps[path] = bitmap;
          done();
        }, function () {
          // Decoded from the image when it is asked for.
          done();
        });
      }
    },

    context: function () {
      var gl = ombPictures.gl;
      if (gl && !gl.isContextLost()) return gl;
      var canvas = document.createElement("canvas");
      canvas.width = canvas.height = 1;
      var attributes = { alpha: true, antialias: false, depth: false, stencil: false,
                         premultipliedAlpha: false, preserveDrawingBuffer: false };
      gl = canvas.getContext("webgl2", attributes) || canvas.getContext("webgl", attributes);
      ombPictures.gl = gl;
      return gl;
    },

    // Decodes the picture at `path` into `out` (a byte array) from `at`: `width` x `height`
    // RGBA pixels, rows `pitch` bytes apart. False, said on the console, when it cannot.
    decode: function (path, out, at, width, height, pitch, source) {
      var image = source || ombPictures.bitmaps[path] || ombPictures.images[path];
      if (!image) {
        err("onemorebite: no picture " + path + " in the page");
        return false;
      }
      var w = image.naturalWidth || image.width, h = image.naturalHeight || image.height;
      if (w !== width || h !== height) {
        err("onemorebite: " + path + " is " + w + " x " + h + ", not " + width + " x " + height);
        return false;
      }
      var gl = ombPictures.context();
      if (!gl) {
        err("onemorebite: no WebGL to decode " + path + " with");
        return false;
      }
      var most = gl.getParameter(gl.MAX_TEXTURE_SIZE);
      if (width > most || height > most) {
        err("onemorebite: " + path + " is larger than this browser's textures (" + most + ")");
        return false;
      }
      // An error an earlier picture left must not count against this one.
      while (gl.getError() !== gl.NO_ERROR && !gl.isContextLost()) { /* cleared */ }
      var texture = gl.createTexture();
      var frame = gl.createFramebuffer();
      var ok = false;
      try {
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image);
        gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
        if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE) {
          gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
          // The texture's first row is the picture's top one, and readPixels starts there.
          if (pitch === width * 4) {
            gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE,
                          out.subarray(at, at + pitch * height));
          } else {
            var row = new Uint8Array(width * 4);
            for (var y = 0; y < height; ++y) {
              gl.readPixels(0, y, width, 1, gl.RGBA, gl.UNSIGNED_BYTE, row);
              out.set(row, at + y * pitch);
            }
          }
          ok = gl.getError() === gl.NO_ERROR;
        }
      } finally {
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        gl.deleteFramebuffer(frame);
        gl.deleteTexture(texture);
      }
      if (!ok) err("onemorebite: the browser could not decode " + path);
      return ok;
    },

    // Every picture's path and "WIDTHxHEIGHT SHA-256" of its RGBA pixels as decoded here,
    // both ways (from the image, and from a bitmap decoded ahead), or what each way gave when
    // they differ. The web test compares them with the desktop decoder's.
    digests: function () {
      var paths = Object.keys(ombPictures.images).sort();
      var found = {};
      var digestOf = function (path, source) {
        var width = source.naturalWidth || source.width, height = source.naturalHeight || source.height;
        var pixels = new Uint8Array(width * height * 4);
        if (!ombPictures.decode(path, pixels, 0, width, height, width * 4, source)) {
          return Promise.resolve("undecoded");
        }
        return crypto.subtle.digest("SHA-256", pixels).then(function (digest) {
          return width + "x" + height + " " + Array.prototype.map.call(new Uint8Array(digest),
            function (b) { return (b < 16 ? "0" : "") + b.toString(16); }).join("");
        });
      };
      return paths.reduce(function (chain, path) {
        var image = ombPictures.images[path];
        var fromImage;
        return chain.then(function () { return digestOf(path, image); }).then(function (d) {
          fromImage = d;
          // From the file's bytes, as the pictures decoded ahead are.
          return fetch(image.src).then(function (r) { return r.blob(); }).then(function (blob) {
            return createImageBitmap(blob, ombPictures.BITMAP_OPTIONS);
          });
        }).then(function (bitmap) {
          return digestOf(path, bitmap).then(function (d) {
            bitmap.close();
            return d;
          });
        }).then(function (fromBitmap) {
          found[path] = fromImage === fromBitmap ? fromImage
                                                 : "image " + fromImage + ", bitmap " + fromBitmap;
        });
      }, Promise.resolve()).then(function () { return found; });
    }
  },

  omb_decode_picture__deps: ["$ombPictures"],
  omb_decode_picture: function (path, out, width, height, pitch) {
    var name = UTF8ToString(path);
    ombPictures.noteAsked(name);
    var ok = ombPictures.decode(name, HEAPU8, out, width, height, pitch);
    ombPictures.closeBitmap(name);
    return ok ? 1 : 0;
  }
});
