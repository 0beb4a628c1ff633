#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Clock.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/OpenUrl.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/UserStore.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/ConsentManager.h"
#include "game/shell/Game.h"
#include "game/shell/GameScenes.h"
#include "game/shell/SplashScene.h"
#include "tests/support/RecordingBridge.h"

// Launches of the game on the shipped assets, from the splash scene on, with a fresh store
// and writable directory per test, a recording bridge in place of the Java part (its country
// and China-release answers set by the test), silent audio and a stepped clock. The asset root
// is a copy made of links to the shipped assets, so a test may replace one file (a string
// table) without touching the others. Buttons are tapped by name as a player would.
class LaunchFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::AudioEngine::useNullBackend();
        namespace fs = std::filesystem;
        suiteDir() = fs::temp_directory_path() / ("omb-launch-" + std::to_string(::getpid()));
        fs::remove_all(suiteDir());
        const fs::path shipped = OMB_ASSET_DIR;
        const fs::path assets = suiteDir() / "assets";
        fs::create_directories(assets / "locale");
        for (const auto& entry : fs::directory_iterator(shipped)) {
            if (entry.path().filename() != "locale")
                fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
        }
        for (const auto& entry : fs::directory_iterator(shipped / "locale"))
            fs::create_symlink(entry.path(), assets / "locale" / entry.path().filename());
        registerGameScenes();
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(suiteDir(), ignored);
    }

    void SetUp() override {
        namespace fs = std::filesystem;
        static int serial = 0;
        dataDir_ = suiteDir() / ("data-" + std::to_string(serial++));
        fs::create_directories(dataDir_);
        engine::FileUtils& files = engine::FileUtils::getInstance();
        previousRoot_ = files.getAssetRoot();
        files.setAssetRoot((suiteDir() / "assets").string());
        files.setSearchPaths({"", "artworks"});
        files.setWritablePath(dataDir_.string());
        ASSERT_TRUE(engine::UserStore::shared().open((dataDir_ / "store.db").string()));
        engine::Clock::setCurrent(&clock);
        clock.setLocal(2026, 12, 23, 12, 0);
        engine::OpenUrl::setRecording(true);
        engine::OpenUrl::clearRecorded();
        auto recording = std::make_unique<RecordingBridge>();
        bridge = recording.get();
        CommonFunction::getInstance()->setBridge(std::move(recording));
        setFrame(640, 960, false);
        resetSingletons();
    }

    void TearDown() override {
        for (const std::string& name : replacedAssets_)
            restoreAsset(name);
        engine::Director::getInstance().reset();
        resetSingletons();
        CommonFunction::getInstance()->setBridge(nullptr);
        engine::Director::getInstance().setView(nullptr);
        engine::OpenUrl::clearRecorded();
        engine::OpenUrl::setRecording(false);
        engine::Clock::setCurrent(nullptr);
        engine::UserStore::shared().close();
        engine::FileUtils::getInstance().setAssetRoot(previousRoot_);
    }

    // The device: its frame in pixels and whether the Java part calls it a tablet.
    void setFrame(float width, float height, bool tablet) {
        view.setFrameSize(width, height);
        view.setDesignResolutionSize(640, 960,
                                     engine::View::choosePolicy(view.getFrameSize(), {640, 960}));
        engine::Director::getInstance().setView(&view);
        bridge->tablet = tablet;
    }

    // A new process: every scene gone and every singleton built again from the store.
    void resetSingletons() {
        engine::Director::getInstance().reset();
        engine::MainThreadQueue::shared().clear();
        Game::destroyInstance();
        ConsentManager::destroyInstance();
        AudioManager::destroyInstance();
        LocaleManager::replaceInstance(nullptr);
    }

    // Starts the game as the application delegate does, with the splash scene.
    void launch() {
        resetSingletons();
        engine::Director::getInstance().runWithScene(SplashScene::create());
        step(engine::Director::kDefaultDt);
    }
    // Launches (choosing the language on a first start), ending on the home scene.
    void launchToHome(int language = LocaleManager::kJapanese) {
        launch();
        step(2.5);
        if (sceneName() == "start") {
            ASSERT_TRUE(tap("changeLanguage" + std::to_string(language)));
            step(1.5);
        }
        ASSERT_EQ(sceneName(), "home");
    }

    void step(double seconds) { engine::Director::getInstance().stepSeconds(seconds); }
    std::string sceneName() const {
        return gameSceneName(engine::Director::getInstance().getRunningScene());
    }

    // The Java part answers the consent dialog (on its thread, as the phone does).
    void answerConsent(const std::string& value) {
        Game::getInstance()->onCommonCallback("UserConsent", value);
    }
    int storedConsent() {
        return static_cast<int>(engine::UserStore::shared().getIntegerForKey(
            ConsentManager::kConsentKey, ConsentManager::kNeverAsked));
    }
    int countCalls(const std::string& call) const {
        int n = 0;
        for (const std::string& c : bridge->calls())
            n += c == call ? 1 : 0;
        return n;
    }

    // The shown node of that name in the running scene.
    engine::Node* find(const std::string& name) const {
        engine::Scene* running = engine::Director::getInstance().getRunningScene();
        return running != nullptr ? findVisible(running, name) : nullptr;
    }
    bool tap(const std::string& name) {
        engine::Node* node = find(name);
        if (node == nullptr)
            return false;
        const engine::Size size = node->getContentSize();
        engine::Director::getInstance().tap(
            node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
        return true;
    }
    // Replaces a shipped asset for this test (the shipped one is back for the next).
    void writeAsset(const std::string& name, const std::string& contents) {
        const std::filesystem::path path = suiteDir() / "assets" / name;
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary) << contents;
        replacedAssets_.push_back(name);
    }

    std::filesystem::path dataDir() const { return dataDir_; }
    DataManager* data() const { return DataManager::getInstance(); }
    Game* game() const { return Game::getInstance(); }

    engine::TestClock clock;
    engine::View view;
    RecordingBridge* bridge = nullptr;

private:
    void restoreAsset(const std::string& name) {
        const std::filesystem::path path = suiteDir() / "assets" / name;
        std::filesystem::remove(path);
        std::filesystem::create_symlink(std::filesystem::path(OMB_ASSET_DIR) / name, path);
    }

    static std::filesystem::path& suiteDir() {
        static std::filesystem::path dir;
        return dir;
    }
    static engine::Node* findVisible(engine::Node* node, const std::string& name) {
        for (engine::Node* child : node->getChildren()) {
            if (!child->isVisible())
                continue;
            if (child->getName() == name)
                return child;
            if (engine::Node* found = findVisible(child, name))
                return found;
        }
        return nullptr;
    }

    std::filesystem::path dataDir_;
    std::string previousRoot_;
    std::vector<std::string> replacedAssets_;
};
