/*
 * Feeds small art sources, written as string literals, through the parser and expander and checks
 * the pictures, operations and messages that come out. The ArtSource tests go through
 * expandText(), which loads and expands in one step, and then look pictures up by name with
 * find(). The Catalogue tests load tables into an ArtSource themselves, pass it with a list of
 * foods to buildCatalogueTable() and read the resulting rows back from the same object as the
 * table "catalogue". No state is shared between tests: each builds its own sources, and nothing is
 * read from disk.
 */
#include <gtest/gtest.h>

#include "tools/artgen/ArtSource.h"
#include "tools/artgen/Catalogue.h"

using artgen::ArtSource;
using artgen::Op;
using artgen::Picture;

namespace {

// Loads first and expands second, stopping at the first step that fails, so a fault found in
// either step reaches the caller as false with its message in error. The name "test.art" matters:
// the broken-source cases look for it, with a line number, in their messages.
bool expandText(const std::string& text, std::vector<Picture>& out, std::string& error) {
    ArtSource art;
    if (!art.loadText(text, "test.art", error))
        return false;
    return art.expand(out, error);
}

// Returns a pointer into the caller's vector, good until that vector changes or goes away, or null
// when no picture has the name. Callers assert on null before they dereference it.
const Picture* find(const std::vector<Picture>& ps, const std::string& name) {
    for (const auto& p : ps) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

}  // namespace

// Every broken source stops the build with a message naming where it is broken: the file
// and line, and the picture whenever the fault is inside one.
TEST(ArtSource, BrokenSourcesNameThePictureAndLine) {
    struct Case {
        const char* source;
        // Substrings that must all occur in the one message, in any order; the wording around them
        // is free to change.
        std::vector<std::string> mentions;
    } cases[] = {
        {"picture a.png 10x10\n  rectt 0 0 1 1\nend\n", {"test.art:1", "a.png", "line 2", "rectt"}},
        {"picture a.png 10x10\n  rect 0 0 1 1 fill=#12\nend\n", {"a.png", "bad colour"}},
        {"picture a.png 10x10\n  rect 0 0 1 fill=#123\nend\n", {"a.png", "takes 4 numbers"}},
        {"picture a.png 10x10\n  text 1 1 @EAT\nend\n", {"a.png", "not marked localised"}},
        {"picture a.png 10x10 localised\n  text 1 1 @EAT\nend\n", {"a.png", "@EAT"}},
        {"picture a.png 10x10\n  use nothing\nend\n", {"a.png", "unknown template 'nothing'"}},
        {"template t w\nend\npicture a.png 10x10 = t\n", {"a.png", "needs w="}},
        {"template t w\nend\npicture a.png 10x10 = t w=1 h=2\n", {"a.png", "no parameter 'h'"}},
        {"picture a.png 10x0\nend\n", {"a.png", "bad size"}},
        {"picture a.png 10x10\n  rect 0 0 ($W/0) 1\nend\n", {"a.png", "division by zero"}},
        {"picture a.png 10x10\n  rect 0 0 $nope 1\nend\n", {"a.png", "$nope"}},
        {"picture a.png 10x10\n  emoji 1 1 5 XYZ\nend\n", {"a.png", "code point"}},
        {"picture a.png 10x10\nend\npicture a.png 10x10\nend\n",
         {"test.art:3", "a.png", "test.art:1"}},
        {"picture a.png 10x10\n  text 1 1 \"open\nend\n", {"test.art:2", "unterminated"}},
        {"picture a.png 10x10\n  rect 0 0 1 1\n", {"test.art:1", "no 'end'"}},
        {"text EAT ja=\"a\" zh=\"b\"\n", {"test.art:1", "EAT", "sh="}},
        {"text EAT ja=\"a\" zh=\"b\" sh=\"c\"\n", {"test.art:1", "EAT", "en="}},
        {"table t a b\n  1\nend\n", {"test.art:1", "row 1", "expected 2"}},
        {"for nothing\nend\n", {"unknown table 'nothing'"}},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by an earlier source cannot satisfy the mentions
        // of this one.
        std::vector<Picture> out;
        std::string error;
        EXPECT_FALSE(expandText(c.source, out, error)) << c.source;
        for (const auto& m : c.mentions) {
            EXPECT_NE(error.find(m), std::string::npos) << "'" << error << "' lacks '" << m << "'";
        }
    }
}

TEST(ArtSource, LocalisedPicturesComeOncePerLanguageDirectory) {
    const char* src =
        "text EAT ja=\"食べる\" zh=\"吃\" sh=\"吃了\" en=\"Eat\"\n"
        "picture btn.png 40x20 localised\n"
        "  text 20 10 @EAT size=12\n"
        "end\n"
        "picture plain.png 4x4\n"
        "  rect 0 0 4 4 fill=#fff\n"
        "end\n";
    std::vector<Picture> out;
    std::string error;
    ASSERT_TRUE(expandText(src, out, error)) << error;
    // The localised picture gives four, one per language, and the plain one stays single: 4 + 1 =
    // 5.
    ASSERT_EQ(out.size(), 5u);
    struct Want {
        const char* name;
        const char* text;
        const char* font;
    } wants[] = {{"btn.png", "食べる", "ja"},
                 {"zh/btn.png", "吃", "zh"},
                 {"sh/btn.png", "吃了", "sh"},
                 {"en/btn.png", "Eat", "en"}};
    // Japanese takes the bare name and the others a directory prefix, while baseName stays btn.png
    // for all four. The zh and sh words differ here (吃 and 吃了), which is why sh has its own font;
    // equal words would give it the zh one.
    for (const auto& w : wants) {
        const Picture* p = find(out, w.name);
        ASSERT_NE(p, nullptr) << w.name;
        EXPECT_TRUE(p->localised);
        EXPECT_EQ(p->baseName, "btn.png");
        ASSERT_EQ(p->ops.size(), 1u);
        EXPECT_EQ(p->ops[0].text, w.text);
        EXPECT_EQ(p->ops[0].font, w.font);
    }
    const Picture* plain = find(out, "plain.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->localised);
    EXPECT_EQ(plain->lang, "");
}

TEST(ArtSource, TablesTemplatesAndExpressionsExpand) {
    const char* src =
        "const BASE #102030\n"
        "table rows i colour\n"
        "  3 $BASE\n"
        "  12 #ffffff\n"
        "end\n"
        "template box w fill\n"
        "  rect ($w/2) 1 ($w*2-1) (min(4,$H)) r=2 fill=$fill..#000\n"
        "end\n"
        "atlas Test\n"
        "for rows\n"
        "  picture item_{i:03}.png 8x6 = box w=$i fill=$colour\n"
        "end\n";
    std::vector<Picture> out;
    std::string error;
    ASSERT_TRUE(expandText(src, out, error)) << error;
    // One picture for each table row. {i:03} pads the number to three digits, so rows 3 and 12
    // give item_003.png and item_012.png.
    ASSERT_EQ(out.size(), 2u);
    const Picture* p = find(out, "item_003.png");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->atlas, "Test");
    ASSERT_EQ(p->ops.size(), 1u);
    const Op& op = p->ops[0];
    EXPECT_EQ(op.kind, Op::Rect);
    // Row i = 3 passes w = 3 into an 8x6 picture, so $H is 6: 3/2 = 1.5, then 1, 3*2-1 = 5 and
    // min(4,6) = 4. The radius r=2 follows the four positional numbers in the same vector.
    EXPECT_EQ(op.v, (std::vector<double>{1.5, 1, 5, 4, 2}));
    // The two colours joined by ".." make a gradient, the first at the top and the second at the
    // bottom.
    EXPECT_TRUE(op.fill.gradient);
    EXPECT_NEAR(op.fill.top.r, 0x10 / 255.0, 1e-6);  // the constant behind the table cell
    EXPECT_NEAR(op.fill.bottom.r, 0, 1e-6);
    ASSERT_NE(find(out, "item_012.png"), nullptr);
}

TEST(Catalogue, FoodsWithoutTheirOwnEmojiTakeTheGroupPool) {
    ArtSource art;
    std::string error;
    ASSERT_TRUE(
        art.loadText("table foodemoji type id emoji\n  1 1 1F35A\nend\n"
                     "table foodpool type emojis\n  1 1F359,1F363\nend\n",
                     "t.art", error))
        << error;
    // Food 1/1 has its own row in foodemoji; 1/2 and 1/3 have none and must draw on the pool of
    // type 1, which holds two entries.
    std::vector<artgen::CatalogueFood> foods = {{1, 1, "a"}, {1, 2, "b"}, {1, 3, "c"}};
    std::vector<std::string> fallbacks;
    ASSERT_TRUE(artgen::buildCatalogueTable(art, foods, fallbacks, error)) << error;
    auto rows = art.table("catalogue");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["emoji"], "1F35A");
    EXPECT_EQ(rows[1]["emoji"], "1F363");  // id 2 -> pool entry (2 - 1) mod 2
    // Id 3 wraps round to the start of the pool: (3 - 1) mod 2 = 0, the first entry.
    EXPECT_EQ(rows[2]["emoji"], "1F359");
    // Foods served from the pool are listed as type/id, in the order of the foods; 1/1 is absent
    // because its emoji is its own.
    EXPECT_EQ(fallbacks, (std::vector<std::string>{"1/2", "1/3"}));

