/*
 * Keeps the food catalogue in numbered groups and picks the foods and texts a run shows. addFood()
 * fills the groups, and setUp() has to load the text pools before the text getters can answer with
 * more than an empty string. A random offer first checks that some food is allowed on the day,
 * then draws a group, then a food in it weighted by incidence, and drops foods the collection
 * bars. The weighted draw uses tables built on first need and discarded when a food is added.
 * checkBug() goes through the same groups and lists faulty entries.
 */
#include "game/gameplay/FoodManager.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "engine/core/Log.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/LocaleManager.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"

namespace {

// A rejection draw that keeps failing this long means almost every food is barred; the
// draw then picks among the allowed foods directly instead of trying on.
constexpr int kMaxDrawAttempts = 1000;

// Relative chances within one group: a "high" food comes up three times as often as a "low" one.
constexpr int kHighIncidenceWeight = 3;
constexpr int kMiddleIncidenceWeight = 2;
constexpr int kLowIncidenceWeight = 1;

constexpr int kMaxDeathImage = 40;
constexpr int kMaxFoodCategory = 6;

// Unknown or empty text weighs the same as "middle", and checkBug() reports it. No weight is below
// 1, which keeps the weight totals used as divisors in the draws above zero.
int incidenceWeight(const std::string& incidence) {
    if (incidence == "high") {
        return kHighIncidenceWeight;
    }
    if (incidence == "low") {
        return kLowIncidenceWeight;
    }
    return kMiddleIncidenceWeight;
}

// Text beyond 511 characters is cut off. The arguments go straight to snprintf, so they must match
// the pattern, and a std::string has to be passed as c_str().
std::string format(const char* pattern, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

}  // namespace

// All groups exist from the start, empty, so an index checked against kGroupCount is valid even
// before any food is added.
FoodManager::FoodManager() : groups_(kGroupCount) {}

FoodManager::~FoodManager() = default;

// type counts from 1. The food's place is the order of adding, not its id, although getFood()
// takes an id as that place. A food with a type out of range is destroyed on return.
void FoodManager::addFood(int type, std::unique_ptr<FoodInfo> food) {
    if (type < 1 || type > kGroupCount || !food) {
        return;
    }
    food->type = type;
    groups_[type - 1].push_back(std::move(food));
    // The tables hold positions and weight sums of the old contents; the next draw rebuilds them.
    drawTables_.clear();
}

bool FoodManager::setUp() {
    const LocaleManager* locale = LocaleManager::getInstance();
    return setUp([locale](const std::string& key) { return locale->getStringArraySize(key); },
                 [locale](const std::string& key, int row, int column) {
                     // An empty fallback makes a missing position answer the key itself.
                     return locale->getString(key, std::vector<int>{row, column}, "");
                 });
}

// Returns true when every pool has at least one row, even if that row holds no texts. A failed
// call still replaces the pools with what was read.
bool FoodManager::setUp(const PoolRowCount& rowCount, const PoolText& textAt) {
    auto readPool = [&](const std::string& key) {
        std::vector<std::vector<std::string>> pool;
        const int rows = rowCount(key);
        for (int r = 0; r < rows; ++r) {
            std::vector<std::string> row;
            for (int c = 0;; ++c) {
                std::string text = textAt(key, r, c);
                // textAt answers the key itself past the end of a row, and that is the one thing
                // that ends this loop, so a custom textAt has to do the same.
                if (text == key) {
                    break;
                }
                row.push_back(std::move(text));
            }
            // A row without texts is kept, because later rows are found by their index.
            pool.push_back(std::move(row));
        }
        return pool;
    };
    statusTexts_ = readPool(kStatusPoolKey);
    riskTexts_ = readPool(kRiskPoolKey);
    eatDoneTexts_ = readPool(kEatDonePoolKey);
    return !statusTexts_.empty() && !riskTexts_.empty() && !eatDoneTexts_.empty();
}

// The pointers stay owned by this manager and must not outlive it; group and position order are
// kept.
std::vector<FoodGroup> FoodManager::getAllFoods() const {
    std::vector<FoodGroup> all;
    all.reserve(groups_.size());
    for (const auto& group : groups_) {
        FoodGroup foods;
        foods.reserve(group.size());
        for (const auto& food : group) {
            foods.push_back(food.get());
        }
        all.push_back(std::move(foods));
    }
    return all;
}

FoodInfo* FoodManager::getFood(int type, int id) {
    if (type <= 0 || type > kGroupCount || id <= 0 ||
        id > static_cast<int>(groups_[type - 1].size())) {
        return nullptr;
    }
    FoodInfo* food = groups_[type - 1][id - 1].get();
    // Each look-up rolls a new death chance into the shared food object, so anyone already holding
    // this food sees its currentRisk change.
    food->rollCurrentRisk();
    return food;
}

FoodInfo* FoodManager::getNothingToEatFood() const {
    const auto& group = groups_[kNothingToEatType - 1];
    // Null when the group is empty, and then getRandomFood() can return null too. No death chance
    // is rolled for this entry.
    return group.empty() ? nullptr : group.front().get();
}

// Takes the 0-based pair, unlike getFood(). Without a collection, or without an entry for the
// food, nothing is barred.
bool FoodManager::isBarred(int typeIndex, int foodIndex) const {
    if (collection_ == nullptr) {
        return false;
    }
    const Collection* entry = collection_->findCollection(typeIndex, foodIndex);
    return entry != nullptr && entry->toggledNoEat();
}

// Leaves its answer in foodAvailable_ and stops at the first food that has appeared and is not
// barred.
void FoodManager::myCheckAvailableFood(int day, int) {
    foodAvailable_ = false;
    for (int g = 0; g < kRegularGroupCount && !foodAvailable_; ++g) {
        for (size_t p = 0; p < groups_[g].size(); ++p) {
            if (groups_[g][p]->daysToAppeared <= day && !isBarred(g, static_cast<int>(p))) {
                foodAvailable_ = true;
                break;
            }
        }
    }
}

// Makes one table per distinct first day of a group, listing every food that has appeared by then
// with running weight sums. Foods of day 1 "high", day 1 "low" and day 5 "middle" give the sums 3,
// 4 for day 1 and 3, 4, 6 for day 5. A food whose day or incidence is changed afterwards keeps its
// old weight until the tables are rebuilt.
void FoodManager::buildDrawTables() {
    drawTables_.assign(groups_.size(), {});
    for (size_t g = 0; g < groups_.size(); ++g) {
        const auto& group = groups_[g];
        // The set drops repeated days and sorts the rest, and getRandomFoodId() needs that order
        // for its binary search.
        std::set<int> firstDays;
        for (const auto& food : group) {
            firstDays.insert(food->daysToAppeared);
        }
        for (int firstDay : firstDays) {
            DrawTable table;
            table.firstDay = firstDay;
            int weightEnd = 0;
            for (size_t p = 0; p < group.size(); ++p) {
                if (group[p]->daysToAppeared <= firstDay) {
                    weightEnd += incidenceWeight(group[p]->incidence);
                    table.positions.push_back(static_cast<int>(p));
                    table.weightEnds.push_back(weightEnd);
                }
            }
            drawTables_[g].push_back(std::move(table));
        }
    }
}

// Returns a 0-based position, or -1 when the group has nothing by that day. Barred foods are not
// left out here; the caller tests for them.
int FoodManager::getRandomFoodId(int groupIndex, int day) {
    if (groupIndex < 0 || groupIndex >= kGroupCount) {
        return -1;
    }
    if (drawTables_.empty()) {
        buildDrawTables();
    }
    // The table of the latest first day not after `day`: its foods are the ones that appear by
    // then, each weighted by its incidence.
    const auto& tables = drawTables_[groupIndex];
    auto after = std::upper_bound(tables.begin(), tables.end(), day,
                                  [](int d, const DrawTable& t) { return d < t.firstDay; });
    if (after == tables.begin()) {
        return -1;
    }
    const DrawTable& table = *(after - 1);
    const int draw = GameRandom::next() % table.weightEnds.back();
    // Finds the first sum greater than the draw. With sums 3, 4 the draws 0 to 2 give the first
    // food and 3 gives the second; a search that also accepted an equal sum would give the first
    // food all four draws.
    const auto covering = std::upper_bound(table.weightEnds.begin(), table.weightEnds.end(), draw);
    return table.positions[static_cast<size_t>(covering - table.weightEnds.begin())];
}

FoodInfo* FoodManager::getRandomFood(int day, int) {
    myCheckAvailableFood(day, -1);
    if (!foodAvailable_) {
        return getNothingToEatFood();
    }
    // A group that has nothing for this day yet is drawn again like a barred food, so a day
    // on which some food can be offered always gets one.
    for (int attempt = 0; attempt < kMaxDrawAttempts; ++attempt) {
        // Groups are equally likely whatever their size, so incidence is weighed only inside the
        // chosen group. A rejected food leads to a new group draw as well.
        const int g = GameRandom::next() % kRegularGroupCount;
        const int p = getRandomFoodId(g, day);
        if (p < 0 || isBarred(g, p)) {
            continue;
        }
        FoodInfo* food = groups_[g][p].get();
        food->rollCurrentRisk();
        return food;
    }
    return drawAmongAllowed(day);
}

// Puts every allowed food into one list, repeated by its weight: a "high" and a "low" food make
// four entries, three of them the first. Groups do not matter here, so one with more weight comes
// up more often than in the normal draw.
FoodInfo* FoodManager::drawAmongAllowed(int day) {
    std::vector<FoodInfo*> weighted;
    for (int g = 0; g < kRegularGroupCount; ++g) {
        for (size_t p = 0; p < groups_[g].size(); ++p) {
            FoodInfo* food = groups_[g][p].get();
            if (food->daysToAppeared <= day && !isBarred(g, static_cast<int>(p))) {
                weighted.insert(weighted.end(), incidenceWeight(food->incidence), food);
            }
        }
    }
    // Also keeps the modulo below from dividing by zero.
    if (weighted.empty()) {
        return getNothingToEatFood();
    }
    FoodInfo* food = weighted[GameRandom::next() % weighted.size()];
    food->rollCurrentRisk();
    return food;
}

// Above 100 is row 0, 51 to 100 is row 1, and 50 or less, negative values included, is row 2.
int FoodManager::statusRow(int stomach) {
    if (stomach > 100) {
        return 0;
    }
    return stomach > 50 ? 1 : 2;
}

int FoodManager::riskRow(int risk) {
    if (risk < 10) {
        return 0;
    }
    if (risk < 20) {
        return 1;
    }
    if (risk < 100) {
        // Steps of 20 from 20 to 99 give rows 2 to 5: a risk of 59 gives 2 + 39 / 20 = 3. With row
        // 6 for 100 and above, the risk pool needs seven rows.
        return 2 + (risk - 20) / 20;
    }
    return 6;
}

std::string FoodManager::randomTextOf(const std::vector<std::vector<std::string>>& pool, int row,
                                      const char* poolName) {
    // A missing or empty row is logged and gives an empty string, so callers have to cope with no
    // text.
    if (row < 0 || row >= static_cast<int>(pool.size()) || pool[row].empty()) {
        engine::log("text pool %s has no texts in row %d", poolName, row);
        return {};
    }
    const auto& texts = pool[row];
    return texts[GameRandom::next() % texts.size()];
}

std::string FoodManager::getStatusText(int stomach) {
    // Only logged: the value is not capped and still reads row 0.
    if (stomach >= 151) {
        engine::logVerbose("stomach exceed limit!");
    }
    return randomTextOf(statusTexts_, statusRow(stomach), kStatusPoolKey);
}

std::string FoodManager::getRandomRiskText(int risk) {
    return randomTextOf(riskTexts_, riskRow(risk), kRiskPoolKey);
}

std::string FoodManager::getRandomEatDoneString(int row) {
    // An existing row without texts is accepted quietly, whereas a row outside the pool goes on to
    // randomTextOf(), which logs it.
    if (row >= 0 && row < static_cast<int>(eatDoneTexts_.size()) && eatDoneTexts_[row].empty()) {
        return {};
    }
    std::string text = randomTextOf(eatDoneTexts_, row, kEatDonePoolKey);
    if (!text.empty()) {
        engine::logVerbose("eatdonetext %s", text.c_str());
    }
    return text;
}

// Gives a 0-based index, "A" being 0 and "C" being 2, while addFood() and getFood() count types
// from 1. Anything but one capital letter also gives 0.
int FoodManager::getType(const std::string& letter) const {
    if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z') {
        return letter[0] - 'A';
    }
    return 0;
}

