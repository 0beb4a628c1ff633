#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/records/OnlineRankingPanel.h"

namespace engine {
class Label;
class Node;
}  // namespace engine
struct RecordSceneContext;

// The ranking tab of the record scene: the player's best five lives with their ranks, the
// button to the online leaderboard and, when the game services report it while the scene is
// their listener, the player's place on it. Built once; owned by the scene, nodes by the tree.
class RankingTab {
public:
    static constexpr int kBestCount = 5;
    static constexpr const char* kLeaderboard = "score_ranking";

    explicit RankingTab(const RecordSceneContext& context);

    // The online ranking button: the leaderboard (or the sign-in when not signed in); where
    // the game services have no leaderboard screen, the game's own panel of its best scores.
    void allRankingBtnCallback();
    // The game services' answers for the panel.
    void onTopScores(const std::string& leaderboard, const std::vector<LeaderboardScore>& scores);
    void onTopScoresFailed(const std::string& leaderboard);
    // "現在：1,234位" in the top right corner.
    void showRank(long rank);

    engine::Node* layer() const { return layer_; }
    int rowCount() const { return rowCount_; }
    OnlineRankingPanel& onlinePanel() { return *onlinePanel_; }

private:
    const RecordSceneContext& context_;
    engine::Node* layer_ = nullptr;
    engine::Label* rankLabel_ = nullptr;
    std::unique_ptr<OnlineRankingPanel> onlinePanel_;
    int rowCount_ = 0;
};
