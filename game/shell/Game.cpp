#include "game/shell/Game.h"

#include <cmath>
#include <cstdlib>

#include <rapidjson/document.h>

#include "GameSettings.h"
#include "engine/core/Clock.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/store/UserStore.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataEncryptor.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/DataRes.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/Player.h"
#include "game/platform/CommonFunction.h"
#include "game/records/CollectionManager.h"
#include "game/records/RecordManager.h"
#include "game/shell/AttributionSdk.h"
#include "game/shell/GameCenterListener.h"
#include "game/shell/SocialMediaPromotion.h"
#include "game/shell/SocialShareListener.h"
#include "game/shell/UserConsentListener.h"
#include "game/shell/VELDA.h"

namespace {

// Screen shapes: a long side below 1.775 times the short side is the wide (tablet-like) type.
constexpr float kWideScreenRatio = 1.775f;
constexpr float kBaseLong = 1136.0f;
constexpr float kBaseShort = 640.0f;
// The usable area's long extent is capped, centred, per screen type and orientation.
constexpr float kCapWideLandscape = 852.0f;
constexpr float kCapWidePortrait = 1136.0f;
constexpr float kCapTallLandscape = 1246.0f;
constexpr float kCapTallPortrait = 1266.0f;

constexpr int kRecordReadLimit = 16;

constexpr char kSoundCatalogue[] = "config/config_sound.json";
constexpr char kShareText[] = "Content";
constexpr char kShareHashtag[] = "#Tallowind";
constexpr char kShareImage[] = "share.png";

struct LanguageEntry {
    const char* foodDataSuffix;
    const char* directory;
    const char* font;
};

LanguageEntry languageEntry(int code) {
    static constexpr char kChineseFont[] = "fonts/GenYoGothicTW-Medium.ttf";
    switch (code) {
        case LocaleManager::kEnglish:
            return {"_en", "", kChineseFont};
        case LocaleManager::kTraditionalChinese:
            return {"_zh", "zh/", kChineseFont};
        case LocaleManager::kSimplifiedChinese:
            return {"_sh", "sh/", kChineseFont};
        default:
            return {"", "", "fonts/JK_Gothic_M.ttf"};
    }
}

// Rounded to the nearest integer (halves away from zero), then made non-negative.
float safeComponent(float value) {
    return std::max(0.0f, std::round(value));
}

// A decimal 64-bit integer from the leading digits of the text; 0 when there are none.
long long leadingInteger(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, 10);
    return end == begin ? 0 : value;
}

std::unique_ptr<Game>& instanceSlot() {
    static std::unique_ptr<Game> instance;
    return instance;
}

}  // namespace

engine::Size Game::SCREEN_SIZE;
engine::Size Game::SCREEN_GL_SIZE;
engine::Vec2 Game::SCREEN_CENTER;
engine::Size Game::SCREEN_BASE_SIZE;
float Game::SCREEN_SAFE_LEFT = 0;
float Game::SCREEN_SAFE_RIGHT = 0;
float Game::SCREEN_SAFE_BOTTOM = 0;
float Game::SCREEN_SAFE_TOP = 0;
float Game::SCREEN_SAFE_WIDTH = 0;
float Game::SCREEN_SAFE_HEIGHT = 0;

Game* Game::getInstance() {
    std::unique_ptr<Game>& slot = instanceSlot();
    if (!slot)
        slot.reset(new Game());
    return slot.get();
}

void Game::destroyInstance() {
    std::unique_ptr<Game>& slot = instanceSlot();
    if (slot)
        slot->disconnect();
    slot.reset();
}

void Game::disconnect() {
    CommonFunction::getInstance()->setCommonCallback(nullptr);
    if (GameServicesSdk::getInstance()->getListener() == this)
        GameServicesSdk::getInstance()->setListener(nullptr);
    if (StoreReviewSdk::getInstance()->getListener() == this)
        StoreReviewSdk::getInstance()->setListener(nullptr);
}

Game::Game() {
    engine::View fallback;
    engine::View* view = engine::Director::getInstance().getView();
    applyScreenMetrics(computeScreenMetrics(view ? *view : fallback));

    // One seed per ten seconds of wall time.
    const uint32_t t = static_cast<uint32_t>(engine::Clock::current().nowSeconds());
    GameRandom::seed(3u * (t / 10u));

    // The native entry is registered now; messages are dropped until initInstance.
    CommonFunction::getInstance()->setCommonCallback(nullptr);
}

// At the process end the other singletons may be gone already: nothing here touches them.
Game::~Game() = default;

