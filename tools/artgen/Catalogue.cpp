/*
 * Turns the food list into the rows that food pictures are drawn from. The foods come from the
 * data file through readCatalogue, or from defaultCatalogue without one; buildCatalogueTable then
 * looks each up by type and id in the tables foodemoji, fooddraw and foodpool and stores the
 * result in the art sources as the table catalogue. An id is the food's position in its group, so
 * the order of the file decides which picture a food gets.
 */
#include "tools/artgen/Catalogue.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace artgen {

bool readCatalogue(const std::string& path, std::vector<CatalogueFood>& foods, std::string& error) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        error = path + ": " + (doc.ErrorStr() ? doc.ErrorStr() : "cannot read");
        return false;
    }
    auto* root = doc.FirstChildElement("data");
    if (!root) {
        error = path + ": no root element 'data'";
        return false;
    }
    // Cleared only once the root is found, so an unreadable file leaves the caller's list as it
    // was; a group missing later leaves the groups read before it.
    foods.clear();
    for (int type = 1; type <= 7; ++type) {
        std::string groupName = "FoodArray" + std::to_string(type);
        auto* group = root->FirstChildElement(groupName.c_str());
        if (!group) {
            error = path + ": group element " + groupName + " is missing";
            return false;
        }
        int position = 0;
        // Every child element counts, whatever its tag, since skipping one would shift the ids of
        // the foods after it.
        for (auto* food = group->FirstChildElement(); food; food = food->NextSiblingElement()) {
            ++position;
            CatalogueFood f;
            f.type = type;
            // The pictures are numbered by position, which is also what the Id must say.
            f.id = position;
            // A food without a name text still gets its entry, with the name left empty.
            if (auto* name = food->FirstChildElement("name"); name && name->GetText()) {
                f.name = name->GetText();
            }
            foods.push_back(f);
        }
    }
    return true;
}

std::vector<CatalogueFood> defaultCatalogue() {
    std::vector<CatalogueFood> foods;
    for (int type = 1; type <= 6; ++type) {
        for (int id = 1; id <= 30; ++id)
            foods.push_back({type, id, ""});
    }
    foods.push_back({7, 1, ""});
    return foods;
}

bool buildCatalogueTable(ArtSource& art, const std::vector<CatalogueFood>& foods,
                         std::vector<std::string>& fallbacks, std::string& error) {
    std::map<std::pair<int, int>, std::string> own;
    for (const auto& row : art.table("foodemoji")) {
        auto t = row.find("type"), i = row.find("id"), e = row.find("emoji");
        if (t == row.end() || i == row.end() || e == row.end()) {
            error = "table foodemoji needs the columns type, id and emoji";
            return false;
        }
        // atoi makes the keys numeric, so "07" and "7" mean the same food; a later row for a food
        // replaces an earlier one.
        own[{std::atoi(t->second.c_str()), std::atoi(i->second.c_str())}] = e->second;
    }
    std::map<int, std::vector<std::string>> pools;
    for (const auto& row : art.table("foodpool")) {
        auto t = row.find("type"), e = row.find("emojis");
        if (t == row.end() || e == row.end()) {
            error = "table foodpool needs the columns type and emojis";
            return false;
        }
        std::stringstream ss(e->second);
        std::string item;
        while (std::getline(ss, item, ',')) {
            // Empty items are dropped, so "a,,b" adds two emojis; a second row for the same group
            // extends its pool.
            if (!item.empty())
                pools[std::atoi(t->second.c_str())].push_back(item);
        }
    }
    std::map<std::pair<int, int>, std::string> drawn;
    for (const auto& row : art.table("fooddraw")) {
        auto t = row.find("type"), i = row.find("id"), d = row.find("draw");
        if (t == row.end() || i == row.end() || d == row.end()) {
            error = "table fooddraw needs the columns type, id and draw";
            return false;
        }
        drawn[{std::atoi(t->second.c_str()), std::atoi(i->second.c_str())}] = d->second;
    }
    std::vector<ArtSource::Row> rows;
    fallbacks.clear();
    // Which food first took each picture: two foods must never look alike.
    std::map<std::string, std::string> pictureOwner;
    for (const auto& f : foods) {
        const std::string food = std::to_string(f.type) + "/" + std::to_string(f.id);
        std::string emoji = "none", draw = "emoji";
        auto it = own.find({f.type, f.id});
        auto dt = drawn.find({f.type, f.id});
        // A fooddraw row wins over foodemoji. Such a food without an emoji keeps "none" and does
        // not turn to the pool.
        if (dt != drawn.end()) {
            draw = dt->second;
            if (it != own.end())
                emoji = it->second;
        } else if (it != own.end()) {
            emoji = it->second;
        } else {
            auto& pool = pools[f.type];
            if (pool.empty()) {
                error = "food " + std::to_string(f.type) + "/" + std::to_string(f.id) +
                        " has no emoji in foodemoji and its group has no foodpool row";
                return false;
            }
            // Ids count from 1 and wrap round the pool: with four emojis, id 6 gives 5 % 4 = 1,
            // the second one.
            emoji = pool[(f.id - 1) % pool.size()];
            fallbacks.push_back(food);
        }
        // A stand-in from the pool is already reported; a food's own picture must be its own.
        if (fallbacks.empty() || fallbacks.back() != food) {
            // The prefix keeps an emoji and a drawing of the same name apart. Two foods with draw
            // "x" both become "drawing x" and clash, even when their emojis differ.
            const std::string picture = draw == "emoji" ? "emoji " + emoji : "drawing " + draw;
            auto [owner, fresh] = pictureOwner.emplace(picture, food);
            if (!fresh) {
                error = "foods " + owner->second + " and " + food + " have the same picture (" +
                        picture + ")";
                return false;
            }
        }
        rows.push_back({{"type", std::to_string(f.type)},
                        {"id", std::to_string(f.id)},
                        {"emoji", emoji},
                        {"draw", draw},
                        {"name", f.name}});
    }
    // Set only after every food has passed, so a failed call does not touch the table.
    art.setTable("catalogue", std::move(rows));
    return true;
}

}  // namespace artgen
