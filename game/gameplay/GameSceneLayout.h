#pragma once

#include <memory>
#include <string>

#include "engine/core/Types.h"
#include "game/gameplay/PanelParts.h"

namespace engine {
class Label;
class Menu;
class MenuItem;
class Node;
class Sprite;
}  // namespace engine
class GameScene;

// Colours and texts the game scene's layout, sequences and rewards share.
namespace gamescene {
inline constexpr engine::Color3B kBlack{0, 0, 0};
inline constexpr engine::Color3B kWhite{255, 255, 255};
inline constexpr engine::Color3B kRed{255, 0, 0};
inline constexpr engine::Color3B kYellow{255, 255, 0};
inline constexpr engine::Color3B kGainGreen{37, 137, 6};
inline constexpr engine::Color3B kRichGreen{23, 109, 0};
inline constexpr uint8_t kOpaque = 255;

inline constexpr float kNameWidthLimit = 300.0f;
inline constexpr float kWideNameWidthStep = 6.0f;
inline constexpr float kResultTitleSize = 55.0f;
inline constexpr float kNoFoodTitleSizeChinese = 40.0f;

void setLabelColor(engine::Label* label, const engine::Color3B& color);
}  // namespace gamescene

// The pictures of the paper and the background, living and dead, for the screen's shape:
// tablets have a taller sheet that holds the buttons, tall phones backgrounds drawn tall.
struct GameScenePictures {
    std::string background = "bg_home.png";
    std::string deadBackground = "bg_die.png";
    std::string paper = "bg_paper_normal.png";
    std::string deadPaper = "bg_paper_dead.png";
};

// Every node of the game scene's screen that its behaviour touches (owned by the node tree).
struct GameSceneNodes {
    GameScenePictures pictures;
    engine::Sprite* background = nullptr;
    engine::Sprite* paper = nullptr;
    engine::Sprite* foodImage = nullptr;
    engine::Sprite* character = nullptr;
    engine::Vec2 characterPosition;
    engine::Menu* choiceMenu = nullptr;
    engine::Menu* turuMenu = nullptr;
    engine::Sprite* turuOffSign = nullptr;
    engine::Label* turuCountLabel = nullptr;
    engine::Menu* nextDayMenu = nullptr;
    engine::Menu* shareMenu = nullptr;
    engine::Menu* resultMenu = nullptr;
    engine::Label* earnedPointsLabel = nullptr;
    engine::Label* remainingPointsLabel = nullptr;
    engine::Menu* bonusMenu = nullptr;
    engine::Sprite* bonusSign = nullptr;
    engine::Vec2 bonusSignPosition;
    engine::Menu* headerMenu = nullptr;
    engine::MenuItem* soundItem = nullptr;
    engine::Sprite* titleLogo = nullptr;
    engine::Label* dayLabel = nullptr;
    engine::Label* foodNameLabel = nullptr;
    engine::Label* foodNameWideLabel = nullptr;
    engine::Label* riskTagLabel = nullptr;
    engine::Label* riskPercentLabel = nullptr;
    engine::Label* stomachTagLabel = nullptr;
    engine::Label* stomachValueLabel = nullptr;
    engine::Label* staminaTagLabel = nullptr;
    engine::Label* staminaValueLabel = nullptr;
    engine::Label* stomachDeltaLabel = nullptr;
    engine::Label* staminaDeltaLabel = nullptr;
    engine::Label* riskTextLabel = nullptr;
    engine::Label* rankLabel = nullptr;
    engine::Label* deadTagLabel = nullptr;
    engine::Label* resultTitleLabel = nullptr;
    engine::Label* resultTextLabel = nullptr;
    engine::Label* hungerWarningLabel = nullptr;
};

// The game scene's screen: the picture, text, size, colour, anchor, stacking and position of
// every node, on a phone and on a tablet, as tables where a table reads better. It builds the
// nodes into the scene's layer, each named and every button wired to the scene's handler, and
// hands them to the scene, whose behaviour lives in GameScene. Main thread.
class GameSceneLayout {
public:
    // Positions hang on the screen metrics of the context: C the centre, T and B the safe top
    // and bottom, (W, H) the screen, P the paper sheet's centre on phones. Tablets hang most
    // nodes on T instead.
    struct Metrics {
        engine::Vec2 C;
        engine::Vec2 P;
        float T = 0;
        float B = 0;
        float W = 0;
        float H = 0;
        bool tablet = false;

        engine::Vec2 at(const engine::Vec2& phone, const engine::Vec2& tabletPosition) const {
            return tablet ? tabletPosition : phone;
        }
        static Metrics current(bool tablet);
    };

    // The atlas of the pictures only this screen's shape shows, as its plist: the tablet
    // sheets, the backgrounds drawn for 9 : 19.5 phones, or "" where the common pictures serve.
    // Other devices never load them.
    static std::string shapeAtlas(const Metrics& m);

    GameSceneLayout(GameScene* scene, const PanelStyle& style, bool tablet);

    // Builds the whole screen (not the dialogs of the rewards, nor the panels).
    GameSceneNodes build();
    const Metrics& metrics() const { return m_; }

    // A label of the scene's font whose lines stay centred.
    std::unique_ptr<engine::Label> makeLabel(const std::string& content, float size,
                                             const engine::Color3B& color,
                                             const engine::Vec2& anchor) const;
    // The frame of a (language) picture.
    std::unique_ptr<engine::Sprite> frameSprite(const std::string& name) const;

private:
    void buildBackdrop();
    void buildDayLabels();
    void buildDayButtons();
    void buildResultMenu();
    void buildBonus();
    void buildHeader();
    // The points earned and the balance left, one group under the death screen's buttons.
    void arrangePointsGroup(engine::Label* caption, engine::Label* remainTag);
    engine::Menu* addMenu(const std::string& name, int z);
    std::string localised(const std::string& name) const { return style_.localised(name); }

    GameScene* scene_;
    PanelStyle style_;
    Metrics m_;
    GameSceneNodes n_;
};
