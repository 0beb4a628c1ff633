#include "game/shell/AppDelegate.h"

#include "GameSettings.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/SmartText.h"
#include "game/foundation/TimeManager.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/AttributionSdk.h"
#include "game/shell/Game.h"
#include "game/shell/GameScenes.h"
#include "game/shell/NotificationManager.h"
#include "game/shell/SaveNotice.h"

namespace {

constexpr char kArtworksPath[] = "artworks";
// 20:00 on the next day, counted in minutes from today's midnight.
constexpr int kDailyReminderMinute = 2640;
constexpr int kDayMinutes = 1440;

// Looked up in the scene registry, so they must match the names the scenes are registered under.
constexpr const char* kSplashScene = "splash";
constexpr const char* kGameScene = "game";
constexpr const char* kFrameworkDemo = "framework-demo";

}  // namespace

namespace {
std::unique_ptr<AppDelegate>& startedDelegate() {
    // Created at the first call and kept until the process ends, when the delegate's destructor
    // runs.
    static std::unique_ptr<AppDelegate> delegate;
    return delegate;
}
}  // namespace

AppDelegate* AppDelegate::start() {
    std::unique_ptr<AppDelegate>& delegate = startedDelegate();
    // The old delegate is destroyed before the new one is built. Assignment alone would build the
    // new one first, and the old destructor would then shut down shared objects behind its back.
    delegate.reset();
    delegate = std::make_unique<AppDelegate>();
    return delegate.get();
}

AppDelegate* AppDelegate::getStarted() {
    return startedDelegate().get();
}

AppDelegate::AppDelegate(std::string startScene, std::optional<uint32_t> seed)
    : startScene_(std::move(startScene)), seed_(seed) {}

AppDelegate::~AppDelegate() {
    // No message or SDK result may reach the context while the process winds down.
    if (launched_) {
        Game::getInstance()->disconnect();
        // The audio player is torn down once, as the process ends.
        AudioManager::destroyInstance();
    }
    // The director holds a plain pointer to the view. It is cleared only when it points to the
    // view this delegate owns, which is about to go; a view set by someone else stays.
    engine::Director& director = engine::Director::getInstance();
    if (ownView_ && director.getView() == ownView_.get())
        director.setView(nullptr);
}

// Both branches follow one rule: a frame wider in proportion than the design fixes the height, a
// narrower one the width, so the whole design fits. For a design of 2:3, a 3:4 frame has 1.33 <
// 1.5 and gets FIXED_HEIGHT. The upright branch also takes square frames.
engine::ResolutionPolicy AppDelegate::choosePolicy(float width, float height) {
    using engine::ResolutionPolicy;
    if (width > height) {
        return width / height < kDesignWidth / kDesignHeight ? ResolutionPolicy::FIXED_WIDTH
                                                             : ResolutionPolicy::FIXED_HEIGHT;
    }
    return height / width < kDesignHeight / kDesignWidth ? ResolutionPolicy::FIXED_HEIGHT
                                                         : ResolutionPolicy::FIXED_WIDTH;
}

// Delays are in minutes from now: 4320 is three days and 7200 five. The daily one subtracts the
// time of day, so at 22:30 it is 2640 - 1350 = 1290 minutes. It lies between 1201 (at 23:59) and
// 2640 (at midnight), hence never negative, and then repeats every 1440.
std::vector<AppDelegate::Reminder> AppDelegate::backgroundReminders(int hour, int minute) {
    return {
        {"TEXT_NOTIFICATION_DAY_3", "DAY_3", 4320, false, 0},
        {"TEXT_NOTIFICATION_DAY_5", "DAY_5", 7200, false, 0},
        {"TEXT_NOTIFICATION_DAILY_2100", "DAILY_2100", kDailyReminderMinute - (60 * hour + minute),
         true, kDayMinutes},
    };
}

