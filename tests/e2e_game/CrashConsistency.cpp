// Kills headless runs of the game with SIGKILL and checks the store after each kill: it
// opens, nothing was set aside, every write the game had been told was durable is there, and
// what it holds is a state the player could have reached (a life with all of its fields or
// none, a purchase paid and delivered or neither, a bonus begun and credited or neither).
//
// The host appends each durable write to OMB_STORE_WRITE_LOG before the write returns, so the
// log is exactly what the game was promised. Three rounds:
//  - kills at random moments of scripted lives, played one after the other on one store; the
//    one commit in flight at the kill (durable, not yet logged) may show newer values than
//    the log;
//  - a kill after every single store write of a life from a fresh store, and
//  - of a visit to the collection (the timed bonus, barring a food, releasing it): the store
//    kills the game itself after its Nth write (OMB_STORE_KILL_AFTER_WRITES), inside a group
//    before its commit, so the log must match the store exactly.
//
//   crash_consistency HOST SCRIPT WORK_DIR KILLS ASSETS
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/StoredKeys.h"
#include "game/gameplay/DataRes.h"
#include "game/gameplay/FoodManager.h"
#include "game/records/Collection.h"
#include "game/records/FoodBarring.h"
#include "game/records/RecordSceneLayout.h"

namespace fs = std::filesystem;

namespace {

int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++failures;
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts the host with the arguments; returns its process id.
pid_t start(const std::string& host, const std::vector<std::string>& args,
            const Environment& environment, const std::string& output) {
    // A child must not write out what this process has buffered.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        FILE* out = std::freopen(output.c_str(), "w", stdout);
        (void)out;
        FILE* err = std::freopen((output + ".err").c_str(), "w", stderr);
        (void)err;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(host.c_str()));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(host.c_str(), argv.data());
        std::_Exit(127);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "KEY": value lines (the store dump's and the write log's form) by key; the last line wins.
std::map<std::string, std::string> entriesByKey(const std::string& text) {
    std::map<std::string, std::string> entries;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t start = line.find('"');
        if (start == std::string::npos) {
            continue;
        }
        // Keys are plain names; the first `": ` after the opening quote ends the key.
        size_t end = line.find("\": ", start + 1);
        if (end == std::string::npos) {
            continue;
        }
        std::string value = line.substr(end + 3);
        if (!value.empty() && value.back() == ',') {
            value.pop_back();
        }
        entries[line.substr(start + 1, end - start - 1)] = value;
    }
    return entries;
}

// The store of a data directory, opened by this process once the game is gone.
class StoreView {
public:
    explicit StoreView(const fs::path& data) : manager_(&store_) {
        opened_ = store_.open((data / "UserStore.sqlite").string());
    }
    ~StoreView() { store_.close(); }
    bool opened() const { return opened_; }
    const std::string& setAside() const { return store_.setAsidePath(); }
    std::string reason() const { return store_.lastOpenReason(); }
    std::map<std::string, std::string> entries() { return entriesByKey(store_.dumpJson()); }
    bool has(const std::string& key) { return store_.hasKey(key); }
    int number(const std::string& key, int missing) {
        return has(key) ? manager_.loadData(key, missing, true) : missing;
    }
    void setNumber(const std::string& key, int value) { manager_.saveData(key, value, true); }
    engine::UserStore& store() { return store_; }

private:
    engine::UserStore store_;
    DataManager manager_;
    bool opened_ = false;
};

constexpr const char* kRecordCountKey = "MY_TOTAL_SAVED_RECORD";
// Every run plays at noon of one day, whenever the suite runs.
constexpr const char* kClock = "2027-01-02T12:00:00+09:00";
constexpr const char* kRecordFields[] = {"RECORD_DAYS_",       "RECORD_FOODTYPE_", "RECORD_FOODID_",
                                         "RECORD_CAUSEINDEX_", "RECORD_DATE_",     "DEATH_INDEX_"};

