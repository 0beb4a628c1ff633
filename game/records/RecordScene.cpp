/*
 * Builds the record screen and moves the player between its three tabs. An entry point first
 * settles the opening tab in the game context. Creation then fills a shared context with stores,
 * language and layout, hands it to the tab objects and shows the chosen tab. From then on a tab
 * button leads to a show method, which disables that button, sets the visibility of the tabs'
 * layers and resets the flags the tabs share. Music and the game-services listener follow the
 * scene's transitions instead, and leaderboard answers are passed on to the ranking tab.
 */
#include "game/records/RecordScene.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/SmartButton.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/PanelParts.h"
#include "game/platform/CommonFunction.h"
#include "game/records/CollectionTab.h"
#include "game/records/RankingTab.h"
#include "game/records/RecordsTab.h"
#include "game/records/ScrollArrows.h"
#include "game/records/TimedBonus.h"
#include "game/shell/AtlasPages.h"
#include "game/shell/Game.h"
#include "game/shell/GameScenes.h"
#include "game/shell/SceneFrame.h"

using engine::Node;
using engine::Sprite;
using engine::Vec2;

// Set by init() and cleared by the destructor, so it is null before the first successful creation.
// Creating a second scene while one still lives moves the pointer to the newer one.
RecordScene* RecordScene::instance_ = nullptr;

namespace {

constexpr const char* kSoundOn = "btn_header_sound_on.png";
constexpr const char* kSoundOff = "btn_header_sound_off.png";
constexpr const char* kTitleLogoFrame = "title_logo.png";
constexpr const char* kBackground = "bg_home.png";
constexpr const char* kTallBackground = "tall/bg_home.png";
// Distance from the screen's centre to the outer edge of each header button: home is anchored by
// its left corner at C.x - 314 and sound by its right corner at C.x + 314, so the pair spans 628
// whatever the pictures' widths.
constexpr float kHeaderSide = 314;

constexpr int kZBackground = 0;
constexpr int kZPaper = 1;
constexpr int kZHeader = 1;
// Above the paper and the header (both 1), so the tab buttons are drawn over the sheet's top edge.
constexpr int kZTabButtons = 20;
// Above the frame and the tabs, under every dialog, panel and the tutorial (z 50 and more),
// whose dimming covers it with the rest.
constexpr int kZTitleLogo = 45;

// The context's choice of the opening tab, set as the home scene's buttons set it (the stored
// key is written true whatever the choice; the field is what the scene reads).
void chooseOpeningTab(bool collection) {
    Game::getInstance()->fromJumpButton = collection;
    DataManager::getInstance()->saveData(kFromJumpButtonKey, true, true);
}

}  // namespace

// --- Creation ---------------------------------------------------------------------------------

std::vector<std::string> RecordScene::atlasNames() {
    // The header and the sheet (Home); the turu power dialogs and their buttons, and the quit
    // button of the food barring (Game-3 to 5); the food pictures of the detail page and the
    // collection icons, normal and pressed (Food-1 to 8); the tabs, the record rows, the
    // collection tab and the tutorial (Record-1 to 4).
    std::vector<std::string> atlases = {"Home", "Game-3", "Game-4", "Game-5"};
    // The background, where the screen is not a tall phone's (that one has its own).
    if (!sceneframe::isTallPhone(CommonFunction::getInstance()->isTablet())) {
        atlases.push_back("Game-1");
    }
    for (int i = 1; i <= 8; ++i) {
        atlases.push_back("Food-" + std::to_string(i));
    }
    for (int i = 1; i <= 4; ++i) {
        atlases.push_back("Record-" + std::to_string(i));
    }
    return atlases;
}

// The two tests are separate because they choose separate pictures: the first the background, the
// second the sheet. Both must stay the same as the tests in buildFrame(), or it would ask for a
// frame whose plist is not listed here.
std::vector<std::string> RecordScene::otherPlists() {
    const bool tablet = CommonFunction::getInstance()->isTablet();
    std::vector<std::string> plists;
    if (sceneframe::isTallPhone(tablet)) {
        plists.push_back(sceneframe::shapeAtlas(tablet));
    }
    // The longer sheet only where the screen shows it.
    if (RecordSceneLayout::paperFrameFor(tablet) == RecordSceneLayout::kTallPaperFrame) {
        plists.push_back(RecordSceneLayout::kTallPaperAtlas);
    }
    return plists;
}

void RecordScene::loadAtlases() {
    atlaspages::load(atlasNames(), otherPlists());
}

// Returns null when the layer could not be initialised, so callers have to check before they
// replace the running scene.
std::unique_ptr<engine::Scene> RecordScene::scene() {
    auto layer = create();
    if (layer == nullptr) {
        return nullptr;
    }
    auto made = engine::Scene::create();
    made->setTag(kSceneTag);
    made->addChild(std::move(layer));
    return made;
}

