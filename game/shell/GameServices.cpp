// The outward-facing services of the game context: the leaderboard, saved games and the store
// review. The SDK's results come back through Game's GameServicesListener side (Game.cpp)
// and reach the registered scene on the main thread.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "GameSettings.h"
#include "engine/core/Json.h"
#include "engine/platform/OpenUrl.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/Game.h"
#include "game/shell/GameServicesSdk.h"

namespace {

// The leaderboard's all-time public scores, asked for around the player after each score.
constexpr int kAllTime = 2;
constexpr int kPublic = 0;

bool chinaRelease() {
    return CommonFunction::getInstance()->isChinaRelease();
}

// A query value with everything outside the unreserved characters percent-encoded.
std::string queryValue(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

void Game::postLeaderboardScore(const std::string& leaderboard, long score) {
    if (chinaRelease()) {
        return;
    }
    GameServicesSdk* sdk = GameServicesSdk::getInstance();
    sdk->submitScore(leaderboard, score);
    // The death screen shows the player's rank once the SDK reports it.
    sdk->loadPlayerCenteredScores(leaderboard, kAllTime, kPublic);
}

void Game::showLeaderboard(const std::string& leaderboard, bool showAll) {
    if (chinaRelease()) {
        return;
    }
    GameServicesSdk* sdk = GameServicesSdk::getInstance();
    if (!sdk->isSignedIn()) {
        sdk->signIn();
        return;
    }
    sdk->showLeaderboard(showAll ? std::string() : leaderboard);
}

bool Game::hasLeaderboardScreen() const {
    return GameServicesSdk::getInstance()->hasLeaderboardScreen();
}

bool Game::loadTopScores(const std::string& leaderboard, int maxResults) {
    if (chinaRelease()) {
        return false;
    }
    GameServicesSdk::getInstance()->loadTopScores(leaderboard, kAllTime, kPublic, maxResults);
    return true;
}

bool Game::parseTopScores(const std::string& json, std::vector<LeaderboardScore>& scores) {
    scores.clear();
    rapidjson::Document document;
    if (!engine::parseJson(document, json) || !document.IsArray()) {
        return false;
    }
    for (const auto& entry : document.GetArray()) {
        if (!entry.IsObject()) {
            continue;
        }
        const auto rank = entry.FindMember("rank");
        const auto score = entry.FindMember("score");
        // A score object needs its place and its score, both whole numbers.
        if (rank == entry.MemberEnd() || !rank->value.IsInt64() || score == entry.MemberEnd() ||
            !score->value.IsInt64()) {
            continue;
        }
        LeaderboardScore made;
        made.rank = static_cast<long>(rank->value.GetInt64());
        made.score = score->value.GetInt64();
        const auto player = entry.FindMember("player");
        if (player != entry.MemberEnd() && player->value.IsString()) {
            made.player = player->value.GetString();
        }
        const auto mine = entry.FindMember("isPlayer");
        made.isPlayer = mine != entry.MemberEnd() && mine->value.IsBool() && mine->value.GetBool();
        const auto time = entry.FindMember("time");
        if (time != entry.MemberEnd() && time->value.IsInt64()) {
            made.time = time->value.GetInt64();
        }
        scores.push_back(std::move(made));
    }
    std::stable_sort(
        scores.begin(), scores.end(),
        [](const LeaderboardScore& a, const LeaderboardScore& b) { return a.rank < b.rank; });
    return true;
}

void Game::loadFromCloud() {
    if (chinaRelease()) {
        return;
    }
    GameServicesSdk::getInstance()->loadSavedGames();
}

std::string Game::storePageAddress(const std::string& packageName) {
    return std::string(OMB_STORE_PAGE_HOST) + "/store/apps/details?id=" + queryValue(packageName);
}

void Game::review() {
    if (chinaRelease()) {
        return;
    }
    engine::OpenUrl::open(storePageAddress(CommonFunction::getInstance()->getPackageName()));
}
