#!/usr/bin/python3
"""Lays out the web site of the game: the page, the WebAssembly module, and the assets of the
desktop build in packs (those of the first screens, loaded before the game starts, and those
fetched after its first frame), with the fonts cut down to the characters the content uses
and the sounds as Ogg Vorbis; the web app's manifest and icons, and the service worker that keeps the site
for offline play. Every file but the page's address (index.html), the manifest and the
service worker is named by its content's hash (name.HASH.ext), so that a server may let
browsers keep it for good. Every file gets a gzip and a brotli copy beside it for servers
that can send it compressed.

    make_site.py --assets build/assets --module build-web/cmake/bin --page host/web
                 --sources . --out build-web/site [--limit-mb 20]

Needs Debian's python3-fonttools and python3-brotli (run with /usr/bin/python3), oggenc
(vorbis-tools) and emscripten's file packager.
"""

import argparse
import concurrent.futures
import fnmatch
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

import brotli
from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

FILE_PACKAGER = "/usr/share/emscripten/tools/file_packager.py"

# The installed faces the engine's font table stands the game's font files in with, and the
# names the page carries their cut-down copies under (the engine's web font table).
WEB_FONTS = [
    ("Noto Sans CJK JP:style=Medium", "fonts/web/NotoSansCJK-JP.otf"),
    ("Noto Sans CJK TC:style=Medium", "fonts/web/NotoSansCJK-TC.otf"),
]
EMOJI_FONT = ("Noto Color Emoji", "fonts/web/NotoColorEmoji.ttf")

# The traditional face cut down to what the language choice asks in every language (the one
# text in that face a player of another language meets), for the first screens; the whole
# face comes in a later pack.
TRADITIONAL_FONT = "fonts/web/NotoSansCJK-TC.otf"
TRADITIONAL_STAND_IN = "fonts/web/NotoSansCJK-TC-start.otf"
LANGUAGE_PROMPT = re.compile(r'kPrompt = "((?:[^"\\\n]|\\.)*)"')
PROMPT_SOURCE = "game/shell/StartScene.cpp"

MODULE_FILES = ["onemorebite.js", "onemorebite.wasm"]
# Pictures of the desktop build the game never loads in a page: the desktop's icons and launch
# picture (the page draws its own loading screen), the web app's icons (beside the page), and
# the art generator's cache of what it drew.
NOT_IN_PACKAGE = ["artworks/icons", "artworks/web", "artworks/launch.png", "artworks/.cache"]

# The packs of the assets, each a file of its own (emscripten's file packager): a file goes
# into the first pack whose patterns it matches, else into "assets". The page loads "assets",
# the pack of the device's language and, for a Chinese one, the traditional font before the
# game starts, and the rest after the game's first frame; the game waits for a pack where a
# scene needs it (game/shell/GameScenes.cpp names them).
PACKS = [
    ("game", ["artworks/Death-1.*", "artworks/*/Death-1.*", "sound/bgm_game.*"]),
    ("records", ["artworks/Food-8.*", "artworks/Record-*", "artworks/*/Food-8.*",
                 "artworks/*/Record-*", "sound/bgm_record.*"]),
    ("font-tc", [TRADITIONAL_FONT]),
    ("lang-ja", ["artworks/ja/*"]),
    ("lang-en", ["artworks/en/*"]),
    ("lang-zh", ["artworks/zh/*"]),
    ("lang-sh", ["artworks/sh/*"]),
]
FIRST_PACK = "assets"
# Sounds go as Ogg Vorbis at this quality (oggenc -q; about 96 kbit/s for the music).
VORBIS_QUALITY = "3"
SOUND_CATALOGUE = "config/config_sound.json"
WEB_ICONS = ["icon_32.png", "icon_192.png", "icon_512.png", "icon_maskable_512.png"]
# The page's texts: these keys of every string table.
PAGE_TEXT_KEYS = re.compile(r"^TEXT_WEB_|^TEXT_APP_NAME$")
TABLES = {"en": "en", "ja": "ja", "zh": "zh-Hant", "sh": "zh-Hans"}
THEME_COLOUR = "#f7b27a"
BACKGROUND_COLOUR = "#ffe2b5"
HASH_DIGITS = 10


def fail(message):
    print("make_site: " + message, file=sys.stderr)
    sys.exit(1)