std::unique_ptr<engine::Scene> RecordScene::sceneOnRecordsTab() {
    // Must come before scene(): init() reads the choice while the layer is being created, and a
    // later change would not switch the tab.
    chooseOpeningTab(false);
    return scene();
}

std::unique_ptr<engine::Scene> RecordScene::sceneOnCollectionTab() {
    chooseOpeningTab(true);
    return scene();
}

std::unique_ptr<RecordScene> RecordScene::create() {
    auto layer = std::make_unique<RecordScene>();
    // When init() fails the layer is destroyed here. It has not yet become the instance at that
    // point, so getInstance() keeps its earlier value.
    if (!layer->init()) {
        return nullptr;
    }
    return layer;
}

RecordScene* RecordScene::getInstance() {
    return instance_;
}

RecordScene::RecordScene() {
    setName("RecordScene");
}

RecordScene::~RecordScene() {
    // A newer scene may already have taken the pointer when this one is destroyed; the comparison
    // keeps the old scene from clearing it.
    if (instance_ == this) {
        instance_ = nullptr;
    }
}

bool RecordScene::init() {
    Game* game = Game::getInstance();
    // Checked before anything is loaded or registered, so a failed start leaves nothing to undo.
    if (game->getPlayer() == nullptr) {
        engine::log("RecordScene: the game context is not ready");
        return false;
    }
    // Loaded when the scene is first entered, and again whenever it comes back.
    atlases_ = atlaspages::Hold(atlasNames(), otherPlists());
    instance_ = this;
    // The context must be filled before the tabs are constructed, as each is given it in its
    // constructor. The paper and the layout are still missing here; buildFrame() adds them.
    context_.scene = this;
    context_.imageFolder = game->languageDirectory;
    context_.fontFile = game->fontFile;
    context_.language = LocaleManager::getInstance()->getLanguage();
    context_.catalogue = game->foodManager;
    context_.records = game->getRecordManager();
    context_.collection = game->getCollectionManager();
    context_.player = game->getPlayer();

    // Comes before the tabs for two reasons: it completes the context, and it creates the tab
    // buttons that the show methods below enable and disable.
    buildFrame();
    recordsTab_ = std::make_unique<RecordsTab>(context_);
    collectionTab_ = std::make_unique<CollectionTab>(context_, *this);
    timedBonus_ = std::make_unique<TimedBonus>(context_, *this);
    rankingTab_ = std::make_unique<RankingTab>(context_);

    // All four objects must exist by now, since the show methods reach into each of them whichever
    // tab is opened.
    if (game->fromJumpButton) {
        showCollectionTab();
        // The tutorial is started here only when the scene opens on the collection tab during a
        // first start; reaching that tab later by its button does not start it.
        if (game->firstStart) {
            collectionTab_->tutorialLayer();
        }
    } else {
        showRecordsTab();
    }
    // Runs for as long as the scene is scheduled, on whichever tab is showing; showCollectionTab()
    // also calls the check directly.
    schedule([this](float) { timedBonus_->checkBonusTimer(); }, TimedBonus::kCheckSeconds,
             "bonusCheck");
    // Raised last, once the opening tab has been shown and the timer set, so isReady() is false
    // throughout the building above.
    ready_ = true;
    recordsTab_->arrows().setReady(true);
    collectionTab_->arrows().setReady(true);
    return true;
}

// --- The frame --------------------------------------------------------------------------------