Game::ScreenMetrics Game::computeScreenMetrics(const engine::View& view) {
    const engine::Vec2 origin = view.getVisibleOrigin();
    const engine::Size visible = view.getVisibleSize();
    const engine::Rect safe = view.getSafeAreaRect();
    const engine::Size frame = view.getFrameSize();
    const float sx = safeComponent(safe.origin.x);
    const float sy = safeComponent(safe.origin.y);
    const float sw = safeComponent(safe.size.width);
    const float sh = safeComponent(safe.size.height);

    ScreenMetrics m;
    m.size = engine::Size(origin.x + visible.width, origin.y + visible.height);
    m.glSize = frame;
    m.center = engine::Vec2(origin.x + visible.width / 2, origin.y + visible.height / 2);
    float ratio;
    if (frame.width > frame.height) {
        m.baseSize = engine::Size(kBaseLong, kBaseShort);
        m.screenOrientation = 1;
        ratio = frame.width / frame.height;
    } else {
        m.baseSize = engine::Size(kBaseShort, kBaseLong);
        m.screenOrientation = 0;
        ratio = frame.height / frame.width;
    }
    m.screenType = ratio < kWideScreenRatio ? 1 : 0;

    m.safeLeft = sx;
    m.safeRight = sx + sw;
    m.safeBottom = sy;
    m.safeTop = sy + sh;
    const bool landscape = m.screenOrientation == 1;
    const float cap = m.screenType == 1 ? (landscape ? kCapWideLandscape : kCapWidePortrait)
                                        : (landscape ? kCapTallLandscape : kCapTallPortrait);
    if (landscape && sw > cap) {
        m.safeLeft += (sw - cap) / 2;
        m.safeRight -= (sw - cap) / 2;
    } else if (!landscape && sh > cap) {
        m.safeBottom += (sh - cap) / 2;
        m.safeTop -= (sh - cap) / 2;
    }
    m.safeWidth = m.safeRight - m.safeLeft;
    m.safeHeight = m.safeTop - m.safeBottom;
    return m;
}

void Game::applyScreenMetrics(const ScreenMetrics& m) {
    SCREEN_SIZE = m.size;
    SCREEN_GL_SIZE = m.glSize;
    SCREEN_CENTER = m.center;
    SCREEN_BASE_SIZE = m.baseSize;
    SCREEN_SAFE_LEFT = m.safeLeft;
    SCREEN_SAFE_RIGHT = m.safeRight;
    SCREEN_SAFE_BOTTOM = m.safeBottom;
    SCREEN_SAFE_TOP = m.safeTop;
    SCREEN_SAFE_WIDTH = m.safeWidth;
    SCREEN_SAFE_HEIGHT = m.safeHeight;
    screenType = m.screenType;
    screenOrientation = m.screenOrientation;
}

void Game::initInstance() {
    if (instanceReady)
        return;
    instanceReady = true;

    CommonFunction* java = CommonFunction::getInstance();
    java->initLoadingIndicator();
    java->initGameShare();
    java->setGameShareInfo(kShareText, OMB_SHARE_PAGE_LINK, kShareHashtag, kShareImage);

    // The device login runs in the background; nothing waits for it.
    VELDA::getInstance()->logIn();

    java->setCommonCallback([](const std::string& command, const std::string& value) {
        Game::getInstance()->onCommonCallback(command, value);
    });

    AudioManager::getInstance()->loadConfigFile(kSoundCatalogue);

    DataManager* data = DataManager::getInstance();
    dieCount = data->loadData("KEY_DIE_COUNT", 0, true);
    firstStart = data->loadData("FIRST_START_GAME_KEY", true, true);
    fromJumpButton = data->loadData("FROM_JUMP_BUTTON_KEY", true, true);
    reviewed = data->loadData("KEY_REVIEWED", false, true);

    // Only Japanese and the two Chinese scripts are played; anything else starts in Japanese.
    int language = LocaleManager::getInstance()->getLanguage();
    if (language != LocaleManager::kTraditionalChinese &&
        language != LocaleManager::kSimplifiedChinese && language != LocaleManager::kJapanese) {
        language = LocaleManager::kJapanese;
    }
    setLanguage(language);

    const int turuPower = data->loadData("ANOTHER_FOOD_LEFT", 20, true);
    const int bonusTimer = data->loadData("MOVIE_TIMER_KEY", 0, true);
    const int bonusTimerDay = data->loadData("MOVIE_TIMER_DAY_KEY", 0, true);
    player = std::make_unique<Player>(turuPower, bonusTimer, bonusTimerDay);
}

