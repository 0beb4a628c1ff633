// onemorebite-artgen: draws the game's sprite atlases and picture files from art/*.art.
//
//   onemorebite-artgen --art DIR --out DIR [--data FILE] [--jobs N] [--force] [--stamp FILE]
//   onemorebite-artgen --art DIR [--data FILE] --list
//   onemorebite-artgen --sheet ARTWORKS_DIR [--lang zh-TW|zh-CN|en] [--filter TEXT] OUT.png
//   onemorebite-artgen --food-sheet ARTWORKS_DIR --data FILE [--lang zh-TW|zh-CN|en] [--group N]
//   OUT.png

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "tools/artgen/Generator.h"
#include "tools/artgen/Sheet.h"
#include "tools/cli/CommandLine.h"

// Runs in one of three modes chosen by the options: a contact sheet, a listing of the sources, or
// a full build. The sheet modes read finished artworks and return before a Generator is made,
// while listing and building share the same load step. The exit code is 2 for a bad command line,
// 1 when reading or drawing fails and 0 otherwise.
int main(int argc, char** argv) {
    artgen::Generator::Options opt;
    std::string stamp, sheetDir, foodSheetDir, lang, filter, sheetOut;
    bool list = false;
    int group = 0;
    CLI::App app(
        "Draws the game's sprite atlases and picture files from art/*.art, or a sheet of "
        "what it drew.",
        "onemorebite-artgen");
    app.add_option("--art", opt.artDir, "the folder of *.art sources")->option_text("DIR");
    app.add_option("--out", opt.outDir, "where the atlases and pictures go")->option_text("DIR");
    app.add_option("--data", opt.dataFile, "the food data file whose foods get pictures")
        ->option_text("FILE");
    // 0 stays allowed because it is the default and means one thread per core.
    app.add_option("--jobs", opt.jobs, "atlases drawn at once (default: one per core)")
        ->check(CLI::Range(0, 256));
    app.add_option("--stamp", stamp, "a file touched when the run succeeded")->option_text("FILE");
    app.add_flag("--force", opt.force, "redraw every atlas, even those up to date");
    app.add_flag("--quiet", opt.quiet, "no line per atlas");
    app.add_flag("--list", list, "list every picture the sources make");
    auto* sheetOption = app.add_option("--sheet", sheetDir,
                                       "draw a sheet of the pictures in "
                                       "ARTWORKS_DIR into OUT.png")
                            ->option_text("ARTWORKS_DIR");
    auto* foodSheetOption =
        app.add_option("--food-sheet", foodSheetDir,
                       "draw the contact sheet of every food of --data into OUT.png")
            ->option_text("ARTWORKS_DIR");
    // The parser refuses both sheet options together, so at most one of the two directories is set
    // when the mode is worked out below.
    sheetOption->excludes(foodSheetOption);
    app.add_option("--lang", lang, "the language of a sheet: ja (default), zh-TW, zh-CN or en")
        ->check(CLI::IsMember({"ja", "zh-TW", "zh-CN", "en"}));
    app.add_option("--filter", filter, "a sheet keeps the names holding TEXT")->option_text("TEXT");
    app.add_option("--group", group, "a food sheet of one group only")->check(CLI::Range(0, 7));
    // This positional cannot be marked as required, since only the sheet modes take it. The two
    // checks on sheetOut below do that work for each mode.
    app.add_option("sheet", sheetOut, "the sheet to write")->option_text("OUT.png");
    // The result -1 means go on, and 0 is a real exit code (after --help or --version), so the
    // test must be >= 0 and not a test for nonzero.
    if (int code = tools::parseCommandLine(app, argc, argv); code >= 0) {
        return code;
    }
    const bool foodSheet = !foodSheetDir.empty();
    const bool sheet = foodSheet || !sheetDir.empty();
    // From here on sheetDir is the artworks directory in both sheet modes.
    if (foodSheet) {
        sheetDir = foodSheetDir;
    }
    // The parser accepts a stray word as the positional in every mode, so a build or a listing has
    // to refuse it here.
    if (!sheet && !sheetOut.empty()) {
        return tools::usageError(app, "bad argument " + sheetOut);
    }
    auto usage = [&](const char* message) { return tools::usageError(app, message); };
    std::string error;
    if (sheet) {
        if (sheetOut.empty())
            return usage("--sheet needs an output file");
        // The language's picture folder: none for Japanese, zh/, sh/ or en/.
        const std::map<std::string, std::string> folders = {
            {"", ""}, {"ja", ""}, {"zh-TW", "zh"}, {"zh-CN", "sh"}, {"en", "en"}};
        // From here on lang holds a folder name, not a language code. at() throws on an unknown
        // key; the IsMember check on --lang and the entry for the empty default keep that from
        // happening, so a new language must be added in both places.
        lang = folders.at(lang);
        int count = 0;
        if (foodSheet) {
            // The names label the pictures, in the language of the data file given.
            std::vector<artgen::CatalogueFood> foods;
            if (opt.dataFile.empty())
                return usage("--food-sheet needs --data");
            // The sheet is drawn only if the catalogue could be read, and both calls fill the same
            // error text. An empty folder name means Japanese, which has to be spelled "ja" as a
            // font name.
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
    // Listing writes no files, so it is the one mode past this point that can do without --out.
    if (!list && opt.outDir.empty())
        return usage("--out is required");

    // The clock starts before load, so the time in the summary covers reading and expanding the
    // sources as well as drawing.
    auto t0 = std::chrono::steady_clock::now();
    artgen::Generator gen(opt);
    if (!gen.load(error)) {
        std::fprintf(stderr, "onemorebite-artgen: error: %s\n", error.c_str());
        return 1;
    }
    // Listing comes after load, so broken sources fail here just as in a build. Columns are
    // separated by tabs, and the last one is there only for localised pictures.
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
        // Page memory is turned from bytes into MiB: one 1024 x 1024 RGBA page is 4194304 bytes
        // and shows as 4.0.
        std::printf(
            "artgen: %zu pictures, %d atlases drawn, %d up to date, %.1f MiB of pages, "
            "%.1f s\n",
            gen.pictures().size(), result.built, result.skipped,
            result.pageBytes / (1024.0 * 1024.0), secs);
    }
    // Reached only after a successful run, even one that drew nothing, so a failed run leaves an
    // earlier stamp as it was. Opening the stream truncates the file, and writing to it renews its
    // time.
    if (!stamp.empty()) {
        std::ofstream s(stamp);
        s << "ok\n";
    }
    return 0;
}
