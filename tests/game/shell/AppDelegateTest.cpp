/*
 * Checks how the app object launches, leaves and returns to the foreground, and which reminders
 * and screen policy it picks. Two plain tests call its static functions with tables of inputs. The
 * fixture tests launch a real app object against fakes: a bridge that logs calls as text, a
 * recording attribution SDK and a settable clock. The global instances it swaps in during setup
 * are taken out again in teardown, so one test does not reach the next.
 */
#include "game/shell/AppDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "game/shell/AttributionSdk.h"
#include "game/shell/ConsentManager.h"
#include "game/shell/GameScenes.h"
#include "game/shell/NotificationManager.h"
#include "tests/game/shell/ShellFixture.h"

namespace {

// Logs each call by name, so a test can compare the whole list and thereby the order. The deep
// link callback is kept rather than run, which lets a test play the SDK and fire it by hand.
class RecordingAttribution : public AttributionSdk {
public:
    std::vector<std::string> calls;
    DeepLinkCallback deepLink;
    void setDevKey(const std::string&) override { calls.push_back("setDevKey"); }
    void setDeepLinkCallback(DeepLinkCallback callback) override {
        calls.push_back("setDeepLinkCallback");
        deepLink = std::move(callback);
    }
    void start() override { calls.push_back("start"); }
    void stop() override { calls.push_back("stop"); }
};

class AppDelegateTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        auto sdk = std::make_unique<RecordingAttribution>();
        // The raw pointer has to be taken before the move, which leaves sdk empty. It is good only
        // while this instance stays installed, which is until teardown.
        attribution = sdk.get();
        AttributionSdk::setInstance(std::move(sdk));
        // Launching adds "artworks/" to the search paths, so the earlier list is kept here and put
        // back in teardown.
        savedPaths_ = engine::FileUtils::getInstance().getSearchPaths();
        // A bare scene for tests that launch by name, so they do not go through the splash scene
        // and its loading.
        engine::SceneRegistry::getInstance().registerScene("shell-test-scene", [] {
            auto scene = engine::Scene::create();
            scene->setName("shell-test-scene");
            return scene;
        });
        clock.setZone(9 * 3600, "JST");
        engine::Clock::setCurrent(&clock);
        ConsentManager::destroyInstance();
    }
    void TearDown() override {
        // The director is global and would carry a test's state onward. Animation is started again
        // because a test may end while in the background, and the view is cleared because
        // LaunchSequence passes the address of a local. The clock is unset while the fixture
        // member it points to still exists.
        engine::Director::getInstance().reset();
        engine::Director::getInstance().startAnimation();
        engine::Director::getInstance().setView(nullptr);
        engine::Clock::setCurrent(nullptr);
        engine::FileUtils::getInstance().setSearchPaths(savedPaths_);
        AttributionSdk::setInstance(nullptr);
        ConsentManager::destroyInstance();
        ShellFixture::TearDown();
    }

    std::vector<std::string> callsStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& call : bridge->calls()) {
            if (call.rfind(prefix, 0) == 0)
                out.push_back(call);
        }
        return out;
    }

    RecordingAttribution* attribution = nullptr;
    engine::TestClock clock;

private:
    std::vector<std::string> savedPaths_;
};