void RecordScene::buildFrame() {
    const bool tablet = CommonFunction::getInstance()->isTablet();
    const engine::Vec2 C = Game::SCREEN_CENTER;
    const float T = Game::SCREEN_SAFE_TOP;
    // Tall phones show the background drawn for their shape, as the other scenes do; it is
    // scaled evenly until it covers the screen.
    const char* backgroundFrame = sceneframe::isTallPhone(tablet) ? kTallBackground : kBackground;
    background_ = addChild(Sprite::createWithSpriteFrameName(backgroundFrame), kZBackground);
    background_->setName("background");
    // On tablets the background hangs from the safe top; on phones it is centred, so that scaling
    // it to cover the screen grows it evenly on both sides.
    background_->setAnchorPoint(tablet ? Vec2::ANCHOR_MIDDLE_TOP : Vec2::ANCHOR_MIDDLE);
    background_->setPosition(tablet ? Vec2(C.x, T) : C);
    sceneframe::coverScreen(background_);
    // Measured after the scaling, because the layout uses this top edge: on phones the header sits
    // at the lower of it and the safe top.
    const float backgroundTop = sceneframe::topOf(background_);

    // The sheet is created before the layout and placed after it, because the layout needs the
    // sheet's size to work out the tab layers.
    paper_ = addChild(Sprite::createWithSpriteFrameName(RecordSceneLayout::paperFrameFor(tablet)),
                      kZPaper);
    paper_->setName("paper");
    context_.paper = paper_;
    // On a phone everything hangs from the header's top. With that at 1000, the tabs' middle is at
    // 1000 - 36 - 4 - 31 = 929 and the sheet's top edge 30 lower, at 899.
    context_.layout = RecordSceneLayout::make(tablet, paper_->getContentSize(), backgroundTop);
    const RecordSceneLayout& l = context_.layout;
    paper_->setAnchorPoint(l.paperAnchor);
    paper_->setPosition(l.paperPosition);

    engine::Menu* header = addPanelMenu(this, "headerMenu", kZHeader);
    addFrameButton(header, "btn_header_home.png", "btn_header_home.png",
                   Vec2(l.C.x - kHeaderSide, l.headerTop), "home", [this] { homeBtnCallback(); })
        ->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    // The picture starts from the current audio setting; afterwards soundBtnCallback() keeps the
    // two in step.
    const char* soundFrame = AudioManager::getInstance()->getAudio() ? kSoundOn : kSoundOff;
    soundItem_ =
        addFrameButton(header, soundFrame, soundFrame, Vec2(l.C.x + kHeaderSide, l.headerTop),
                       "sound", [this] { soundBtnCallback(); });
    soundItem_->setAnchorPoint(Vec2::ANCHOR_TOP_RIGHT);

    buildTabButtons();

    Sprite* logo = context_.addSprite(this, "titleLogo", context_.localised(kTitleLogoFrame),
                                      Vec2(background_->getPositionX(), l.headerTop), kZTitleLogo,
                                      Vec2::ANCHOR_MIDDLE_TOP);
    logo->setVisible(true);
}

void RecordScene::buildTabButtons() {
    const RecordSceneLayout& l = context_.layout;
    struct TabButton {
        // The member that receives the created button, so that one loop can fill all three and
        // selectTabButton() can later compare against them.
        engine::ui::Button** target;
        const char* name;
        const char* normal;
        const char* pressed;
        const char* disabled;
        Vec2 position;
        void (RecordScene::*handler)();
    };
    const TabButton buttons[] = {
        {&recordButton_, "record", "btn_record_off.png", "btn_record_on.png", "btn_record_.png",
         l.recordTab, &RecordScene::recordBtnCallback},
        {&deathButton_, "death", "btn_dead_off.png", "btn_dead_on.png", "btn_dead.png", l.deathTab,
         &RecordScene::deathBtnCallback},
        {&rankingButton_, "ranking", "btn_ranking_off.png", "btn_ranking_on.png", "btn_ranking.png",
         l.rankingTab, &RecordScene::rankingBtnCallback},
    };
    for (const TabButton& tab : buttons) {
        auto button = SmartButton::create(
            context_.localised(tab.normal), context_.localised(tab.pressed),
            context_.localised(tab.disabled), engine::ui::TextureResType::PLIST);
        button->setName(tab.name);
        button->setPosition(tab.position);
        // Copied out of the table because the listener outlives it: the table is local to this
        // method, while the click comes long after it has returned.
        const auto handler = tab.handler;
        button->addClickEventListener([this, handler](Node*) { (this->*handler)(); });
        *tab.target = addChild(std::move(button), kZTabButtons);
    }
}

void RecordScene::selectTabButton(engine::ui::Button* chosen) {
    // Enabling the other two matters as much as disabling the chosen one: it makes the previous
    // tab reachable again. With the death button chosen, record and ranking take taps and death
    // does not. All three buttons must exist.
    for (engine::ui::Button* button : {recordButton_, deathButton_, rankingButton_}) {
        button->setEnabled(button != chosen);
    }
}

// --- Tabs -------------------------------------------------------------------------------------

void RecordScene::showRecordsTab() {
    selectTabButton(recordButton_);
    // Each tab's layers stay built and are only shown or hidden, so a switch has to set every one
    // of them; a layer left out would remain visible over the next tab.
    recordsTab_->layer()->setVisible(true);
    collectionTab_->deathLayer()->setVisible(false);
    collectionTab_->headerLayer()->setVisible(false);
    collectionTab_->detailLayer()->setVisible(false);
    rankingTab_->layer()->setVisible(false);
    timedBonus_->layer()->setVisible(false);
    onCollectionTab_ = false;
    // Each tab switch clears this, so a dialog flag left set on one tab does not carry over to the
    // next.
    dialogOpen_ = false;
}

