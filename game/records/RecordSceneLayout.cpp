#include "game/records/RecordSceneLayout.h"

#include <algorithm>

#include "game/shell/Game.h"

using engine::Size;
using engine::Vec2;

namespace {

// The title plate's height; the tabs' row starts this much and a small gap below the header's
// top. The plate stands between the home and sound buttons, the tabs under it.
constexpr float kTitlePlateHeight = 36;
constexpr float kTabGap = 4;
constexpr float kTabHalfHeight = 31;
// The tabs stand on the paper: their centre this far above the sheet's top edge.
constexpr float kTabAbovePaper = 30;
// The sheet keeps at least this much clear of the safe bottom.
constexpr float kPaperFoot = 8;
// The tabs, evenly spaced across the middle, clear of the header buttons at either side.
constexpr float kTabSpacing = 165;
// The Turu power header's left edge and the bonus sign's middle, from the screen's centre.
constexpr float kHeaderLeft = -280;
constexpr float kBonusSignX = 210;
constexpr float kBonusSignClearance = 8;

// On tablets the tabs and the sheet hang from the safe top by fixed amounts.
constexpr float kTabletTabsBelowTop = 145;
constexpr float kTabletPaperBelowTop = 180;

float phoneTabsY(float headerTop) {
    return headerTop - kTitlePlateHeight - kTabGap - kTabHalfHeight;
}

}  // namespace

std::string RecordSceneLayout::paperFrameFor(bool tablet) {
    if (tablet) {
        return kPaperFrame;
    }
    const float top = std::min(Game::SCREEN_SAFE_TOP, Game::SCREEN_SIZE.height);
    const float paperTop = phoneTabsY(top) - kTabAbovePaper;
    return paperTop - kTallPaperHeight >= Game::SCREEN_SAFE_BOTTOM + kPaperFoot ? kTallPaperFrame
                                                                                : kPaperFrame;
}

RecordSceneLayout RecordSceneLayout::make(bool tablet, const Size& paper, float backgroundTop) {
    RecordSceneLayout l;
    l.tablet = tablet;
    l.C = Game::SCREEN_CENTER;
    l.T = Game::SCREEN_SAFE_TOP;
    l.B = Game::SCREEN_SAFE_BOTTOM;
    l.W = Game::SCREEN_SIZE.width;
    l.H = Game::SCREEN_SIZE.height;
    l.paperFrame = paperFrameFor(tablet);

    // A background taller than the safe area (tall and notched phones) keeps the header
    // inside the safe area.
    l.headerTop = tablet ? l.T : std::min(backgroundTop, l.T);
    const float tabY = tablet ? l.T - kTabletTabsBelowTop : phoneTabsY(l.headerTop);
    l.paperAnchor = Vec2::ANCHOR_MIDDLE_TOP;
    l.paperPosition = Vec2(l.C.x, tablet ? l.T - kTabletPaperBelowTop : tabY - kTabAbovePaper);
    l.recordTab = Vec2(l.C.x - kTabSpacing, tabY);
    l.deathTab = Vec2(l.C.x, tabY);
    l.rankingTab = Vec2(l.C.x + kTabSpacing, tabY);

    const float tabHeight = tablet ? 640 : paper.height - 60;
    l.tabLayerSize = Size(paper.width, tabHeight);
    l.tabLayerOrigin = Vec2(0, paper.height - tabHeight - 30);
    const float rankingHeight = tablet ? 680 : paper.height - 20;
    l.rankingLayerSize = Size(paper.width, rankingHeight);
    l.rankingLayerOrigin = Vec2(0, paper.height - rankingHeight + (tablet ? l.B : 0));
    l.rankingRowHeight = tablet ? 85 : 105;

    // The Turu power header and the bonus sign hang from the tab buttons; their layers lie at
    // the tab layer's place, which lifts them onto the paper's top band. Across the sheet they
    // keep their places at its left and right, apart from the tabs' spacing.
    l.headerPicture = Vec2(l.C.x + kHeaderLeft, l.recordTab.y + (tablet ? -230 : -88));
    // The sign hangs a little lower than the tab's own offset would put it, so that its
    // picture clears the tab's (whose shadow reaches 31 below the tab's middle).
    l.bonusSign =
        Vec2(l.C.x + kBonusSignX, l.rankingTab.y + (tablet ? -200 : -55) - kBonusSignClearance);
    l.bonusButtonDrop = tablet ? 55 : 53;
    l.arrowLift = tablet ? l.B : 0;
    return l;
}
