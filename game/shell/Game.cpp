/*
 * Holds the game-wide state and joins the platform services to the rest of the game. The
 * constructor sets up fonts, screen metrics and the random seed; initInstance then reads the
 * stored values, chooses the language and makes the player, and initComponent, which does nothing
 * before that, starts the game services and the web view. Changing the language rebuilds the food
 * catalogue and the stores that depend on it. Results meant for a listener are posted to the
 * main-thread queue, and the listener is looked up when the task runs.
 */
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
#include "engine/ui/WebView.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataEncryptor.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/DataRes.h"
#include "game/gameplay/FoodManager.h"
#include "game/gameplay/Player.h"
#include "game/platform/CommonFunction.h"
#include "game/records/CollectionManager.h"
#include "game/records/RecordManager.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/AtlasPages.h"
#include "game/shell/AttributionSdk.h"
#include "game/shell/GameCenterListener.h"
#include "game/shell/GameFonts.h"
#include "game/shell/SocialMediaPromotion.h"
#include "game/shell/SocialShareListener.h"
#include "game/shell/UserConsentListener.h"
#include "game/shell/VELDA.h"

namespace {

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

// Picks the food data suffix, the picture directory and the font for a language code. Japanese and
// every code without a case of its own share the default entry; atlaspages::languageFolder later
// turns its empty directory into "ja/".
LanguageEntry languageEntry(int code) {
    static constexpr char kChineseFont[] = "fonts/GenYoGothicTW-Medium.ttf";
    switch (code) {
        case LocaleManager::kEnglish:
            // Latin text reads well in the Japanese font, which the English pictures use too.
            return {"_en", "en/", "fonts/JK_Gothic_M.ttf"};
        case LocaleManager::kTraditionalChinese:
            return {"_zh", "zh/", kChineseFont};
        case LocaleManager::kSimplifiedChinese:
            return {"_sh", "sh/", kChineseFont};
        default:
            return {"", "", "fonts/JK_Gothic_M.ttf"};
    }
}

// A decimal 64-bit integer from the leading digits of the text; 0 when there are none.
long long leadingInteger(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll skips leading blanks and stops at the first character outside the number, so "12th"
    // gives 12. For "none" it leaves end at begin, and the result is 0.
    const long long value = std::strtoll(begin, &end, 10);
    return end == begin ? 0 : value;
}

std::unique_ptr<Game>& instanceSlot() {
    static std::unique_ptr<Game> instance;
    return instance;
}

}  // namespace

// Makes the Game at the first call. The slot is filled only once the constructor has returned, so
// the constructor must not reach code that asks for the instance, such as the atlas pages: the
// slot would still be empty and another Game would be started inside the first.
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
    // The web view is a node: it goes while the framework it belongs to is still there.
    moreAppsView_.reset();
    CommonFunction::getInstance()->setCommonCallback(nullptr);
    // A listener installed by somebody else since then is left in place; only a pointer to this
    // object is cleared.
    if (GameServicesSdk::getInstance()->getListener() == this)
        GameServicesSdk::getInstance()->setListener(nullptr);
    if (StoreReviewSdk::getInstance()->getListener() == this)
        StoreReviewSdk::getInstance()->setListener(nullptr);
}

Game::Game() {
    GameFonts::registerAliases();
    // Without a screen yet, the metrics are those of the design at its own size.
    engine::View fallback;
    fallback.setFrameSize(AppDelegate::kDesignWidth, AppDelegate::kDesignHeight);
    fallback.setDesignResolutionSize(AppDelegate::kDesignWidth, AppDelegate::kDesignHeight,
                                     engine::ResolutionPolicy::FIXED_WIDTH);
    engine::View* view = engine::Director::getInstance().getView();
    applyScreenMetrics(computeScreenMetrics(view ? *view : fallback));

    // One seed per ten seconds of wall time.
    const uint32_t t = static_cast<uint32_t>(engine::Clock::current().nowSeconds());
    // The division keeps the seed the same for ten seconds: times 1700000000 to 1700000009 all
    // give 3 * 170000000 = 510000000. The product cannot wrap around, as t / 10 is at most
    // 429496729.
    GameRandom::seed(3u * (t / 10u));

    // The native entry is registered now; messages are dropped until initInstance.
    CommonFunction::getInstance()->setCommonCallback(nullptr);
}

// At the process end the other singletons may be gone already: nothing here touches them.
Game::~Game() = default;