// What holds in every state the game can reach: each life inside the count has all six of its
// fields and no field lies beyond it; a food is unlocked exactly when it was eaten.
void checkReachable(StoreView& view, const std::string& where) {
    const int lives = view.number(kRecordCountKey, 0);
    if (lives < 0) {
        fail(where + "the life count reads " + std::to_string(lives));
        return;
    }
    for (int i = 0; i < lives + 3; ++i) {
        for (const char* field : kRecordFields) {
            const std::string key = field + std::to_string(i);
            if (i < lives && !view.has(key)) {
                fail(where + "life " + std::to_string(i) + " of " + std::to_string(lives) +
                     " lacks " + key);
            } else if (i >= lives && view.has(key)) {
                fail(where + "part of a life beyond the count " + std::to_string(lives) + ": " +
                     key);
            }
        }
    }
    std::vector<std::string> eaten;
    view.store().forEachStringWithPrefix(
        "COLLECTION_EATCOUNT_",
        [&](std::string_view key, std::string_view) { eaten.emplace_back(key.substr(20)); });
    std::vector<std::string> unlocked;
    view.store().forEachStringWithPrefix(
        "COLLECTION_UNLOCK_",
        [&](std::string_view key, std::string_view) { unlocked.emplace_back(key.substr(18)); });
    if (eaten != unlocked) {
        fail(where + "foods eaten and foods unlocked differ (" + std::to_string(eaten.size()) +
             " and " + std::to_string(unlocked.size()) + ")");
    }
}

// The store after a kill: it opens whole, and holds what the log promised. `inFlight` keys
// may differ from the log (a commit durable but not yet logged at a random kill); they are
// given in `unlogged` with what the store holds, for the next check to start from.
bool checkKept(StoreView& view, const std::map<std::string, std::string>& promised, size_t inFlight,
               const std::string& where, std::map<std::string, std::string>* unlogged = nullptr) {
    if (!view.opened()) {
        fail(where + "the store does not open: " + view.reason());
        return false;
    }
    if (!view.setAside().empty()) {
        fail(where + "the store was set aside as " + view.setAside());
        return false;
    }
    const auto stored = view.entries();
    size_t differing = 0;
    std::string differences;
    for (const auto& [key, value] : promised) {
        auto it = stored.find(key);
        const std::string now = it == stored.end() ? "deleted" : it->second;
        if (now != value) {
            ++differing;
            differences += "\n  " + key + ": promised " + value + ", stored " + now;
            if (unlogged != nullptr) {
                (*unlogged)[key] = now;
            }
        }
    }
    if (differing > inFlight) {
        fail(where + "acknowledged writes are lost:" + differences);
        return false;
    }
    return true;
}

std::map<std::string, std::string> withLog(std::map<std::string, std::string> base,
                                           const std::string& log) {
    for (auto& [key, value] : entriesByKey(slurp(log))) {
        base[key] = value;
    }
    return base;
}

// Runs `args` on a copy of `baseline` killed after each store write in turn, 1, 2, ..., until
// a run ends by itself; `check` judges the store after each kill. The number of kills.
int killAtEveryWrite(const std::string& host, const std::vector<std::string>& args,
                     const fs::path& baseline, const fs::path& work,
                     const std::function<void(StoreView&, const std::string&)>& check) {
    constexpr int kMostWrites = 400;
    std::map<std::string, std::string> before;
    {
        StoreView view(baseline);
        before = view.entries();
    }
    for (int n = 1; n <= kMostWrites; ++n) {
        fs::remove_all(work);
        fs::create_directories(work);
        fs::copy(baseline, work / "data", fs::copy_options::recursive);
        const std::string log = (work / "writes.log").string();
        std::vector<std::string> withData = args;
        withData.insert(withData.end(), {"--data-dir", (work / "data").string()});
        const int code = waitFor(start(
            host, withData,
            {{"OMB_STORE_WRITE_LOG", log}, {"OMB_STORE_KILL_AFTER_WRITES", std::to_string(n)}},
            (work / "run.out").string()));
        if (code == 0) {
            return n - 1;
        }
        const std::string where = "killed after write " + std::to_string(n) + ": ";
        if (code != 128 + SIGKILL) {
            fail(where + "the run ended with exit " + std::to_string(code) + ":\n" +
                 slurp((work / "run.out.err").string()));
            return n;
        }
        StoreView view(work / "data");
        if (!checkKept(view, withLog(before, log), 0, where)) {
            return n;
        }
        checkReachable(view, where);
        check(view, where);
        if (failures > 0) {
            return n;
        }
    }
    fail("a run wrote more than " + std::to_string(kMostWrites) + " times");
    return kMostWrites;
}

