/*
 * Feeds food XML to DataRes, as text or from files, and inspects the catalogue that getFoodManager
 * returns. The catalogue is a list of groups, with FoodArray1 at index 0. Trouble is handled by
 * its extent: a missing or odd value gets a substitute, a missing group stays empty while loading
 * still succeeds, and a document that cannot be used makes the load fail and leaves the earlier
 * catalogue in place.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <filesystem>
#include <fstream>

#include "game/gameplay/DataRes.h"
#include "tests/game/gameplay/FoodFixtures.h"
#include "tests/game/gameplay/LogCapture.h"

namespace {

TEST(XmlResTest, IntegersReadAsDecimalTextInto64Bits) {
    struct Case {
        const char* text;
        long long expected;
    };
    // The cases trace one rule: leading blanks are skipped, one sign may follow, and digits are
    // taken up to the first other character, so "3 4" gives 3. Without a digit the result is 0. A
    // number too large for 64 bits stops at the nearest limit and does not wrap.
    const Case cases[] = {
        {"42", 42},
        {"  -7", -7},
        {"\t+5", 5},
        {"12abc", 12},
        {"3 4", 3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"9223372036854775807", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"99999999999999999999", LLONG_MAX},
        {"-99999999999999999999", LLONG_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlRes::parseLongLong(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(DataResTest, ReadsEveryFieldOfAFoodWithTextKeptAsWritten) {
    DataRes reader;
    const std::string xml =
        "<data><FoodArray1><Food>"
        "<foodCategory>3</foodCategory><eatTxt>C</eatTxt><Id>1</Id>"
        "<name>  fish &amp; chips&#x3042; </name><risk>25</risk><riskRange>7</riskRange>"
        "<stomach>-12</stomach><stamina>33</stamina><incidence>low</incidence>"
        "<daysToAppeared>4</daysToAppeared>"
        "<causeOfDeath1>a bone</causeOfDeath1><causeOfDeath2>\n two lines\n</causeOfDeath2>"
        "<causeOfDeath3>grease</causeOfDeath3>"
        "<deathimage1>5</deathimage1><deathimage2>6</deathimage2><deathimage3>40</deathimage3>"
        "<turupowerpoint>2</turupowerpoint><costToClose>150</costToClose>"
        "</Food></FoodArray1><FoodArray2/><FoodArray3/><FoodArray4/><FoodArray5/>"
        "<FoodArray6/><FoodArray7/></data>";
    ASSERT_TRUE(reader.loadXMLText(xml));
    FoodManager* foods = reader.getFoodManager();
    ASSERT_NE(foods, nullptr);
    const auto all = foods->getAllFoods();
    // Groups without foods still count, so a group's index can be relied on whatever the others
    // hold.
    ASSERT_EQ(all.size(), 7u);
    ASSERT_EQ(all[0].size(), 1u);
    const FoodInfo& f = *all[0][0];
    // The type comes from the number of the enclosing FoodArray, as the food has no element for
    // it; foodCategory is a separate value, 3 here.
    EXPECT_EQ(f.type, 1);
    EXPECT_EQ(f.id, 1);
    // Text keeps its outer blanks, unlike numbers. The entity is decoded, and the character
    // reference x3042 becomes the three UTF-8 bytes E3 81 82.
    EXPECT_EQ(f.name, "  fish & chips\xE3\x81\x82 ");
    EXPECT_EQ(f.foodCategory, 3);
    EXPECT_EQ(f.eatTxt, "C");
    EXPECT_EQ(f.risk, 25);
    EXPECT_EQ(f.riskRange, 7);
    // The XML has no such element: the value is 0 after loading and is filled in when a food is
    // offered.
    EXPECT_EQ(f.currentRisk, 0);
    EXPECT_EQ(f.stomach, -12);
    EXPECT_EQ(f.stamina, 33);
    EXPECT_EQ(f.incidence, "low");
    EXPECT_EQ(f.daysToAppeared, 4);
    EXPECT_EQ(f.causesOfDeath, (std::vector<std::string>{"a bone", "\n two lines\n", "grease"}));
    EXPECT_EQ(f.deathImages, (std::vector<int32_t>{5, 6, 40}));
    EXPECT_EQ(f.turuPowerPoint, 2);
    EXPECT_EQ(f.costToClose, 150);
}

TEST(DataResTest, MissingElementsReadAsZeroOrEmptyAndAnyFoodElementNameCounts) {
    DataRes reader;
    ASSERT_TRUE(reader.loadXMLText(
        "<data><FoodArray1><Item><Id>1</Id></Item><Other><risk> 4294967301</risk></Other>"
        "</FoodArray1><FoodArray2/><FoodArray3/><FoodArray4/><FoodArray5/><FoodArray6/>"
        "<FoodArray7/></data>"));
    const auto all = reader.getFoodManager()->getAllFoods();
    ASSERT_EQ(all[0].size(), 2u);
    const FoodInfo& bare = *all[0][0];
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.risk, 0);
    // The lists keep three places even when the elements are absent, so a place still matches its
    // numbered element.
    EXPECT_EQ(bare.causesOfDeath, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(bare.deathImages, (std::vector<int32_t>{0, 0, 0}));
    // Read into 64 bits, then kept as a 32-bit value: 2^32 + 5 becomes 5.
    EXPECT_EQ(all[0][1]->risk, 5);
}

// An Id below 1 cannot be a position: it reads as the food's position, with one line, so
// that the 0-based pair (type - 1, id - 1) never wraps. Other Ids are kept for the data check.
TEST(DataResTest, IdsBelowOneReadAsThePosition) {
    DataRes reader;
    LogCapture log;
    // Six of the seven groups are absent here, and the load must succeed all the same.
    ASSERT_TRUE(reader.loadXMLText(
        "<data><FoodArray1><F><Id>-2147483648</Id></F><F><Id>0</Id></F><F><Id>7</Id></F>"
        "<F><Id>-9223372036854775808</Id></F></FoodArray1></data>"));
    const auto all = reader.getFoodManager()->getAllFoods();
    ASSERT_EQ(all[0].size(), 4u);
    EXPECT_EQ(all[0][0]->id, 1);
    EXPECT_EQ(all[0][1]->id, 2);
    EXPECT_EQ(all[0][2]->id, 7);
    // This Id is the lowest 64-bit number, whose low 32 bits are all zero. Whether tested before
    // or after narrowing it is below 1, so the fourth food gets 4.
    EXPECT_EQ(all[0][3]->id, 4);
    EXPECT_TRUE(log.contains("FoodArray1 food 1 has Id -2147483648; read as its position 1"));
    EXPECT_TRUE(log.contains("FoodArray1 food 2 has Id 0; read as its position 2"));
}

TEST(DataResTest, AMissingGroupLeavesItEmptyAndKeepsTheOthers) {
    DataRes reader;
    std::string xml = foodDataXml({TestFood{.type = 1}, TestFood{.type = 4}});
    // The cut relies on the empty group being written with an opening and a closing tag. Were it
    // written as a single empty element, find would return npos and erase would throw.
    const auto start = xml.find("<FoodArray3>");
    const auto end = xml.find("</FoodArray3>") + std::string("</FoodArray3>").size();
    xml.erase(start, end - start);
    LogCapture log;
    ASSERT_TRUE(reader.loadXMLText(xml));
    const auto all = reader.getFoodManager()->getAllFoods();
    EXPECT_EQ(all[0].size(), 1u);
    EXPECT_TRUE(all[2].empty());
    // Group 4 must still be at index 3; closing the gap left by group 3 would give its foods the
    // wrong type.
    EXPECT_EQ(all[3].size(), 1u);
    EXPECT_EQ(reader.missingGroups(), "FoodArray3");
    EXPECT_TRUE(log.contains("foodvector:6"));
}

TEST(DataResTest, BadFilesKeepThePreviousCatalogue) {
    // The process id in the name keeps test runs going on at the same time from sharing files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("omb-rules-xml-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "good.xml").string();
    std::ofstream(good) << foodDataXml({TestFood{}});

    struct Case {
        const char* label;
        std::string contents;  // empty: the file does not exist
    };
    const Case cases[] = {
        {"missing file", ""},
        {"not well-formed", "<data><FoodArray1><Food></FoodArray1></data>"},
        {"no data root", "<catalogue><FoodArray1/></catalogue>"},
        {"not XML at all", "just some text"},
    };
    for (const Case& c : cases) {
        DataRes reader;
        // A good catalogue is loaded first for each case, so that there is something for the
        // failed load to leave alone.
        ASSERT_TRUE(reader.loadXML(good));
        FoodManager* before = reader.getFoodManager();
        const std::string path = (dir / "bad.xml").string();
        // Clears what the previous case wrote. Removing a file that does not exist is no error for
        // this call, which the first case depends on.
        std::filesystem::remove(path);
        if (!c.contents.empty()) {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before init reads it.
            std::ofstream(path) << c.contents;
        }
        EXPECT_FALSE(reader.init(path)) << c.label;
        EXPECT_FALSE(reader.lastError().empty()) << c.label;
        // The pointer itself must be unchanged, not merely the contents: code that took the
        // manager earlier goes on using it after a failed load.
        EXPECT_EQ(reader.getFoodManager(), before) << c.label;
        EXPECT_EQ(reader.getFoodManager()->getAllFoods()[0].size(), 1u) << c.label;
    }
    std::filesystem::remove_all(dir);
}

TEST(DataResTest, FoodDataPathOfEachLanguage) {
    EXPECT_EQ(DataRes::foodDataPath(""), "data/food_data.xml");
    EXPECT_EQ(DataRes::foodDataPath("_zh"), "data/food_data_zh.xml");
}

}  // namespace
