#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "tools/artgen/ArtSource.h"
#include "tools/artgen/Atlas.h"
#include "tools/artgen/Catalogue.h"
#include "tools/artgen/Generator.h"

namespace fs = std::filesystem;

namespace {

// Every atlas frame name the game asks for, apart from the numbered families.
const char* const kFrames[] = {
    // home scene and shared header
    "bg_home.png", "paper_home.png", "humanbg.png", "title.png", "title_logo.png",
    "btn_start_off.png", "btn_start_on.png", "btn_jump_clct_off.png", "btn_jump_clct_on.png",
    "btn_record.png", "btn_share.png", "btn_app.png", "btn_header_home.png",
    "btn_header_sound_on.png", "btn_header_sound_off.png", "black.png", "none.png",
    // game scene
    "bg_paper_normal.png", "bg_paper_dead.png", "bg_die.png", "tall/bg_home.png", "tall/bg_die.png",
    "tall/bg_paper_record.png", "online_ranking_bg.png", "online_ranking_best.png",
    "tablet/bg_paper_normal.png", "tablet/bg_paper_dead.png", "human_1.png", "human_2_1.png",
    "human_2_2.png", "human_3_1.png", "human_3_2.png", "human_4_1.png", "human_4_2.png",
    "btn_eat_off.png", "btn_eat_on.png", "btn_dont_eat_off.png", "btn_dont_eat_on.png",
    "turupwr_off.png", "turupwr_on.png", "turupwr_none.png", "btn_next_off.png", "btn_next_on.png",
    "btn_twitter_off.png", "btn_twitter_on.png", "btn_retry_off.png", "btn_retry_on.png",
    "btn_record_g.png", "btn_bonus_result.png", "turupwr_sign_result.png", "btn_yame_off.png",
    "btn_yame_on.png", "bg_review.png", "btn_review_off.png", "btn_review_on.png", "btn_no_off.png",
    "btn_no_on.png",
    // Turu power and revive panels
    "turupower/turupwr_bg.png", "turupower/turupwr_bg2.png", "turupower/turupwr_bg_point.png",
    "turupower/turupwr_eff1_off.png", "turupower/turupwr_eff1_on.png",
    "turupower/turupwr_eff2_off.png", "turupower/turupwr_eff2_on.png",
    "turupower/btn_cancel_off.png", "turupower/btn_cancel_on.png", "turupower/btn_ok_off.png",
    "turupower/btn_ok_on.png", "turupower/btn_watch_off.png", "turupower/btn_watch_on.png",
    "turupower/btn_reborn_off.png", "turupower/btn_reborn_on.png",
    "turupower/btn_reborn_cancel_off.png", "turupower/btn_reborn_cancel_on.png",
    // record scene
    "bg_paper_record.png", "btn_record_off.png", "btn_record_on.png", "btn_record_.png",
    "btn_dead_off.png", "btn_dead_on.png", "btn_dead.png", "btn_ranking_off.png",
    "btn_ranking_on.png", "btn_ranking.png", "arrow_01.png", "arrow_02.png", "turupwr_clct_off.png",
    "btn_online_ranking_off.png", "btn_online_ranking_on.png", "btn_back_off.png",
    "btn_back_on.png", "btn_no_show_off.png", "btn_no_show_on.png", "btn_show_off.png",
    "btn_show_on.png", "no_show_sign_.png", "turupwr_eff3_off.png", "turupwr_eff3_on.png",
    "turupwr_eff3_none.png", "turupwr_eff3_tutorial.png", "close_2_off.png", "close_2_on.png",
    "new.png", "turupwr_sign_clct.png", "btn_bonus_clct.png", "clct_icon/clct_00_000.png"};

// Plain image files (not looked up under a language directory, except the share picture).
const char* const kFiles[] = {"language/bg_language.png",
                              "language/btn_select_jp_off.png",
                              "language/btn_select_jp_on.png",
                              "language/btn_select_cn1_off.png",
                              "language/btn_select_cn1_on.png",
                              "language/btn_select_cn2_off.png",
                              "language/btn_select_cn2_on.png",
                              "language/btn_select_en_off.png",
                              "language/btn_select_en_on.png",
                              "black.png",
                              "none.png",
                              "btn_moreapps_back.png",
                              "share_image.png",
                              "zh/share_image.png",
                              "sh/share_image.png",
                              "en/share_image.png"};

const char* const kAtlases[] = {"Death-1", "Home", "Review", "Food-1", "Food-2", "Food-3", "Food-4",
                                "Food-5", "Food-6", "Food-7", "Food-8", "Game-1", "Game-2",
                                "Game-3", "Game-4", "Game-5", "Record-1", "Record-2", "Record-3",
                                "Record-4",
                                // only the screens of their shape load these
                                "Game-Tall", "Game-Tablet", "Record-Tall"};

// Fills a name pattern, so fmt("food%02d_%03d.png", 1, 2) gives food01_002.png. Patterns with one
// number leave b unused, which printf allows. A result over 127 characters would be cut; the
// patterns here stay far below that.
std::string fmt(const char* f, int a, int b = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// The names of every frame the game can ask for with the shipped catalogue.
std::vector<std::string> expectedFrames() {
    std::vector<std::string> names(std::begin(kFrames), std::end(kFrames));
    std::vector<artgen::CatalogueFood> foods;
    std::string error;
    // An unreadable catalogue falls back to the built-in one instead of failing here. The source
    // test has already asserted that the file can be read, so the fallback matters for the test of
    // the generated directory.
    if (!artgen::readCatalogue(OMB_FOOD_DATA, foods, error))
        foods = artgen::defaultCatalogue();
    for (const auto& f : foods) {
        // Foods above type 6 have no numbered pictures, so no names are expected for them.
        if (f.type > 6)
            continue;
        // Each food brings five frames. Type 2, id 5 gives food02_005.png, the same name under the
        // two silhouette directories, clct_icon/clct_02_005.png and
        // clct_icon_on/clct_02_005_on.png. The lit icon carries _on in its file name as well,
        // while the lit silhouette has it only in its directory.
        names.push_back(fmt("food%02d_%03d.png", f.type, f.id));
        names.push_back(fmt("turupower/sub_silhouette/food%02d_%03d.png", f.type, f.id));
        names.push_back(fmt("turupower/sub_silhouette_on/food%02d_%03d.png", f.type, f.id));
        names.push_back(fmt("clct_icon/clct_%02d_%03d.png", f.type, f.id));
        names.push_back(fmt("clct_icon_on/clct_%02d_%03d_on.png", f.type, f.id));
    }
    // This family starts at 1 and the record family below at 0, which makes 40 and 41 names.
    for (int i = 1; i <= 40; ++i)
        names.push_back(fmt("death_%02d.png", i));
    for (int i = 0; i <= 40; ++i)
        names.push_back(fmt("rec_death_%02d.png", i));
    return names;
}

// The shipped art sources with the catalogue's foods, expanded into every picture they make;
// `fallbacks` are the foods drawn without an emoji of their own.
void expandShippedArt(artgen::ArtSource& art, std::vector<artgen::Picture>& pictures,
                      std::vector<std::string>& fallbacks) {
    std::string error;
    ASSERT_TRUE(art.loadDirectory(OMB_ART_DIR, error)) << error;
    std::vector<artgen::CatalogueFood> foods;
    ASSERT_TRUE(artgen::readCatalogue(OMB_FOOD_DATA, foods, error)) << error;
    ASSERT_TRUE(artgen::buildCatalogueTable(art, foods, fallbacks, error)) << error;
    ASSERT_TRUE(art.expand(pictures, error)) << error;
}

}  // namespace

// The sources alone (no drawing): every name is made, in every language directory.
TEST(ShippedArt, SourcesMakeEveryPictureTheGameNames) {
    artgen::ArtSource art;
    std::vector<artgen::Picture> pictures;
    std::vector<std::string> fallbacks;
    ASSERT_NO_FATAL_FAILURE(expandShippedArt(art, pictures, fallbacks));
    EXPECT_TRUE(fallbacks.empty()) << fallbacks.size() << " foods lack an emoji of their own";

    std::set<std::string> frames, files;
    std::set<std::string> atlases;
    for (const auto& p : pictures) {
        if (p.atlas.empty()) {
            files.insert(p.name);
            continue;
        }
        atlases.insert(p.atlas);
        frames.insert(p.name);
        if (!p.localised) {
            frames.insert("zh/" + p.name);
            frames.insert("sh/" + p.name);
            frames.insert("en/" + p.name);
        }
    }
    for (const auto& n : expectedFrames()) {
        for (const char* dir : {"", "zh/", "sh/", "en/"}) {
            EXPECT_TRUE(frames.count(dir + n)) << dir << n;
        }
    }
    for (const char* f : kFiles)
        EXPECT_TRUE(files.count(f)) << f;
    EXPECT_EQ(atlases, std::set<std::string>(std::begin(kAtlases), std::end(kAtlases)));
}

// The pages of an atlas in the generated directory: its own page and those of the languages,
// where each exists (relative to the directory, without ".plist").
std::vector<std::string> pagesOf(const fs::path& dir, const std::string& atlas) {
    std::vector<std::string> pages;
    for (const char* folder : {"", "ja/", "zh/", "sh/", "en/"}) {
        if (fs::exists(dir / (folder + atlas + ".plist")))
            pages.push_back(folder + atlas);
    }
    return pages;
}

// The language directories of frame names, and the folders of their pages.
const std::pair<const char*, const char*> kLanguagePages[] = {
    {"", "ja/"}, {"zh/", "zh/"}, {"sh/", "sh/"}, {"en/", "en/"}};

// The generated directory of the build: the atlases the splash scene loads, well formed,
// holding every name (a language's own in the pages that language loads), with the font
// licence beside them.
TEST(ShippedArt, GeneratedAtlasesAreCompleteAndWellFormed) {
    fs::path dir(OMB_ARTWORKS_DIR);
    ASSERT_TRUE(fs::exists(dir / "OFL.txt")) << "the SIL Open Font License text must ship";
    std::map<std::string, std::string> where;  // frame name -> page
    for (const char* atlas : kAtlases) {
        const std::vector<std::string> pages = pagesOf(dir, atlas);
        EXPECT_FALSE(pages.empty()) << atlas << " has no page";
        for (const std::string& page : pages) {
            std::vector<artgen::Frame> frames;
            std::string tex, error;
            int w = 0, h = 0;
            ASSERT_TRUE(
                artgen::readPlist((dir / (page + ".plist")).string(), frames, tex, w, h, error))
                << error;
            EXPECT_EQ(tex, std::string(atlas) + ".png");
            EXPECT_TRUE(fs::exists((dir / page).parent_path() / tex)) << page << ": " << tex;
            EXPECT_LE(w, 4096);
            EXPECT_LE(h, 4096);
            const std::string folder = fs::path(page).parent_path().string();
            for (const auto& f : frames) {
                int sw = f.rotated ? f.h : f.w, sh = f.rotated ? f.w : f.h;
                EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + sw <= w && f.y + sh <= h)
                    << page << ": " << f.names[0] << " lies outside its page";
                EXPECT_TRUE(f.trimX >= 0 && f.trimY >= 0 && f.trimX + f.w <= f.sourceW &&
                            f.trimY + f.h <= f.sourceH)
                    << page << ": " << f.names[0] << " is larger than its picture";
                // Upright frames reach SDL as edge / page size in floats; its software renderer
                // truncates them back, and an edge that comes back short shifts the picture.
                if (!f.rotated) {
                    for (auto [edge, side] :
                         {std::pair{f.x, w}, {f.x + f.w, w}, {f.y, h}, {f.y + f.h, h}}) {
                        volatile float u = static_cast<float>(edge) / static_cast<float>(side);
                        volatile float back = u * static_cast<float>(side);
                        EXPECT_EQ(static_cast<int>(back), edge)
                            << page << ": " << f.names[0] << " would be drawn a pixel off";
                    }
                }
                for (const auto& name : f.names) {
                    auto [it, fresh] = where.emplace(name, page);
                    EXPECT_TRUE(fresh) << name << " is in " << it->second << " and " << page;
                    // A language's page holds that language's names alone.
                    if (folder.empty())
                        continue;
                    const bool otherLanguage = name.rfind("zh/", 0) == 0 ||
                                               name.rfind("sh/", 0) == 0 ||
                                               name.rfind("en/", 0) == 0;
                    const bool own =
                        folder == "ja" ? !otherLanguage : name.rfind(folder + "/", 0) == 0;
                    EXPECT_TRUE(own) << name << " is on the page of " << folder;
                }
            }
        }
    }
    for (const auto& n : expectedFrames()) {
        for (const auto& [directory, folder] : kLanguagePages) {
            auto it = where.find(directory + n);
            ASSERT_TRUE(it != where.end()) << "no frame " << directory << n;
            const std::string page = it->second;
            const bool common = page.find('/') == std::string::npos;
            EXPECT_TRUE(common || page.rfind(folder, 0) == 0)
                << directory << n << " is on " << page << ", which that language does not load";
        }
    }
    for (const char* f : kFiles)
        EXPECT_TRUE(fs::exists(dir / f)) << f;
}

