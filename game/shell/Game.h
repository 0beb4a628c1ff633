#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "game/shell/GameCenterListener.h"
#include "game/shell/GameServicesSdk.h"
#include "game/shell/StoreReviewSdk.h"

class CollectionManager;
class DataRes;
class FoodManager;
class GameCenterListener;
class Player;
class RecordManager;
class SocialShareListener;
class UserConsentListener;

namespace engine {
class View;
namespace ui {
class WebView;
}
}  // namespace engine

// The game context: the state every scene shares (the food catalogue, the player, the record
// and collection stores, the language's picture directory and font, a few stored flags), the
// screen metrics computed once at start, and the listeners through which results of the Java
// part and the SDKs reach the scene on screen. Created on first getInstance() and alive until
// the process ends; it owns the catalogue, the player and both stores, scenes hold plain
// pointers. Main thread, except onCommonCallback and the SDK results, which arrive on other
// threads and are moved to the main thread.
class Game : public GameServicesListener, public StoreReviewListener {
public:
    static Game* getInstance();
    // Destroys the context; the next getInstance() builds a fresh one (tests).
    static void destroyInstance();
    // Stops the Java part's messages and the SDKs' results from reaching the context, and drops
    // the more-apps web view (before the application ends, and before destroyInstance).
    void disconnect();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // --- Screen metrics (design units, except SCREEN_GL_SIZE in pixels) -----------------------
    static engine::Size SCREEN_SIZE;       // top-right corner of the visible area
    static engine::Size SCREEN_GL_SIZE;    // frame size of the view
    static engine::Vec2 SCREEN_CENTER;     // centre of the visible area
    static engine::Size SCREEN_BASE_SIZE;  // 640 x 1136 portrait, 1136 x 640 landscape
    static float SCREEN_SAFE_LEFT;
    static float SCREEN_SAFE_RIGHT;
    static float SCREEN_SAFE_BOTTOM;
    static float SCREEN_SAFE_TOP;
    static float SCREEN_SAFE_WIDTH;
    static float SCREEN_SAFE_HEIGHT;

    // The metrics of a view, and the screen type and orientation that go with them.
    struct ScreenMetrics {
        engine::Size size, glSize, baseSize;
        engine::Vec2 center;
        float safeLeft = 0, safeRight = 0, safeBottom = 0, safeTop = 0, safeWidth = 0,
              safeHeight = 0;
        int screenType = 0;
        int screenOrientation = 0;
    };
    static ScreenMetrics computeScreenMetrics(const engine::View& view);

    // --- Start-up ------------------------------------------------------------------------------
    // Loads the context (stored flags, language, catalogue, stores, player); runs once.
    void initInstance();
    // Starts the SDKs; runs once, and only after initInstance.
    void initComponent();
    // The language the context starts in (the stored choice, else the device's), and its
    // picture directory, known once the store is open and before the context exists.
    static int startLanguage();
    static std::string startLanguageDirectory();
    // Switches language, catalogue, fonts and both stores; false when the catalogue's text
    // tables are missing.
    bool setLanguage(int code);

    int getScreenType() const { return screenType; }
    int getScreenOrientation() const { return screenOrientation; }

    // --- Listeners (never owned; null unregisters) -------------------------------------------
    // Ignored in the China release.
    void setGameCenterListener(GameCenterListener* listener);
    void setSocialShareListener(SocialShareListener* listener) { socialShareListener = listener; }
    void setUserConsentListener(UserConsentListener* listener) { userConsentListener = listener; }

    // The common callback protocol of the Java part (called on its thread).
    void onCommonCallback(const std::string& command, const std::string& value);

    // At every return to the foreground: the social-media promotion's next alert, when due.
    void showSocialMediaPromotion();

    // --- Game services and the store review (GameServices.cpp); nothing in the China release --
    // Submits a score (days survived) and asks for the player's rank around it.
    void postLeaderboardScore(const std::string& leaderboard, long score);
    // Signed in: the leaderboard screen (all leaderboards with showAll); otherwise only the
    // SDK's sign-in starts.
    void showLeaderboard(const std::string& leaderboard, bool showAll);
    // Whether the SDK shows leaderboards on a screen of its own; where it does not, a scene
    // asks for the best scores (the answer reaches its GameCenterListener) and shows them.
    bool hasLeaderboardScreen() const;
    // False where the game services are off (the China release): no answer will come.
    bool loadTopScores(const std::string& leaderboard, int maxResults);
    // The SDK's top-scores answer: the well-formed score objects, best first; false when the
    // text is not a JSON array.
    static bool parseTopScores(const std::string& json, std::vector<LeaderboardScore>& scores);
    // Asks the SDK for the saved games (the cloud load).
    void loadFromCloud();
    // Opens this app's page in the public store.
    void review();
    static std::string storePageAddress(const std::string& packageName);

    // --- The more-apps page's web view, created and loaded once by initComponent ------------
    // A page on screen takes the view and gives it back when it leaves (null while taken, and
    // before initComponent).
    std::unique_ptr<engine::ui::WebView> takeMoreAppsView();
    void returnMoreAppsView(std::unique_ptr<engine::ui::WebView> view);
    // The catalogue page's address: the build's setting unless a test set another. Empty: there
    // is no page to show, and the home scene offers no more-apps button.
    static const std::string& moreAppsPage();
    static void setMoreAppsPage(const std::string& page);
    // The catalogue page for a language and package; empty when the page address is.
    static std::string moreAppsAddress(const std::string& page, int language,
                                       const std::string& packageName);

