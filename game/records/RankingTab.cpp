#include "game/records/RankingTab.h"

#include <vector>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/PanelParts.h"
#include "game/records/RecordCard.h"
#include "game/records/RecordManager.h"
#include "game/records/RecordSceneParts.h"
#include "game/shell/Game.h"

using engine::Size;
using engine::Vec2;
using record_scene::kBlack;

namespace {
constexpr int kZTab = 2;
constexpr int kZRank = 10;
constexpr float kRowsTop = 225;
constexpr float kSideMargin = 15;
// The rank is written in a slot of its own left of its card, a gap between them.
constexpr float kRankMargin = 24;
constexpr float kRankSlot = 56;
constexpr float kRankGap = 10;
constexpr float kTitleBelowTop = 78;

}  // namespace

RankingTab::RankingTab(const RecordSceneContext& context) : context_(context) {
    const RecordSceneLayout& l = context.layout;
    layer_ = context.addLayer(context.paper, "rankingLayer", l.rankingLayerSize,
                              l.rankingLayerOrigin, kZTab);
    const Size size = l.rankingLayerSize;
    // The title sits in the band above the first row (our cards are taller than the rows'
    // spacing leaves below the title's own place).
    context.addLabel(layer_, "bestTitle", LocalizedString("MY_BEST_TAG"), 48, kBlack,
                     Vec2::ANCHOR_MIDDLE, Vec2(size.width / 2, size.height - kTitleBelowTop));

    std::vector<Record*> best;
    if (context.records != nullptr) {
        best = context.records->getBestRecord(kBestCount);
    }
    rowCount_ = static_cast<int>(best.size());
    const float rowHeight = l.rankingRowHeight;
    // The rows' column hangs one row above the line 225 below the layer's top.
    const float columnTop = size.height - kRowsTop + rowHeight;
    for (int n = 1; n <= rowCount_; ++n) {
        auto row = engine::Node::create();
        row->setName("rankingRow");
        row->setContentSize(Size(size.width, rowHeight));
        row->setPosition(Vec2(0, columnTop - rowHeight * static_cast<float>(n)));
        engine::Node* placed = layer_->addChild(std::move(row));
        auto card = RecordCard::create(*best[n - 1], context);
        // The rank and its card are one group, centred on the sheet with a margin at either
        // side: the card is drawn smaller where the row is lower than it (tablets) or the
        // group wider than the sheet leaves room for (phones).
        const engine::Size cardSize = card->getContentSize();
        const float room = size.width - 2 * kRankMargin - kRankSlot - kRankGap;
        float scale = 1.0f;
        if (cardSize.height > rowHeight) {
            scale = rowHeight / cardSize.height;
        }
        if (cardSize.width * scale > room) {
            scale = room / cardSize.width;
        }
        card->setScale(scale);
        const float groupWidth = kRankSlot + kRankGap + cardSize.width * scale;
        const float left = (size.width - groupWidth) / 2;
        engine::Label* rank =
            context.addLabel(placed, "rankNumber", std::to_string(n) + ".", 60, kBlack,
                             Vec2::ANCHOR_MIDDLE, Vec2(left + kRankSlot / 2, rowHeight / 2));
        rank->setDimensions(kRankSlot, 0);
        rank->setOverflow(engine::Label::Overflow::SHRINK);
        rank->setHorizontalAlignment(engine::TextHAlignment::CENTER);
        card->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
        card->setPosition(Vec2(left + groupWidth, rowHeight / 2));
        placed->addChild(std::move(card));
    }

    engine::Menu* menu = addPanelMenu(layer_, "rankingMenu", 0);
    engine::MenuItem* online =
        addFrameButton(menu, context.localised("btn_online_ranking_off.png"),
                       context.localised("btn_online_ranking_on.png"), Vec2(size.width / 2, 10),
                       "allRanking", [this] { allRankingBtnCallback(); });
    online->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    onlinePanel_ = std::make_unique<OnlineRankingPanel>(context);
}

void RankingTab::allRankingBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    Game* game = Game::getInstance();
    if (game->hasLeaderboardScreen()) {
        game->showLeaderboard(kLeaderboard, false);
        return;
    }
    onlinePanel_->open();
    if (!game->loadTopScores(kLeaderboard, OnlineRankingPanel::kShownScores)) {
        onlinePanel_->showFailure();
    }
}

void RankingTab::onTopScores(const std::string& leaderboard,
                             const std::vector<LeaderboardScore>& scores) {
    if (leaderboard == kLeaderboard && onlinePanel_->isOpen()) {
        onlinePanel_->showScores(scores);
    }
}

void RankingTab::onTopScoresFailed(const std::string& leaderboard) {
    if (leaderboard == kLeaderboard && onlinePanel_->isOpen()) {
        onlinePanel_->showFailure();
    }
}

void RankingTab::showRank(long rank) {
    const std::string text = "現在：" + Game::getDecimalString(rank) + "位";
    // Reusing the label keeps a second report from being drawn over the first.
    if (rankLabel_ == nullptr) {
        const Size size = layer_->getContentSize();
        rankLabel_ =
            context_.addLabel(layer_, "rankLabel", text, 36, kBlack, Vec2::ANCHOR_TOP_RIGHT,
                              Vec2(size.width - kSideMargin, size.height - 35), kZRank);
    } else {
        rankLabel_->setString(text);
    }
}