// Every food shows a picture of its own: no two food pictures are one frame (the generator
// stores pictures drawn alike once, so a shared place on a page is a shared picture).
TEST(ShippedArt, NoTwoFoodsShareAPicture) {
    fs::path dir(OMB_ARTWORKS_DIR);
    const std::regex foodPicture("food\\d\\d_\\d\\d\\d\\.png");
    std::map<std::string, std::string> owner;  // page and place on it -> food picture
    int foods = 0;
    for (const char* atlas : kAtlases) {
        for (const std::string& page : pagesOf(dir, atlas)) {
            std::vector<artgen::Frame> frames;
            std::string tex, error;
            int w = 0, h = 0;
            ASSERT_TRUE(
                artgen::readPlist((dir / (page + ".plist")).string(), frames, tex, w, h, error))
                << error;
            for (const auto& f : frames) {
                const std::string place =
                    page + " " + std::to_string(f.x) + "," + std::to_string(f.y);
                for (const auto& name : f.names) {
                    if (!std::regex_match(name, foodPicture))
                        continue;
                    ++foods;
                    auto [it, fresh] = owner.emplace(place, name);
                    EXPECT_TRUE(fresh) << name << " and " << it->second << " are the same picture";
                }
            }
        }
    }
    EXPECT_GE(foods, 150);
}

