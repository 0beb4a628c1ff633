#pragma once

#include <string>
#include <vector>

#include "game/shell/GameCenterListener.h"

namespace engine {
class Label;
class Menu;
class Node;
}  // namespace engine
struct RecordSceneContext;

// The online leaderboard in the game's own panel, for game services without a leaderboard
// screen of their own (the desktop): the best scores with their rank, player, date and days,
// the player's best marked, and a close button (the back key closes it too). Opened from the
// ranking tab; it says "loading" until the scores arrive, and says so when there are none or
// they could not be had. Built once with the ranking tab, on the scene over everything but the
// title plate's dimming; owned by the tab, its nodes by the tree. Main thread.
class OnlineRankingPanel {
public:
    static constexpr int kShownScores = 10;

    explicit OnlineRankingPanel(const RecordSceneContext& context);

    // Shows the panel waiting for the scores.
    void open();
    void onlineRankingCloseBtnCallback();
    // The scores arrived (best first), or could not be had.
    void showScores(const std::vector<LeaderboardScore>& scores);
    void showFailure();

    bool isOpen() const;
    engine::Node* node() const { return node_; }
    // The rows shown now ("onlineRankingRow" nodes), best first.
    const std::vector<engine::Node*>& rows() const { return rows_; }

private:
    void clearRows();
    void showStatus(const std::string& text);
    engine::Node* buildRow(const LeaderboardScore& score, int index, bool best);

    const RecordSceneContext& context_;
    engine::Node* node_ = nullptr;
    engine::Menu* menu_ = nullptr;
    engine::Menu* blocker_ = nullptr;
    engine::Label* status_ = nullptr;
    std::vector<engine::Node*> rows_;
};
