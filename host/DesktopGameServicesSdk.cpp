/*
 * Plays the part of an online game service with local files: scores go into a JSON file per
 * leaderboard and saved games into files of their own, under game_services/ in the data directory.
 * Requests that answer a listener are posted to worker_, whose tasks do the file work and then
 * call the listener, so an answer comes as a callback and not as a return value. showLeaderboard
 * reads on the calling thread instead, and filesMutex_ keeps it apart from the worker's tasks. The
 * mutex is released before a listener is called, so a listener may call showLeaderboard without
 * deadlock.
 */
#include "host/DesktopGameServicesSdk.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/Clock.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "host/DesktopWorker.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kDaySeconds = 86400;
constexpr int64_t kWeekSeconds = 7 * kDaySeconds;
constexpr size_t kShownScores = 10;

// Makes a name usable as a single file name: a slash or dot cannot lead to another folder. It
// works byte by byte, so "slot 1" becomes "slot_1" and a two-byte UTF-8 letter becomes two
// underscores. Applying it again changes nothing, which lets names taken from the folder be passed
// back in.
std::string safeName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += plain ? c : '_';
    }
    return out.empty() ? "_" : out;
}

// The whole file; false when there is none or it cannot be read (a link, not a plain file,
// too large: said in one line).
bool readFile(const std::string& path, std::string& out) {
    std::string reason;
    if (!engine::FileUtils::readSideFile(path, engine::FileUtils::kLargestSideFile, out, reason)) {
        // An empty reason is not logged; the caller sees false either way.
        if (!reason.empty())
            engine::log("DesktopGameServicesSdk: cannot read %s: %s", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// Replaces the file whole (FileUtils::writeFileAtomically): a full disk keeps the old one.
bool writeFile(const std::string& path, const std::string& data) {
    // The folders are made on demand, since the constructor creates none. Passing ec keeps
    // create_directories from throwing, and a folder that already exists is no error.
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string reason;
    if (!engine::FileUtils::writeFileAtomically(path, data, &reason)) {
        engine::log("DesktopGameServicesSdk: cannot write %s: %s", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

struct Score {
    long long value;
    int64_t time;
};

// Gives the scores in file order, which is the order of submission. A missing or unreadable file
// counts as an empty leaderboard, so a first submitScore needs no special case.
std::vector<Score> readScores(const std::string& path) {
    std::vector<Score> scores;
    std::string text;
    rapidjson::Document document;
    if (!readFile(path, text)) {
        return scores;
    }
    std::string error;
    if (!engine::parseJson(document, text, &error) || !document.IsArray()) {
        engine::log("DesktopGameServicesSdk: leaderboard %s: %s; starting it afresh", path.c_str(),
                    error.empty() ? "not a JSON array" : error.c_str());
        return scores;
    }
    for (const auto& entry : document.GetArray()) {
        // Entries without both integers are skipped. As submitScore writes back only what was read
        // here, they are gone from the file after the next submission.
        if (entry.IsObject() && entry.HasMember("score") && entry["score"].IsInt64() &&
            entry.HasMember("time") && entry["time"].IsInt64()) {
            scores.push_back({entry["score"].GetInt64(), entry["time"].GetInt64()});
        }
    }
    return scores;
}

// The keys and integer types must match what readScores accepts, or the scores would be dropped on
// the next read.
std::string scoresJson(const std::vector<Score>& scores) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    for (const Score& s : scores) {
        writer.StartObject();
        writer.Key("score");
        writer.Int64(s.value);
        writer.Key("time");
        writer.Int64(s.time);
        writer.EndObject();
    }
    writer.EndArray();
    return buffer.GetString();
}

// The bound is inclusive, and INT64_MIN takes in the whole file. -1 means no score in the span, so
// scores are taken to be 0 or more: a first score of 0 still beats it.
long long bestSince(const std::vector<Score>& scores, int64_t since) {
    long long best = -1;
    for (const Score& s : scores) {
        if (s.time >= since)
            best = std::max(best, s.value);
    }
    return best;
}

}  // namespace

DesktopGameServicesSdk::DesktopGameServicesSdk(std::string dataDir)
    : worker_(std::make_unique<DesktopWorker>()) {
    // "/data" and "/data/" both give "/data/game_services/"; an empty directory gives a path
    // relative to the working directory.
    if (!dataDir.empty() && dataDir.back() != '/')
        dataDir += '/';
    root_ = dataDir + "game_services/";
}

DesktopGameServicesSdk::~DesktopGameServicesSdk() {
    // The worker goes while the other members still exist, because its tasks use them through
    // this.
    worker_.reset();
}

void DesktopGameServicesSdk::waitForResults() {
    worker_->waitIdle();
}

std::string DesktopGameServicesSdk::leaderboardPath(const std::string& leaderboard) const {
    return root_ + "leaderboard_" + safeName(leaderboard) + ".json";
}

std::string DesktopGameServicesSdk::savedGamePath(const std::string& name) const {
    return root_ + "saved/" + safeName(name);
}

void DesktopGameServicesSdk::configure(const std::string& json) {
    // The text is kept even if it does not parse; parsing only decides whether to log, and empty
    // text is accepted silently.
    configuration_ = json;
    rapidjson::Document document;
    if (!json.empty() && !engine::parseJson(document, json)) {
        engine::log("DesktopGameServicesSdk: the configuration is not JSON");
    }
}

void DesktopGameServicesSdk::init() {
    // A returning player is signed in silently.
    signIn();
}

void DesktopGameServicesSdk::signIn() {
    worker_->post([this] {
        // Set when the task runs, not when signIn returns.
        signedIn_ = true;
        if (GameServicesListener* listener = getListener())
            listener->onConnectionStatusChanged(kStatusConnected);
    });
}

void DesktopGameServicesSdk::submitScore(const std::string& leaderboard, long score) {
    // Taken before posting, so the score carries the time of the call however long the task waits.
    const int64_t now = engine::Clock::current().nowSeconds();
    worker_->post([this, leaderboard, score, now] {
        bool daily, weekly, allTime;
        {
            std::lock_guard<std::mutex> lock(filesMutex_);
            const std::string path = leaderboardPath(leaderboard);
            std::vector<Score> scores = readScores(path);
            // The new score is compared before it is added, or it would be measured against
            // itself. Equalling a best does not count. With 50 from two days ago and 30 from an
            // hour ago, 40 is a daily best but neither a weekly nor an all-time one.
            daily = score > bestSince(scores, now - kDaySeconds);
            weekly = score > bestSince(scores, now - kWeekSeconds);
            allTime = score > bestSince(scores, INT64_MIN);
            scores.push_back({score, now});
            writeFile(path, scoresJson(scores));
        }
        if (GameServicesListener* listener = getListener()) {
            listener->onScoreSubmitted(leaderboard, score, daily, weekly, allTime);
        }
    });
}

void DesktopGameServicesSdk::showLeaderboard(const std::string& leaderboard) {
    // The desktop's "leaderboard screen" is the log: the best scores, most first.
    std::vector<std::string> boards;
    if (leaderboard.empty()) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root_, ec)) {
            const std::string name = entry.path().filename().string();
            // The prefix has 12 characters and ".json" has 5, so "leaderboard_daily.json", 22
            // long, yields 5 characters: "daily".
            if (name.rfind("leaderboard_", 0) == 0)
                boards.push_back(name.substr(12, name.size() - 12 - 5));
        }
    } else {
        boards.push_back(leaderboard);
    }
    // A score submitted just before may still be waiting in the worker and so be absent here.
    std::lock_guard<std::mutex> lock(filesMutex_);
    for (const std::string& board : boards) {
        std::vector<Score> scores = readScores(leaderboardPath(board));
        std::sort(scores.begin(), scores.end(),
                  [](const Score& a, const Score& b) { return a.value > b.value; });
        engine::log("leaderboard %s: %zu scores", board.c_str(), scores.size());
        for (size_t i = 0; i < scores.size() && i < kShownScores; ++i) {
            engine::log("  %zu. %lld", i + 1, scores[i].value);
        }
    }
}

void DesktopGameServicesSdk::loadPlayerCenteredScores(const std::string& leaderboard, int timeSpan,
                                                      int collection) {
    worker_->post([this, leaderboard, timeSpan, collection] {
        long long best;
        {
            std::lock_guard<std::mutex> lock(filesMutex_);
            // timeSpan and collection do not narrow the search; they are handed back to the
            // listener with the all-time best.
            best = bestSince(readScores(leaderboardPath(leaderboard)), INT64_MIN);
        }
        // One player on this machine: with a score, the player is first.
        std::string json = "[]";
        if (best >= 0)
            json = "[{\"rank\":1,\"score\":" + std::to_string(best) + ",\"player\":\"me\"}]";
        if (GameServicesListener* listener = getListener()) {
            listener->onPlayerCenteredScoresRetrieved(leaderboard, timeSpan, collection, json);
        }
    });
}

void DesktopGameServicesSdk::loadTopScores(const std::string& leaderboard, int timeSpan,
                                           int collection, int maxResults) {
    worker_->post([this, leaderboard, timeSpan, collection, maxResults] {
        std::vector<Score> scores;
        {
            std::lock_guard<std::mutex> lock(filesMutex_);
            scores = readScores(leaderboardPath(leaderboard));
        }
        // Most first; of equal scores the earlier one ranks higher.
        std::stable_sort(scores.begin(), scores.end(), [](const Score& a, const Score& b) {
            return a.value != b.value ? a.value > b.value : a.time < b.time;
        });
        // Cutting after the sort keeps the best ones. A negative maxResults sets no limit, and 0
        // gives an empty array.
        if (maxResults >= 0 && scores.size() > static_cast<size_t>(maxResults))
            scores.resize(static_cast<size_t>(maxResults));
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartArray();
        for (size_t i = 0; i < scores.size(); ++i) {
            writer.StartObject();
            writer.Key("rank");
            // Ranks are positions, so two scores of 50 get ranks 1 and 2.
            writer.Int64(static_cast<int64_t>(i + 1));
            writer.Key("score");
            writer.Int64(scores[i].value);
            writer.Key("player");
            writer.String("me");
            writer.Key("isPlayer");
            writer.Bool(true);
            writer.Key("time");
            writer.Int64(scores[i].time);
            writer.EndObject();
        }
        writer.EndArray();
        if (GameServicesListener* listener = getListener()) {
            listener->onTopScoresRetrieved(leaderboard, timeSpan, collection, buffer.GetString());
        }
    });
}

void DesktopGameServicesSdk::saveGame(const std::string& name, const std::string& data) {
    worker_->post([this, name, data] {
        bool ok;
        {
            std::lock_guard<std::mutex> lock(filesMutex_);
            ok = writeFile(savedGamePath(name), data);
        }
        if (GameServicesListener* listener = getListener()) {
            listener->onSavedGameSaved(ok, ok ? "" : "cannot write the saved game");
        }
    });
}

void DesktopGameServicesSdk::loadSavedGames() {
    worker_->post([this] {
        std::string name, data, error;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(filesMutex_);
            // The most recently written saved game.
            std::error_code ec;
            fs::file_time_type newest;
            for (const auto& entry : fs::directory_iterator(root_ + "saved/", ec)) {
                // safeName turns dots into underscores, so a game saved as "a.tmp" is stored as
                // "a_tmp" and is not skipped here.
                if (!entry.is_regular_file() || entry.path().extension() == ".tmp")
                    continue;
                // The first file is taken whatever its time; later ones must be strictly newer.
                // The name reported is the file's, so "slot 1" comes back as "slot_1".
                if (!found || entry.last_write_time() > newest) {
                    newest = entry.last_write_time();
                    name = entry.path().filename().string();
                    found = true;
                }
            }
            if (found && !readFile(savedGamePath(name), data)) {
                error = "cannot read the saved game";
                found = false;
            }
        }
        if (GameServicesListener* listener = getListener()) {
            // With no saved game, found is false and error empty; after a failed read, error is
            // set. Either way this is the only report.
            listener->onSavedGameLoaded(found, name, data, error);
            // As the phone's SDK does, the saved games are followed by a final report with
            // none, which ends the load.
            if (found)
                listener->onSavedGameLoaded(false, "", "", "");
        }
    });
}
