#pragma once

#include "engine/core/Types.h"

// Where the record scene puts its frame and its tabs, for a phone or a tablet: the screen
// metrics of the game context (C the centre, T and B the safe top and bottom) and the places
// that follow from them. Pure data, computed once when the scene is built; the scene and its
// tabs read their positions from here and keep their behaviour elsewhere.
struct RecordSceneLayout {
    bool tablet = false;
    engine::Vec2 C;
    float T = 0;
    float B = 0;
    float W = 0;  // screen width and height
    float H = 0;

    // The paper sheet every tab lies on ("bg_paper_record.png").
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

    // Collection tab: the Turu power header picture (top-left anchor) and its balance label.
    engine::Vec2 headerPicture;
    // The bonus sign (middle-top anchor) and the bonus button under it.
    engine::Vec2 bonusSign;
    float bonusButtonDrop = 53;

    // The bottom scroll arrows are lifted by this much (tablets keep clear of the safe area).
    float arrowLift = 0;

    // Fixed sizes of the lists.
    static constexpr float kRecordRowHeight = 100;
    static constexpr float kRecordRowWidth = 520;
    static constexpr float kCellSize = 100;
    static constexpr int kCellsPerRow = 5;

    // The layout of a paper of the given size on this screen.
    static RecordSceneLayout make(bool tablet, const engine::Size& paper);
};