def match_font(pattern):
    """The file and face index fontconfig picks for a pattern, as the desktop game does."""
    out = subprocess.run(["fc-match", "-f", "%{file}\n%{index}", pattern],
                         check=True, capture_output=True, text=True).stdout.split("\n")
    return out[0], int(out[1] or 0)


STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def content_characters(asset_root, source_root):
    """Every character the game can show: the string tables, the food data, the sound and
    other configuration files, the texts written in the code, and printable ASCII."""
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for folder in ("locale", "data", "config"):
        for dirpath, _, names in os.walk(os.path.join(asset_root, folder)):
            for name in names:
                if name.endswith((".json", ".xml", ".txt")):
                    with open(os.path.join(dirpath, name), encoding="utf-8",
                              errors="ignore") as f:
                        chars.update(f.read())
    for folder in ("game", "engine"):
        for dirpath, _, names in os.walk(os.path.join(source_root, folder)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(dirpath, name), encoding="utf-8",
                              errors="ignore") as f:
                        for literal in STRING_LITERAL.findall(f.read()):
                            chars.update(c for c in literal if ord(c) > 0x7F)
    return {c for c in chars if c.isprintable() or c in "\u3000"}


def load_face(path, index):
    if path.lower().endswith((".ttc", ".otc")):
        return TTCollection(path).fonts[index]
    return TTFont(path)


# The engine draws text glyph by glyph through the character map, with no shaping and no
# vertical text: the layout tables, and the glyph variants only they reach (vertical forms,
# other regions' shapes), half of a cut face, would never be read.
UNUSED_FONT_TABLES = ["GSUB", "GPOS", "GDEF", "BASE", "JSTF", "vhea", "vmtx", "VORG"]


def cut_font(path, index, chars, out_path):
    """Writes the face with only the glyphs of `chars`."""
    options = subset.Options()
    options.font_number = index
    options.layout_features = []
    options.drop_tables += UNUSED_FONT_TABLES
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    font = subset.load_font(path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(font)
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    subset.save_font(font, out_path, options)


def recompress_pictures(stage, cache, jobs=4):
    """Packs every PNG tighter with optipng, losslessly and keeping 8-bit RGBA (the pictures
    decode to the same pixels, and faster). Each result is kept in `cache` under the
    original's hash, so an unchanged picture is not packed again."""
    os.makedirs(cache, exist_ok=True)
    pictures = []
    for dirpath, _, names in os.walk(stage):
        pictures += [os.path.join(dirpath, n) for n in names if n.endswith(".png")]

    def pack_one(path):
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        packed = os.path.join(cache, digest + ".png")
        if not os.path.exists(packed):
            partial = packed + ".part"
            subprocess.run(["optipng", "-quiet", "-o2", "-nc", "-nb", "-np", "-nx", "-clobber",
                            "-out", partial, path], check=True)
            os.replace(partial, packed)
        if os.path.getsize(packed) < os.path.getsize(path):
            shutil.copyfile(packed, path)

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        list(pool.map(pack_one, pictures))


def encode_sounds(stage, cache, jobs=4):
    """Every WAV of the stage becomes Ogg Vorbis (the web's mixer decodes it; a tenth of the
    bytes), and the stage's sound catalogue names the new files. Each result is kept in
    `cache` under the original's hash."""
    os.makedirs(cache, exist_ok=True)
    waves = []
    for dirpath, _, names in os.walk(stage):
        waves += [os.path.join(dirpath, n) for n in names if n.lower().endswith(".wav")]

    def encode_one(path):
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        encoded = os.path.join(cache, "%s-q%s.ogg" % (digest, VORBIS_QUALITY))
        if not os.path.exists(encoded):
            partial = encoded + ".part"
            subprocess.run(["oggenc", "--quiet", "-q", VORBIS_QUALITY, "-o", partial, path],
                           check=True)
            os.replace(partial, encoded)
        shutil.copyfile(encoded, os.path.splitext(path)[0] + ".ogg")
        os.remove(path)

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        list(pool.map(encode_one, waves))
    catalogue = os.path.join(stage, SOUND_CATALOGUE)
    with open(catalogue, encoding="utf-8") as f:
        sounds = json.load(f)
    for group in sounds.values():
        for entry in group if isinstance(group, list) else []:
            name = entry.get("file", "") if isinstance(entry, dict) else ""
            if name.lower().endswith(".wav"):
                entry["file"] = os.path.splitext(name)[0] + ".ogg"
            if name and not os.path.isfile(os.path.join(stage, entry["file"])):
                fail("%s names %s, which the site does not carry" % (SOUND_CATALOGUE, name))
    with open(catalogue, "w", encoding="utf-8") as f:
        json.dump(sounds, f, ensure_ascii=False, indent=2)
        f.write("\n")
    return len(waves)


def prompt_characters(source_root):
    """The characters of the language choice's prompt, which asks in every language."""
    with open(os.path.join(source_root, PROMPT_SOURCE), encoding="utf-8") as f:
        found = LANGUAGE_PROMPT.search(f.read())
    if not found:
        fail("%s has no kPrompt: the language choice's font cannot be cut" % PROMPT_SOURCE)
    return set(found.group(1).replace("\\n", "")) | set(chr(c) for c in range(0x20, 0x7F))


def stage_assets(asset_root, source_root, stage):
    if os.path.exists(stage):
        shutil.rmtree(stage)
    shutil.copytree(asset_root, stage)
    for name in NOT_IN_PACKAGE:
        path = os.path.join(stage, name)
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)
    chars = content_characters(asset_root, source_root)
    covered = set()
    for pattern, name in WEB_FONTS:
        path, index = match_font(pattern)
        face = load_face(path, index)
        cmap = face.getBestCmap()
        have = {c for c in chars if ord(c) in cmap}
        covered |= have
        cut_font(path, index, have, os.path.join(stage, name))
        if name == TRADITIONAL_FONT:
            prompt = {c for c in prompt_characters(source_root) if ord(c) in cmap}
            cut_font(path, index, prompt, os.path.join(stage, TRADITIONAL_STAND_IN))
    # Colour emoji only when some text needs a character the text fonts lack.
    missing = chars - covered
    if missing:
        path, index = match_font(EMOJI_FONT[0])
        cmap = load_face(path, index).getBestCmap()
        emoji = {c for c in missing if ord(c) in cmap}
        if emoji:
            cut_font(path, index, emoji, os.path.join(stage, EMOJI_FONT[1]))
        missing -= emoji
    return len(chars), sorted(missing)