void RecordScene::showCollectionTab() {
    // The count is loaded again on every visit, before the layers are shown.
    collectionTab_->loadFoodCount();
    selectTabButton(deathButton_);
    collectionTab_->balanceLabel()->setOpacity(255);
    recordsTab_->layer()->setVisible(false);
    collectionTab_->deathLayer()->setVisible(true);
    collectionTab_->headerLayer()->setVisible(true);
    collectionTab_->detailLayer()->setVisible(false);
    onCollectionTab_ = true;
    dialogOpen_ = false;
    // Called after both flags are set, so the check meets the new state, and called at once rather
    // than at the next timer tick. The other two show methods hide the bonus layer themselves;
    // this one leaves it to the check.
    timedBonus_->checkBonusTimer();
    rankingTab_->layer()->setVisible(false);
}

void RecordScene::showRankingTab() {
    selectTabButton(rankingButton_);
    recordsTab_->layer()->setVisible(false);
    collectionTab_->deathLayer()->setVisible(false);
    collectionTab_->headerLayer()->setVisible(false);
    collectionTab_->detailLayer()->setVisible(false);
    onCollectionTab_ = false;
    dialogOpen_ = false;
    rankingTab_->layer()->setVisible(true);
    timedBonus_->layer()->setVisible(false);
}

void RecordScene::recordBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    showRecordsTab();
}

void RecordScene::deathBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    showCollectionTab();
}

void RecordScene::rankingBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    showRankingTab();
}

// --- Header -----------------------------------------------------------------------------------

void RecordScene::homeBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    // Puts the choice back to the records tab, so a later plain scene() does not reopen the
    // collection because of an earlier visit.
    chooseOpeningTab(false);
    // When no home scene can be made, this screen simply stays.
    if (auto next = scenes::home()) {
        engine::Director::getInstance().replaceSceneWithFade(std::move(next));
    }
}

void RecordScene::setSoundFrame(const std::string& frame) {
    // The item is held as a plain MenuItem, which has to be narrowed to the sprite kind before its
    // pictures can be exchanged.
    auto* item = dynamic_cast<engine::MenuItemSprite*>(soundItem_);
    if (item == nullptr) {
        return;
    }
    item->setNormalImage(Sprite::createWithSpriteFrameName(frame));
    // Both states are replaced; otherwise a press would briefly show the picture of the former
    // setting.
    item->setSelectedImage(Sprite::createWithSpriteFrameName(frame));
}

void RecordScene::soundBtnCallback() {
    AudioManager* audio = AudioManager::getInstance();
    if (audio->getAudio()) {
        setSoundFrame(kSoundOff);
        audio->stopAll();
        audio->setAudio(false);
    } else {
        // The setting is switched on before the click and the music are requested. The music must
        // be started here because onEnterTransitionDidFinish() skips it when the scene is entered
        // with sound off.
        setSoundFrame(kSoundOn);
        audio->setAudio(true);
        audio->playSfx(kSoundEffButton, false);
        audio->playBgm(kSoundRecordBgm, 0.0f, 0.0f);
    }
}

// --- Entering and leaving ---------------------------------------------------------------------

void RecordScene::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    if (AudioManager::getInstance()->getAudio()) {
        AudioManager::getInstance()->playBgm(kSoundRecordBgm, 0.0f, 0.0f);
    }
    // Registered once the scene has fully arrived and given up when it starts to leave, so
    // leaderboard answers reach it just while it is the current screen.
    Game::getInstance()->setGameCenterListener(this);
}

void RecordScene::onExitTransitionDidStart() {
    Layer::onExitTransitionDidStart();
    AudioManager::getInstance()->stopBgm(0.0f);
    Game* game = Game::getInstance();
    // The next scene may have registered itself already; only this scene's own registration is
    // withdrawn.
    if (game->gameServicesListener.load() == this) {
        game->setGameCenterListener(nullptr);
    }
}

void RecordScene::onExit() {
    Layer::onExit();
    // Runs after the base class has handled the exit, and drops textures that nothing uses any
    // more.
    engine::TextureCache::getInstance().removeUnusedTextures();
}

void RecordScene::onGameCenterRankRetrieved(const std::string& leaderboard, long rank) {
    (void)leaderboard;
    // The rank is shown whichever leaderboard it came from, unlike the scores below, which are
    // passed on with their leaderboard's name.
    rankingTab_->showRank(rank);
}

void RecordScene::onGameCenterTopScoresRetrieved(const std::string& leaderboard,
                                                 const std::vector<LeaderboardScore>& scores) {
    rankingTab_->onTopScores(leaderboard, scores);
}

void RecordScene::onGameCenterTopScoresRetrieveFailed(const std::string& leaderboard, int errorCode,
                                                      const std::string& message) {
    engine::log("RecordScene: the best scores of %s could not be had (%d: %s)", leaderboard.c_str(),
                errorCode, message.c_str());
    // The tab is told as well as the log, so that it can react to the missing scores; the error
    // code and message go to the log alone.
    rankingTab_->onTopScoresFailed(leaderboard);
}