// An unknown requested name is logged and falls through to the defaults, tried in order. The
// result is empty when none of them is registered, which runFirstScene accepts.
std::string AppDelegate::firstSceneName(const std::string& requested) {
    const engine::SceneRegistry& scenes = engine::SceneRegistry::getInstance();
    if (!requested.empty()) {
        if (scenes.has(requested))
            return requested;
        engine::log("AppDelegate: no scene named %s", requested.c_str());
    }
    for (const char* name : {kSplashScene, kGameScene, kFrameworkDemo}) {
        if (scenes.has(name))
            return name;
    }
    return {};
}

bool AppDelegate::applicationDidFinishLaunching() {
    launched_ = true;
    registerGameScenes();
    // Layouts built by name ask the widget factory for "SmartText"; the registration must be
    // made here because nothing else keeps SmartText in the program.
    SmartText::registerWidgetType();
    engine::Director& director = engine::Director::getInstance();
    engine::View* view = director.getView();
    if (!view) {
        // Without a screen from the framework, the game shows its design at its own size.
        ownView_ = std::make_unique<engine::View>();
        ownView_->setFrameSize(kDesignWidth, kDesignHeight);
        view = ownView_.get();
        director.setView(view);
    }
    const engine::Size frame = view->getFrameSize();
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                  choosePolicy(frame.width, frame.height));

    engine::FileUtils::getInstance().addSearchPath(kArtworksPath);

    AttributionSdk* attribution = AttributionSdk::getInstance();
    attribution->setDevKey(OMB_APPSFLYER_DEV_KEY);
    attribution->setDeepLinkCallback([](const DeepLinkResult& result) {
        if (!result.found || !result.hasLink)
            return;
        // The SDK may call from its own thread; the Java part is called from the main one.
        engine::MainThreadQueue::shared().post([result] {
            CommonFunction* java = CommonFunction::getInstance();
            if (!result.mediaSource.empty())
                java->setDeepLinkSource(result.mediaSource);
            if (!result.campaign.empty())
                java->setDeepLinkCampaign(result.campaign);
        });
    });
    attribution->start();

    NotificationManager::getInstance()->cancelAllNotifications();
    TimeManager::getInstance()->resume();
    SaveNotice::install();

    runFirstScene();
    return true;
}

void AppDelegate::runFirstScene() {
    const std::string name = firstSceneName(startScene_);
    // The context (and its seeding) comes first; a given seed then replaces the clock's.
    Game::getInstance();
    if (seed_)
        GameRandom::seed(*seed_);
    // The splash scene loads the context and the atlases itself; any other first scene needs
    // them loaded now.
    if (name != kSplashScene) {
        Game::getInstance()->initInstance();
        // The components start while the pictures decode (or after, where nobody waits).
        scenes::loadAllAtlases([] {
            Game::getInstance()->initComponent();
            return false;
        });
        Game::getInstance()->initComponent();
    }
    std::unique_ptr<engine::Scene> scene;
    if (!name.empty())
        scene = engine::SceneRegistry::getInstance().create(name);
    if (!scene) {
        engine::log("AppDelegate: no first scene to run");
        scene = engine::Scene::create();
    }
    engine::Director::getInstance().runWithScene(std::move(scene));
}

void AppDelegate::applicationDidEnterBackground() {
    // The system may end a game in the background: one more try at what could not be saved.
    DataManager::getInstance()->retrySaving();
    engine::Director::getInstance().stopAnimation();
    TimeManager::getInstance()->pause();

    const std::tm now = engine::Clock::current().localNow();
    LocaleManager* locale = LocaleManager::getInstance();
    NotificationManager* notifications = NotificationManager::getInstance();
    for (const Reminder& reminder : backgroundReminders(now.tm_hour, now.tm_min)) {
        notifications->scheduleNotification(locale->getString(reminder.textKey, ""),
                                            reminder.identifier, reminder.delayMinutes, 0,
                                            reminder.repeats, reminder.intervalMinutes);
    }
    AttributionSdk::getInstance()->stop();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance().startAnimation();
    TimeManager::getInstance()->resume();
    // Pairs with the scheduling in applicationDidEnterBackground; without it each trip to the
    // background would add reminders to those still pending.
    NotificationManager::getInstance()->cancelAllNotifications();
    Game::getInstance()->showSocialMediaPromotion();
    AttributionSdk::getInstance()->start();
}