def pack_of(relative):
    for name, patterns in PACKS:
        if any(fnmatch.fnmatchcase(relative, p) for p in patterns):
            return name
    return FIRST_PACK


def pack(stage, out):
    """Writes each pack's NAME.data and its loader NAME.js; returns the packs' names with
    their files."""
    folders = os.path.join(os.path.dirname(out), "packs")
    if os.path.exists(folders):
        shutil.rmtree(folders)
    members = {}
    for dirpath, _, names in os.walk(stage):
        for n in names:
            path = os.path.join(dirpath, n)
            relative = os.path.relpath(path, stage).replace(os.sep, "/")
            name = pack_of(relative)
            members.setdefault(name, []).append(relative)
            target = os.path.join(folders, name, relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            os.link(path, target)
    empty = [name for name, _ in PACKS if name not in members]
    if empty:
        fail("no file of the assets goes into " + ", ".join(empty))

    def pack_one(name):
        subprocess.run([sys.executable, FILE_PACKAGER, os.path.join(out, name + ".data"),
                        "--preload", os.path.join(folders, name) + "@/assets",
                        "--js-output=" + os.path.join(out, name + ".js")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(pack_one, sorted(members)))
    return {name: sorted(files) for name, files in members.items()}


def content_name(out, name):
    """Renames out/name to name.HASH.ext; returns the new name."""
    path = os.path.join(out, name)
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:HASH_DIGITS]
    stem, ext = os.path.splitext(name)
    named = "%s.%s%s" % (stem, digest, ext)
    os.replace(path, os.path.join(out, named))
    return named


def page_texts(asset_root, page_source):
    """The page's own texts, table by table; every key page.js names must be in each."""
    texts = {}
    for table in TABLES:
        path = os.path.join(asset_root, "locale", "localized_%s.json" % table)
        with open(path, encoding="utf-8") as f:
            strings = json.load(f)
        texts[table] = {k: v for k, v in strings.items()
                        if PAGE_TEXT_KEYS.match(k) and isinstance(v, str)}
    named = set(re.findall(r'"(TEXT_WEB_[A-Z0-9_]+)"', page_source)) | set(texts["en"])
    missing = sorted(k for k in named if any(k not in t for t in texts.values()))
    if missing:
        fail("string tables of %s without %s" % (asset_root, ", ".join(missing)))
    return texts


def manifest(texts, icons):
    """The web app's manifest: English by default, the other tables as translations (for the
    browsers that read them)."""
    def names(table):
        name = texts[table].get("TEXT_APP_NAME", "One More Bite")
        return {"name": name, "short_name": name}
    document = dict(names("en"))
    document.update({
        "id": "./",
        "start_url": "./",
        "scope": "./",
        "lang": "en",
        "display": "standalone",
        "orientation": "portrait",
        "theme_color": THEME_COLOUR,
        "background_color": BACKGROUND_COLOUR,
        "icons": [
            {"src": icons["icon_192.png"], "sizes": "192x192", "type": "image/png",
             "purpose": "any"},
            {"src": icons["icon_512.png"], "sizes": "512x512", "type": "image/png",
             "purpose": "any"},
            {"src": icons["icon_maskable_512.png"], "sizes": "512x512", "type": "image/png",
             "purpose": "maskable"},
        ],
        "translations": {TABLES[t]: names(t) for t in TABLES if t != "en"},
    })
    return json.dumps(document, ensure_ascii=False, indent=1) + "\n"


SERVICE_WORKER = """// The offline copy of One More Bite: every file of this version of the site, kept under
// the version's name. A new version is fetched on the next visit and waits until no tab
// runs this one (no skipWaiting, no claim), so a running game never changes under the
// player; then the old copy goes.
"use strict";
var VERSION = "omb-%(version)s";
var FILES = %(files)s;

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(VERSION).then(function (cache) { return cache.addAll(FILES); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf("omb-") === 0 && k !== VERSION; })
      .map(function (k) { return caches.delete(k); }));
  }));
});

// The kept copy first; the network for what it does not hold. The page is the same at every
// address of the site (its parameters are read by the page).
self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  var key = request.mode === "navigate" ? "./" : request;
  event.respondWith(caches.open(VERSION).then(function (cache) {
    return cache.match(key, { ignoreSearch: request.mode === "navigate" });
  }).then(function (kept) { return kept || fetch(request); }));
});
"""


def lay_out_page(args, out, packs):
    """Names the files by their content, writes page.js with their names and the texts,
    index.html, the manifest and the service worker."""
    pack_files = [n + ext for n in sorted(packs) for ext in (".data", ".js")]
    sizes = {name: os.path.getsize(os.path.join(out, name))
             for name in ["onemorebite.wasm"] + [n + ".data" for n in packs]}
    files = {}
    for name in ["onemorebite.wasm", "onemorebite.js"] + pack_files + WEB_ICONS:
        files[name] = content_name(out, name)
    # The later packs in the order the page fetches them when the game asks for none.
    later = [name for name, _ in PACKS if name in packs]
    with open(os.path.join(args.page, "page.js"), encoding="utf-8") as f:
        page = f.read()
    texts = page_texts(args.assets, page)
    for mark, value in (("/*@FILES@*/{}", dict(files, sizes=sizes, later=later)),
                        ("/*@TEXTS@*/{}", texts)):
        if mark not in page:
            fail("page.js has no " + mark)
        page = page.replace(mark, json.dumps(value, ensure_ascii=False, sort_keys=True))
    with open(os.path.join(out, "page.js"), "w", encoding="utf-8") as f:
        f.write(page)
    files["page.js"] = content_name(out, "page.js")
    with open(os.path.join(args.page, "index.html"), encoding="utf-8") as f:
        html = f.read()
    for mark, name in (("@PAGEJS@", "page.js"), ("@ICON32@", "icon_32.png"),
                       ("@ICON192@", "icon_192.png")):
        html = html.replace(mark, files[name])
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(html)
    with open(os.path.join(out, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        f.write(manifest(texts, files))
    kept = ["./", "manifest.webmanifest"] + sorted(files.values())
    version = hashlib.sha256("\n".join(kept).encode()).hexdigest()[:HASH_DIGITS]
    with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as f:
        f.write(SERVICE_WORKER % {"version": version, "files": json.dumps(kept)})
    with open(os.path.join(os.path.dirname(out), "site-files.json"), "w", encoding="utf-8") as f:
        json.dump({"version": version, "files": files, "packs": packs}, f, indent=1)
    return files


def first_packs(table):
    """The packs a page on a device of this language loads before the game starts (page.js
    picks the same)."""
    packs = [FIRST_PACK, "lang-" + table]
    if table in ("zh", "sh"):
        packs.append("font-tc")
    return packs


def first_visit_bytes(sizes, files, table):
    """What a first visit downloads before the game's first frame: the page, its script, the
    module and the first packs (the icons come too)."""
    names = ["index.html", "manifest.webmanifest", files["page.js"], files["onemorebite.js"],
             files["onemorebite.wasm"], files["icon_32.png"], files["icon_192.png"]]
    for pack_name in first_packs(table):
        names += [files[pack_name + ".data"], files[pack_name + ".js"]]
    return sum(sizes[n]["download"] for n in names)


def compress(out, jobs=4):
    """Writes a gzip copy (.gz) and a brotli copy (.br) beside every file they make smaller,
    for servers that send what the browser accepts; the download of each file is its
    smallest form."""
    names = [n for n in sorted(os.listdir(out))
             if not n.endswith((".gz", ".br")) and os.path.isfile(os.path.join(out, n))]

    def copy_one(name):
        path = os.path.join(out, name)
        with open(path, "rb") as f:
            raw = f.read()
        smallest = len(raw)
        for suffix, packed in ((".gz", gzip.compress(raw, compresslevel=9, mtime=0)),
                               (".br", brotli.compress(raw, quality=11))):
            if len(packed) < len(raw):
                with open(path + suffix, "wb") as f:
                    f.write(packed)
                smallest = min(smallest, len(packed))
            elif os.path.exists(path + suffix):
                os.remove(path + suffix)
        return name, {"bytes": len(raw), "download": smallest}

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return dict(pool.map(copy_one, names))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--assets", required=True, help="the desktop build's asset root")
    parser.add_argument("--module", required=True, help="folder of onemorebite.js and .wasm")
    parser.add_argument("--page", required=True, help="folder of index.html and page.js")
    parser.add_argument("--sources", required=True, help="the checkout (for texts in code)")
    parser.add_argument("--out", required=True, help="the site folder to write")
    parser.add_argument("--limit-mb", type=float, default=20.0,
                        help="largest download allowed, in MB (default 20)")
    args = parser.parse_args()

    if not os.path.isdir(os.path.join(args.assets, "artworks")):
        fail(args.assets + " has no artworks/: build the desktop assets first")
    out = os.path.abspath(args.out)
    stage = os.path.join(os.path.dirname(out), "stage", "assets")
    char_count, missing = stage_assets(args.assets, args.sources, stage)
    recompress_pictures(stage, os.path.join(os.path.dirname(out), "png-cache"))
    encode_sounds(stage, os.path.join(os.path.dirname(out), "sound-cache"))
    if missing:
        print("make_site: no font has %s" % "".join(missing), file=sys.stderr)

    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    for name in MODULE_FILES:
        source = os.path.join(args.module, name)
        if not os.path.exists(source):
            fail("missing " + source + ": build the web module first")
        shutil.copy(source, out)
    for name in WEB_ICONS:
        source = os.path.join(args.assets, "artworks", "web", name)
        if not os.path.exists(source):
            fail("missing " + source + ": build the desktop assets first")
        shutil.copy(source, out)
    packs = pack(stage, out)
    files = lay_out_page(args, out, packs)
    sizes = compress(out)

    total = sum(s["bytes"] for s in sizes.values())
    download = sum(s["download"] for s in sizes.values())
    fonts = sum(os.path.getsize(os.path.join(stage, name)) for _, name in WEB_FONTS)
    first = {table: first_visit_bytes(sizes, files, table) for table in TABLES}
    summary = {"files": sizes, "bytes": total, "download": download, "firstDownload": first,
               "fontBytes": fonts, "characters": char_count}
    with open(os.path.join(os.path.dirname(out), "site-size.json"), "w") as f:
        json.dump(summary, f, indent=1)
    mb = 1024 * 1024
    print("make_site: %s: %.1f MB, %.1f MB to download compressed (fonts %.1f MB, %d characters)"
          % (out, total / mb, download / mb, fonts / mb, char_count))
    print("make_site: before the game starts a first visit downloads %s"
          % ", ".join("%.1f MB (%s)" % (first[t] / mb, t) for t in TABLES))
    if download > args.limit_mb * mb:
        fail("the site is %.1f MB to download, more than %.0f MB" % (download / mb, args.limit_mb))


if __name__ == "__main__":
    main()
