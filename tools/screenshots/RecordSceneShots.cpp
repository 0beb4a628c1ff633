/*
 * Builds the list of screenshot states for the record scene. A state is a function that puts the
 * game's data in the shape it needs, opens the scene through the ShotSession, taps its way to a
 * screen and returns whether that screen came up. The data lives in the one Game instance and in
 * DataManager, so what a state adds (records, unlocked foods, balance, bonus timer) is still there
 * for the states after it. The helpers therefore top up or skip what is already present instead of
 * assuming a clean start, and the barring states carry releaseAll to undo their change.
 */
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScrollView.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/Player.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"
#include "game/records/CollectionTab.h"
#include "game/records/FoodBarring.h"
#include "game/records/RecordManager.h"
#include "game/records/RecordScene.h"
#include "game/records/RecordsTab.h"
#include "game/shell/Game.h"
#include "tools/screenshots/ShotSession.h"

// The record scene's states, in the order a new player meets them: an empty scene, the
// collection's tutorial, then lives and a collection filled in (written to the stores as many
// lives would leave them), the food pages, barring and releasing, and the timed bonus. They
// run before the game scene's states, while the store holds nothing but the launch.
namespace {

// Enough game time for a scene's fade or a dialog's animation to end.
constexpr double kSettleSeconds = 0.6;

Game* game() {
    return Game::getInstance();
}

// The running player and the store both get the balance, so the two agree whichever one a scene
// reads.
void setBalance(int balance) {
    game()->getPlayer()->anotherFoodCount = balance;
    DataManager::getInstance()->saveData(kAnotherFoodLeftKey, balance, true);
}

// The bonus was just collected: it rests for half an hour (the sign stays away).
void setBonusTimer(int minute, int day) {
    // Both halves of the timer, the minute of the day and the day of the year, go to the player
    // and to the store together. Changing one without the other would pair a minute with the wrong
    // day.
    Player* player = game()->getPlayer();
    player->bonusTimer = minute;
    player->bonusTimerDay = day;
    DataManager* data = DataManager::getInstance();
    data->saveData(kMovieTimerKey, minute, true);
    data->saveData(kMovieTimerDayKey, day, true);
}

void bonusCollected() {
    // The timer is a minute of the local day, set half an hour ahead: at 14:10 it is 14 * 60 + 10
    // + 30 = 880. The time comes from the engine's clock, not straight from the system.
    const std::tm now = engine::Clock::current().localNow();
    setBonusTimer(now.tm_hour * 60 + now.tm_min + 30, now.tm_yday);
}

// The wait lets the fade finish before anything is tapped or looked up. The result is null when no
// record scene exists after the run, which openOnTab turns into a failed state.
RecordScene* open(ShotSession& s, bool collection) {
    s.run(collection ? RecordScene::sceneOnCollectionTab() : RecordScene::sceneOnRecordsTab());
    s.wait(kSettleSeconds);
    return RecordScene::getInstance();
}

// The flag picks the tab the scene starts on; the optional name is a node tapped afterwards, such
// as "ranking" on the records side. A tap that fails ends the state early, before the second wait.
bool openOnTab(ShotSession& s, bool collection, const char* tab = nullptr) {
    if (open(s, collection) == nullptr) {
        return false;
    }
    if (tab != nullptr) {
        if (!s.tap(tab)) {
            return false;
        }
        s.wait(kSettleSeconds);
    }
    return true;
}

// Keeps the manager's order, which metFood and fillCollection rely on to pick the same foods on
// each call. The vector holds plain pointers to the manager's foods and owns none of them.
std::vector<FoodInfo*> regularFoods() {
    std::vector<FoodInfo*> foods;
    for (const FoodGroup& group : game()->getFoodManager()->getAllFoods()) {
        for (FoodInfo* food : group) {
            if (food->type <= FoodManager::kRegularGroupCount) {
                foods.push_back(food);
            }
        }
    }
    return foods;
}

// Besides telling killers from harmless foods, this guarantees at least one picture and one cause.
// addLives and fillCollection take remainders by those sizes, so a food that fails this test must
// not reach that arithmetic.
bool canKill(const FoodInfo& food) {
    return !food.deathImages.empty() && food.deathImages[0] != 0 && !food.causesOfDeath.empty();
}

// A food's type and id are shifted down by one to index the collection: type 2, id 5 is looked up
// as (1, 4). Records take the unshifted numbers, so the two must not be mixed. The result can be
// null, which the loops over all foods check for.
Collection* entryOf(const FoodInfo* food) {
    return game()->getCollectionManager()->getCollection(food->type - 1, food->id - 1);
}

// The cause of death with the most bytes in the catalogue.
void longestCause(const std::vector<FoodInfo*>& killers, const FoodInfo*& food, int& cause) {
    // Length is counted in bytes, not characters. The comparison is strict, so the first of
    // equally long causes wins, and if no cause has any text, food and cause keep the values the
    // caller gave them.
    size_t most = 0;
    for (const FoodInfo* killer : killers) {
        for (size_t k = 0; k < killer->causesOfDeath.size(); ++k) {
            if (killer->causesOfDeath[k].size() > most) {
                most = killer->causesOfDeath[k].size();
                food = killer;
                cause = static_cast<int>(k);
            }
        }
    }
}

// Lives as they would end (the first by the longest cause of the catalogue): by food (each of its
// causes in turn) or, every seventh, by hunger, over days of one, two and three digits.
void addLives(int count) {
    static const int kDays[] = {3, 12, 27, 8, 45, 1, 19, 64, 5, 33, 101, 7, 16, 2, 58};
    std::vector<FoodInfo*> killers;
    for (FoodInfo* food : regularFoods()) {
        if (canKill(*food)) {
            killers.push_back(food);
        }
    }
    RecordManager* records = game()->getRecordManager();
    // Numbering goes on from the records already stored, so lives added in several calls follow
    // the same pattern as lives added at once. With 5 stored, a call for 25 runs i from 5 to 29. A
    // count of zero or less adds nothing.
    const int already = records->getTotalRecords();
    for (int i = already; i < already + count; ++i) {
        char date[32];
        // Day, hour and minute come from i alone, so the rows are the same on each run. Hours stay
        // between 8 and 19: i = 25 gives 8 + 1 = 9 and 175 % 60 = 55, shown as 09:55.
        std::snprintf(date, sizeof date, "2026/12/%d  %02d:%02d", 1 + i % 28, 8 + i % 12,
                      (i * 7) % 60);
        const int days = kDays[i % (sizeof kDays / sizeof kDays[0])];
        // Hunger has no food, so type, id and cause are all -1 and the picture is 0. Lives 6, 13,
        // 20 and 27 of the first 30 end this way. Taking this branch when there are no killers
        // also keeps the remainder below from dividing by zero.
        if (i % 7 == 6 || killers.empty()) {
            records->addRecord(-1, -1, -1, date, days, 0);
            continue;
        }
        // Steps of 13 spread neighbouring rows over the catalogue: with 20 killers, lives 1, 2 and
        // 3 take indices 13, 6 and 19.
        const FoodInfo* food = killers[static_cast<size_t>(i * 13) % killers.size()];
        int cause = i % static_cast<int>(food->causesOfDeath.size());
        // Only the very first record of an empty store gets the longest cause; if lives are
        // already stored, i never is 0 here.
        if (i == 0) {
            longestCause(killers, food, cause);  // the row's smallest cause line
        }
        // A food may have fewer pictures than causes, so the cause wraps around them: cause 2 with
        // two pictures shows the first.
        const int picture =
            food->deathImages[static_cast<size_t>(cause) % food->deathImages.size()];
        records->addRecord(food->type, food->id, cause, date, days, picture);
    }
}

// A collection after many lives: two foods in three met, eaten a few times, some new, and the
// killers among them seen to kill by one of their causes.
void fillCollection() {
    int k = 0;
    for (FoodInfo* food : regularFoods()) {
        // Counts skipped foods as well, so a food keeps its number, and with it its eats and
        // marks, from one call to the next.
        ++k;
        if (k % 3 == 0) {
            continue;
        }
        Collection* entry = entryOf(food);
        // Foods already met are left alone. A second call, as in the scrolled state after the
        // unscrolled one, therefore adds no eats or deaths.
        if (entry == nullptr || entry->isUnlock()) {
            continue;
        }
        entry->unlock();
        // Gives one to four eats. Food 1, for example, is eaten twice, marked new, and, if it can
        // kill with three causes, has the cause at index 1 unlocked; food 7 is eaten four times
        // and gets neither mark.
        for (int eat = 0; eat < 1 + k % 4; ++eat) {
            entry->addEat();
        }
        entry->setNew(k % 5 == 1);
        if (canKill(*food) && k % 4 == 1) {
            entry->unlockDeathCause(k % static_cast<int>(food->causesOfDeath.size()));
            entry->addDeath();
        }
    }
}

// The first regular food meeting a test, met and eaten once (the page is open to it).
template <typename Test>
FoodInfo* metFood(Test test) {
    for (FoodInfo* food : regularFoods()) {
        if (test(*food)) {
            Collection* entry = entryOf(food);
            // A food met earlier keeps its counts, so asking for the same food again changes
            // nothing. The first match is returned even when it has no collection entry.
            if (entry != nullptr && !entry->isUnlock()) {
                entry->unlock();
                entry->addEat();
            }
            return food;
        }
    }
    return nullptr;
}

FoodInfo* harmfulFood() {
    // Three causes are the minimum because the harmful food's page unlocks the causes at index 0
    // and 2.
    return metFood([](const FoodInfo& f) { return canKill(f) && f.causesOfDeath.size() >= 3; });
}

// Opens a food's page from the grid as a tap on its cell would.
bool openFoodPage(ShotSession& s, FoodInfo* food) {
    if (food == nullptr || !openOnTab(s, true)) {
        return false;
    }
    // Calls the grid's handler directly, so the cell need not be scrolled into view. It takes
    // indices from zero, like entryOf. The close button's presence then tells that the page is
    // open.
    RecordScene::getInstance()->collectionTab().foodBtnCallback(food->type - 1, food->id - 1);
    s.wait(kSettleSeconds);
    return s.find("foodClose") != nullptr;
}

// A food of a category with a price, its page open.
FoodInfo* pricedFood() {
    return metFood([](const FoodInfo& f) { return FoodBarring::priceOf(f.foodCategory) > 0; });
}

bool barDialog(ShotSession& s, int balance) {
    FoodInfo* food = pricedFood();
    // A negative balance is relative to the food's price, any other is taken as it is: with a
    // price of 50, -1 sets 49, while 200 sets 200. It is set before the page opens, so the dialog
    // is built on it.
    setBalance(balance < 0 ? FoodBarring::priceOf(food->foodCategory) + balance : balance);
    return openFoodPage(s, food) && s.tap("toggleNoEat") && s.find("noEatConfirmCancel");
}

bool barFood(ShotSession& s) {
    FoodInfo* food = pricedFood();
    // The price plus 30 covers the barring whatever the food costs, and is set anew on each call,
    // so an earlier purchase cannot leave too little.
    setBalance(FoodBarring::priceOf(food->foodCategory) + 30);
    if (!openFoodPage(s, food) || !s.tap("toggleNoEat") || !s.tap("noEatConfirm")) {
        return false;
    }
    s.wait(kSettleSeconds);
    return true;
}

// pricedFood picks the same food each time, so a bar left on by one state would meet the next
// barFood, which expects to find the food still unbarred.
void releaseAll() {
    for (FoodInfo* food : regularFoods()) {
        Collection* entry = entryOf(food);
        if (entry != nullptr && entry->toggledNoEat()) {
            entry->setNoEat(false);
        }
    }
}

bool bonusShown(ShotSession& s) {
    // The other states that open the collection call bonusCollected first to keep the sign away;
    // here both values are reset, so the sign can be shown again even after those states ran.
    setBonusTimer(0, 0);  // never collected: the bonus is offered
    return openOnTab(s, true) && s.find("bonus") != nullptr;
}

bool scrollToBottom(ShotSession& s, engine::ui::ScrollView* list) {
    if (list == nullptr) {
        return false;
    }
    list->jumpToBottom();
    s.wait(kSettleSeconds);
    return true;
}

std::vector<ShotState> states() {
    std::vector<ShotState> list;
    list.push_back({"record_01_records_empty", [](ShotSession& s) { return openOnTab(s, false); }});
    list.push_back(
        {"record_02_ranking_empty", [](ShotSession& s) { return openOnTab(s, false, "ranking"); }});
    list.push_back({"record_03_tutorial", [](ShotSession& s) {
                        // The first visit of the collection explains barring.
                        bonusCollected();
                        return openOnTab(s, true) && s.find("cancelTutorialLayer") != nullptr;
                    }});
    list.push_back({"record_04_collection_fresh", [](ShotSession& s) {
                        bonusCollected();
                        if (!openOnTab(s, true)) {
                            return false;
                        }
                        // The tutorial may or may not appear, depending on what was shown before,
                        // so it is dismissed if present. The state fails only if the scene does
                        // not open or the layer is still there at the end.
                        if (s.find("cancelTutorialLayer") != nullptr) {
                            s.tap("cancelTutorialLayer");
                            s.wait(kSettleSeconds);
                        }
                        return s.find("cancelTutorialLayer") == nullptr;
                    }});
    list.push_back({"record_05_records_5_lives", [](ShotSession& s) {
                        addLives(5);
                        return openOnTab(s, false);
                    }});
    list.push_back({"record_06_records_30_lives_top", [](ShotSession& s) {
                        // Tops the store up to 30 lives instead of adding 30: after the five-lives
                        // state it adds 25, and once 30 are there it adds none. The states that
                        // follow do the same, so each can also run alone.
                        addLives(30 - game()->getRecordManager()->getTotalRecords());
                        if (!openOnTab(s, false)) {
                            return false;
                        }
                        RecordScene::getInstance()->recordsTab().list()->jumpToTop();
                        s.wait(kSettleSeconds);
                        return true;
                    }});
    list.push_back({"record_07_records_30_lives_bottom", [](ShotSession& s) {
                        addLives(30 - game()->getRecordManager()->getTotalRecords());
                        // The scene instance is asked for its list only once openOnTab has
                        // succeeded; the order of the two operands matters.
                        return openOnTab(s, false) &&
                               scrollToBottom(s, RecordScene::getInstance()->recordsTab().list());
                    }});
    list.push_back({"record_08_ranking_full", [](ShotSession& s) {
                        addLives(30 - game()->getRecordManager()->getTotalRecords());
                        return openOnTab(s, false, "ranking");
                    }});
    list.push_back({"record_09_online_ranking", [](ShotSession& s) {
                        // What the online ranking button brings up over the best lives.
                        addLives(30 - game()->getRecordManager()->getTotalRecords());
                        if (!openOnTab(s, false, "ranking") || !s.tap("allRanking")) {
                            return false;
                        }
                        s.wait(kSettleSeconds);
                        return true;
                    }});
    list.push_back({"record_10_collection_many_lives", [](ShotSession& s) {
                        bonusCollected();
                        fillCollection();
                        return openOnTab(s, true);
                    }});
    list.push_back({"record_11_collection_scrolled", [](ShotSession& s) {
                        bonusCollected();
                        fillCollection();
                        return openOnTab(s, true) &&
                               scrollToBottom(s,
                                              RecordScene::getInstance()->collectionTab().grid());
                    }});
    list.push_back({"record_12_food_harmful", [](ShotSession& s) {
                        bonusCollected();
                        FoodInfo* food = harmfulFood();
                        if (food == nullptr) {
                            return false;
                        }
                        // Seen to kill by its first and third causes.
                        Collection* entry = entryOf(food);
                        entry->unlockDeathCause(0);
                        entry->unlockDeathCause(2);
                        return openFoodPage(s, food);
                    }});
    list.push_back({"record_13_food_harmless", [](ShotSession& s) {
                        bonusCollected();
                        return openFoodPage(s,
                                            metFood([](const FoodInfo& f) { return !canKill(f); }));
                    }});
    list.push_back({"record_14_food_second_cause_only", [](ShotSession& s) {
                        bonusCollected();
                        // A killer seen to kill by its second cause alone.
                        FoodInfo* food = metFood([](const FoodInfo& f) {
                            // Foods whose first or third cause is already unlocked are passed
                            // over, which rules out the food of the harmful page and some that
                            // fillCollection marked. The test also demands an entry, so the calls
                            // after it can use entryOf without checking again.
                            if (!canKill(f) || f.causesOfDeath.size() < 3) {
                                return false;
                            }
                            Collection* entry = entryOf(&f);
                            return entry != nullptr && !entry->isUnlockDeathCause(0) &&
                                   !entry->isUnlockDeathCause(2);
                        });
                        if (food == nullptr) {
                            return false;
                        }
                        entryOf(food)->unlockDeathCause(1);
                        entryOf(food)->addDeath();
                        return openFoodPage(s, food);
                    }});
    list.push_back({"record_15_bar_dialog_short", [](ShotSession& s) {
                        bonusCollected();
                        return barDialog(s, -1);  // one point short of the price
                    }});
    list.push_back({"record_16_bar_dialog_enough", [](ShotSession& s) {
                        bonusCollected();
                        return barDialog(s, 200);
                    }});
    list.push_back({"record_17_food_barred",
                    [](ShotSession& s) {
                        bonusCollected();
                        // The button to release the food takes the place of the one to bar it, so
                        // finding it shows that the barring went through.
                        return barFood(s) && s.find("toggleEat") != nullptr;
                    },
                    releaseAll});
    list.push_back({"record_18_release_dialog",
                    [](ShotSession& s) {
                        bonusCollected();
                        if (!barFood(s) || !s.tap("toggleEat")) {
                            return false;
                        }
                        s.wait(kSettleSeconds);
                        return s.find("eatConfirm") != nullptr;
                    },
                    releaseAll});
    list.push_back({"record_19_barred_food_in_grid",
                    [](ShotSession& s) {
                        bonusCollected();
                        if (!barFood(s) || !s.tap("foodClose")) {
                            return false;
                        }
                        s.wait(kSettleSeconds);
                        return true;
                    },
                    releaseAll});
    list.push_back({"record_20_bonus_sign", [](ShotSession& s) { return bonusShown(s); }});
    list.push_back({"record_21_bonus_dialog", [](ShotSession& s) {
                        if (!bonusShown(s) || !s.tap("bonus")) {
                            return false;
                        }
                        s.wait(kSettleSeconds);
                        return s.find("bonusConfirm") != nullptr;
                    }});
    list.push_back({"record_22_bonus_reward", [](ShotSession& s) {
                        // bonusShown resets the timer and reopens the scene, so this state starts
                        // from the sign again and does not depend on the dialog left open by the
                        // previous one.
                        if (!bonusShown(s) || !s.tap("bonus")) {
                            return false;
                        }
                        s.wait(kSettleSeconds);
                        if (!s.tap("bonusConfirm")) {
                            return false;
                        }
                        s.wait(kSettleSeconds);
                        return s.find("rewardOk") != nullptr;
                    }});
    return list;
}

}  // namespace

std::vector<ShotState> recordSceneShots() {
    return states();
}
