/*
 * Builds the list of named game-scene states that a ShotSession can bring up. An entry pairs a
 * name with a lambda that drives the session by running, tapping and waiting, and returns whether
 * the state was reached; two entries also carry a second lambda that undoes what the first
 * changed. The helpers chain: freshRun resets stored values and the seed and starts the scene, the
 * day helpers move it forward, and the death helpers end the run. They share the Game singleton,
 * the stored data and the food objects, so a change made there outlives its state unless it is put
 * back or the next freshRun overwrites it.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Utf8.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/LifeRun.h"
#include "game/gameplay/Player.h"
#include "game/records/Collection.h"
#include "game/records/CollectionManager.h"
#include "game/shell/Game.h"
#include "game/shell/SaveNotice.h"
#include "tools/screenshots/ShotSession.h"

// The game scene's states: each starts a fresh run on a known seed and plays it as a player
// would, with today's death chance set where the state needs a meal to end one way.
namespace {

constexpr uint32_t kRunSeed = 20261224;
// Days a state may play through looking for a day it needs.
constexpr int kDaySearchLimit = 400;

// Found by node name under the running scene, so the result is null when no scene is running or
// the running one has no such child. freshRun passes that null on, and the states test for it
// before they play.
GameScene* gameScene() {
    engine::Scene* running = engine::Director::getInstance().getRunningScene();
    return running != nullptr ? running->getChildByName<GameScene>("GameScene") : nullptr;
}

void store(const char* key, int value) {
    DataManager::getInstance()->saveData(key, value, true);
}

// A fresh run with stored values that keep the prompts out of the way unless a state wants them.
GameScene* freshRun(ShotSession& s, int balance = 40) {
    // Balance, counters and seed are all set before the scene is created below, so a scene that
    // reads them while it is built sees these values and not what the last state left.
    Game* game = Game::getInstance();
    game->getPlayer()->anotherFoodCount = balance;
    store(kAnotherFoodLeftKey, balance);
    store(kMovieCountKey, 0);
    store(kRebornTimeKey, 0);
    game->dieCount = 0;
    game->saveTuruPowerBalance();
    // Seeded right before the scene is built, so the draws made while building it already come
    // from the known sequence.
    GameRandom::seed(kRunSeed);
    s.run(GameScene::scene());
    GameScene* scene = gameScene();
    if (scene != nullptr) {
        // A tenth of a second past the day start, so the caller does not get the scene on the very
        // edge of it. The waits for a result or a new day below carry the same margin.
        s.wait(GameScene::kDayStartSeconds + 0.1);
    }
    return scene;
}

// Writes the flag on every entry whatever it held before, so a later call with false clears all
// bars and does not bring back an earlier mix.
void barAllFoods(bool barred) {
    for (const auto& row : Game::getInstance()->getCollectionManager()->getAllCollection()) {
        for (Collection* entry : row) {
            entry->setNoEat(barred);
        }
    }
}

// The catalogue's name with the most letters.
std::string longestFoodName() {
    // Stays empty when the catalogue holds no real food. On a tie the first name found is kept,
    // because a later one must be strictly longer.
    std::string longest;
    size_t most = 0;
    for (const FoodGroup& group : Game::getInstance()->getFoodManager()->getAllFoods()) {
        for (const FoodInfo* food : group) {
            if (food->isNothingToEat()) {
                continue;
            }
            std::u32string letters;
            // Names are UTF-8, so their size in bytes says little about their length: three
            // Japanese letters take nine bytes and would beat an eight-letter Latin word. Counting
            // code points compares letters with letters.
            engine::utf8ToCodepoints(food->name, letters);
            if (letters.size() > most) {
                most = letters.size();
                longest = food->name;
            }
        }
    }
    return longest;
}

// Writes the risk to today's food just before the tap, so it is in place when the meal is judged;
// callers pass 0 for a meal to survive and 100 for a deadly one. There must be a current food. The
// result tells whether the tap worked, not how the meal ended.
bool eatWithRisk(ShotSession& s, GameScene* scene, int risk) {
    scene->getCurrentFood()->currentRisk = risk;
    return s.tap("eat");
}

// Eats a harmless meal worth a few points and goes on to the next day.
bool surviveDay(ShotSession& s, GameScene* scene) {
    // A day with nothing on offer has no meal to set a risk on, so it is passed with the notEat
    // button.
    if (scene->getRun()->isNothingToEat()) {
        if (!s.tap("notEat")) {
            return false;
        }
    } else {
        scene->getCurrentFood()->turuPowerPoint = 3;
        if (!eatWithRisk(s, scene, 0)) {
            return false;
        }
    }
    s.wait(GameScene::kResultSeconds + 0.1);
    if (!s.tap("nextDay")) {
        return false;
    }
    s.wait(GameScene::kDayStartSeconds + 0.1);
    return true;
}

// Returns at once when the day is already reached. If the run stands at day 1 and each round moves
// it on by one, a target of 4 takes three calls to surviveDay. A failed tap ends the loop with
// false, so a stuck screen does not hang it.
bool reachDay(ShotSession& s, GameScene* scene, int day) {
    while (scene->getDay() < day) {
        if (!surviveDay(s, scene)) {
            return false;
        }
    }
    return true;
}

// Skips meals until one more skip would starve the character (the hunger warning shows).
bool reachHungerWarning(ShotSession& s, GameScene* scene) {
    for (int day = 0; day < kDaySearchLimit; ++day) {
        // Both must hold: the next skip would kill and a food is on offer. When a skip would kill
        // on a day with nothing to eat, the search goes on to the tap below, and a run that this
        // ends is caught by the isRunOver test.
        if (scene->getRun()->skippingWouldKill() && !scene->getRun()->isNothingToEat()) {
            return true;
        }
        if (!s.tap("notEat")) {
            return false;
        }
        s.wait(GameScene::kResultSeconds + 0.1);
        // isRunOver is asked first, so nextDay is not tapped on a run that has just ended.
        if (scene->isRunOver() || !s.tap("nextDay")) {
            return false;
        }
        s.wait(GameScene::kDayStartSeconds + 0.1);
    }
    return false;
}

// Success is read from the run itself: a meal that was eaten but did not end the life counts as a
// failure. The two seconds on top of kDeathSeconds leave time for what follows the death sequence
// to settle.
bool dieByFood(ShotSession& s, GameScene* scene) {
    if (!eatWithRisk(s, scene, 100)) {
        return false;
    }
    s.wait(GameScene::kDeathSeconds + 2.0);
    return scene->isRunOver();
}

bool deathScreen(ShotSession& s, bool withBonus) {
    GameScene* scene = freshRun(s);
    if (scene == nullptr || !reachDay(s, scene, 4)) {
        return false;
    }
    // Written after the days are played and before the deadly meal: the days run on the 0 stored
    // by freshRun, and whatever reads the count at the death finds this value.
    store(kMovieCountKey, withBonus ? 5 : 0);
    return dieByFood(s, scene);
}

std::vector<ShotState> states() {
    std::vector<ShotState> list;
    list.push_back({"game_01_day_start", [](ShotSession& s) { return freshRun(s) != nullptr; }});
    list.push_back({"game_02_eaten", [](ShotSession& s) {
                        GameScene* scene = freshRun(s);
                        if (scene == nullptr || !eatWithRisk(s, scene, 0)) {
                            return false;
                        }
                        s.wait(GameScene::kResultSeconds + 0.1);
                        return true;
                    }});
    list.push_back({"game_03_skipped", [](ShotSession& s) {
                        GameScene* scene = freshRun(s);
                        if (scene == nullptr || !s.tap("notEat")) {
                            return false;
                        }
                        s.wait(GameScene::kResultSeconds + 0.1);
                        return true;
                    }});
    list.push_back({"game_04_nothing_to_eat", [](ShotSession& s) {
                        // Every food barred from the collection: the day has nothing to offer.
                        barAllFoods(true);
                        // The bars go up before the run starts, because freshRun already begins
                        // the first day and its food would otherwise be chosen from the full
                        // collection.
                        GameScene* scene = freshRun(s);
                        s.wait(GameScene::kResultSeconds + 0.1);
                        // Lifted before the result is looked at and with no return in between, so
                        // a failed run does not leave the foods barred for the states that follow.
                        barAllFoods(false);
                        return scene != nullptr && scene->getRun()->isNothingToEat();
                    }});
    list.push_back({"game_05_hunger_warning", [](ShotSession& s) {
                        GameScene* scene = freshRun(s);
                        return scene != nullptr && reachHungerWarning(s, scene);
                    }});
    list.push_back({"game_06_dying_by_food", [](ShotSession& s) {
                        GameScene* scene = freshRun(s);
                        if (scene == nullptr || !reachDay(s, scene, 3) ||
                            !eatWithRisk(s, scene, 100)) {
                            return false;
                        }
                        // Half way through the death sequence.
                        s.wait(GameScene::kDeathReasonAt + 0.2);
                        return true;
                    }});
    list.push_back({"game_07_death_by_food", [](ShotSession& s) { return deathScreen(s, false); }});
    list.push_back({"game_08_death_by_hunger", [](ShotSession& s) {
                        GameScene* scene = freshRun(s);
                        if (scene == nullptr || !reachHungerWarning(s, scene) || !s.tap("notEat")) {
                            return false;
                        }
                        s.wait(GameScene::kDeathSeconds + 2.0);
                        return scene->isRunOver();
                    }});
    list.push_back(
        {"game_09_death_with_bonus", [](ShotSession& s) { return deathScreen(s, true); }});
    list.push_back({"game_10_bonus_confirmation",
                    [](ShotSession& s) { return deathScreen(s, true) && s.tap("bonus"); }});
    list.push_back({"game_11_bonus_reward", [](ShotSession& s) {
                        if (!deathScreen(s, true) || !s.tap("bonus") || !s.tap("bonusAccept")) {
                            return false;
                        }
                        s.wait(0.5);
                        return true;
                    }});
    list.push_back({"game_12_share_reward", [](ShotSession& s) {
                        if (!deathScreen(s, false)) {
                            return false;
                        }
                        // deathScreen gives back a bool, not the scene, so the scene is looked up
                        // again. A true result means there was one.
                        GameScene* scene = gameScene();
                        // Sharing pictures the screen.
                        s.draw(true);
                        scene->twitterBtnCallback();
                        s.draw(false);
                        // Called directly, so the reward does not wait for an answer from a share
                        // service.
                        scene->onSocialShareSuccess();
                        s.wait(0.5);
                        return s.find("rewardDialog") != nullptr;
                    }});
    list.push_back({"game_13_review_prompt", [](ShotSession& s) {
                        GameScene* scene = freshRun(s);
                        if (scene == nullptr) {
                            return false;
                        }
                        // Must come after freshRun, which sets the count to 0.
                        Game::getInstance()->dieCount = 4;
                        return dieByFood(s, scene) && s.find("reviewDialog") != nullptr;
                    }});
    list.push_back({"game_14_revive_panel", [](ShotSession& s) {
                        GameScene* scene = freshRun(s);
                        // Played to day 11, against day 4 for the plain death screen. Finding the
                        // layer and its button is part of the test, so a death without the offer
                        // is reported as not reached.
                        return scene != nullptr && reachDay(s, scene, 11) && dieByFood(s, scene) &&
                               scene->getTuruRebornLayer() != nullptr &&
                               s.find("bonusReborn") != nullptr;
                    }});
    list.push_back({"game_15_revive_bad_dream", [](ShotSession& s) {
                        GameScene* scene = freshRun(s);
                        return scene != nullptr && reachDay(s, scene, 11) && dieByFood(s, scene) &&
                               s.tap("bonusReborn") && s.find("OK") != nullptr;
                    }});
    list.push_back({"game_16_turu_power",
                    [](ShotSession& s) { return freshRun(s) != nullptr && s.tap("turuPower"); }});
    list.push_back({"game_17_turu_same_food", [](ShotSession& s) {
                        return freshRun(s) != nullptr && s.tap("turuPower") && s.tap("sameFood");
                    }});
    list.push_back({"game_18_turu_other_food", [](ShotSession& s) {
                        return freshRun(s) != nullptr && s.tap("turuPower") && s.tap("otherFood");
                    }});
    list.push_back({"game_19_turu_power_short", [](ShotSession& s) {
                        // A balance too small for a help: the button is greyed.
                        return freshRun(s, 7) != nullptr;
                    }});
    // The longest food name of the catalogue on today's offer: the name line shrinks to fit.
    auto longName = std::make_shared<std::pair<FoodInfo*, std::string>>(nullptr, "");
    // The two lambdas share one pair through a shared_ptr: the first notes the food and its own
    // name, the second restores it. Captured by value, a plain pair would give each lambda its own
    // copy and the restore would see nothing.
    list.push_back({"game_20_longest_name",
                    [longName](ShotSession& s) {
                        GameScene* scene = freshRun(s);
                        if (scene == nullptr) {
                            return false;
                        }
                        FoodInfo* today = scene->getCurrentFood();
                        *longName = {today, today->name};
                        // Changed on the food object and not on a label, so the new name stays in
                        // use until the second lambda puts the old one back.
                        today->name = longestFoodName();
                        scene->turuSameFoodBtnCallback(0);  // today's start again
                        s.wait(GameScene::kDayStartSeconds + 0.1);
                        return true;
                    },
                    [longName] {
                        // Null when the first lambda gave up before it picked a food; then there
                        // is no name to restore.
                        if (longName->first != nullptr) {
                            longName->first->name = longName->second;
                        }
                    }});
    // A life that ends while the disk is full: the notice over the death screen.
    list.push_back({"game_21_save_failed",
                    [](ShotSession& s) {
                        SaveNotice::install();
                        // Switched on before deathScreen, so the values freshRun stores are caught
                        // by the full disk as well as those saved at the death.
                        engine::UserStore::simulateFullDisk(true);
                        const bool reached = deathScreen(s, false);
                        s.wait(0.1);
                        return reached && SaveNotice::isShowing();
                    },
                    [] {
                        // The disk must be freed first, or the retry after it would meet the same
                        // full disk.
                        engine::UserStore::simulateFullDisk(false);
                        DataManager::getInstance()->retrySaving();
                    }});
    return list;
}

}  // namespace

// Each call builds a new list, and with it a new pair for the longest-name state.
std::vector<ShotState> gameSceneShots() {
    return states();
}