// Kept apart from the constructor because it needs a filled instance slot: setLanguage reaches
// atlaspages, which asks for the Game. The flag is set before the work, so a nested call returns
// at once; initComponent checks the same flag.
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
    dieCount = storedCount(data->loadData(kDieCountKey, 0, true));
    firstStart = data->loadData(kFirstStartGameKey, true, true);
    fromJumpButton = data->loadData(kFromJumpButtonKey, true, true);
    reviewed = data->loadData(kReviewedKey, false, true);

    setLanguage(startLanguage());

    const int turuPower =
        storedBalance(data->loadData(kAnotherFoodLeftKey, kAnotherFoodLeftDefault, true));
    // A minute of the day and a day of the year (of this year or the next, 0 to 366).
    constexpr int kLastTimerMinute = 24 * 60 - 1;
    constexpr int kLastTimerDay = 366;
    // Minutes count from 0, so the last one is 23 * 60 + 59 = 1439, which is what 24 * 60 - 1
    // gives.
    const int bonusTimer =
        clampedStored(data->loadData(kMovieTimerKey, 0, true), 0, kLastTimerMinute);
    const int bonusTimerDay =
        clampedStored(data->loadData(kMovieTimerDayKey, 0, true), 0, kLastTimerDay);
    player = std::make_unique<Player>(turuPower, bonusTimer, bonusTimerDay);
}

int Game::startLanguage() {
    // Japanese, the two Chinese scripts and English are played; anything else starts in
    // Japanese.
    const int language = LocaleManager::getInstance()->getLanguage();
    if (language != LocaleManager::kTraditionalChinese &&
        language != LocaleManager::kSimplifiedChinese && language != LocaleManager::kJapanese &&
        language != LocaleManager::kEnglish) {
        return LocaleManager::kJapanese;
    }
    return language;
}

std::string Game::startLanguageDirectory() {
    return languageEntry(startLanguage()).directory;
}

// Switches pictures, font, food data and stores to one language. Returns true only when there is a
// food manager and its setUp succeeds; on false the language and the stores have changed all the
// same, so a caller must not read false as nothing done.
bool Game::setLanguage(int code) {
    const LanguageEntry entry = languageEntry(code);
    // Must be set before followLanguage below, which reads it through the Game to find the new
    // folder; with the old value the loaded pages would seem to be in the right language already
    // and would not be swapped.
    languageDirectory = entry.directory;
    fontFile = entry.font;
    LocaleManager::getInstance()->setLanguage(code);
    // The pictures with words that are loaded, in the new language.
    atlaspages::followLanguage();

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
    // The manager is given the new collection before setUp runs, since any collection made for the
    // previous language was destroyed just above.
    foodManager->setCollectionManager(collectionManager.get());
    return foodManager->setUp();
}

// Does its work once, and nothing until initInstance has run; a call that comes too early leaves
// componentsReady false, so a later one still works.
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
    // Comes before init and runs in every release, even with an empty text; for China no listener
    // is set and neither SDK is initialised below.
    GameServicesSdk::getInstance()->configure(config);

    if (!china) {
        StoreReviewSdk::getInstance()->setListener(this);
        StoreReviewSdk::getInstance()->init();
        GameServicesSdk::getInstance()->setListener(this);
        GameServicesSdk::getInstance()->init();
    }
    createMoreAppsView();
}

namespace {

std::string& moreAppsPageSetting() {
    static std::string page = OMB_MORE_APPS_PAGE;
    return page;
}

}  // namespace

const std::string& Game::moreAppsPage() {
    return moreAppsPageSetting();
}

void Game::setMoreAppsPage(const std::string& page) {
    moreAppsPageSetting() = page;
}

void Game::createMoreAppsView() {
    moreAppsView_ = engine::ui::WebView::create();
    moreAppsView_->setName("moreAppsView");
    // Hidden from the start, so the page can load before somebody takes the view and shows it.
    // With an empty address the view still exists but loads nothing.
    moreAppsView_->setVisible(false);
    const std::string address =
        moreAppsAddress(moreAppsPage(), LocaleManager::getInstance()->getLanguage(),
                        CommonFunction::getInstance()->getPackageName());
    if (!address.empty())
        moreAppsView_->loadURL(address);
}

// Hands over ownership and leaves moreAppsView_ null until returnMoreAppsView gives the view back.
// The result is null before initComponent has made the view, or while somebody else has it.
std::unique_ptr<engine::ui::WebView> Game::takeMoreAppsView() {
    return std::move(moreAppsView_);
}

void Game::returnMoreAppsView(std::unique_ptr<engine::ui::WebView> view) {
    moreAppsView_ = std::move(view);
}

std::string Game::moreAppsAddress(const std::string& page, int language,
                                  const std::string& packageName) {
    if (page.empty())
        return {};
    const char* code = language == LocaleManager::kTraditionalChinese ? "cn"
                       : language == LocaleManager::kJapanese         ? "ja"
                                                                      : "en";
    // A page that already has a query gets its parameters after an ampersand, otherwise a question
    // mark begins one: "list?v=2" in Japanese for package a.b gives
    // "list?v=2&l=ja&os=android&pn=a.b", and plain "list" gives "list?l=ja&os=android&pn=a.b".
    const char separator = page.find('?') == std::string::npos ? '?' : '&';
    return page + separator + "l=" + code + "&os=android&pn=" + packageName;
}