TEST(AppDelegateRemindersTest, DailyReminderFiresAtEightTheNextDay) {
    struct Case {
        int hour, minute, dailyDelay;
    };
    // The daily delay is the minutes left today plus 1200, which lands on 20:00 tomorrow. From
    // 23:59 that is 1 + 1200 = 1201, and from 9:30 it is 870 + 1200 = 2070. At exactly 20:00 it is
    // a full day, 1440, not zero.
    for (const Case& c :
         std::vector<Case>{{23, 59, 1201}, {0, 0, 2640}, {20, 0, 1440}, {9, 30, 2070}}) {
        const auto reminders = AppDelegate::backgroundReminders(c.hour, c.minute);
        ASSERT_EQ(reminders.size(), 3u);
        EXPECT_EQ(reminders[0].identifier, "DAY_3");
        EXPECT_EQ(reminders[0].textKey, "TEXT_NOTIFICATION_DAY_3");
        // Three whole days of 1440 minutes, and five for the 7200 below; neither depends on the
        // time of day.
        EXPECT_EQ(reminders[0].delayMinutes, 4320);
        EXPECT_FALSE(reminders[0].repeats);
        EXPECT_EQ(reminders[1].identifier, "DAY_5");
        EXPECT_EQ(reminders[1].delayMinutes, 7200);
        EXPECT_EQ(reminders[2].identifier, "DAILY_2100");
        EXPECT_EQ(reminders[2].textKey, "TEXT_NOTIFICATION_DAILY_2100");
        EXPECT_EQ(reminders[2].delayMinutes, c.dailyDelay) << c.hour << ":" << c.minute;
        EXPECT_TRUE(reminders[2].repeats);
        EXPECT_EQ(reminders[2].intervalMinutes, 1440);
    }
}

TEST(AppDelegatePolicyTest, FixedWidthOrHeightByShape) {
    using engine::ResolutionPolicy;
    struct Case {
        float w, h;
        ResolutionPolicy policy;
    };
    // The switch lies at a height of 1.5 times the width, with the boundary itself counted as
    // fixed width: 640 x 960 is exactly 1.5, while 1000 x 1499 falls just short. Landscape and
    // nearly square frames are below it too.
    const std::vector<Case> cases = {
        {1080, 1920, ResolutionPolicy::FIXED_WIDTH},  {1080, 2340, ResolutionPolicy::FIXED_WIDTH},
        {640, 960, ResolutionPolicy::FIXED_WIDTH},    {1536, 2048, ResolutionPolicy::FIXED_HEIGHT},
        {1000, 1499, ResolutionPolicy::FIXED_HEIGHT}, {1920, 1080, ResolutionPolicy::FIXED_HEIGHT},
        {2048, 1536, ResolutionPolicy::FIXED_HEIGHT}, {961, 960, ResolutionPolicy::FIXED_HEIGHT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppDelegate::choosePolicy(c.w, c.h), c.policy) << c.w << "x" << c.h;
    EXPECT_EQ(AppDelegate::initGLContextAttrs().depth, 24);
    EXPECT_EQ(AppDelegate::initGLContextAttrs().multisamples, 0);
}

TEST_F(AppDelegateTest, LaunchSequence) {
    engine::View view;
    view.setFrameSize(1536, 2048);
    engine::Director::getInstance().setView(&view);
    AppDelegate app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());

    EXPECT_EQ(view.getResolutionPolicy(), engine::ResolutionPolicy::FIXED_HEIGHT);
    // The height is held at 960 and the width follows the frame: 960 * 1536 / 2048 = 720.
    EXPECT_EQ(view.getDesignResolutionSize(), engine::Size(720, 960));
    const auto& paths = engine::FileUtils::getInstance().getSearchPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "artworks/"), paths.end());
    // Comparing the full list also pins the order: the key and the callback are set before the SDK
    // starts.
    EXPECT_EQ(attribution->calls,
              (std::vector<std::string>{"setDevKey", "setDeepLinkCallback", "start"}));
    EXPECT_TRUE(bridge->called("cancelAllNotifications()"));
    // The splash scene runs first and loads the context while it is built; the SDKs are
    // configured a second after it came on screen, not by the launch.
    engine::Director& director = engine::Director::getInstance();
    // One frame is enough to put the splash scene on screen, but not to reach the delayed setup
    // checked further down.
    director.mainLoop(1.0f / 60);
    EXPECT_EQ(gameSceneName(director.getRunningScene()), "splash");
    EXPECT_TRUE(Game::getInstance()->instanceReady);
    EXPECT_FALSE(Game::getInstance()->componentsReady);
    director.stepSeconds(1.05);
    EXPECT_TRUE(Game::getInstance()->componentsReady);
}