// The record scene loads its atlases (the records, the collection tab with its pressed icons,
// the tutorial) only when it is entered, while it uses the home and game scenes' too: a picture
// drawn alike in two atlases may be shared into a home or game atlas, never into one of the
// record scene's, where the other scenes would not find it.
namespace {

// The atlas each shipped picture's source names (a language folder included), by picture.
void sourceAtlases(std::map<std::string, std::string>& atlasOf) {
    artgen::ArtSource art;
    std::vector<artgen::Picture> drawn;
    std::vector<std::string> fallbacks;
    ASSERT_NO_FATAL_FAILURE(expandShippedArt(art, drawn, fallbacks));
    for (const auto& p : drawn)
        atlasOf[p.name] = p.atlas;
}

// The generator's options for the shipped art and catalogue, quiet.
artgen::Generator::Options shippedArtOptions() {
    artgen::Generator::Options options;
    options.artDir = OMB_ART_DIR;
    options.dataFile = OMB_FOOD_DATA;
    options.quiet = true;
    return options;
}

}  // namespace

TEST(ShippedArt, NothingOfTheOtherScenesLivesInTheRecordScenesAtlases) {
    auto recordOnly = [](std::string atlas) {
        atlas = atlas.substr(atlas.find('/') + 1);  // without a language folder
        return atlas.rfind("Record-", 0) == 0 || atlas == "Food-8";
    };
    std::map<std::string, std::string> atlasOf;
    ASSERT_NO_FATAL_FAILURE(sourceAtlases(atlasOf));
    artgen::Generator generator(shippedArtOptions());
    std::string error;
    ASSERT_TRUE(generator.load(error)) << error;
    for (const auto& p : generator.pictures()) {
        auto source = atlasOf.find(p.name);
        if (source == atlasOf.end() || source->second.empty())
            continue;
        EXPECT_FALSE(recordOnly(p.atlas) && !recordOnly(source->second))
            << p.name << " of " << source->second << " is stored in " << p.atlas;
    }
}