    // Type 2 has neither an emoji row nor a pool, so there is nothing to fall back on: the build
    // must fail and name the food as 2/1.
    foods.push_back({2, 1, "no pool"});
    EXPECT_FALSE(artgen::buildCatalogueTable(art, foods, fallbacks, error));
    EXPECT_NE(error.find("2/1"), std::string::npos) << error;
}

// A food of the table fooddraw is drawn by its template; no two foods of their own may show
// the same emoji or the same drawing (stand-ins from the pool are reported apart).
TEST(Catalogue, DrawnFoodsAndPicturesSharedByTwoFoods) {
    struct Case {
        const char* label;
        const char* tables;
        const char* error;  // empty: builds
    };
    // The same three foods, 1/1 to 1/3, meet each set of tables. In the two sharing cases the
    // remaining food has a different picture, so the clash named in the message is the sole one.
    const Case cases[] = {
        {"emoji and drawings apart",
         "table foodemoji type id emoji\n  1 1 1F35A\n  1 3 1F963\nend\n"
         "table fooddraw type id draw\n  1 2 misosoup\n  1 3 okayu\nend\n",
         ""},
        {"one emoji twice",
         "table foodemoji type id emoji\n  1 1 1F40D\n  1 3 1F40D\nend\n"
         "table fooddraw type id draw\n  1 2 misosoup\nend\n",
         "foods 1/1 and 1/3 have the same picture (emoji 1F40D)"},
        {"one drawing twice",
         "table foodemoji type id emoji\n  1 1 1F35A\nend\n"
         "table fooddraw type id draw\n  1 2 kaki\n  1 3 kaki\nend\n",
         "foods 1/2 and 1/3 have the same picture (drawing kaki)"},
        {"fooddraw without its column", "table fooddraw type id\n  1 1\nend\n",
         "table fooddraw needs the columns type, id and draw"},
    };
    for (const Case& c : cases) {
        ArtSource art;
        std::string error;
        ASSERT_TRUE(art.loadText(c.tables, "t.art", error)) << c.label << ": " << error;
        std::vector<artgen::CatalogueFood> foods = {{1, 1, "a"}, {1, 2, "b"}, {1, 3, "c"}};
        std::vector<std::string> fallbacks;
        const bool built = artgen::buildCatalogueTable(art, foods, fallbacks, error);
        // A non-empty text means the build must fail with exactly that message, compared whole
        // rather than by substring, so rewording it in the builder breaks this test.
        if (*c.error) {
            EXPECT_FALSE(built) << c.label;
            EXPECT_EQ(error, c.error) << c.label;
            continue;
        }
        ASSERT_TRUE(built) << c.label << ": " << error;
        auto rows = art.table("catalogue");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0]["draw"], "emoji");
        EXPECT_EQ(rows[0]["emoji"], "1F35A");
        EXPECT_EQ(rows[1]["draw"], "misosoup");
        // Food 1/2 has a drawing but no emoji row and no pool, and still builds: the emoji cell
        // reads "none" instead of the food counting as missing.
        EXPECT_EQ(rows[1]["emoji"], "none");
        EXPECT_EQ(rows[2]["draw"], "okayu");
        EXPECT_EQ(rows[2]["emoji"], "1F963");  // there for the drawing to use
        EXPECT_TRUE(fallbacks.empty());
    }
}

