// Hostile values in the keys the game reads: numbers at and past the edges of their range,
// garbage, texts where numbers belong, unprotected texts where protected ones belong,
// entries of another type, NaN and infinities, missing keys. Then the game starts on that
// store and its scenes play a few frames each: the game scene through a meal, a skip, a death
// and the death screen's rewards, the record scene on both tabs with its timed bonus, the
// home scene, and the services that read the store at start.
//
// The input is a list of writes: a key byte (an index into the keys below), a kind byte and
// the kind's bytes (an index into the edge values, or a length and that many bytes of text).
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/UserStore.h"
#include "fuzz/FuzzTarget.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/HapticManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/foundation/TimeManager.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/GameScene.h"
#include "game/platform/CommonFunction.h"
#include "game/records/RecordScene.h"
#include "game/records/TimedBonus.h"
#include "game/shell/ConsentManager.h"
#include "game/shell/Game.h"
#include "game/shell/HomeScene.h"
#include "game/shell/NotificationManager.h"
#include "game/shell/SaveNotice.h"
#include "game/shell/SocialMediaPromotion.h"
#include "game/shell/SplashScene.h"
#include "host/DesktopHost.h"

namespace {

// Every key the game reads, the numbered families by a few of their members (the first
// entries, one far beyond them, the first foods of the groups and the nothing-to-eat entry).
std::vector<std::string> gameKeys() {
    std::vector<std::string> keys = {
        kAnotherFoodLeftKey,
        kMovieTimerKey,
        kMovieTimerDayKey,
        kDieCountKey,
        kReviewedKey,
        kFirstStartGameKey,
        kFromJumpButtonKey,
        kSentFoodCountKey,
        kMovieCountKey,
        kRebornTimeKey,
        "MY_TOTAL_SAVED_RECORD",
        "KEY_LANGUAGE",
        "KEY_TIMESTAMP",
        "KEY_TIMEZONE",
        "KEY_LAST_CLOUD_SAVE_TIME",
        "KEY_CLOUD_CODE",
        "FIRST_START_AFTER_UPDATE",
        SocialMediaPromotion::kShowCountKey,
        SocialMediaPromotion::kTimeKey,
        ConsentManager::kConsentKey,
        "KEY_NOTIF",
        "KEY_HAPTIC",
        "KEY_AUDIO",
        "KEY_AUDIO_BGM",
        "KEY_AUDIO_SFX",
        "KEY_AUDIO_VOLUME",
        "KEY_AUDIO_BGM_VOLUME",
        "KEY_AUDIO_SFX_VOLUME",
        "device_id",
    };
    for (const char* field :
         {"RECORD_DAYS_", "RECORD_FOODTYPE_", "RECORD_FOODID_", "RECORD_CAUSEINDEX_",
          "RECORD_DATE_", "DEATH_INDEX_", "RECORD_REASON_", "RECORD_DESC_"}) {
        for (const char* index : {"0", "1", "2", "2147483646"}) {
            keys.push_back(std::string(field) + index);
        }
    }
    for (const char* food : {"0_0", "0_1", "1_0", "5_0", "6_0"}) {
        for (const char* field :
             {"COLLECTION_UNLOCK_", "COLLECTION_NEW_", "COLLECTION_TOGGLE_NO_EAT_",
              "COLLECTION_EATCOUNT_", "COLLECTION_DEADCOUNT_", "COLLECTION_DEADCAUSE0_",
              "COLLECTION_DEADCAUSE1_", "COLLECTION_DEADCAUSE2_"}) {
            keys.push_back(std::string(field) + food);
        }
    }
    return keys;
}

constexpr long long kEdges[] = {
    std::numeric_limits<long long>::min(),
    std::numeric_limits<int>::min(),
    std::numeric_limits<int>::min() + 1,
    -100000000,
    -2,
    -1,
    0,
    1,
    2,
    7,
    100,
    365,
    366,
    1439,
    1440,
    99999999,
    100000000,
    std::numeric_limits<int>::max() - 20,
    std::numeric_limits<int>::max() - 1,
    std::numeric_limits<int>::max(),
    2147483648LL,
    20261224120000LL,
    std::numeric_limits<long long>::max(),
};

constexpr double kReals[] = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    1e300,
    -1e300,
    -0.0,
    0.5,
    2.0,
    -1.0,
    1e-320,
};

// Reads the input a byte at a time; 0 once it is used up.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string text() {
        const size_t length = byte() % 48;
        std::string out;
        while (out.size() < length && !done()) {
            out += static_cast<char>(byte());
        }
        return out;
    }
};

