#!/usr/bin/python3
"""Lays out the web site of the game: the page, the WebAssembly module, and the assets of the
desktop build packed into one preloaded file, with the fonts cut down to the characters the
content uses. Every file gets a gzip copy beside it for servers that can send it compressed.

    make_site.py --assets build/assets --module build-web/cmake/bin --page host/web
                 --sources . --out build-web/site [--limit-mb 20]

Needs Debian's python3-fonttools (run with /usr/bin/python3) and emscripten's file packager.
"""

import argparse
import concurrent.futures
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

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

# Files of the page itself.
PAGE_FILES = ["index.html", "page.js"]
MODULE_FILES = ["onemorebite.js", "onemorebite.wasm"]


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


def cut_font(path, index, chars, out_path):
    """Writes the face with only the glyphs of `chars` (and what their layout needs)."""
    options = subset.Options()
    options.font_number = index
    options.layout_features = ["*"]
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


def stage_assets(asset_root, source_root, stage):
    if os.path.exists(stage):
        shutil.rmtree(stage)
    shutil.copytree(asset_root, stage)
    chars = content_characters(asset_root, source_root)
    covered = set()
    for pattern, name in WEB_FONTS:
        path, index = match_font(pattern)
        face = load_face(path, index)
        cmap = face.getBestCmap()
        have = {c for c in chars if ord(c) in cmap}
        covered |= have
        cut_font(path, index, have, os.path.join(stage, name))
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


def pack(stage, out):
    data = os.path.join(out, "assets.data")
    script = os.path.join(out, "assets.js")
    subprocess.run([sys.executable, FILE_PACKAGER, data,
                    "--preload", stage + "@/assets", "--js-output=" + script],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def compress(out):
    sizes = {}
    for name in sorted(os.listdir(out)):
        path = os.path.join(out, name)
        if name.endswith(".gz") or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            raw = f.read()
        packed = gzip.compress(raw, compresslevel=9, mtime=0)
        if len(packed) < len(raw):
            with open(path + ".gz", "wb") as f:
                f.write(packed)
        elif os.path.exists(path + ".gz"):
            os.remove(path + ".gz")
        sizes[name] = {"bytes": len(raw), "download": min(len(raw), len(packed))}
    return sizes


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
    if missing:
        print("make_site: no font has %s" % "".join(missing), file=sys.stderr)

    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    for name in PAGE_FILES:
        shutil.copy(os.path.join(args.page, name), out)
    for name in MODULE_FILES:
        source = os.path.join(args.module, name)
        if not os.path.exists(source):
            fail("missing " + source + ": build the web module first")
        shutil.copy(source, out)
    pack(stage, out)
    sizes = compress(out)

    total = sum(s["bytes"] for s in sizes.values())
    download = sum(s["download"] for s in sizes.values())
    fonts = sum(os.path.getsize(os.path.join(stage, name)) for _, name in WEB_FONTS)
    summary = {"files": sizes, "bytes": total, "download": download,
               "fontBytes": fonts, "characters": char_count}
    with open(os.path.join(os.path.dirname(out), "site-size.json"), "w") as f:
        json.dump(summary, f, indent=1)
    mb = 1024 * 1024
    print("make_site: %s: %.1f MB, %.1f MB to download compressed (fonts %.1f MB, %d characters)"
          % (out, total / mb, download / mb, fonts / mb, char_count))
    if download > args.limit_mb * mb:
        fail("the site is %.1f MB to download, more than %.0f MB" % (download / mb, args.limit_mb))


if __name__ == "__main__":
    main()
