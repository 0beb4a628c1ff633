/*
 * Builds small art sources with artgen in a throwaway directory and checks what lands on disk:
 * which pages exist, which frame names they hold, what is built again and what is cleaned away.
 * SetUp writes a.art and the licence; a test may then add or replace a source with write, calls
 * build and inspects the output folder, reading page descriptions with readPlist. That folder
 * outlives each build within a test, which the checks on skipping and removal depend on. The last
 * test goes one step further and draws a contact sheet from the generated atlases.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tools/artgen/Atlas.h"
#include "tools/artgen/Generator.h"
#include "tools/artgen/Sheet.h"

namespace fs = std::filesystem;
using artgen::Generator;

namespace {

// A small art directory of its own in a temporary folder, and the artworks it builds.
class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folder.
        root_ = fs::temp_directory_path() /
                ("artgen_gen_" + std::to_string(::getpid()) + "_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A process that died before TearDown can leave a folder behind, and process ids come
        // round again; old output found there would upset the built and skipped counts.
        fs::remove_all(root_);
        fs::create_directories(root_ / "art");
        // A build without this file fails and names it, so every test needs it in place.
        std::ofstream(root_ / "art" / "OFL.txt") << "licence text\n";
        // hi.png draws @HI and so differs by language, while same.png is marked localised but has
        // no words and comes out alike everywhere. file.png follows "plain" and belongs to no
        // atlas.
        write("a.art",
              "text HI ja=\"やあ\" zh=\"你好\" sh=\"你好\" en=\"Hi\"\n"
              "atlas One\n"
              "picture dot.png 20x20\n  circle 10 10 6 fill=#ff0000\nend\n"
              "picture hi.png 80x40 localised\n  text 40 20 @HI size=20\nend\n"
              "picture same.png 8x8 localised\n  rect 1 1 6 6 fill=#abcdef\nend\n"
              "atlas Two\n"
              "picture sq.png 10x10\n  rect 2 2 6 6 fill=#00ff00\nend\n"
              "plain\n"
              "picture file.png 8x8\n  rect 0 0 8 8 fill=#0000ff\nend\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Replaces the whole file if it exists. The stream is a temporary, so the text is flushed and
    // closed before a following build reads it.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / "art" / name) << text;
    }
    // Each call makes a new Generator, so a later build can learn of an earlier one only from what
    // is on disk. When load fails, run is not reached and r stays as the caller passed it.
    bool build(Generator::Result& r, std::string& error) {
        Generator::Options o;
        o.artDir = (root_ / "art").string();
        // The fixture never writes this file, so a build has to succeed without food data.
        o.dataFile = (root_ / "no_food_data.xml").string();
        o.outDir = (root_ / "out").string();
        o.jobs = 2;
        o.quiet = true;
        Generator g(o);
        return g.load(error) && g.run(r, error);
    }
    fs::path root_;
};

}  // namespace

namespace {

// The frame names of a page, sorted, and where on it each is.
std::map<std::string, std::pair<int, int>> pageFrames(const fs::path& plist, std::string& texture) {
    std::vector<artgen::Frame> frames;
    std::string error;
    int w = 0, h = 0;
    std::map<std::string, std::pair<int, int>> names;
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    // After a failed read the caller still gets whatever names were filled in.
    EXPECT_TRUE(artgen::readPlist(plist.string(), frames, texture, w, h, error)) << error;
    for (const auto& f : frames) {
        // Names that share one drawing get equal places, which is how a picture stored once is
        // recognised.
        for (const auto& n : f.names)
            names[n] = {f.x, f.y};
    }
    return names;
}

// A std::map iterates in key order, so expected lists must be written sorted: same.png stands
// before sh/dot.png because "a" sorts before "h".
std::vector<std::string> keys(const std::map<std::string, std::pair<int, int>>& names) {
    std::vector<std::string> list;
    for (const auto& [name, place] : names)
        list.push_back(name);
    return list;
}

}  // namespace

TEST_F(GeneratorTest, BuildsAtlasesPlainFilesAndTheLicence) {
    Generator::Result r;
    std::string error;
    ASSERT_TRUE(build(r, error)) << error;
    EXPECT_EQ(r.built, 7);  // One and its four language pages, Two and the plain files
    for (const char* f : {"One.plist", "One.png", "Two.plist", "Two.png", "file.png", "OFL.txt"}) {
        EXPECT_TRUE(fs::exists(root_ / "out" / f)) << f;
    }
    // The atlas's own page: the pictures without words under every language directory, and
    // the localised one drawn alike in every language, stored once.
    std::string tex;
    const auto common = pageFrames(root_ / "out" / "One.plist", tex);
    EXPECT_EQ(tex, "One.png");
    // Two pictures under four names each make eight. Japanese uses the names without a folder, so
    // there is no ja/ form, and hi.png is absent because it lies on the language pages.
    EXPECT_EQ(keys(common),
              (std::vector<std::string>{"dot.png", "en/dot.png", "en/same.png", "same.png",
                                        "sh/dot.png", "sh/same.png", "zh/dot.png", "zh/same.png"}));
    std::set<std::pair<int, int>> places;
    for (const auto& [name, place] : common) {
        if (name.find("same.png") != std::string::npos)
            places.insert(place);
    }
    EXPECT_EQ(places.size(), 1u);
    // Each language's page holds its words alone, and names its picture as it lies beside it.
    const std::pair<const char*, const char*> pages[] = {
        {"ja", "hi.png"}, {"zh", "zh/hi.png"}, {"sh", "sh/hi.png"}, {"en", "en/hi.png"}};
    for (const auto& [folder, frame] : pages) {
        const auto names = pageFrames(root_ / "out" / folder / "One.plist", tex);
        EXPECT_EQ(tex, "One.png") << folder;
        EXPECT_TRUE(fs::exists(root_ / "out" / folder / "One.png")) << folder;
        EXPECT_EQ(keys(names), std::vector<std::string>{frame}) << folder;
    }
    // An atlas without words has no language pages.
    EXPECT_FALSE(fs::exists(root_ / "out" / "ja" / "Two.plist"));
}

TEST_F(GeneratorTest, RebuildsOnlyTheAtlasWhoseSourceChanged) {
    Generator::Result r;
    std::string error;
    ASSERT_TRUE(build(r, error)) << error;
    // Compared after the third build, to show that the page was left alone and not written again
    // with the same content.
    auto before = fs::last_write_time(root_ / "out" / "One.png");

    Generator::Result again;
    ASSERT_TRUE(build(again, error)) << error;
    EXPECT_EQ(again.built, 0);
    EXPECT_EQ(again.skipped, 7);

    // Atlas Two already exists in a.art; a second source adds to it, so its page is the one of the
    // seven that changes.
    write("b.art", "atlas Two\npicture extra.png 6x6\n  rect 0 0 6 6 fill=#123456\nend\n");
    Generator::Result changed;
    ASSERT_TRUE(build(changed, error)) << error;
    EXPECT_EQ(changed.built, 1);
    EXPECT_EQ(changed.skipped, 6);
    EXPECT_EQ(fs::last_write_time(root_ / "out" / "One.png"), before);

    // A deleted page is drawn again even though its source did not change.
    fs::remove(root_ / "out" / "One.png");
    Generator::Result restored;
    ASSERT_TRUE(build(restored, error)) << error;
    // Only the missing page counts: the four language pages of One are still there and are
    // skipped.
    EXPECT_EQ(restored.built, 1);
    EXPECT_TRUE(fs::exists(root_ / "out" / "One.png"));
}

TEST_F(GeneratorTest, BrokenPicturesFailWithTheirName) {
    // The circle lacks its third number. The big pictures use notrim to keep their full size
    // around a 1x1 mark, and differ in colour so that they are not stored as one; two stacked are
    // 3000 high, three are 4500. That failure belongs to no single picture, so the atlas is named.
    struct Case {
        const char* source;
        const char* mentions;
    } cases[] = {
        {"atlas Two\npicture broken.png 10x10\n  circle 1 1\nend\n", "broken.png"},
        // A code point the emoji font lacks would otherwise draw an empty box.
        {"atlas Two\npicture noglyph.png 10x10\n  emoji 5 5 8 E000\nend\n", "noglyph.png"},
        {"atlas Two\npicture big1.png 3000x1500 notrim\n  rect 0 0 1 1 fill=#f00\nend\n"
         "picture big2.png 3000x1500 notrim\n  rect 0 0 1 1 fill=#0f0\nend\n"
         "picture big3.png 3000x1500 notrim\n  rect 0 0 1 1 fill=#00f\nend\n",
         "atlas Two"},
    };
    for (const auto& c : cases) {
        write("b.art", c.source);
        Generator::Result r;
        std::string error;
        EXPECT_FALSE(build(r, error)) << c.source;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    fs::remove(root_ / "art" / "OFL.txt");
    // The last broken source has to go too, or the build could fail for that reason and not for
    // the missing licence.
    fs::remove(root_ / "art" / "b.art");
    Generator::Result r;
    std::string error;
    EXPECT_FALSE(build(r, error));
    EXPECT_NE(error.find("OFL.txt"), std::string::npos) << error;
}

TEST_F(GeneratorTest, FilesNoSourceMakesAnyMoreAreRemoved) {
    Generator::Result r;
    std::string error;
    ASSERT_TRUE(build(r, error)) << error;
    // Stands for a file the user put there: clearing out old output must spare it.
    std::ofstream(root_ / "out" / "mine.txt") << "not written by the generator\n";
    // Overwrites the only source, so everything made from the old a.art, language pages included,
    // loses its origin at once.
    write("a.art", "atlas Three\npicture sq.png 10x10\n  rect 2 2 6 6 fill=#00ff00\nend\n");
    ASSERT_TRUE(build(r, error)) << error;
    for (const char* gone : {"One.plist", "One.png", "zh/One.plist", "zh/One.png", "Two.plist",
                             "Two.png", "file.png"}) {
        EXPECT_FALSE(fs::exists(root_ / "out" / gone)) << gone;
    }
    EXPECT_TRUE(fs::exists(root_ / "out" / "Three.plist"));
    EXPECT_TRUE(fs::exists(root_ / "out" / "OFL.txt"));
    EXPECT_TRUE(fs::exists(root_ / "out" / "mine.txt"));
}

// A picture drawn exactly like one in an earlier atlas is kept once, in that atlas, under both
// names; a picture that differs in anything stays in its own atlas.
TEST_F(GeneratorTest, PicturesDrawnAlikeInTwoAtlasesAreStoredOnce) {
    write("b.art",
          "atlas Two\npicture dot_copy.png 20x20\n  circle 10 10 6 fill=#ff0000\nend\n"
          "picture dot_other.png 20x20\n  circle 10 10 6 fill=#ff0001\nend\n");
    Generator::Result r;
    std::string error;
    ASSERT_TRUE(build(r, error)) << error;
    std::map<std::string, std::pair<std::string, std::pair<int, int>>> where;
    for (const char* atlas : {"One", "Two"}) {
        std::vector<artgen::Frame> frames;
        std::string tex;
        int w = 0, h = 0;
        ASSERT_TRUE(artgen::readPlist((root_ / "out" / (std::string(atlas) + ".plist")).string(),
                                      frames, tex, w, h, error))
            << error;
        // Records only the first name of a frame, so the lookups below need dot.png and
        // dot_copy.png to come back as separate frames.
        for (const auto& f : frames)
            where[f.names[0]] = {atlas, {f.x, f.y}};
    }
    for (const char* dir : {"", "zh/", "sh/"}) {
        std::string d = dir;
        ASSERT_TRUE(where.count(d + "dot_copy.png")) << d;
        // Atlas and place must both match. A missing dot.png would yield an empty atlas name here
        // and fail the comparison.
        EXPECT_EQ(where[d + "dot_copy.png"], where[d + "dot.png"]) << d;
        EXPECT_EQ(where[d + "dot_other.png"].first, "Two") << d;
        EXPECT_EQ(where[d + "sq.png"].first, "Two") << d;
    }
}

// The food contact sheet: one cell per food of the asked group, a clear error for a food
// whose picture was never drawn.
TEST_F(GeneratorTest, FoodSheetShowsEachFoodOnceAndNamesAMissingPicture) {
    write("b.art",
          "atlas Foods\n"
          "picture food01_001.png 140x140\n  circle 70 70 40 fill=#ff0000\nend\n"
          "picture food01_002.png 140x140\n  rect 30 30 80 80 fill=#00ff00\nend\n"
          "picture food02_001.png 140x140\n  rect 30 30 80 80 fill=#0000ff\nend\n");
    Generator::Result r;
    std::string error;
    ASSERT_TRUE(build(r, error)) << error;
    const std::string out = (root_ / "foods.png").string();
    // Group, number and name: {1, 2} stands for food01_002.png. Group 0 in the first call below
    // takes in all groups, while 2 leaves only food02_001.png.
    std::vector<artgen::CatalogueFood> foods = {
        {1, 1, "りんご"}, {1, 2, "バナナ"}, {2, 1, "みかん"}, {7, 1, "今日は何もない"}};
    int count = 0;
    ASSERT_TRUE(artgen::makeFoodSheet((root_ / "out").string(), foods, 0, "ja", out, count, error))
        << error;
    EXPECT_EQ(count, 3);  // the nothing-to-eat entry has no picture and no cell
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(artgen::readPng(out, rgba, w, h, error)) << error;
    // Three pictures of 140 make 420, so the sheet must be wider than the bare pictures set in one
    // row.
    EXPECT_GT(w, 3 * 140);
    EXPECT_GT(h, 140);
    ASSERT_TRUE(artgen::makeFoodSheet((root_ / "out").string(), foods, 2, "ja", out, count, error))
        << error;
    EXPECT_EQ(count, 1);

    // Belongs to group 1, the one asked for next, and atlas Foods has no food01_003.png.
    foods.push_back({1, 3, "ぶどう"});
    EXPECT_FALSE(
        artgen::makeFoodSheet((root_ / "out").string(), foods, 1, "ja", out, count, error));
    EXPECT_NE(error.find("no picture food01_003.png"), std::string::npos) << error;
}
