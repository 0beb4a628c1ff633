/*
 * Builds and runs an in-game leaderboard panel laid over the scene. The constructor makes the
 * fixed parts once and leaves them hidden; open() then shows them with a loading text, and
 * showScores() or showFailure() replaces that text when the answer comes. Rows are thrown away and
 * built anew for each answer, while the status label is reused for the loading, empty and failure
 * messages. The node's visibility doubles as the open state.
 */
#include "game/records/OnlineRankingPanel.h"

#include <cstdio>
#include <ctime>

#include "engine/core/Clock.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/foundation/AudioManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/gameplay/PanelParts.h"
#include "game/records/RecordSceneParts.h"
#include "game/shell/Game.h"

using engine::Node;
using engine::Vec2;
using record_scene::kBlack;
using record_scene::kRed;

namespace {

constexpr int kZPanel = 60;
constexpr uint8_t kDim = 200;
constexpr engine::Color3B kGrey{110, 96, 82};

// Places from the screen's centre: the title at the panel's top, ten rows of 52 under it, the
// status text in the middle and the close button at the foot.
constexpr float kTitleY = 322;
// Row n (from 0) stands at 250 - 52 * n, so the tenth is at -218, clear of the close button at
// -320.
constexpr float kFirstRowY = 250;
constexpr float kRowHeight = 52;
constexpr float kStatusY = 60;
constexpr float kCloseY = -320;
constexpr float kStatusWidth = 440;
// The columns of a row: the rank's right edge, the name, the date and the days' right edge.
constexpr float kRankRight = -180;
// The name runs from -170 to -40, the date from -30 to 90 and the days from 102 to 222; widening
// one column means moving its neighbour.
constexpr float kNameLeft = -170;
constexpr float kNameWidth = 130;
constexpr float kDateLeft = -30;
constexpr float kDateWidth = 120;
constexpr float kDaysRight = 222;
constexpr float kDaysWidth = 120;

// A time of zero or less gives an empty text, not a date in 1970. The tm fields count years from
// 1900 and months from 0, hence the two additions.
std::string dateOf(int64_t seconds) {
    if (seconds <= 0) {
        return "";
    }
    const std::tm local = engine::Clock::current().localTime(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

// The placeholder is replaced by hand, so a translation is never used as a printf format. With "%s
// days" a score of 12 gives "12 days"; a format without "%s" gives the number alone.
std::string daysOf(long long score) {
    const std::string format = LocalizedString("DAY_TAG", "%s");
    const std::string number = Game::getDecimalString(static_cast<long>(score));
    const size_t at = format.find("%s");
    return at == std::string::npos ? number : format.substr(0, at) + number + format.substr(at + 2);
}

void fit(engine::Label* label, float width) {
    label->setDimensions(width, 0);
    label->enableWrap(false);
    label->setOverflow(engine::Label::Overflow::SHRINK);
}

}  // namespace

// The context is kept by reference and used again for every row, so it must outlive the panel.
OnlineRankingPanel::OnlineRankingPanel(const RecordSceneContext& context) : context_(context) {
    const RecordSceneLayout& l = context.layout;
    const Vec2 C = l.C;
    node_ = context.addLayer(context.scene, "onlineRankingPanel", engine::Size(l.W, l.H),
                             Vec2::ZERO, kZPanel);
    blocker_ = addTouchBlocker(node_, 0, l.W, l.H);
    auto dim = screenCover("black.png", l.W, l.H);
    dim->setName("dim");
    dim->setPosition(C);
    dim->setOpacity(kDim);
    node_->addChild(std::move(dim), 1);
    context.addSprite(node_, "onlineRankingBackground", "online_ranking_bg.png", C, 2);
    context.addLabel(node_, "onlineRankingTitle", LocalizedString("ONLINE_RANKING_TITLE"), 36,
                     kBlack, Vec2::ANCHOR_MIDDLE, C + Vec2(0, kTitleY), 3);
    status_ = context.addLabel(node_, "onlineRankingStatus", "", 28, kBlack, Vec2::ANCHOR_MIDDLE,
                               C + Vec2(0, kStatusY), 3);
    status_->setDimensions(kStatusWidth, 0);
    status_->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    menu_ = addPanelMenu(node_, "onlineRankingMenu", 4);
    // The button's callback holds this panel's address, so the panel must stay in place for as
    // long as the button can be pressed.
    addFrameButton(menu_, context.localised("close_2_off.png"), context.localised("close_2_on.png"),
                   C + Vec2(0, kCloseY), "onlineRankingClose",
                   [this] { onlineRankingCloseBtnCallback(); });
    node_->setVisible(false);
    showMenu(menu_, false);
    showMenu(blocker_, false);
}

bool OnlineRankingPanel::isOpen() const {
    return node_->isVisible();
}

// Called before the scores are requested: the ranking tab drops answers that arrive while isOpen()
// is false. Rows of an earlier opening go first, or they would stand behind the loading text.
void OnlineRankingPanel::open() {
    clearRows();
    showStatus(LocalizedString("ONLINE_RANKING_LOADING"));
    node_->setVisible(true);
    showMenu(blocker_, true);
    showMenu(menu_, true);
}

void OnlineRankingPanel::onlineRankingCloseBtnCallback() {
    AudioManager::getInstance()->playSfx(kSoundEffButton, false);
    node_->setVisible(false);
    showMenu(menu_, false);
    showMenu(blocker_, false);
}

// The tree owns the row nodes, so the list is emptied together with their removal and keeps no
// pointer to a removed row.
void OnlineRankingPanel::clearRows() {
    for (Node* row : rows_) {
        row->removeFromParent();
    }
    rows_.clear();
}

void OnlineRankingPanel::showStatus(const std::string& text) {
    status_->setString(text);
    status_->setVisible(!text.empty());
}

void OnlineRankingPanel::showScores(const std::vector<LeaderboardScore>& scores) {
    clearRows();
    if (scores.empty()) {
        showStatus(LocalizedString("ONLINE_RANKING_EMPTY"));
        return;
    }
    showStatus("");
    // The player's best is the first of the player's own scores.
    int best = -1;
    // Of 25 scores ten are shown. If the player holds places 3 and 6, best becomes index 2; with
    // none among those shown it stays -1 and no row is marked.
    const int shown = std::min(static_cast<int>(scores.size()), kShownScores);
    for (int i = 0; i < shown && best < 0; ++i) {
        if (scores[i].isPlayer) {
            best = i;
        }
    }
    for (int i = 0; i < shown; ++i) {
        rows_.push_back(buildRow(scores[i], i, i == best));
    }
}

void OnlineRankingPanel::showFailure() {
    clearRows();
    showStatus(LocalizedString("ONLINE_RANKING_FAILED"));
}

// The row node sits at the panel's origin with no size, so its children take panel coordinates.
Node* OnlineRankingPanel::buildRow(const LeaderboardScore& score, int index, bool best) {
    const Vec2 C = context_.layout.C;
    const float y = C.y + kFirstRowY - kRowHeight * static_cast<float>(index);
    Node* row = context_.addLayer(node_, best ? "onlineRankingBest" : "onlineRankingRow",
                                  engine::Size(0, 0), Vec2::ZERO, 3);
    if (best) {
        context_.addSprite(row, "bestBand", "online_ranking_best.png", Vec2(C.x, y), 0);
    }
    context_.addLabel(row, "rank", std::to_string(score.rank) + ".", 28, kBlack,
                      Vec2::ANCHOR_MIDDLE_RIGHT, Vec2(C.x + kRankRight, y), 1);
    const std::string name = score.isPlayer ? LocalizedString("ONLINE_RANKING_YOU") : score.player;
    fit(context_.addLabel(row, "player", name, 26, kBlack, Vec2::ANCHOR_MIDDLE_LEFT,
                          Vec2(C.x + kNameLeft, y), 1),
        kNameWidth);
    // The best row says so where the others give their date.
    engine::Label* date =
        best ? context_.addLabel(row, "bestMark", LocalizedString("MY_BEST_TAG"), 20, kRed,
                                 Vec2::ANCHOR_MIDDLE_LEFT, Vec2(C.x + kDateLeft, y), 1)
             : context_.addLabel(row, "date", dateOf(score.time), 20, kGrey,
                                 Vec2::ANCHOR_MIDDLE_LEFT, Vec2(C.x + kDateLeft, y), 1);
    fit(date, kDateWidth);
    engine::Label* days =
        context_.addLabel(row, "days", daysOf(score.score), 28, kBlack, Vec2::ANCHOR_MIDDLE_RIGHT,
                          Vec2(C.x + kDaysRight, y), 1);
    fit(days, kDaysWidth);
    // With a fixed width the anchor places the label's box, not its text; right alignment brings
    // short numbers to the column's edge.
    days->setHorizontalAlignment(engine::TextHAlignment::RIGHT);
    return row;
}
