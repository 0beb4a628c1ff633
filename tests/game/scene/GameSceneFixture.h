#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/OpenUrl.h"
#include "engine/platform/View.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/FoodInfo.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/Player.h"
#include "game/platform/CommonFunction.h"
#include "game/records/RecordManager.h"
#include "game/shell/AtlasPages.h"
#include "game/shell/AttributionSdk.h"
#include "game/shell/Game.h"
#include "game/shell/GameServicesSdk.h"
#include "tests/game/records/TestStore.h"
#include "tests/support/RecordingBridge.h"
#include "tests/support/SoundsStarted.h"

// The SDK stand-ins of a scene test: what the game asked of them, in order.
class RecordingGameServices : public GameServicesSdk {
public:
    std::vector<std::pair<std::string, long>> scores;
    void submitScore(const std::string& leaderboard, long score) override {
        scores.emplace_back(leaderboard, score);
    }
};

class RecordingAttribution : public AttributionSdk {
public:
    std::vector<std::string> events;
    void logEvent(const std::string& name, const EventValues& values) override {
        std::string line = name;
        for (const auto& [key, value] : values) {
            line += " " + key + "=" + value;
        }
        events.push_back(line);
    }
};

// A run of the game scene on the real catalogue, string tables and atlases, with a fresh store,
// a test clock and recording stand-ins for the Java part and the SDKs. The frame clock is
// stepped by hand; buttons are tapped by node name as a player (or the host's script) would.
class GameSceneFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::FileUtils& files = engine::FileUtils::getInstance();
        files.setAssetRoot(OMB_ASSET_DIR);
        files.setSearchPaths({"", "artworks"});
        engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
        std::vector<std::string> atlases = {"Death-1", "Home", "Review"};
        for (int i = 1; i <= 8; ++i)
            atlases.push_back("Food-" + std::to_string(i));
        for (int i = 1; i <= 5; ++i)
            atlases.push_back("Game-" + std::to_string(i));
        for (int i = 1; i <= 4; ++i)
            atlases.push_back("Record-" + std::to_string(i));
        // Every screen shape's pictures: the cases change the frame size as they go.
        atlases.push_back("Game-Tall");
        atlases.push_back("Game-Tablet");
        // The pages of every language: the cases play in each.
        for (const char* language : {"ja/", "zh/", "sh/", "en/"}) {
            for (const std::string& plist : atlaspages::plists(atlases, language)) {
                if (!frames.isSpriteFramesWithFileLoaded(plist)) {
                    frames.addSpriteFramesWithFile(plist);
                }
            }
        }
    }

    void SetUp() override {
        // A review or a share link is recorded, never opened in the machine's browser.
        engine::OpenUrl::setRecording(true);
        engine::Clock::setCurrent(&clock);
        clock.setLocal(2026, 12, 23, 12, 0);
        view.setFrameSize(640, 960);
        view.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        engine::Director::getInstance().reset();
        engine::Director::getInstance().setView(&view);

        auto javaPart = std::make_unique<RecordingBridge>();
        bridge = javaPart.get();
        CommonFunction::getInstance()->setBridge(std::move(javaPart));
        auto gameServices = std::make_unique<RecordingGameServices>();
        services = gameServices.get();
        GameServicesSdk::setInstance(std::move(gameServices));
        auto attributionSdk = std::make_unique<RecordingAttribution>();
        attribution = attributionSdk.get();
        AttributionSdk::setInstance(std::move(attributionSdk));

        LocaleManager::replaceInstance(nullptr);
        Game::destroyInstance();
        Game::getInstance()->initInstance();
    }

    void TearDown() override {
        engine::Director::getInstance().reset();
        engine::MainThreadQueue::shared().clear();
        Game::destroyInstance();
        GameServicesSdk::setInstance(nullptr);
        AttributionSdk::setInstance(nullptr);
        CommonFunction::getInstance()->setBridge(nullptr);
        engine::Director::getInstance().setView(nullptr);
        engine::Clock::setCurrent(nullptr);
        engine::OpenUrl::clearRecorded();
        engine::OpenUrl::setRecording(false);
    }

    Game* game() const { return Game::getInstance(); }
    Player* player() const { return game()->getPlayer(); }
    // The run on screen: the game scene's layer in the running scene.
    GameScene* scene() const {
        engine::Scene* running = engine::Director::getInstance().getRunningScene();
        return running != nullptr ? running->getChildByName<GameScene>("GameScene") : nullptr;
    }
    DataManager* data() const { return DataManager::getInstance(); }
    int stored(const std::string& key, int fallback = 0) const {
        return data()->loadData(key, fallback, true);
    }

    // A new run, shown once the first frame has run.
    void startRun() {
        engine::Director::getInstance().runWithScene(GameScene::scene());
        engine::Director::getInstance().mainLoop(engine::Director::kDefaultDt);
        ASSERT_NE(scene(), nullptr);
    }
    void step(double seconds) { engine::Director::getInstance().stepSeconds(seconds); }
    void finishDayStart() { step(GameScene::kDayStartSeconds + 0.05); }
    void finishResult() { step(GameScene::kResultSeconds + 0.05); }
    void finishDeath() { step(GameScene::kDeathSeconds + 0.05); }

    // The node of that name that a player can see (names repeat inside the two panels).
    engine::Node* find(const std::string& name) const {
        engine::Scene* running = engine::Director::getInstance().getRunningScene();
        return running != nullptr ? findVisible(running, name) : nullptr;
    }
    // Taps the middle of the named node; false when no such node is on screen.
    bool tap(const std::string& name) {
        engine::Node* node = find(name);
        if (node == nullptr) {
            return false;
        }
        const engine::Size size = node->getContentSize();
        engine::Director::getInstance().tap(
            node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
        return true;
    }

    // The effects a tap on the named node started.
    std::vector<std::string> soundsOfTap(const std::string& name) {
        return effectsStartedBy([&] { EXPECT_TRUE(tap(name)) << "no " << name << " on screen"; });
    }

    // Today's offer made harmless or deadly before the player chooses.
    void setRisk(int risk) { scene()->getCurrentFood()->currentRisk = risk; }
    // Eats a harmless meal and goes on to the next day.
    void surviveOneDay() {
        setRisk(0);
        ASSERT_TRUE(tap("eat"));
        finishResult();
        ASSERT_TRUE(tap("nextDay"));
        finishDayStart();
    }
    // Eats one harmless meal worth that many points (none: nothing eaten) and goes on.
    void earnPoints(int points) {
        if (points <= 0) {
            return;
        }
        scene()->getCurrentFood()->turuPowerPoint = points;
        surviveOneDay();
    }
    void reachDay(int day) {
        while (scene()->getDay() < day) {
            surviveOneDay();
        }
    }
    void dieByEating() {
        setRisk(100);
        ASSERT_TRUE(tap("eat"));
        finishDeath();
    }

    engine::TestClock clock;
    engine::View view;
    TestStore store;
    RecordingBridge* bridge = nullptr;
    RecordingGameServices* services = nullptr;
    RecordingAttribution* attribution = nullptr;

private:
    static engine::Node* findVisible(engine::Node* node, const std::string& name) {
        for (engine::Node* child : node->getChildren()) {
            if (!child->isVisible()) {
                continue;
            }
            if (child->getName() == name) {
                return child;
            }
            if (engine::Node* found = findVisible(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
};