// The script of a visit to the collection tab: the timed bonus, then barring and releasing
// the food at `cell` of the grid.
void writeVisitScript(const fs::path& path, const FoodInfo& food, int cell) {
    std::ofstream out(path);
    const int row = cell / RecordSceneLayout::kCellsPerRow;
    const int notches = row * static_cast<int>(RecordSceneLayout::kCellSize) / 60;
    out << "wait 0.5\ntap cancelTutorialLayer\nwait 0.5\n"
        << "tap bonus\nwait 0.3\ntap bonusConfirm\nwait 0.3\ntap rewardOk\nwait 0.3\n"
        << "wheel 320 480 -1000\nwait 1\nwheel 320 480 " << notches << "\nwait 1\n"
        << "tap food_" << food.type << "_" << food.id << "\nwait 0.3\n"
        << "tap toggleNoEat\nwait 0.3\ntap noEatConfirm\nwait 0.3\n"
        << "tap toggleEat\nwait 0.3\ntap eatConfirm\nwait 0.3\ntap foodClose\nwait 0.3\n";
}

// Kills at random moments of lives played one after another on one store.
void randomKills(const std::string& host, const std::string& script, const fs::path& work,
                 int kills, double lifeSeconds) {
    const fs::path data = work / "data";
    const std::string writeLog = (work / "writes.log").string();
    auto life = [&](int seed) {
        return std::vector<std::string>{
            "--headless", "--data-dir", data.string(), "--seed", std::to_string(seed),
            "--scene",    "game",       "--clock",     kClock,   "--script",
            script};
    };
    std::mt19937 random(20261224);
    std::uniform_real_distribution<double> moment(0.0, lifeSeconds);
    int killed = 0;
    // A death, the largest group the game writes, changes these many keys at most.
    constexpr size_t kLargestGroup = 16;
    for (int k = 0; k < kills && failures == 0; ++k) {
        const double at = moment(random);
        pid_t pid = start(host, life(2 + k), {{"OMB_STORE_WRITE_LOG", writeLog}},
                          (work / "kill.out").string());
        std::this_thread::sleep_for(std::chrono::duration<double>(at));
        bool wasRunning = ::kill(pid, SIGKILL) == 0;
        const int code = waitFor(pid);
        killed += wasRunning && code == 128 + SIGKILL ? 1 : 0;
        const std::string where =
            "after kill " + std::to_string(k + 1) + " at " + std::to_string(at) + " s: ";
        StoreView view(data);
        std::map<std::string, std::string> unlogged;
        if (checkKept(view, entriesByKey(slurp(writeLog)), kLargestGroup, where, &unlogged)) {
            checkReachable(view, where);
            // A group the kill caught while it was being logged is durable whole: what the log
            // missed of it is taken as logged, or such groups would add up over the kills
            // (the fields of one life are never written again) and pass the allowance.
            std::ofstream log(writeLog, std::ios::app);
            for (const auto& [key, value] : unlogged) {
                log << '"' << key << "\": " << value << "\n";
            }
        }
    }
    StoreView view(data);
    if (!view.has(kRecordCountKey)) {
        fail("no life was ever recorded: the kills checked nothing");
    }
    std::printf("%d random kills (%d while running) over lives of %.2f s\n", kills, killed,
                lifeSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s HOST SCRIPT WORK_DIR KILLS ASSETS\n", argv[0]);
        return 2;
    }
    const std::string host = argv[1];
    const std::string script = argv[2];
    const fs::path work = argv[3];
    const int kills = std::atoi(argv[4]);
    const std::string assets = argv[5];
    fs::remove_all(work);

    // One whole life first, on a fresh store: it must pass, its length bounds the random
    // kills, and its store is where the visit to the collection starts.
    const fs::path lived = work / "lived";
    fs::create_directories(lived / "data");
    const std::vector<std::string> lifeArgs = {
        "--headless", "--seed", "1", "--scene", "game", "--clock", kClock, "--script", script};
    std::vector<std::string> firstLife = lifeArgs;
    firstLife.insert(firstLife.end(), {"--data-dir", (lived / "data").string()});
    auto begin = std::chrono::steady_clock::now();
    int code = waitFor(start(host, firstLife, {}, (lived / "life.out").string()));
    const double lifeSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (code != 0) {
        fail("the whole life failed with exit " + std::to_string(code) + ":\n" +
             slurp((lived / "life.out.err").string()));
        return 1;
    }
    int lifeBalance = 0;
    {
        StoreView view(lived / "data");
        lifeBalance = view.number(kAnotherFoodLeftKey, -1);
        if (view.number(kRecordCountKey, 0) != 1) {
            fail("the whole life left no record");
            return 1;
        }
    }

    // The random kills go on from the whole life's store, so they always find a life to
    // check, however slowly a run (under a sanitizer) reaches its death.
    fs::create_directories(work / "random");
    fs::copy(lived / "data", work / "random" / "data", fs::copy_options::recursive);
    randomKills(host, script, work / "random", kills, lifeSeconds);

    // Every write of a life: until the death is stored nothing of it is, and then all of it.
    const fs::path fresh = work / "fresh";
    fs::create_directories(fresh);
    const int lifeKills = killAtEveryWrite(
        host, lifeArgs, fresh, work / "every-life", [&](StoreView& view, const std::string& where) {
            const bool died = view.number(kRecordCountKey, 0) == 1;
            const int balance = view.number(kAnotherFoodLeftKey, kAnotherFoodLeftDefault);
            if (died != view.has(kDieCountKey) || died != view.has(kMovieCountKey)) {
                fail(where + "the death's counts and its record are not stored together");
            }
            if (balance != (died ? lifeBalance : kAnotherFoodLeftDefault)) {
                fail(where + "balance " + std::to_string(balance) +
                     (died ? " after the death" : " before it"));
            }
        });

    // Every write of a visit to the collection, from the lived store with a balance that
    // pays for a bar: the food the life ate, if it has a price.
    int visitKills = 0;
    DataRes catalogue;
    if (!catalogue.loadXML(assets + "/data/food_data.xml")) {
        fail("cannot read the catalogue: " + catalogue.lastError());
        return 1;
    }
    const FoodInfo* barred = nullptr;
    int cell = 0;
    {
        StoreView view(lived / "data");
        for (const FoodGroup& group : catalogue.getFoodManager()->getAllFoods()) {
            for (const FoodInfo* food : group) {
                if (barred == nullptr &&
                    view.has(Collection::unlockKey(food->type - 1, food->id - 1)) &&
                    FoodBarring::priceOf(food->foodCategory) > 0) {
                    barred = food;
                    break;
                }
                ++cell;
            }
            if (barred != nullptr) {
                break;
            }
        }
        view.setNumber(kAnotherFoodLeftKey, 500);
    }
    if (barred == nullptr) {
        fail("the life met no food that a bar costs anything for");
        return 1;
    }
    const int price = FoodBarring::priceOf(barred->foodCategory);
    const std::string noEatKey = Collection::noEatKey(barred->type - 1, barred->id - 1);
    const fs::path visit = work / "visit.script";
    writeVisitScript(visit, *barred, cell);
    const std::vector<std::string> visitArgs = {"--headless", "--scene", "collection", "--script",
                                                visit.string()};
    visitKills = killAtEveryWrite(
        host, visitArgs, lived / "data", work / "every-visit",
        [&](StoreView& view, const std::string& where) {
            const bool rested = view.has(kMovieTimerKey) || view.has(kMovieTimerDayKey);
            if (view.has(kMovieTimerKey) != view.has(kMovieTimerDayKey)) {
                fail(where + "half of the bonus timer is stored");
            }
            const bool isBarred = view.number(noEatKey, 0) == 1;
            const int balance = view.number(kAnotherFoodLeftKey, -1);
            const int expected = 500 + (rested ? 20 : 0) - (isBarred ? price : 0);
            if (balance != expected) {
                fail(where + "balance " + std::to_string(balance) + " with the bonus " +
                     (rested ? "taken" : "not taken") + " and the food " +
                     (isBarred ? "barred" : "not barred") + ": " + std::to_string(expected) +
                     " expected");
            }
        });
    // The visit did what it says: the bonus, the bar and the release.
    if (failures == 0) {
        const fs::path done = work / "every-visit" / "data";
        StoreView view(done);
        int noEatWrites = 0;
        std::istringstream log(slurp((work / "every-visit" / "writes.log").string()));
        for (std::string line; std::getline(log, line);) {
            noEatWrites += line.find("\"" + noEatKey + "\"") != std::string::npos ? 1 : 0;
        }
        if (view.number(kAnotherFoodLeftKey, -1) != 520 || noEatWrites != 2) {
            fail("the visit did not take the bonus, bar and release the food (balance " +
                 std::to_string(view.number(kAnotherFoodLeftKey, -1)) + ", " +
                 std::to_string(noEatWrites) + " writes of " + noEatKey + ")");
        }
    }
    std::printf(
        "%d kills at every write of a life, %d of a visit to the collection (food %d/%d "
        "barred for %d)\n",
        lifeKills, visitKills, barred->type, barred->id, price);
    return failures == 0 ? 0 : 1;
}
