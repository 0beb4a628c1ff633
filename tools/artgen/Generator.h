#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/artgen/Picture.h"

namespace artgen {

// Builds the game's artworks/ directory from the art sources: one plist atlas with its PNG
// page per atlas section, plain PNG files for the pictures outside any atlas, and the font
// licence. Each atlas is skipped when a hash of its expanded pictures (and of the fonts)
// matches the one stored with it; the others are drawn in parallel, one atlas per thread.
class Generator {
public:
    struct Options {
        std::string artDir;    // the *.art sources and OFL.txt
        std::string dataFile;  // data/food_data.xml; may not exist yet
        std::string outDir;    // .../artworks
        int jobs = 0;          // threads; 0 = one per core
        bool force = false;    // rebuild everything
        bool quiet = false;
    };
    struct Result {
        int built = 0, skipped = 0;
        long long pageBytes = 0;  // texture memory of all pages (RGBA)
    };

    explicit Generator(Options options) : options_(std::move(options)) {}

    // Loads and expands the sources (no drawing). False with a message naming the picture.
    bool load(std::string& error);
    const std::vector<Picture>& pictures() const { return pictures_; }

    // Draws what changed and writes it. False with a message naming the picture or atlas.
    bool run(Result& result, std::string& error);

    // Where progress lines go (stdout by default).
    void setReporter(std::function<void(const std::string&)> r) { report_ = std::move(r); }

private:
    struct Unit;
    bool buildUnit(const Unit& unit, long long& pageBytes, std::string& error);
    void removeLeftovers(const std::map<std::string, Unit>& units);

    Options options_;
    std::vector<Picture> pictures_;
    std::function<void(const std::string&)> report_;
};

}  // namespace artgen