bool Game::setLanguage(int code) {
    const LanguageEntry entry = languageEntry(code);
    languageDirectory = entry.directory;
    fontFile = entry.font;
    LocaleManager::getInstance()->setLanguage(code);

    if (!foodData)
        foodData = std::make_unique<DataRes>();
    if (!foodData->init(DataRes::foodDataPath(entry.foodDataSuffix))) {
        engine::log("Game: cannot read %s (%s)",
                    DataRes::foodDataPath(entry.foodDataSuffix).c_str(),
                    foodData->lastError().c_str());
    }
    foodManager = foodData->getFoodManager();

    // Fresh stores, loaded from storage, for the catalogue of this language. The old ones go
    // only after the new ones exist, and nothing keeps pointing at them.
    auto records = std::make_unique<RecordManager>(kRecordReadLimit, foodManager);
    auto collection = std::make_unique<CollectionManager>(foodManager);
    recordManager = std::move(records);
    collectionManager = std::move(collection);
    if (!foodManager)
        return false;
    foodManager->setCollectionManager(collectionManager.get());
    return foodManager->setUp();
}

void Game::initComponent() {
    if (!instanceReady || componentsReady)
        return;
    componentsReady = true;

    CommonFunction* java = CommonFunction::getInstance();
    const bool china = java->isChinaRelease();
    const std::string configFile =
        china ? OMB_GAME_SERVICES_CONFIG_FILE_CHINA : OMB_GAME_SERVICES_CONFIG_FILE;
    const std::string enciphered = engine::FileUtils::getInstance().getStringFromFile(configFile);
    const std::string config = DataEncryptor::getInstance()->decrypt(enciphered, OMB_CONFIG_KEY);
    if (config.empty())
        engine::log("Game: no usable game-services configuration in %s", configFile.c_str());
    GameServicesSdk::getInstance()->configure(config);

    if (!china) {
        StoreReviewSdk::getInstance()->setListener(this);
        StoreReviewSdk::getInstance()->init();
        GameServicesSdk::getInstance()->setListener(this);
        GameServicesSdk::getInstance()->init();
    }
    // The more-apps page's web view is created and starts loading here once that page exists.
}

void Game::setGameCenterListener(GameCenterListener* listener) {
    if (CommonFunction::getInstance()->isChinaRelease())
        return;
    gameServicesListener = listener;
}

void Game::onCommonCallback(const std::string& command, const std::string& value) {
    engine::MainThreadQueue& queue = engine::MainThreadQueue::shared();
    if (command.find("GameShare") != std::string::npos) {
        const bool success = value == "1";
        queue.post([success] {
            SocialShareListener* listener = Game::getInstance()->socialShareListener;
            if (!listener)
                return;
            if (success) {
                listener->onSocialShareSuccess();
            } else {
                listener->onSocialShareFailed();
            }
        });
    } else if (command.find("UserConsent") != std::string::npos) {
        if (!userConsentListener)
            return;
        const bool granted = value == "1";
        queue.post([granted] {
            if (UserConsentListener* listener = Game::getInstance()->userConsentListener) {
                listener->onUserConsentResult(granted);
            }
        });
    } else if (command.find("GameCenter_Rank") != std::string::npos) {
        if (!gameServicesListener)
            return;
        const long rank = static_cast<long>(leadingInteger(value));
        queue.post([command, rank] {
            if (GameCenterListener* listener = Game::getInstance()->gameServicesListener) {
                listener->onGameCenterRankRetrieved(command, rank);
            }
        });
    } else if (command.find("SocialMedia") != std::string::npos) {
        // The player followed the promotion: it ends for good. Written at once, on this thread.
        if (value == "1")
            DataManager::getInstance()->saveData(SocialMediaPromotion::kShowCountKey,
                                                 SocialMediaPromotion::kMaxAlerts, false);
    }
}

std::string Game::getDecimalString(long long n) {
    const std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    const size_t size = digits.size();
    for (size_t i = 0; i < size; ++i) {
        out += digits[i];
        const size_t fromEnd = size - 1 - i;
        if (fromEnd > 0 && fromEnd % 3 == 0 && digits[i] != '-')
            out += ',';
    }
    return out;
}

void Game::showSocialMediaPromotion() {
    SocialMediaPromotion::run(*DataManager::getInstance(), engine::UserStore::shared(),
                              *CommonFunction::getInstance(),
                              engine::Clock::current().nowSeconds());
}

void Game::appsFlyerLogEvent(const std::string& name) {
    AttributionSdk::getInstance()->logEvent(name, {{"af_quantity", "1"}});
}

void Game::appsFlyerLogBonus(const std::string& content) {
    AttributionSdk::getInstance()->logEvent(
        OMB_BONUS_EVENT_NAME, {{OMB_BONUS_CONTENT_KEY, content}, {"af_quantity", "1"}});
}

// --- Game-services results: each goes to the main thread, then to the listener of that moment.

template <typename Call>
void Game::postToGameCenterListener(Call call) {
    engine::MainThreadQueue::shared().post([call = std::move(call)] {
        if (GameCenterListener* listener = Game::getInstance()->gameServicesListener)
            call(listener);
    });
}

void Game::onConnectionStatusChanged(int status) {
    postToGameCenterListener(
        [status](GameCenterListener* l) { l->onGameCenterConnectionStatusChanged(status); });
}