// Nor is a picture of the record scene shared into an atlas the record scene leaves to the
// others: the death cards, the character, the review prompt, the tablet's sheets and the
// backgrounds that tall phones replace by their own.
TEST(ShippedArt, TheRecordScenesPicturesLiveInTheAtlasesItLoads) {
    auto withoutFolder = [](const std::string& atlas) { return atlas.substr(atlas.find('/') + 1); };
    const std::set<std::string> notLoaded = {"Death-1", "Game-1", "Game-2", "Review",
                                             "Game-Tablet"};
    std::map<std::string, std::string> atlasOf;
    ASSERT_NO_FATAL_FAILURE(sourceAtlases(atlasOf));
    artgen::Generator generator(shippedArtOptions());
    std::string error;
    ASSERT_TRUE(generator.load(error)) << error;
    int recordPictures = 0;
    for (const auto& p : generator.pictures()) {
        auto source = atlasOf.find(p.name);
        if (source == atlasOf.end() || withoutFolder(source->second).rfind("Record-", 0) != 0)
            continue;
        ++recordPictures;
        EXPECT_EQ(notLoaded.count(withoutFolder(p.atlas)), 0u)
            << p.name << " of " << source->second << " is stored in " << p.atlas;
    }
    EXPECT_GT(recordPictures, 40);
}
