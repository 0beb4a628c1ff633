#pragma once

#include <string>

#include "engine/core/Types.h"

// Where the record scene puts its frame and its tabs, for a phone or a tablet: the screen
// metrics of the game context (C the centre, T and B the safe top and bottom) and the places
// that follow from them. Pure data, computed once when the scene is built; the scene and its
// tabs read their positions from here and keep their behaviour elsewhere.
//
// Tablets hang everything from the safe top. Phones do too: the home and sound buttons and the
// title plate stand at the safe top (never in a notch), the tabs in one row under the plate
// between the two buttons, and the paper sheet right under the tabs; screens tall enough take
// the longer sheet, so that the lists reach down to the safe bottom.
struct RecordSceneLayout {
    bool tablet = false;
    engine::Vec2 C;
    float T = 0;
    float B = 0;
    float W = 0;  // screen width and height
    float H = 0;

    // The top edge of the home and sound buttons and of the title plate.
    float headerTop = 0;

    // The paper sheet every tab lies on (its picture, anchored middle-top).
    std::string paperFrame = kPaperFrame;
    engine::Vec2 paperPosition;
    engine::Vec2 paperAnchor;

    // The tab buttons: records, collection, ranking (scene coordinates, centred).
    engine::Vec2 recordTab;
    engine::Vec2 deathTab;
    engine::Vec2 rankingTab;

    // The records tab and the collection tab: one layer size and place on the paper.
    engine::Size tabLayerSize;
    engine::Vec2 tabLayerOrigin;
    // The ranking tab's layer.
    engine::Size rankingLayerSize;
    engine::Vec2 rankingLayerOrigin;
    float rankingRowHeight = 105;

    // Collection tab: the Turu power header picture (top-left anchor) and its balance label,
    // in the header layer, which lies on the scene at the tab layer's place.
    engine::Vec2 headerPicture;
    // The bonus sign (middle-top anchor) and the bonus button under it, in the bonus layer
    // (at the same place).
    engine::Vec2 bonusSign;
    float bonusButtonDrop = 53;

    // The bottom scroll arrows are lifted by this much (tablets keep clear of the safe area).
    float arrowLift = 0;

    // Fixed sizes of the lists.
    static constexpr float kRecordRowHeight = 100;
    static constexpr float kRecordRowWidth = 520;
    static constexpr float kCellSize = 100;
    static constexpr int kCellsPerRow = 5;

    // The sheets and the atlas of the longer one.
    static constexpr const char* kPaperFrame = "bg_paper_record.png";
    static constexpr const char* kTallPaperFrame = "tall/bg_paper_record.png";
    static constexpr const char* kTallPaperAtlas = "artworks/Record-Tall.plist";
    static constexpr float kTallPaperHeight = 1140;

    // The sheet this screen shows: the longer one on phones whose safe area holds it under
    // the header and the tabs.
    static std::string paperFrameFor(bool tablet);

    // The layout of a paper of the given size on this screen, under a background whose top
    // edge is at backgroundTop.
    static RecordSceneLayout make(bool tablet, const engine::Size& paper, float backgroundTop);
};