void Game::onScoreSubmitted(const std::string& leaderboard, long score, bool newDaily,
                            bool newWeekly, bool newAllTime) {
    postToGameCenterListener([=](GameCenterListener* l) {
        l->onGameCenterScoreSubmitted(leaderboard, score, newDaily, newWeekly, newAllTime);
    });
}

void Game::onScoreRetrieved(const std::string& leaderboard, int timeSpan, int collection,
                            long score) {
    postToGameCenterListener([=](GameCenterListener* l) {
        l->onGameCenterScoreRetrieved(leaderboard, timeSpan, collection, score);
    });
}

void Game::onScoreRetrieveFailed(const std::string& leaderboard, int, int, int code,
                                 const std::string& message) {
    postToGameCenterListener([=](GameCenterListener* l) {
        l->onGameCenterScoreRetrieveFailed(leaderboard, code, message);
    });
}

void Game::onPlayerCenteredScoresRetrieved(const std::string& leaderboard, int, int,
                                           const std::string& json) {
    // Only an array of exactly one score object with a numeric "rank" is a rank.
    rapidjson::Document document;
    if (!engine::parseJson(document, json) || !document.IsArray() || document.Size() != 1 ||
        !document[0].IsObject()) {
        return;
    }
    const auto rank = document[0].FindMember("rank");
    if (rank == document[0].MemberEnd() || !rank->value.IsNumber())
        return;
    const long value = static_cast<long>(rank->value.GetDouble());
    const std::string name = "GameCenter_Rank_" + leaderboard;
    postToGameCenterListener(
        [=](GameCenterListener* l) { l->onGameCenterRankRetrieved(name, value); });
}

void Game::onPlayerCenteredScoresRetrieveFailed(const std::string& leaderboard, int, int, int code,
                                                const std::string& message) {
    postToGameCenterListener([=](GameCenterListener* l) {
        l->onGameCenterRankRetrieveFailed(leaderboard, code, message);
    });
}

void Game::onIncrementalAchievementUnlocked(const std::string& achievement) {
    postToGameCenterListener(
        [=](GameCenterListener* l) { l->onGameCenterIncrementalAchievementUnlocked(achievement); });
}

void Game::onIncrementalAchievementStepped(const std::string& achievement, double steps) {
    const int whole = static_cast<int>(steps);
    postToGameCenterListener([=](GameCenterListener* l) {
        l->onGameCenterIncrementalAchievementStepped(achievement, whole);
    });
}

void Game::onIncrementalAchievementStepFailed(const std::string& achievement, int code,
                                              const std::string& message) {
    postToGameCenterListener([=](GameCenterListener* l) {
        l->onGameCenterIncrementalAchievementStepFailed(achievement, code, message);
    });
}

void Game::onAchievementUnlocked(const std::string& achievement, bool newlyUnlocked) {
    postToGameCenterListener([=](GameCenterListener* l) {
        l->onGameCenterAchievementUnlocked(achievement, newlyUnlocked);
    });
}

void Game::onAchievementUnlockFailed(const std::string& achievement, int code,
                                     const std::string& message) {
    postToGameCenterListener([=](GameCenterListener* l) {
        l->onGameCenterAchievementUnlockFailed(achievement, code, message);
    });
}

void Game::onAchievementsLoaded(const std::string& json) {
    postToGameCenterListener(
        [=](GameCenterListener* l) { l->onGameCenterAchievementsLoaded(json); });
}

void Game::onSetSteps(const std::string& achievement, double steps) {
    postToGameCenterListener(
        [=](GameCenterListener* l) { l->onGameCenterSetSteps(achievement, steps); });
}

void Game::onSetStepsFailed(const std::string& achievement, int code, const std::string& message) {
    postToGameCenterListener(
        [=](GameCenterListener* l) { l->onGameCenterSetStepsFailed(achievement, code, message); });
}

void Game::onReveal(const std::string& achievement) {
    postToGameCenterListener([=](GameCenterListener* l) { l->onGameCenterReveal(achievement); });
}

void Game::onRevealFailed(const std::string& achievement, int code, const std::string& message) {
    postToGameCenterListener(
        [=](GameCenterListener* l) { l->onGameCenterRevealFailed(achievement, code, message); });
}

void Game::onSavedGameSaved(bool success, const std::string& error) {
    DataManager::getInstance()->onCloudSaved(success, error);
}

void Game::onSavedGameLoaded(bool found, const std::string& name, const std::string& data,
                             const std::string& error) {
    DataManager* store = DataManager::getInstance();
    if (!error.empty()) {
        store->onCloudLoaded(false, error);
    } else if (found) {
        store->onCloudData(name, data);
    } else {
        store->onCloudLoaded(true, "");
    }
}
