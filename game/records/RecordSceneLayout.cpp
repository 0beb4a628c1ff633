#include "game/records/RecordSceneLayout.h"

#include "game/shell/Game.h"

using engine::Size;
using engine::Vec2;

RecordSceneLayout RecordSceneLayout::make(bool tablet, const Size& paper) {
    RecordSceneLayout l;
    l.tablet = tablet;
    l.C = Game::SCREEN_CENTER;
    l.T = Game::SCREEN_SAFE_TOP;
    l.B = Game::SCREEN_SAFE_BOTTOM;
    l.W = Game::SCREEN_SIZE.width;
    l.H = Game::SCREEN_SIZE.height;

    // Phones centre the paper a little below the screen centre; tablets hang it from the top.
    l.paperAnchor = tablet ? Vec2::ANCHOR_MIDDLE_TOP : Vec2::ANCHOR_MIDDLE;
    l.paperPosition = tablet ? Vec2(l.C.x, l.T - 180) : Vec2(l.C.x, l.C.y - 30);

    const float tabY = tablet ? l.T - 145 : l.paperPosition.y + 458;
    l.recordTab = Vec2(l.C.x - 200, tabY);
    l.deathTab = Vec2(l.C.x - 37, tabY);
    l.rankingTab = Vec2(l.C.x + 170, tabY);

    const float tabHeight = tablet ? 640 : paper.height - 60;
    l.tabLayerSize = Size(paper.width, tabHeight);
    l.tabLayerOrigin = Vec2(0, paper.height - tabHeight - 30);
    const float rankingHeight = tablet ? 680 : paper.height - 20;
    l.rankingLayerSize = Size(paper.width, rankingHeight);
    l.rankingLayerOrigin = Vec2(0, paper.height - rankingHeight + (tablet ? l.B : 0));
    l.rankingRowHeight = tablet ? 85 : 105;

    // The Turu power header and the bonus sign hang from the tab buttons, just inside the
    // paper's top edge. Tablets keep the phone's offsets: their tabs stand as far above the
    // paper, and offsets of -230 / -200 would put both over the grid.
    l.headerPicture = l.recordTab + Vec2(-80, -88);
    l.bonusSign = l.rankingTab + Vec2(40, -55);
    l.bonusButtonDrop = tablet ? 55 : 53;
    l.arrowLift = tablet ? l.B : 0;
    return l;
}