TEST_F(AppDelegateTest, LaunchWithoutAViewMakesOne) {
    AppDelegate app("shell-test-scene");
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    engine::View* view = engine::Director::getInstance().getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::FIXED_WIDTH);
}

TEST_F(AppDelegateTest, DeepLinksPassTheirAttributionToTheJavaPart) {
    AppDelegate app("shell-test-scene");
    app.applicationDidFinishLaunching();
    ASSERT_TRUE(attribution->deepLink);
    // Drops what the launch itself sent, so the lists below hold deep link calls only.
    bridge->clearCalls();
    attribution->deepLink({true, true, "media", "spring"});
    // An empty source is left out while its campaign still goes through. The two links after it
    // each have one flag false, and nothing of them is passed on.
    attribution->deepLink({true, true, "", "summer"});
    attribution->deepLink({true, false, "ignored", "ignored"});
    attribution->deepLink({false, true, "ignored", "ignored"});
    // The callback only queues its work; the bridge hears of it when the main thread queue is
    // drained.
    EXPECT_TRUE(bridge->calls().empty());
    engine::MainThreadQueue::shared().drain();
    EXPECT_EQ(bridge->calls(),
              (std::vector<std::string>{"setDeepLinkSource(media)", "setDeepLinkCampaign(spring)",
                                        "setDeepLinkCampaign(summer)"}));
}

TEST_F(AppDelegateTest, BackgroundAndForeground) {
    AppDelegate app("shell-test-scene");
    app.applicationDidFinishLaunching();
    bridge->clearCalls();
    attribution->calls.clear();

    // One minute before midnight, so the daily reminder is due in 1201 minutes, as in the first
    // case of the reminder table.
    clock.setLocal(2026, 12, 23, 23, 59, 0);
    app.applicationDidEnterBackground();
    EXPECT_FALSE(engine::Director::getInstance().isAnimating());
    EXPECT_EQ(bridge->calls(), (std::vector<std::string>{
                                   "scheduleNotification(day 3 ja|DAY_3|4320|0|false|0)",
                                   "scheduleNotification(day 5|DAY_5|7200|0|false|0)",
                                   "scheduleNotification(daily|DAILY_2100|1201|0|true|1440)",
                               }));
    EXPECT_EQ(attribution->calls, std::vector<std::string>{"stop"});

    bridge->clearCalls();
    app.applicationWillEnterForeground();
    EXPECT_TRUE(engine::Director::getInstance().isAnimating());
    EXPECT_EQ(bridge->calls(), std::vector<std::string>{"cancelAllNotifications()"});
    // The first foreground starts the promotion's clock.
    EXPECT_EQ(data()->loadData("KEY_SOCIAL_MEDIA_PROMOTION_TIME", 0LL, false), clock.nowSeconds());
    // The list was not cleared after going to the background, hence the earlier "stop" before the
    // new "start".
    EXPECT_EQ(attribution->calls, (std::vector<std::string>{"stop", "start"}));
}

TEST_F(AppDelegateTest, NotificationsSwitchedOffScheduleNothing) {
    // The setting is written before each manager is built, so the test does not depend on whether
    // it is read on construction or on each call. Cancelling still reaches the bridge while
    // notifications are off; only scheduling is held back.
    store().setBoolForKey("KEY_NOTIF", false);
    NotificationManager off(&store());
    off.scheduleNotification("t", "DAY_3", 4320, 0, false, 0);
    off.cancelAllNotifications();
    EXPECT_EQ(bridge->calls(), std::vector<std::string>{"cancelAllNotifications()"});
    store().setBoolForKey("KEY_NOTIF", true);
    NotificationManager on(&store());
    on.scheduleNotification("t", "DAY_3", 4320, 0, false, 0);
    EXPECT_TRUE(bridge->called("scheduleNotification(t|DAY_3|4320|0|false|0)"));
}

}  // namespace
