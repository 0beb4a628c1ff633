// onemorebite-artgen: draws the game's sprite atlases and picture files from art/*.art.
//
//   onemorebite-artgen --art DIR --out DIR [--data FILE] [--jobs N] [--force] [--stamp FILE]
//   onemorebite-artgen --art DIR [--data FILE] --list
//   onemorebite-artgen --sheet ARTWORKS_DIR [--lang zh|sh|en] [--filter TEXT] OUT.png
//   onemorebite-artgen --food-sheet ARTWORKS_DIR --data FILE [--lang zh|sh|en] [--group N] OUT.png

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/artgen/Generator.h"
#include "tools/artgen/Sheet.h"

namespace {

int usage(const char* msg) {
    if (msg)
        std::fprintf(stderr, "onemorebite-artgen: %s\n", msg);
    std::fprintf(stderr,
                 "usage: onemorebite-artgen --art DIR --out DIR [--data FILE] [--jobs N] "
                 "[--force] [--stamp FILE] [--quiet]\n"
                 "       onemorebite-artgen --art DIR [--data FILE] --list\n"
                 "       onemorebite-artgen --sheet ARTWORKS_DIR [--lang zh|sh|en] [--filter TEXT] "
                 "OUT.png\n"
                 "       onemorebite-artgen --food-sheet ARTWORKS_DIR --data FILE "
                 "[--lang zh|sh|en] [--group N] OUT.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    artgen::Generator::Options opt;
    std::string stamp, sheetDir, lang, filter, sheetOut;
    bool list = false, sheet = false, foodSheet = false;
    int group = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--art" && (v = value())) {
            opt.artDir = v;
        } else if (a == "--out" && (v = value())) {
            opt.outDir = v;
        } else if (a == "--data" && (v = value())) {
            opt.dataFile = v;
        } else if (a == "--jobs" && (v = value())) {
            opt.jobs = std::atoi(v);
        } else if (a == "--stamp" && (v = value())) {
            stamp = v;
        } else if (a == "--force") {
            opt.force = true;
        } else if (a == "--quiet") {
            opt.quiet = true;
        } else if (a == "--list") {
            list = true;
        } else if (a == "--sheet" && (v = value())) {
            sheet = true;
            sheetDir = v;
        } else if (a == "--food-sheet" && (v = value())) {
            sheet = foodSheet = true;
            sheetDir = v;
        } else if (a == "--group" && (v = value())) {
            group = std::atoi(v);
        } else if (a == "--lang" && (v = value())) {
            lang = v;
        } else if (a == "--filter" && (v = value())) {
            filter = v;
        } else if (a == "--help" || a == "-h") {
            return usage(nullptr);
        } else if (sheet && a[0] != '-' && sheetOut.empty()) {
            sheetOut = a;
        } else {
            return usage(("bad argument " + a).c_str());
        }
    }
    std::string error;
    if (sheet) {
        if (sheetOut.empty())
            return usage("--sheet needs an output file");
        if (lang == "ja")
            lang.clear();
        if (!lang.empty() && lang != "zh" && lang != "sh" && lang != "en")
            return usage("--lang is zh, sh or en");
        int count = 0;
        if (foodSheet) {
            // The names label the pictures, in the language of the data file given.
            std::vector<artgen::CatalogueFood> foods;
            if (opt.dataFile.empty())
                return usage("--food-sheet needs --data");
            if (!artgen::readCatalogue(opt.dataFile, foods, error) ||
                !artgen::makeFoodSheet(sheetDir, foods, group, lang.empty() ? "ja" : lang, sheetOut,
                                       count, error)) {
                std::fprintf(stderr, "onemorebite-artgen: %s\n", error.c_str());
                return 1;
            }
            std::printf("%s: %d foods\n", sheetOut.c_str(), count);
            return 0;
        }
        if (!artgen::makeSheet(sheetDir, lang, filter, sheetOut, count, error)) {
            std::fprintf(stderr, "onemorebite-artgen: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s: %d pictures\n", sheetOut.c_str(), count);
        return 0;
    }
    if (opt.artDir.empty())
        return usage("--art is required");
    if (!list && opt.outDir.empty())
        return usage("--out is required");

    auto t0 = std::chrono::steady_clock::now();
    artgen::Generator gen(opt);
    if (!gen.load(error)) {
        std::fprintf(stderr, "onemorebite-artgen: error: %s\n", error.c_str());
        return 1;
    }
    if (list) {
        for (const auto& p : gen.pictures()) {
            std::printf("%s\t%s\t%dx%d%s\n", p.atlas.empty() ? "(file)" : p.atlas.c_str(),
                        p.name.c_str(), p.width, p.height, p.localised ? "\tlocalised" : "");
        }
        return 0;
    }
    artgen::Generator::Result result;
    if (!gen.run(result, error)) {
        std::fprintf(stderr, "onemorebite-artgen: error: %s\n", error.c_str());
        return 1;
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!opt.quiet) {
        std::printf(
            "artgen: %zu pictures, %d atlases drawn, %d up to date, %.1f MiB of pages, "
            "%.1f s\n",
            gen.pictures().size(), result.built, result.skipped,
            result.pageBytes / (1024.0 * 1024.0), secs);
    }
    if (!stamp.empty()) {
        std::ofstream s(stamp);
        s << "ok\n";
    }
    return 0;
}