void Game::setGameCenterListener(GameCenterListener* listener) {
    // The China release starts no game services, so the call is ignored there, null included, and
    // gameServicesListener keeps its value.
    if (CommonFunction::getInstance()->isChinaRelease())
        return;
    gameServicesListener = listener;
}

// Sorts a message by the first part of its command name that matches; the order of the tests
// decides when several would match, and a command matching none is dropped. Listener calls are
// posted, so they run on the main thread whatever thread the message came on, and each task looks
// up the listener again, since it may have gone while the task was queued.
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

// Returns true when a review should be asked for. The counter then goes back to 0, so the next
// request comes kReviewEveryDeaths deaths later; once reviewed is set, the count goes on without
// requests. The count is saved on every call, so a restart does not lose the progress.
bool Game::countDeathForReview() {
    // Widened before adding, so a count at the top of the int range does not overflow in the sum.
    dieCount = storedCount(static_cast<long long>(dieCount) + 1);
    bool due = false;
    if (!reviewed && dieCount % kReviewEveryDeaths == 0) {
        dieCount = 0;
        due = true;
    }
    DataManager::getInstance()->saveData(kDieCountKey, dieCount, true);
    return due;
}

void Game::markReviewed() {
    reviewed = true;
    DataManager::getInstance()->saveData(kReviewedKey, true, true);
}

// Does nothing until the player exists, which is at the end of initInstance; before that there is
// no balance to write over the stored one.
void Game::saveTuruPowerBalance() const {
    if (player) {
        DataManager::getInstance()->saveData(kAnotherFoodLeftKey, player->getAnotherFoodCount(),
                                             true);
    }
}

// Puts a comma after each digit that has a multiple of three digits behind it. In 1234567 the
// digit 1 has six behind it and 4 has three, which gives 1,234,567. The sign is left out: in -123
// the minus has three characters behind it but gets no comma.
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
    // The call is moved into the task, which owns it until it runs; a result with no listener by
    // then is dropped. Callers capture by copy, because strings they got by reference may be gone
    // when the queue reaches the task.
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
    // The tests run from left to right: Size is valid only for an array, and document[0] only when
    // there is an element, so their order matters.
    if (!engine::parseJson(document, json) || !document.IsArray() || document.Size() != 1 ||
        !document[0].IsObject()) {
        return;
    }
    const auto rank = document[0].FindMember("rank");
    if (rank == document[0].MemberEnd() || !rank->value.IsNumber())
        return;
    // Read as a double, so 12 and 12.0 are both accepted; the cast cuts off any fraction. For
    // leaderboard A the answer [{"rank": 12}] reaches the listener as GameCenter_Rank_A with 12.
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

void Game::onTopScoresRetrieved(const std::string& leaderboard, int, int, const std::string& json) {
    std::vector<LeaderboardScore> scores;
    if (!parseTopScores(json, scores)) {
        postToGameCenterListener([=](GameCenterListener* l) {
            l->onGameCenterTopScoresRetrieveFailed(leaderboard, -1, "not a JSON array");
        });
        return;
    }
    // Moves the scores into the task instead of copying the whole list; the leaderboard name is
    // copied, as it is only a reference here.
    postToGameCenterListener([leaderboard, scores = std::move(scores)](GameCenterListener* l) {
        l->onGameCenterTopScoresRetrieved(leaderboard, scores);
    });
}

void Game::onTopScoresRetrieveFailed(const std::string& leaderboard, int, int, int code,
                                     const std::string& message) {
    postToGameCenterListener([=](GameCenterListener* l) {
        l->onGameCenterTopScoresRetrieveFailed(leaderboard, code, message);
    });
}

void Game::onIncrementalAchievementUnlocked(const std::string& achievement) {
    postToGameCenterListener(
        [=](GameCenterListener* l) { l->onGameCenterIncrementalAchievementUnlocked(achievement); });
}

void Game::onIncrementalAchievementStepped(const std::string& achievement, double steps) {
    // The cast cuts off the fraction, so 2.9 steps arrive as 2.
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

// Saved-game results go straight to DataManager on the calling thread, without the queue or the
// game-services listener.
void Game::onSavedGameSaved(bool success, const std::string& error) {
    DataManager::getInstance()->onCloudSaved(success, error);
}

void Game::onSavedGameLoaded(bool found, const std::string& name, const std::string& data,
                             const std::string& error) {
    DataManager* store = DataManager::getInstance();
    // An error text decides first, even when found is true. Without one, a missing saved game
    // counts as a successful load with no data, not as a failure: onCloudLoaded gets true and an
    // empty text.
    if (!error.empty()) {
        store->onCloudLoaded(false, error);
    } else if (found) {
        store->onCloudData(name, data);
    } else {
        store->onCloudLoaded(true, "");
    }
}