void writeHostileValues(Reader& in) {
    static const std::vector<std::string> keys = gameKeys();
    engine::UserStore& store = engine::UserStore::shared();
    DataManager* data = DataManager::getInstance();
    constexpr size_t kEdgeCount = sizeof kEdges / sizeof kEdges[0];
    constexpr size_t kRealCount = sizeof kReals / sizeof kReals[0];
    // A bounded number of writes: the keys are few.
    for (int writes = 0; writes < 256 && !in.done(); ++writes) {
        const std::string& key = keys[in.byte() % keys.size()];
        switch (in.byte() % 9) {
            case 0:
                data->saveData(key, kEdges[in.byte() % kEdgeCount], true);
                break;
            case 1:
                data->saveData(key, in.text(), true);
                break;
            case 2:
                store.setStringForKey(key, in.text());
                break;
            case 3:
                store.setIntegerForKey(key, kEdges[in.byte() % kEdgeCount]);
                break;
            case 4:
                store.setDoubleForKey(key, kReals[in.byte() % kRealCount]);
                break;
            case 5:
                store.setBoolForKey(key, in.byte() % 2 == 1);
                break;
            case 6:
                store.deleteValueForKey(key);
                break;
            case 7: {
                int32_t raw = 0;
                for (int i = 0; i < 4; ++i) {
                    raw = static_cast<int32_t>(static_cast<uint32_t>(raw) << 8 | in.byte());
                }
                data->saveData(key, raw, true);
                break;
            }
            default:
                data->saveData(key, std::to_string(kEdges[in.byte() % kEdgeCount]) + in.text(),
                               in.byte() % 2 == 1);
        }
    }
}

void frames(int count) {
    for (int i = 0; i < count; ++i) {
        engine::Director::getInstance().mainLoop(engine::Director::kDefaultDt);
    }
}

GameScene* runningGameScene() {
    engine::Scene* running = engine::Director::getInstance().getRunningScene();
    return running != nullptr ? running->getChildByName<GameScene>("GameScene") : nullptr;
}

// A life: a meal, a skip, a day on, a deadly meal, the death screen's bonus, share and revive.
void playGameScene() {
    engine::Director& director = engine::Director::getInstance();
    auto scene = GameScene::scene();
    if (scene == nullptr) {
        return;
    }
    director.runWithScene(std::move(scene));
    frames(2);
    GameScene* game = runningGameScene();
    if (game == nullptr) {
        return;
    }
    director.stepSeconds(GameScene::kDayStartSeconds);
    if (FoodInfo* food = game->getCurrentFood()) {
        food->currentRisk = 0;
    }
    game->eatBtnCallback();
    director.stepSeconds(GameScene::kResultSeconds);
    game->nextDayBtnCallback();
    director.stepSeconds(GameScene::kDayStartSeconds);
    game->notEatBtnCallback();
    director.stepSeconds(GameScene::kResultSeconds);
    game->nextDayBtnCallback();
    director.stepSeconds(GameScene::kDayStartSeconds);
    game->turuPowerBtnCallback();
    game->turuLeftFoodBtnCallback();
    director.stepSeconds(GameScene::kDayStartSeconds);
    if (FoodInfo* food = game->getCurrentFood()) {
        food->currentRisk = 100;
    }
    game->eatBtnCallback();
    director.stepSeconds(GameScene::kDeathSeconds);
    game->bonusAcceptBtnCallback();
    game->rewardOkBtnCallback();
    game->turuRebornBonusBtnCallback();
    game->turuRebornOKBtnCallback();
    frames(3);
}

void playRecordScene(bool collectionTab) {
    engine::Director& director = engine::Director::getInstance();
    auto scene =
        collectionTab ? RecordScene::sceneOnCollectionTab() : RecordScene::sceneOnRecordsTab();
    if (scene == nullptr) {
        return;
    }
    director.runWithScene(std::move(scene));
    frames(3);
    if (collectionTab && RecordScene::getInstance() != nullptr) {
        RecordScene::getInstance()->timedBonus().checkBonusTimer();
        RecordScene::getInstance()->timedBonus().grantBonus();
        director.stepSeconds(TimedBonus::kCheckSeconds + 0.1);
    }
}

void playHomeScene() {
    engine::Director::getInstance().runWithScene(HomeScene::scene());
    frames(3);
}

// The services that read the store when the game starts, made again on this store.
void startServices() {
    engine::UserStore& store = engine::UserStore::shared();
    DataManager* data = DataManager::getInstance();
    AudioManager::destroyInstance();
    AudioManager::getInstance();
    HapticManager haptic(&store);
    NotificationManager notifications(&store);
    ConsentManager consent(store);
    TimeManager time(data);
    time.resume();
    SocialMediaPromotion::run(*data, store, *CommonFunction::getInstance(),
                              engine::Clock::current().nowSeconds());
}

}  // namespace

OMB_FUZZ_TARGET(stored_values) {
    static engine::View* view = [] {
        engine::setLogSink([](const std::string&) {});
        auto* clock = new engine::TestClock();
        clock->setLocal(2027, 1, 2, 23, 46);
        engine::Clock::setCurrent(clock);
        engine::FileUtils& files = engine::FileUtils::getInstance();
        files.setAssetRoot(findAssetRoot());
        files.setSearchPaths({"", "artworks"});
        SplashScene::loadAtlases();
        auto* made = new engine::View();
        made->setFrameSize(640, 960);
        made->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        return made;
    }();
    engine::Director& director = engine::Director::getInstance();
    director.reset();
    director.setView(view);
    LocaleManager::replaceInstance(nullptr);
    Game::destroyInstance();
    engine::UserStore::shared().close();

    Reader in{data, size};
    writeHostileValues(in);

    Game::getInstance()->initInstance();
    startServices();
    SaveNotice::install();
    playGameScene();
    playRecordScene(false);
    playRecordScene(true);
    playHomeScene();

    director.reset();
    engine::MainThreadQueue::shared().clear();
    Game::destroyInstance();
    LocaleManager::replaceInstance(nullptr);
    engine::UserStore::shared().close();
}