std::string FoodManager::foodPictureName(int type, int id) {
    // Both numbers count from 1 and are padded with zeros: type 3, id 12 gives "food03_012.png".
    return format("food%02d_%03d.png", type, id);
}

std::vector<FoodDataProblem> FoodManager::checkBug(
    const std::function<bool(const std::string& frameName)>& pictureExists) const {
    std::vector<FoodDataProblem> problems;
    // The indexes reported are 0-based, and one food can appear several times, once per problem.
    auto report = [&](int i, int k, std::string line) {
        engine::logVerbose("%s", line.c_str());
        problems.push_back({i, k, std::move(line)});
    };
    for (int i = 0; i < kGroupCount; ++i) {
        for (int k = 0; k < static_cast<int>(groups_[i].size()); ++k) {
            const FoodInfo& food = *groups_[i][k];
            if (food.risk == 0) {
                report(i, k, format("risk i=%i  k=%i", i, k));
            }
            if (food.riskRange == 0) {
                report(i, k, format("riskrange i=%i  k=%i", i, k));
            }
            if (food.deathImages.size() != FoodInfo::kCauseCount) {
                report(i, k, format("daethimage i=%i  k=%i", i, k));
            }
            for (size_t m = 0; m < food.causesOfDeath.size(); ++m) {
                if (m >= 4) {
                    report(i, k, "death exceed limit");
                }
                // Not a problem, a listing for whoever reads the log.
                engine::logVerbose("cause of death %s", food.causesOfDeath[m].c_str());
            }
            for (size_t j = 0; j < food.deathImages.size(); ++j) {
                if (food.deathImages[j] > kMaxDeathImage) {
                    report(i, k,
                           format("death Image vector crash i=%i k=%i  j=%i deathImage=%i", i, k,
                                  static_cast<int>(j), food.deathImages[j]));
                }
            }
            if (food.foodCategory < 1) {
                report(i, k, format("xxx type %d id %d foodCategroy <1", i, k));
            }
            if (food.foodCategory > kMaxFoodCategory) {
                report(i, k, format("xxx type %d id %d foodCategroy >6", i, k));
            }
            if (i < kRegularGroupCount) {
                const std::string picture = foodPictureName(i + 1, k + 1);
                // An empty pictureExists skips this check, so the data can be examined without the
                // pictures.
                if (pictureExists && !pictureExists(picture)) {
                    report(i, k, format("missing picture %s", picture.c_str()));
                }
                // Compares as text, not by length: "W" itself and an empty string pass, while "X",
                // "WA" or a lower-case letter is reported.
                if (food.eatTxt > "W") {
                    report(i, k, format("myEatText eror %d %d", i, k));
                }
            }
            if (food.incidence != "high" && food.incidence != "low" && food.incidence != "middle") {
                report(i, k, format("myIncidence error %d %d", i, k));
            }
        }
    }
    return problems;
}
