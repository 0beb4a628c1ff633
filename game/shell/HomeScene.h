#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "engine/scene/Scene.h"
#include "game/shell/AtlasPages.h"

namespace engine {
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine

// The title screen, where every start ends and every life returns: from here the player starts
// a life, opens the records or jumps to their collection page, shares the game, switches the
// sound and opens the more-apps page. The home music plays while it is on screen; the back key
// does nothing here. A new layer (on a scene tagged 888) is built for each visit and lives until
// it is replaced; the more-apps page pushed over it keeps it alive. Main thread.
class HomeScene : public engine::Layer {
public:
    static constexpr int kSceneTag = 888;
    static constexpr int kZMenu = 3000;  // the menu node: every button but the sound switch
    static constexpr int kZButtons = 2000;
    static constexpr float kMoreAppsSlideSeconds = 0.3f;

    static std::unique_ptr<engine::Scene> scene();
    static std::unique_ptr<HomeScene> create();
    bool init();

    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    // The atlases of its own pictures on this screen (names such as "Home"), and the tall
    // phone's background atlas where it shows it (a plist).
    static std::vector<std::string> atlasNames();
    static std::vector<std::string> shapePlists();

    // --- Button handlers ------------------------------------------------------------------
    void startBtnCallback();
    void homeBtnCallback();
    void soundBtnCallback();
    // Opens the language choice again (the desktop's way to change the play language).
    void languageBtnCallback();
    void noEatFeaturesBtnCallback();
    void recordBtnCallback();
    void shareBtnCallback();
    void moreAppsBtnCallback();

    // Where the share picture is written: "share.png" in the writable directory.
    static std::string sharePicturePath();

    engine::Node* getMenuNode() const { return menu_; }
    engine::ui::Button* getSoundButton() const { return soundButton_; }
    engine::ui::Button* getJumpButton() const { return jumpButton_; }
    // Null when there is no catalogue page to open.
    engine::ui::Button* getMoreAppsButton() const { return moreAppsButton_; }

private:
    // Where the background and the paper ended up; the buttons are placed from these.
    struct Frame {
        engine::Node* background;
        float paperY, paperHalfHeight;
        float paperTop() const { return paperY + paperHalfHeight; }
    };
    // The background, the paper and what is printed on it.
    Frame addPaper();
    // The buttons and the title logo.
    void setupMainMenuNode();
    // Records, share and (with a catalogue page to open) more apps, in one row at y.
    void addBottomRow(float y);
    engine::ui::Button* addButton(engine::Node* parent, const std::string& normal,
                                  const std::string& pressed, const std::string& name,
                                  const engine::Vec2& position, void (HomeScene::*handler)());
    std::unique_ptr<engine::Sprite> frameSprite(const std::string& name) const;
    std::string localised(const std::string& name) const { return languageDirectory_ + name; }
    void showSoundImages(bool on);
    // The record scene, when one is registered; false when there is none to go to.
    bool gotoRecordScene();

    engine::Node* menu_ = nullptr;
    bool startPressed_ = false;
    bool recordPressed_ = false;
    bool languagePressed_ = false;
    bool soundOn_ = false;
    bool tablet_ = false;
    std::string languageDirectory_;
    // Its own pictures, kept loaded while the scene lives.
    atlaspages::Hold atlases_;
    // The game scene's, ready for the life it starts: what is loaded of them is kept, the rest
    // loads once the fade in has ended (and the scene that was left has let go of its own);
    // let go for the record scene, which loads its own.
    atlaspages::Hold gameAtlases_;
    engine::ui::Button* startButton_ = nullptr;
    engine::ui::Button* homeButton_ = nullptr;
    engine::ui::Button* soundButton_ = nullptr;
    engine::ui::Button* languageButton_ = nullptr;
    engine::ui::Button* jumpButton_ = nullptr;
    engine::ui::Button* recordButton_ = nullptr;
    engine::ui::Button* shareButton_ = nullptr;
    engine::ui::Button* moreAppsButton_ = nullptr;
};
