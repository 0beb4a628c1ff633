/*
 * Drives DataManager's cloud save and restore from outside: a test starts a request, plays the
 * part of the game-services SDK by calling the manager's callbacks, and then checks the store, the
 * state and the reports. The fixture installs a frozen clock, four Japanese error texts, a
 * recording SDK and a recording listener, and puts the shared singletons back afterwards. Reports
 * travel through the main-thread queue, so a test has to drain it before looking at the listener's
 * events. A second fixture runs the same manager against the desktop SDK, which keeps saved games
 * as real files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameSettings.h"
#include "engine/core/Clock.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/FileUtils.h"
#include "game/foundation/DataEncryptor.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/TimeManager.h"
#include "game/shell/Game.h"
#include "game/shell/GameServicesSdk.h"
#include "host/DesktopGameServicesSdk.h"
#include "tests/support/BridgeFixture.h"

namespace {

// The game-services SDK as the cloud backup sees it: saved games written and loads asked for.
class SavedGamesSdk : public GameServicesSdk {
public:
    struct Saved {
        std::string name, data;
    };
    std::vector<Saved> saved;
    // Only counts requests. The fake never answers by itself, so a test decides when, in what
    // order and from which thread the callbacks arrive.
    int loads = 0;
    void saveGame(const std::string& name, const std::string& data) override {
        saved.push_back({name, data});
    }
    void loadSavedGames() override { ++loads; }
};

class RecordingStorageListener : public DataStorageListener {
public:
    // One line per report in the form "saved ok 123" or "loaded failed no saved data", so a single
    // vector comparison checks kind, result, text, number and order of the reports together.
    std::vector<std::string> events;
    void onStorageLoaded(bool success, const std::string& message) override {
        events.push_back(std::string("loaded ") + (success ? "ok " : "failed ") + message);
    }
    void onStorageSaved(bool success, const std::string& message) override {
        events.push_back(std::string("saved ") + (success ? "ok " : "failed ") + message);
    }
};

// Encrypts with the key the store itself uses, so the manager can read the result as a protected
// entry.
std::string protect(const std::string& text) {
    return DataEncryptor::getInstance()->encrypt(text, OMB_STORE_KEY);
}

// A document as a save of this game writes it: the store's entries as JSON strings.
std::string document(const std::string& code, const std::string& extra = "") {
    // `extra` goes in right before the closing brace and must therefore begin with a comma. The
    // fixed count of 55 differs from the default of 20 that the tests pass when loading, which
    // tells a restored value from a missing one.
    return "{\"KEY_LAST_CLOUD_SAVE_TIME\": \"" + protect("20240307100000") +
           "\", \"KEY_CLOUD_CODE\": \"" + protect(code) + "\", \"ANOTHER_FOOD_LEFT\": \"" +
           protect("55") + "\"" + extra + "}";
}

class CloudBackupTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        engine::Clock::setCurrent(&clock);
        clock.setZone(9 * 3600, "JST");
        // The frozen local time is what appears in the store as "20240307100000": year, month,
        // day, hour, minute and second without separators.
        clock.setLocal(2024, 3, 7, 10, 0, 0);

        engine::FileUtils& files = engine::FileUtils::getInstance();
        // The asset root belongs to a process-wide singleton, so the old value is kept for
        // TearDown; otherwise later tests would look for assets in this test's directory.
        previousRoot_ = files.getAssetRoot();
        const auto root = dir() / "assets";
        std::filesystem::create_directories(root / "locale");
        std::ofstream(root / "locale" / "localized_ja.json")
            << "{\"TEXT_CLOUDSAVE_ERROR_PARSE_FAILED\": \"parse failed\","
               " \"TEXT_CLOUDSAVE_ERROR_NO_SAVED_DATA\": \"no saved data\","
               " \"TEXT_CLOUDSAVE_ERROR_CODE_NOT_MATCH\": \"code does not match\","
               " \"TEXT_CLOUDSAVE_ERROR_CONNECT_FAILED\": \"connect failed\"}";
        files.setAssetRoot(root.string());
        // Comes after the asset root is switched, so that the locale texts are looked up in the
        // small file just written. The expected reports such as "parse failed" are the values of
        // that file.
        LocaleManager::replaceInstance(
            std::make_unique<LocaleManager>(data(), LocaleManager::kJapanese));
        LocaleManager::getInstance()->setLanguage(LocaleManager::kJapanese);

        auto fake = std::make_unique<SavedGamesSdk>();
        // Ownership moves to the SDK singleton below; this plain pointer lets the tests read what
        // was recorded and is valid only while the fake stays installed.
        sdk = fake.get();
        GameServicesSdk::setInstance(std::move(fake));
        Game::destroyInstance();

        manager = std::make_unique<DataManager>(&store());
        manager->setDataStorageListener(&listener);
    }
    void TearDown() override {
        // Runs reports still in the queue while the manager and the listener exist; left there,
        // they would run during a later test.
        engine::MainThreadQueue::shared().drain();
        // The TimeManager singleton outlives this fixture, so it must not keep a pointer to a
        // listener that is about to be destroyed.
        TimeManager::getInstance()->setTimeUpdateListener(nullptr);
        // Explicit because members are destroyed in reverse order: `listener` is declared after
        // `manager` and would otherwise die first, while the manager still points to it.
        manager.reset();
        Game::destroyInstance();
        GameServicesSdk::setInstance(nullptr);
        LocaleManager::replaceInstance(nullptr);
        engine::FileUtils::getInstance().setAssetRoot(previousRoot_);
        // The global clock pointer refers to a member of this fixture and has to be cleared before
        // that member is gone.
        engine::Clock::setCurrent(nullptr);
        BridgeFixture::TearDown();
    }

    void drain() { engine::MainThreadQueue::shared().drain(); }

    // A load of `code` that the SDK answers with one saved game, from its own thread, as the
    // game context routes it.
    void loadDelivering(int code, const std::string& name, const std::string& doc) {
        // The request has to come first, since saved games that arrive without one are not
        // applied.
        manager->loadFromCloud(code);
        // Expects exactly one request since the counter was last zero, so a test that calls this
        // helper repeatedly must reset `loads` each time. A failed ASSERT leaves only this helper;
        // the calling test carries on.
        ASSERT_EQ(sdk->loads, 1);
        std::thread sdkThread([&] {
            // The document comes before the completion call, and both run on the same thread,
            // which fixes their order.
            manager->onCloudData(name, doc);
            manager->onCloudLoaded(true, "");
        });
        // Joining before draining guarantees that both callbacks have returned, so whatever they
        // queued is already there.
        sdkThread.join();
        drain();
    }

    engine::TestClock clock;
    // Not owned. It is null in the desktop fixture, where the recording fake is replaced.
    SavedGamesSdk* sdk = nullptr;
    std::unique_ptr<DataManager> manager;
    RecordingStorageListener listener;

private:
    std::string previousRoot_;
};

TEST_F(CloudBackupTest, SaveWritesTimeAndCodeThenTheStoreAsOneSavedGame) {
    // A fixed text from the bridge shows that the SDK receives it unchanged. It holds neither the
    // save time nor the code, because the manager writes those to the store and not into this
    // text.
    bridge->savedData = "{\"ANOTHER_FOOD_LEFT\": \"abc\", \"KEY_HAPTIC\": true}";
    manager->saveToCloud();
    // State 2 means that a save is waiting for the SDK's answer; 0 means idle.
    EXPECT_EQ(manager->getCloudState(), 2);
    ASSERT_EQ(sdk->saved.size(), 1u);
    EXPECT_EQ(sdk->saved[0].name, "CloudDataJsonString");
    EXPECT_EQ(sdk->saved[0].data, bridge->savedData);
    // By the time saveToCloud returns, no time listener is registered any more.
    EXPECT_EQ(TimeManager::getInstance()->getTimeUpdateListener(), nullptr);

    EXPECT_EQ(manager->loadData("KEY_LAST_CLOUD_SAVE_TIME", std::string(), true), "20240307100000");
    const int code = manager->getCloudCode();
    EXPECT_GE(code, 0);
    EXPECT_LT(code, 1000000);
    EXPECT_EQ(manager->loadData("KEY_CLOUD_CODE", std::string(), true), std::to_string(code));
    // The raw entry differs from the digits because it is stored encrypted; the check above reads
    // the same entry through decryption.
    EXPECT_NE(store().getStringForKey("KEY_CLOUD_CODE"), std::to_string(code));

    // The SDK reports from its own thread; the listener hears on the main thread.
    std::thread([&] { manager->onCloudSaved(true, ""); }).join();
    EXPECT_EQ(manager->getCloudState(), 0);
    // Still empty although the callback has returned: the report was queued and not delivered on
    // the SDK's thread.
    EXPECT_TRUE(listener.events.empty());
    drain();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"saved ok " + std::to_string(code)}));
}

TEST_F(CloudBackupTest, StoreTextThatIsNoObjectIsNotSaved) {
    // Empty text, plain words, an array, a bare string and a truncated object: only a complete
    // JSON object may be uploaded. Each failure must bring the state back to 0, or the next
    // round's save would be ignored as a second request.
    for (const char* text : {"", "not json", "[1, 2]", "\"text\"", "{\"a\": "}) {
        SCOPED_TRACE(text);
        listener.events.clear();
        bridge->savedData = text;
        manager->saveToCloud();
        EXPECT_TRUE(sdk->saved.empty());
        EXPECT_EQ(manager->getCloudState(), 0);
        drain();
        EXPECT_EQ(listener.events, (std::vector<std::string>{"saved failed parse failed"}));
        // The time and the code written before stay.
        EXPECT_EQ(manager->loadData("KEY_LAST_CLOUD_SAVE_TIME", std::string(), true),
                  "20240307100000");
    }
}

TEST_F(CloudBackupTest, SdkFailuresAreReportedWithTheirText) {
    manager->saveToCloud();
    // A failed save also has to end the request, since the load below would be ignored while the
    // state is still 2. The SDK's own text is passed on in place of a localized one.
    manager->onCloudSaved(false, "disk full");
    drain();
    manager->loadFromCloud(1);
    manager->onCloudLoaded(false, "network down");
    drain();
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"saved failed disk full", "loaded failed network down"}));
}

TEST_F(CloudBackupTest, RequestsWhileOneRunsAreIgnored) {
    manager->saveToCloud();
    const int code = manager->getCloudCode();
    // The ignored load must not replace the cloud code with 4242 either, because the report of the
    // running save quotes that code.
    manager->loadFromCloud(4242);
    manager->saveToCloud();
    EXPECT_EQ(manager->getCloudState(), 2);
    EXPECT_EQ(manager->getCloudCode(), code);
    EXPECT_EQ(sdk->loads, 0);
    EXPECT_EQ(sdk->saved.size(), 1u);
}

TEST_F(CloudBackupTest, SavedStoreComesBackOnAnotherDevice) {
    manager->saveData("ANOTHER_FOOD_LEFT", 77, true);
    manager->saveData("KEY_LANGUAGE", 2, true);
    manager->saveData("device_id", 4711LL, false);
    store().setBoolForKey("KEY_HAPTIC", false);
    // What the desktop's Java stand-in answers: the store as it is at that moment.
    bridge->savedDataSource = [this] { return store().dumpJson(); };
    manager->saveToCloud();
    ASSERT_EQ(sdk->saved.size(), 1u);
    const std::string saved = sdk->saved[0].data;
    const int code = manager->getCloudCode();
    // Ends the save so that the later load is accepted. Its report stays queued until
    // loadDelivering drains, which is why the check at the end looks only at the last event.
    manager->onCloudSaved(true, "");

    // A fresh installation elsewhere, restoring with the code the player noted.
    engine::UserStore::shared().close();
    ASSERT_TRUE(engine::UserStore::shared().open((dir() / "other-device.db").string()));
    // The local value 20 is also the default used below, so reading 77 proves that the restore
    // overwrote an existing entry.
    manager->saveData("ANOTHER_FOOD_LEFT", 20, true);
    loadDelivering(code, "CloudDataJsonString", saved);

    EXPECT_EQ(manager->getCloudCode(), code);
    EXPECT_EQ(manager->getCloudLoadOutcome(), 1);
    EXPECT_EQ(manager->loadData("ANOTHER_FOOD_LEFT", 20, true), 77);
    EXPECT_EQ(manager->loadData("KEY_LANGUAGE", 10, true), 2);
    // This entry was saved unprotected; the restore copies the stored text, so it comes back just
    // as the encrypted ones do.
    EXPECT_EQ(manager->loadData("device_id", 0LL, false), 4711);
    // A typed entry travels as a JSON bool, which the restore leaves alone.
    EXPECT_FALSE(store().hasKey("KEY_HAPTIC"));
    EXPECT_EQ(listener.events.back(), "loaded ok " + std::to_string(code));
}

// Each case spoils one property of a document or its name and asks for code 123. The whole store
// is compared before and after, so even a partial restore would show.
TEST_F(CloudBackupTest, UnusableDocumentsChangeNoLocalKey) {
    struct Case {
        const char* what;
        std::string name;
        std::string doc;
        std::string report;
    };
    const std::string noCode = "{\"KEY_LAST_CLOUD_SAVE_TIME\": \"" + protect("20240307100000") +
                               "\", \"ANOTHER_FOOD_LEFT\": \"" + protect("55") + "\"}";
    // The code is present as plain digits. They do not decrypt to a number, so the document counts
    // as having no saved data and is never compared with 123.
    const std::string plainCode =
        "{\"KEY_LAST_CLOUD_SAVE_TIME\": \"x\", \"KEY_CLOUD_CODE\": "
        "\"123\", \"ANOTHER_FOOD_LEFT\": \"55\"}";
    const std::string numberCode =
        "{\"KEY_LAST_CLOUD_SAVE_TIME\": \"x\", \"KEY_CLOUD_CODE\": 123, \"A\": \"1\"}";
    const std::string noTime = "{\"KEY_CLOUD_CODE\": \"" + protect("123") + "\", \"A\": \"1\"}";
    const std::string timeNotText =
        "{\"KEY_LAST_CLOUD_SAVE_TIME\": 20240307, \"KEY_CLOUD_CODE\": \"" + protect("123") +
        "\", \"A\": \"1\"}";
    // Only the well-formed document with code 124 gets the "does not match" report; the other
    // cases share one text. The deeply nested one guards against a parser that recurses once per
    // bracket and exhausts the stack.
    const Case cases[] = {
        {"not JSON", "CloudDataJsonString", "{{{", "loaded failed no saved data"},
        {"nested 200,000 deep", "CloudDataJsonString", std::string(200000, '['),
         "loaded failed no saved data"},
        {"an array", "CloudDataJsonString", "[\"KEY_LAST_CLOUD_SAVE_TIME\"]",
         "loaded failed no saved data"},
        {"a text", "CloudDataJsonString", "\"KEY_LAST_CLOUD_SAVE_TIME\"",
         "loaded failed no saved data"},
        {"no save time", "CloudDataJsonString", noTime, "loaded failed no saved data"},
        {"save time not a text", "CloudDataJsonString", timeNotText, "loaded failed no saved data"},
        {"no code", "CloudDataJsonString", noCode, "loaded failed no saved data"},
        {"code not protected", "CloudDataJsonString", plainCode, "loaded failed no saved data"},
        {"code a number", "CloudDataJsonString", numberCode, "loaded failed no saved data"},
        {"code without digits", "CloudDataJsonString", document("abc"),
         "loaded failed no saved data"},
        {"another code", "CloudDataJsonString", document("124"),
         "loaded failed code does not match"},
        {"another saved game", "OtherSave", document("123"), "loaded failed no saved data"},
        {"name differing in case", "clouddatajsonstring", document("123"),
         "loaded failed no saved data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.events.clear();
        // loadDelivering expects the count to be exactly one after its request.
        sdk->loads = 0;
        // Lets the time keeping write its entries before the snapshot, so that the comparison
        // shows only what the load changes.
        TimeManager::getInstance()->updateTime(TimeState::Update);  // the time keeping's keys
        const std::string before = store().dumpJson();
        loadDelivering(123, c.name, c.doc);
        EXPECT_EQ(store().dumpJson(), before);
        // The code that was asked for stays set even when the load fails.
        EXPECT_EQ(manager->getCloudCode(), 123);
        // One report per request, although the SDK made two calls: the document and the
        // completion.
        EXPECT_EQ(listener.events, (std::vector<std::string>{c.report}));
        EXPECT_EQ(manager->getCloudState(), 0);
    }
}

TEST_F(CloudBackupTest, OnlyTextMembersAreRestoredVerbatim) {
    const std::string doc =
        document("000123",
                 ", \"PLAIN\": \"as is\", \"NUMBER\": 5, \"FLAG\": true, \"NOTHING\": null,"
                 " \"OBJECT\": {\"PLAIN\": \"inner\"}, \"LIST\": [\"x\"]");
    loadDelivering(123, "CloudDataJsonString", doc);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"loaded ok 123"}));
    EXPECT_EQ(store().getStringForKey("PLAIN"), "as is");
    EXPECT_EQ(manager->loadData("ANOTHER_FOOD_LEFT", 20, true), 55);
    EXPECT_EQ(manager->loadData("KEY_CLOUD_CODE", std::string(), true), "000123");
    for (const char* key : {"NUMBER", "FLAG", "NOTHING", "OBJECT", "LIST"})
        EXPECT_FALSE(store().hasKey(key)) << key;
}

TEST_F(CloudBackupTest, SavedGamesArrivingUnaskedAreNotApplied) {
    // The document is valid and would be restored after a request. With the state at 0 it is
    // dropped, and the outcome stays 0 instead of the 1 of a finished restore.
    manager->onCloudData("CloudDataJsonString", document("123"));
    manager->onCloudLoaded(true, "");
    drain();
    EXPECT_FALSE(store().hasKey("ANOTHER_FOOD_LEFT"));
    EXPECT_EQ(manager->getCloudLoadOutcome(), 0);
}

TEST_F(CloudBackupTest, WithoutListenerNothingIsReported) {
    manager->setDataStorageListener(nullptr);
    // Reporting is optional: without a listener the restore is still carried out and the state
    // still returns to 0.
    loadDelivering(123, "CloudDataJsonString", document("123"));
    EXPECT_EQ(manager->loadData("ANOTHER_FOOD_LEFT", 20, true), 55);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(manager->getCloudState(), 0);
}

TEST_F(CloudBackupTest, TimeFailureEndsTheRequest) {
    manager->saveToCloud();
    // Called while the save is waiting for the SDK. It ends the request with the localized
    // connection text, without any SDK answer.
    manager->onTimeUpdateFailed();
    EXPECT_EQ(manager->getCloudState(), 0);
    drain();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"saved failed connect failed"}));
}

TEST_F(CloudBackupTest, ChinaReleaseAnswersAtOnceWithoutTheSdk) {
    bridge->chinaRelease = true;
    manager->saveToCloud();
    // Accepted because the refused save has already left the state at 0; a request still running
    // would have swallowed this one and its report.
    manager->loadFromCloud(5);
    drain();
    EXPECT_TRUE(sdk->saved.empty());
    EXPECT_EQ(sdk->loads, 0);
    EXPECT_EQ(manager->getCloudState(), 0);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"saved failed connect failed",
                                                         "loaded failed connect failed"}));
}

// The desktop's game-services stand-in, its saved games kept in the data directory, with the
// results routed into the store's backup the way the game context routes them.
class CloudThroughDesktopSdkTest : public CloudBackupTest {
protected:
    class Router : public GameServicesListener {
    public:
        DataManager* manager = nullptr;
        void onSavedGameSaved(bool success, const std::string& error) override {
            manager->onCloudSaved(success, error);
        }
        void onSavedGameLoaded(bool found, const std::string& name, const std::string& data,
                               const std::string& error) override {
            // An error wins over `found`. A saved game is passed on without ending the load; the
            // call with neither an error nor a saved game is what completes it.
            if (!error.empty())
                manager->onCloudLoaded(false, error);
            else if (found)
                manager->onCloudData(name, data);
            else
                manager->onCloudLoaded(true, "");
        }
    };

    void SetUp() override {
        CloudBackupTest::SetUp();
        auto desktop = std::make_unique<DesktopGameServicesSdk>((dir() / "data").string() + "/");
        desktopSdk = desktop.get();
        // The recording fake is replaced below, so the pointer to it must not be used any more.
        sdk = nullptr;
        // Set before the listener is installed, because the router uses the pointer without
        // checking it.
        router.manager = manager.get();
        desktop->setListener(&router);
        GameServicesSdk::setInstance(std::move(desktop));
    }
    void TearDown() override {
        // Results still under way pass through the router to the manager, so they must arrive
        // before the base class destroys the manager and removes the SDK.
        desktopSdk->waitForResults();
        CloudBackupTest::TearDown();
    }

    DesktopGameServicesSdk* desktopSdk = nullptr;
    Router router;
};

TEST_F(CloudThroughDesktopSdkTest, SaveGoesToTheDataDirectoryAndComesBack) {
    manager->saveData("ANOTHER_FOOD_LEFT", 91, true);
    bridge->savedDataSource = [this] { return store().dumpJson(); };
    manager->saveToCloud();
    // First wait for the SDK, then drain: the report is queued only once the result has arrived,
    // so draining first could miss it.
    desktopSdk->waitForResults();
    drain();
    const int code = manager->getCloudCode();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"saved ok " + std::to_string(code)}));
    EXPECT_TRUE(std::filesystem::exists(desktopSdk->savedGamePath("CloudDataJsonString")));

    engine::UserStore::shared().close();
    ASSERT_TRUE(engine::UserStore::shared().open((dir() / "restored.db").string()));
    manager->loadFromCloud(code);
    desktopSdk->waitForResults();
    drain();
    EXPECT_EQ(manager->getCloudLoadOutcome(), 1);
    EXPECT_EQ(manager->loadData("ANOTHER_FOOD_LEFT", 20, true), 91);
    EXPECT_EQ(manager->getCloudState(), 0);
    EXPECT_EQ(listener.events.back(), "loaded ok " + std::to_string(code));
}

}  // namespace
