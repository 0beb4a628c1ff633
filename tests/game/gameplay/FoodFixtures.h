/*
 * Turns a list of food structs into the XML text that a catalogue reader loads, so a test states
 * just the fields it cares about. Foods are sorted by their type into seven groups, and each group
 * is written as its own FoodArray element, even when it is empty. Free text passes through
 * escapeXml on the way out, while the extra field goes in as it stands.
 */
#pragma once

#include <string>
#include <vector>

// Builds small food data documents for tests: a list of foods per group, each with the
// fields the tests care about and harmless values for the rest.
struct TestFood {
    int type = 1;
    std::string name = "rice ball";
    int risk = 10;
    int riskRange = 5;
    int daysToAppeared = 1;
    std::string incidence = "middle";
    std::string eatTxt = "A";
    int stomach = 20;
    int stamina = 10;
    int foodCategory = 1;
    // One causeOfDeath or deathimage element is written per entry, numbered from 1, so the length
    // of each list decides how many elements the food gets.
    std::vector<std::string> causes = {"choked", "too spicy", "burnt tongue"};
    std::vector<int> deathImages = {1, 2, 3};
    int turuPowerPoint = 1;
    // Extra elements written verbatim inside the food element.
    std::string extra = "";
};

// Works on single characters of the input, so the ampersand of a replacement is not escaped a
// second time, and the bytes of UTF-8 text pass through unchanged. Quotes are left alone because
// the result goes between tags and not into an attribute.
inline std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A whole document; the nothing-to-eat entry is added to group 7 unless `withNothingToEat`
// is false. Ids are the positions inside each group.
inline std::string foodDataXml(const std::vector<TestFood>& foods, bool withNothingToEat = true) {
    std::vector<std::vector<TestFood>> groups(7);
    for (const TestFood& food : foods) {
        // The type is used directly as an index, so it has to be 1 to 7. Foods keep their list
        // order within a group.
        groups[food.type - 1].push_back(food);
    }
    if (withNothingToEat) {
        TestFood none;
        none.type = 7;
        none.name = "nothing";
        none.daysToAppeared = 99;
        none.causes = {"なし", "なし", "なし"};
        none.deathImages = {0, 0, 0};
        // Goes last in the group, so it gets Id 1 only if the test listed no type 7 food of its
        // own.
        groups[6].push_back(none);
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n";
    for (int g = 0; g < 7; ++g) {
        xml += "<FoodArray" + std::to_string(g + 1) + ">\n";
        for (size_t k = 0; k < groups[g].size(); ++k) {
            const TestFood& f = groups[g][k];
            xml += "<Food>";
            xml += "<foodCategory>" + std::to_string(f.foodCategory) + "</foodCategory>";
            xml += "<eatTxt>" + escapeXml(f.eatTxt) + "</eatTxt>";
            xml += "<Id>" + std::to_string(k + 1) + "</Id>";
            xml += "<name>" + escapeXml(f.name) + "</name>";
            xml += "<risk>" + std::to_string(f.risk) + "</risk>";
            xml += "<riskRange>" + std::to_string(f.riskRange) + "</riskRange>";
            xml += "<stomach>" + std::to_string(f.stomach) + "</stomach>";
            xml += "<stamina>" + std::to_string(f.stamina) + "</stamina>";
            xml += "<incidence>" + escapeXml(f.incidence) + "</incidence>";
            xml += "<daysToAppeared>" + std::to_string(f.daysToAppeared) + "</daysToAppeared>";
            for (size_t c = 0; c < f.causes.size(); ++c) {
                xml += "<causeOfDeath" + std::to_string(c + 1) + ">" + escapeXml(f.causes[c]) +
                       "</causeOfDeath" + std::to_string(c + 1) + ">";
            }
            for (size_t c = 0; c < f.deathImages.size(); ++c) {
                xml += "<deathimage" + std::to_string(c + 1) + ">" +
                       std::to_string(f.deathImages[c]) + "</deathimage" + std::to_string(c + 1) +
                       ">";
            }
            xml += "<turupowerpoint>" + std::to_string(f.turuPowerPoint) + "</turupowerpoint>";
            xml += "<costToClose>100</costToClose>";
            xml += f.extra;
            xml += "</Food>\n";
        }
        xml += "</FoodArray" + std::to_string(g + 1) + ">\n";
    }
    xml += "</data>\n";
    return xml;
}