// Words written alike in both Chinese scripts are drawn in the one font (so the two pictures
// can share a frame); different words keep each script's own font, and Japanese its own.
TEST(ArtSource, ChineseWordsWrittenAlikeShareTheirFont) {
    std::vector<Picture> out;
    std::string error;
    ASSERT_TRUE(
        expandText("text SAME ja=\"取消\" zh=\"取消\" sh=\"取消\" en=\"Cancel\"\n"
                   "text DIFF ja=\"記録\" zh=\"紀錄\" sh=\"记录\" en=\"Records\"\n"
                   "picture same.png 40x20 localised\n"
                   "  group\n    text 10 10 @SAME\n  end\nend\n"
                   "picture diff.png 40x20 localised\n  text 10 10 @DIFF\nend\n",
                   out, error))
        << error;
    // The word of same.png is identical in Japanese too, yet that picture keeps the ja font:
    // sharing joins zh and sh alone, and sh takes the zh font.
    struct Case {
        const char* name;
        const char* font;
    } cases[] = {{"same.png", "ja"}, {"zh/same.png", "zh"}, {"sh/same.png", "zh"},
                 {"diff.png", "ja"}, {"zh/diff.png", "zh"}, {"sh/diff.png", "sh"}};
    for (const auto& c : cases) {
        const Picture* p = find(out, c.name);
        ASSERT_NE(p, nullptr) << c.name;
        // In same.png the text sits inside a group, one level down, so the shared font must reach
        // nested operations as well; in diff.png it is the top operation.
        const Op& text = p->ops[0].kind == Op::Group ? p->ops[0].children[0] : p->ops[0];
        EXPECT_EQ(text.font, c.font) << c.name;
    }
}
