#include "tools/artgen/Generator.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "tools/artgen/ArtSource.h"
#include "tools/artgen/Atlas.h"
#include "tools/artgen/Catalogue.h"
#include "tools/artgen/Renderer.h"

namespace fs = std::filesystem;

namespace artgen {

namespace {

// The cores this process may run on (taskset, a container's share), not all the machine has.
int usableCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return std::max(1, CPU_COUNT(&allowed));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

namespace {

// Bump when the drawing code changes what it draws, so every atlas is rebuilt.
const char* const kGeneratorVersion = "artgen 8";

// Passing an earlier result as h continues that hash, so hashing "a" and then "b" equals hashing
// "ab" in one call.
uint64_t fnv1a(const std::string& s, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A file that cannot be opened reads as empty text, which callers use to treat a missing stamp or
// manifest like an empty one.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool writeFile(const fs::path& p, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary);
    out << text;
    // Closing flushes the buffered text, so the check below also catches a failure at that last
    // step. A directory that could not be created shows up here too, as a failed open.
    out.close();
    if (!out) {
        error = "cannot write " + p.string();
        return false;
    }
    return true;
}

// A picture drawn exactly like one in an atlas before it joins that atlas, where it shares
// the frame, and the pixels are held once. The game finds it there as long as that atlas is
// loaded wherever the picture's own is (the home and game atlases are loaded by every scene;
// the record scene's own atlases come after them in the sources).
void shareAcrossAtlases(std::vector<Picture>& pictures) {
    std::map<std::string, std::string> atlasOf;  // drawing -> the first atlas holding it
    for (auto& p : pictures) {
        // Plain pictures keep their own file and are never moved into an atlas.
        if (p.atlas.empty())
            continue;
        Picture drawing = p;
        drawing.name = drawing.atlas = "";
        // Name and atlas are blanked so that only the drawing itself is compared. If A holds a
        // drawing first and B repeats it, B's picture moves to A, where buildUnit can merge the
        // frames.
        auto [it, fresh] = atlasOf.emplace(describe(drawing), p.atlas);
        if (!fresh)
            p.atlas = it->second;
    }
}

// A localised picture goes to its language's page of the atlas ("ja/NAME", "zh/NAME", ...), so
// that a player's language alone is loaded; what has no words stays on the atlas's own page,
// which every language loads, and so does a localised picture drawn alike in every language
// (it answers under every language directory from there). Done after the sharing above, so
// that a picture without words never moves to a page only one language loads.
void splitLanguagePages(std::vector<Picture>& pictures) {
    // The drawings of each localised picture, by atlas and name.
    std::map<std::pair<std::string, std::string>, std::set<std::string>> drawings;
    auto drawingOf = [](const Picture& p) {
        Picture drawing = p;
        drawing.name = drawing.baseName;
        return describe(drawing);
    };
    for (const auto& p : pictures) {
        if (!p.atlas.empty() && p.localised)
            drawings[{p.atlas, p.baseName}].insert(drawingOf(p));
    }
    std::vector<Picture> split;
    split.reserve(pictures.size());
    for (auto& p : pictures) {
        if (p.atlas.empty() || !p.localised) {
            split.push_back(std::move(p));
            continue;
        }
        if (drawings[{p.atlas, p.baseName}].size() == 1) {
            // One drawing for all: kept once, on the atlas's own page.
            if (p.lang.empty()) {
                p.localised = false;
                p.name = p.baseName;
                split.push_back(std::move(p));
            }
            continue;
        }
        p.atlas = (p.lang.empty() ? std::string("ja") : p.lang) + "/" + p.atlas;
        split.push_back(std::move(p));
    }
    pictures = std::move(split);
}

}  // namespace

// The work for one atlas, or for all plain files together. The pictures point into pictures_,
// which must not change while units exist.
struct Generator::Unit {
    std::string atlas;  // "" = plain image files
    std::vector<const Picture*> pictures;
    std::string hash;
    long long cost = 0;
};

bool Generator::load(std::string& error) {
    ArtSource art;
    if (!art.loadDirectory(options_.artDir, error))
        return false;
    std::vector<CatalogueFood> foods;
    std::error_code ec;
    if (!options_.dataFile.empty() && fs::exists(options_.dataFile, ec)) {
        if (!readCatalogue(options_.dataFile, foods, error))
            return false;
    } else {
        foods = defaultCatalogue();
        if (!options_.quiet) {
            std::printf("artgen: no food data file yet, drawing 30 foods per group\n");
        }
    }
    std::vector<std::string> fallbacks;
    // Sources without food tables (tests, partial art) draw no food pictures.
    bool drawsFoods = !art.table("foodemoji").empty() || !art.table("foodpool").empty();
    if (drawsFoods && !buildCatalogueTable(art, foods, fallbacks, error))
        return false;
    if (!fallbacks.empty() && !options_.quiet) {
        std::string list;
        for (size_t i = 0; i < fallbacks.size() && i < 12; ++i)
            list += " " + fallbacks[i];
        std::printf("artgen: %zu foods have no emoji of their own in art/ (group pool used):%s%s\n",
                    fallbacks.size(), list.c_str(), fallbacks.size() > 12 ? " ..." : "");
    }
    pictures_.clear();
    if (!art.expand(pictures_, error))
        return false;
    shareAcrossAtlases(pictures_);
    splitLanguagePages(pictures_);
    return true;
}

bool Generator::run(Result& result, std::string& error) {
    auto say = [&](const std::string& line) {
        if (options_.quiet)
            return;
        if (report_) {
            report_(line);
        } else {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        }
    };
    fs::path out(options_.outDir);
    std::error_code ec;
    fs::create_directories(out / ".cache", ec);
    if (ec) {
        error = "cannot create " + (out / ".cache").string() + ": " + ec.message();
        return false;
    }

    // The font licence travels with the pictures drawn from those fonts.
    fs::path ofl = fs::path(options_.artDir) / "OFL.txt";
    if (!fs::exists(ofl, ec)) {
        error = ofl.string() + " is missing (the SIL Open Font License text)";
        return false;
    }
    std::string oflText = readFile(ofl);
    if (readFile(out / "OFL.txt") != oflText && !writeFile(out / "OFL.txt", oflText, error)) {
        return false;
    }

    std::map<std::string, Unit> units;
    for (const auto& p : pictures_) {
        Unit& u = units[p.atlas];
        u.atlas = p.atlas;
        u.pictures.push_back(&p);
        u.cost += static_cast<long long>(p.width) * p.height;
    }
    std::string fonts = FontSet::identity();
    std::vector<Unit*> todo;
    for (auto& [name, u] : units) {
        std::sort(u.pictures.begin(), u.pictures.end(),
                  [](const Picture* a, const Picture* b) { return a->name < b->name; });
        uint64_t h = fnv1a(std::string(kGeneratorVersion) + "\n" + fonts + "\n");
        for (const Picture* p : u.pictures)
            h = fnv1a(describe(*p), h);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
        u.hash = buf;
        std::string label = name.empty() ? "plain" : name;
        fs::path stamp = out / ".cache" / (label + ".hash");
        bool present = true;
        if (name.empty()) {
            for (const Picture* p : u.pictures)
                present = present && fs::exists(out / p->name, ec);
        } else {
            present =
                fs::exists(out / (name + ".plist"), ec) && fs::exists(out / (name + ".png"), ec);
        }
        if (!options_.force && present && readFile(stamp) == u.hash) {
            ++result.skipped;
            say("artgen: " + label + " is up to date");
            if (!name.empty()) {
                std::vector<Frame> frames;
                std::string tex, err;
                int w = 0, hgt = 0;
                if (readPlist((out / (name + ".plist")).string(), frames, tex, w, hgt, err)) {
                    result.pageBytes += 4LL * w * hgt;
                }
            }
            continue;
        }
        todo.push_back(&u);
    }
    // Biggest first, so the long atlases start early.
    std::sort(todo.begin(), todo.end(), [](Unit* a, Unit* b) { return a->cost > b->cost; });

    int jobs = options_.jobs > 0 ? options_.jobs : usableCores();
    jobs = std::min<int>(jobs, static_cast<int>(todo.size()));
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<int> done{0};
    std::atomic<long long> bytes{0};
    std::mutex m;
    std::string firstError;
    auto worker = [&] {
        for (;;) {
            if (failed)
                return;
            size_t i = next++;
            if (i >= todo.size())
                return;
            Unit& u = *todo[i];
            std::string label = u.atlas.empty() ? "plain" : u.atlas;
            fs::remove(out / ".cache" / (label + ".hash"), ec);
            auto t0 = std::chrono::steady_clock::now();
            long long pageBytes = 0;
            std::string err;
            if (!buildUnit(u, pageBytes, err)) {
                std::lock_guard<std::mutex> lock(m);
                if (!failed.exchange(true))
                    firstError = err;
                return;
            }
            std::string e2;
            writeFile(out / ".cache" / (label + ".hash"), u.hash, e2);
            bytes += pageBytes;
            double secs =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            char line[256];
            std::snprintf(line, sizeof line, "artgen: [%d/%zu] %s: %zu pictures (%.2f s)", ++done,
                          todo.size(), label.c_str(), u.pictures.size(), secs);
            std::lock_guard<std::mutex> lock(m);
            say(line);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back(worker);
    for (auto& t : threads)
        t.join();
    if (failed) {
        error = firstError;
        return false;
    }
    result.built = static_cast<int>(todo.size());
    result.pageBytes += bytes;
    removeLeftovers(units);
    return true;
}

// Files an earlier run wrote that no source makes any more (an atlas renamed, a plain picture
// dropped) would still be found by the game; only files listed by that run are removed.
void Generator::removeLeftovers(const std::map<std::string, Unit>& units) {
    fs::path out(options_.outDir);
    std::set<std::string> now = {"OFL.txt"};
    for (const auto& [name, u] : units) {
        if (name.empty()) {
            for (const Picture* p : u.pictures)
                now.insert(p->name);
        } else {
            now.insert(name + ".plist");
            now.insert(name + ".png");
            now.insert(".cache/" + name + ".hash");
        }
    }
    now.insert(".cache/plain.hash");
    fs::path manifest = out / ".cache" / "files.txt";
    std::istringstream before(readFile(manifest));
    std::string line;
    std::error_code ec;
    // Without a manifest, as on a first run, nothing is removed. If it lists old.png and no unit
    // makes that now, old.png is deleted; lines containing ".." are passed over.
    while (std::getline(before, line)) {
        if (!line.empty() && !now.count(line) && line.find("..") == std::string::npos) {
            fs::remove(out / line, ec);
        }
    }
    std::string list;
    for (const auto& f : now)
        list += f + "\n";
    std::string error;
    writeFile(manifest, list, error);
}

bool Generator::buildUnit(const Unit& unit, long long& pageBytes, std::string& error) {
    // Each thread has its own fonts; the set lives as long as the thread's unit.
    FontSet fonts;
    Renderer renderer(fonts);
    fs::path out(options_.outDir);
    std::vector<Image> images(unit.pictures.size());
    for (size_t i = 0; i < unit.pictures.size(); ++i) {
        if (!renderer.render(*unit.pictures[i], images[i], error))
            return false;
    }
    if (unit.atlas.empty()) {
        for (size_t i = 0; i < unit.pictures.size(); ++i) {
            fs::path p = out / unit.pictures[i]->name;
            std::error_code ec;
            fs::create_directories(p.parent_path(), ec);
            std::vector<uint8_t> rgba = images[i].toRgba8();
            if (!writePng(p.string(), rgba.data(), images[i].width, images[i].height, error)) {
                return false;
            }
        }
        return true;
    }
    // Pictures that come out pixel for pixel the same (a word written alike in both Chinese
    // scripts) share one frame under all their names.
    std::vector<PackInput> inputs;
    std::map<std::pair<uint64_t, std::pair<int, int>>, size_t> byPixels;
    for (size_t i = 0; i < unit.pictures.size(); ++i) {
        const Picture& p = *unit.pictures[i];
        std::vector<std::string> names = {p.name};
        // A picture without text answers under every language directory.
        if (!p.localised) {
            names.push_back("zh/" + p.name);
            names.push_back("sh/" + p.name);
            names.push_back("en/" + p.name);
        }
        std::vector<uint8_t> rgba = images[i].toRgba8();
        uint64_t h = fnv1a(std::string(rgba.begin(), rgba.end()) + (p.trim ? "t" : "n"));
        auto key = std::make_pair(h, std::make_pair(images[i].width, images[i].height));
        auto same = byPixels.find(key);
        if (same != byPixels.end() && images[same->second].px == images[i].px) {
            for (auto& input : inputs) {
                if (input.image == &images[same->second]) {
                    input.names.insert(input.names.end(), names.begin(), names.end());
                }
            }
            continue;
        }
        byPixels[key] = i;
        PackInput in;
        in.image = &images[i];
        in.trim = p.trim;
        in.names = names;
        inputs.push_back(in);
    }
    AtlasPage page;
    if (!packAtlas(inputs, page, error)) {
        error = "atlas " + unit.atlas + ": " + error;
        return false;
    }
    std::string png = unit.atlas + ".png";
    std::error_code ec;
    fs::create_directories((out / png).parent_path(), ec);
    if (!writePng((out / png).string(), page.rgba.data(), page.width, page.height, error)) {
        return false;
    }
    // The plist names its page as it lies beside it.
    const std::string pngBeside = fs::path(png).filename().string();
    if (!writeFile(out / (unit.atlas + ".plist"), plistText(page, pngBeside), error))
        return false;
    pageBytes = 4LL * page.width * page.height;
    return true;
}

}  // namespace artgen
