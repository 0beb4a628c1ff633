#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/records/RecordSceneParts.h"
#include "game/shell/AtlasPages.h"
#include "game/shell/GameCenterListener.h"

namespace engine {
class Menu;
class MenuItem;
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine

class CollectionTab;
class RankingTab;
class RecordsTab;
class TimedBonus;

// The screen on which the player looks back: a paper sheet with three tabs, the latest lives
// (records), the food collection with barring and the timed bonus (collection) and the best
// lives with the online leaderboard (ranking). This class is the frame: background, header
// buttons, tab buttons, tab switching, sound, music and the game-services listener; each tab
// is a class of its own that builds its nodes once, when the scene is created. A layer of its
// own scene (tag 999); holds plain pointers to the context's stores. Main thread.
class RecordScene : public engine::Layer, public GameCenterListener {
public:
    static constexpr int kSceneTag = 999;

    // --- Creation -----------------------------------------------------------------------------
    // A scene opening on the tab the context's fromJumpButton chooses (true: collection).
    static std::unique_ptr<engine::Scene> scene();
    // The same, with the choice made here (the game scene's and the host's ways in).
    static std::unique_ptr<engine::Scene> sceneOnRecordsTab();
    static std::unique_ptr<engine::Scene> sceneOnCollectionTab();
    static std::unique_ptr<RecordScene> create();
    // The sprite atlases the scene draws from on this screen (names such as "Record-3"), and
    // the other plists it draws from (the tall phone's background and sheet).
    static std::vector<std::string> atlasNames();
    static std::vector<std::string> otherPlists();
    // Those loaded when they are not yet.
    static void loadAtlases();
    // The scene on screen; null when none is.
    static RecordScene* getInstance();

    RecordScene();
    ~RecordScene() override;

    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    // --- Buttons ------------------------------------------------------------------------------
    void homeBtnCallback();
    void soundBtnCallback();
    void recordBtnCallback();
    void deathBtnCallback();
    void rankingBtnCallback();

    // --- Game services ------------------------------------------------------------------------
    void onGameCenterRankRetrieved(const std::string& leaderboard, long rank) override;
    void onGameCenterTopScoresRetrieved(const std::string& leaderboard,
                                        const std::vector<LeaderboardScore>& scores) override;
    void onGameCenterTopScoresRetrieveFailed(const std::string& leaderboard, int errorCode,
                                             const std::string& message) override;

    // --- State the tabs share -----------------------------------------------------------------
    bool isOnCollectionTab() const { return onCollectionTab_; }
    void setOnCollectionTab(bool on) { onCollectionTab_ = on; }
    bool isDialogOpen() const { return dialogOpen_; }
    void setDialogOpen(bool open) { dialogOpen_ = open; }
    bool isReady() const { return ready_; }

    RecordsTab& recordsTab() { return *recordsTab_; }
    CollectionTab& collectionTab() { return *collectionTab_; }
    RankingTab& rankingTab() { return *rankingTab_; }
    TimedBonus& timedBonus() { return *timedBonus_; }
    const RecordSceneContext& context() const { return context_; }

private:
    bool init();
    void buildFrame();
    void buildTabButtons();
    // Which tab button is the chosen one (disabled, showing its disabled picture).
    void selectTabButton(engine::ui::Button* chosen);
    void showRecordsTab();
    void showCollectionTab();
    void showRankingTab();
    void setSoundFrame(const std::string& frame);

    // Its pictures, kept loaded while the scene lives.
    atlaspages::Hold atlases_;
    RecordSceneContext context_;
    bool onCollectionTab_ = false;
    bool dialogOpen_ = false;
    bool ready_ = false;

    engine::Sprite* background_ = nullptr;
    engine::Sprite* paper_ = nullptr;
    engine::MenuItem* soundItem_ = nullptr;
    engine::ui::Button* recordButton_ = nullptr;
    engine::ui::Button* deathButton_ = nullptr;
    engine::ui::Button* rankingButton_ = nullptr;

    std::unique_ptr<RecordsTab> recordsTab_;
    std::unique_ptr<CollectionTab> collectionTab_;
    std::unique_ptr<RankingTab> rankingTab_;
    std::unique_ptr<TimedBonus> timedBonus_;

    static RecordScene* instance_;
};