    // "1,234,567" for 1234567.
    static std::string getDecimalString(long long n);
    // Attribution events: `name` with "af_quantity" = "1"; the bonus event with its content.
    void appsFlyerLogEvent(const std::string& name);
    void appsFlyerLogBonus(const std::string& content);

    // --- Stored flags ---------------------------------------------------------------------------
    static constexpr int kReviewEveryDeaths = 5;
    // Counts a death toward the review prompt and stores the count; true when the prompt is
    // due (every 5th death until the player has reviewed), which starts the count again.
    bool countDeathForReview();
    // The player has reviewed the game: the prompt is not shown again.
    void markReviewed();
    // Stores the player's Turu power balance ("ANOTHER_FOOD_LEFT").
    void saveTuruPowerBalance() const;

    // --- The context's objects (owned), and plain views of them ------------------------------
    FoodManager* getFoodManager() const { return foodManager; }
    Player* getPlayer() const { return player.get(); }
    RecordManager* getRecordManager() const { return recordManager.get(); }
    CollectionManager* getCollectionManager() const { return collectionManager.get(); }

    // --- Fields ------------------------------------------------------------------------------
    int dieCount = 0;                    // "KEY_DIE_COUNT": deaths since the last review prompt
    std::unique_ptr<DataRes> foodData;   // reader of the food data file; owns the catalogue
    FoodManager* foodManager = nullptr;  // the catalogue held by foodData
    std::unique_ptr<Player> player;
    std::unique_ptr<RecordManager> recordManager;
    std::unique_ptr<CollectionManager> collectionManager;
    bool reviewed = false;          // "KEY_REVIEWED"
    bool firstStart = false;        // "FIRST_START_GAME_KEY"
    bool fromJumpButton = false;    // "FROM_JUMP_BUTTON_KEY"
    std::string languageDirectory;  // "", "zh/", "sh/" or "en/"
    std::string fontFile;
    bool instanceReady = false;
    bool componentsReady = false;
    int screenType = 0;         // 1 when long side / short side < 1.775
    int screenOrientation = 0;  // 1 landscape
    // Written on the main thread, read again on the Java part's thread and in posted tasks;
    // atomic so that a read there never sees a torn pointer.
    std::atomic<GameCenterListener*> gameServicesListener{nullptr};
    std::atomic<SocialShareListener*> socialShareListener{nullptr};
    std::atomic<UserConsentListener*> userConsentListener{nullptr};

    // --- Game-services and store-review SDK results (SDK threads) ----------------------------
    void onConnectionStatusChanged(int status) override;
    void onScoreSubmitted(const std::string& leaderboard, long score, bool newDaily, bool newWeekly,
                          bool newAllTime) override;
    void onScoreRetrieved(const std::string& leaderboard, int timeSpan, int collection,
                          long score) override;
    void onScoreRetrieveFailed(const std::string& leaderboard, int timeSpan, int collection,
                               int code, const std::string& message) override;
    void onPlayerCenteredScoresRetrieved(const std::string& leaderboard, int timeSpan,
                                         int collection, const std::string& json) override;
    void onPlayerCenteredScoresRetrieveFailed(const std::string& leaderboard, int timeSpan,
                                              int collection, int code,
                                              const std::string& message) override;
    void onTopScoresRetrieved(const std::string& leaderboard, int timeSpan, int collection,
                              const std::string& json) override;
    void onTopScoresRetrieveFailed(const std::string& leaderboard, int timeSpan, int collection,
                                   int code, const std::string& message) override;
    void onIncrementalAchievementUnlocked(const std::string& achievement) override;
    void onIncrementalAchievementStepped(const std::string& achievement, double steps) override;
    void onIncrementalAchievementStepFailed(const std::string& achievement, int code,
                                            const std::string& message) override;
    void onAchievementUnlocked(const std::string& achievement, bool newlyUnlocked) override;
    void onAchievementUnlockFailed(const std::string& achievement, int code,
                                   const std::string& message) override;
    void onAchievementsLoaded(const std::string& json) override;
    void onSetSteps(const std::string& achievement, double steps) override;
    void onSetStepsFailed(const std::string& achievement, int code,
                          const std::string& message) override;
    void onReveal(const std::string& achievement) override;
    void onRevealFailed(const std::string& achievement, int code,
                        const std::string& message) override;
    // Saved games go to the store's cloud backup directly, on the SDK's thread.
    void onSavedGameSaved(bool success, const std::string& error) override;
    void onSavedGameLoaded(bool found, const std::string& name, const std::string& data,
                           const std::string& error) override;

private:
    Game();
    std::unique_ptr<engine::ui::WebView> moreAppsView_;
    void applyScreenMetrics(const ScreenMetrics& metrics);
    void createMoreAppsView();
    // Runs `call` on the main thread with the game-services listener registered then.
    template <typename Call>
    void postToGameCenterListener(Call call);
};
