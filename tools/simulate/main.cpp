// onemorebite-simulate: plays many headless runs with the game's rules and catalogue for a few
// strategies and prints how long the character lives under each, checked against the balance
// the game aims for; optionally draws the survival curves as a PNG chart.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/foundation/GameRandom.h"
#include "game/gameplay/DataRes.h"
#include "tools/simulate/Simulation.h"
#include "tools/simulate/SurvivalPlot.h"

using namespace simulate;

namespace {

struct Arguments {
    std::string assets = OMB_SOURCE_ASSET_DIR;
    std::string suffix;
    int runs = 10000;
    unsigned seed = 1;
    std::vector<Strategy> strategies = {Strategy::AlwaysEat, Strategy::Careful};
    Options options;
    std::string plot;
    int progress = -1;  // -1: when standard error is a terminal
    bool check = false;
};

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: onemorebite-simulate [options]\n"
                 "  --assets DIR        asset root holding data/ (default: the source assets)\n"
                 "  --language CODE     ja (default), zh, sh or en\n"
                 "  --runs N            runs per strategy (default 10000)\n"
                 "  --seed N            seed of the game's random generator (default 1)\n"
                 "  --strategy LIST     comma-separated, from:");
    for (const StrategyInfo& info : strategies()) {
        std::fprintf(out, " %s", info.name);
    }
    std::fprintf(out,
                 "\n                      (default: always,careful)\n"
                 "  --max-days N        end a run still alive on day N (default 5000)\n"
                 "  --no-revive         never take the revive\n"
                 "  --balance N         Turu power at the start (default %d)\n"
                 "  --fresh-balance     every run starts with that balance (default: it carries "
                 "over)\n"
                 "  --threshold N       the careful player eats below N %% (default 30)\n"
                 "  --plot FILE.png     write the survival curves\n"
                 "  --progress, --no-progress\n"
                 "  --check             exit with 1 when a balance target is missed\n"
                 "  --help\n\nStrategies:\n",
                 kAnotherFoodLeftDefault);
    for (const StrategyInfo& info : strategies()) {
        std::fprintf(out, "  %-8s %s\n", info.name, info.description);
    }
}

bool parseInt(const char* text, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 100000000) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// 0 to go on, else the exit code.
int parseArguments(int argc, char** argv, Arguments* args) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "onemorebite-simulate: %s needs a value\n", arg.c_str());
                return nullptr;
            }
            return argv[++i];
        };
        auto intValue = [&](int* out) {
            const char* text = value();
            if (text == nullptr || !parseInt(text, out)) {
                if (text != nullptr) {
                    std::fprintf(stderr, "onemorebite-simulate: bad number for %s: %s\n",
                                 arg.c_str(), text);
                }
                return false;
            }
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return -1;
        } else if (arg == "--assets") {
            const char* text = value();
            if (text == nullptr)
                return 2;
            args->assets = text;
        } else if (arg == "--language") {
            const char* text = value();
            if (text == nullptr)
                return 2;
            const std::map<std::string, std::string> suffixes = {
                {"ja", ""}, {"zh", "_zh"}, {"sh", "_sh"}, {"en", "_en"}};
            auto it = suffixes.find(text);
            if (it == suffixes.end()) {
                std::fprintf(stderr, "onemorebite-simulate: unknown language %s\n", text);
                return 2;
            }
            args->suffix = it->second;
        } else if (arg == "--runs") {
            if (!intValue(&args->runs) || args->runs == 0)
                return 2;
        } else if (arg == "--seed") {
            int seed = 0;
            if (!intValue(&seed))
                return 2;
            args->seed = static_cast<unsigned>(seed);
        } else if (arg == "--strategy") {
            const char* text = value();
            if (text == nullptr)
                return 2;
            args->strategies.clear();
            std::string list = text;
            size_t start = 0;
            while (start <= list.size()) {
                const size_t comma = std::min(list.find(',', start), list.size());
                const std::string name = list.substr(start, comma - start);
                Strategy strategy;
                if (!strategyNamed(name, &strategy)) {
                    std::fprintf(stderr, "onemorebite-simulate: unknown strategy '%s'\n",
                                 name.c_str());
                    return 2;
                }
                args->strategies.push_back(strategy);
                start = comma + 1;
            }
        } else if (arg == "--max-days") {
            if (!intValue(&args->options.maxDays) || args->options.maxDays == 0)
                return 2;
        } else if (arg == "--no-revive") {
            args->options.revive = false;
        } else if (arg == "--balance") {
            if (!intValue(&args->options.startBalance))
                return 2;
        } else if (arg == "--fresh-balance") {
            args->options.carryBalance = false;
        } else if (arg == "--threshold") {
            if (!intValue(&args->options.carefulThreshold))
                return 2;
        } else if (arg == "--plot") {
            const char* text = value();
            if (text == nullptr)
                return 2;
            args->plot = text;
        } else if (arg == "--progress") {
            args->progress = 1;
        } else if (arg == "--no-progress") {
            args->progress = 0;
        } else if (arg == "--check") {
            args->check = true;
        } else {
            std::fprintf(stderr, "onemorebite-simulate: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    return 0;
}

// A one-line bar on standard error, redrawn at most every 1/10 s.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled) : enabled_(enabled) {}
    void update(const char* label, long done, long total) {
        if (!enabled_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (done != total && now - last_ < std::chrono::milliseconds(100)) {
            return;
        }
        last_ = now;
        constexpr int kWidth = 40;
        const int filled = static_cast<int>(kWidth * done / std::max(total, 1L));
        std::fprintf(stderr, "\r%-8s [%.*s%*s] %3ld%%", label, filled,
                     "########################################", kWidth - filled, "",
                     100 * done / std::max(total, 1L));
        if (done == total) {
            std::fprintf(stderr, "\n");
        }
        std::fflush(stderr);
    }

private:
    bool enabled_;
    std::chrono::steady_clock::time_point last_{};
};

struct Target {
    std::string text;
    bool met;
};

void printDistribution(const char* name, const Distribution& d) {
    std::printf("%s: %zu runs\n", name, d.runs());
    std::printf(
        "  death day  median %d  mean %.1f  p10 %d  p25 %d  p75 %d  p90 %d  p99 %d  max %d\n",
        d.median(), d.mean(), d.percentile(0.10), d.percentile(0.25), d.percentile(0.75),
        d.percentile(0.90), d.percentile(0.99), d.maxDay());
    std::printf("  past day 10 %.1f%%  past day 30 %.1f%%  past day 60 %.2f%%\n",
                100 * d.shareSurvivingPast(10), 100 * d.shareSurvivingPast(30),
                100 * d.shareSurvivingPast(60));
    std::printf("  revive offered %.1f%%  died of hunger %.1f%%  Turu power uses per run %.2f\n",
                100 * d.shareReviveOffered(), 100 * d.shareDiedOfHunger(), d.meanTuruPowerUsed());
    // Histogram of death days.
    const int edges[] = {1, 4, 8, 11, 16, 21, 31, 41, 61, 101};
    const size_t runs = d.runs();
    std::printf("  death days:\n");
    for (size_t b = 0; b < std::size(edges); ++b) {
        const int from = edges[b];
        const int to = b + 1 < std::size(edges) ? edges[b + 1] - 1 : -1;
        const double share = to < 0 ? d.shareSurvivingPast(from - 1)
                                    : d.shareSurvivingPast(from - 1) - d.shareSurvivingPast(to);
        char range[32];
        if (to < 0) {
            std::snprintf(range, sizeof range, "%d+", from);
        } else {
            std::snprintf(range, sizeof range, "%d-%d", from, to);
        }
        const int bar = static_cast<int>(share * 60 + 0.5);
        std::printf("    %-8s %5.1f%% %.*s\n", range, 100 * share, bar,
                    "############################################################");
        (void)runs;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    const int parsed = parseArguments(argc, argv, &args);
    if (parsed != 0) {
        return parsed < 0 ? 0 : parsed;
    }

    engine::setLogSink([](const std::string&) {});  // the draws' diagnostics are not wanted here
    DataRes reader;
    const std::string file = args.assets + "/" + DataRes::foodDataPath(args.suffix);
    if (!reader.loadXML(file)) {
        engine::setLogSink({});
        std::fprintf(stderr, "onemorebite-simulate: %s\n", reader.lastError().c_str());
        return 2;
    }
    FoodManager* foods = reader.getFoodManager();

    GameRandom::seed(args.seed);
    const bool showProgress = args.progress < 0 ? isatty(STDERR_FILENO) != 0 : args.progress == 1;
    ProgressBar progress(showProgress &&
                         static_cast<long>(args.runs) * args.strategies.size() >= 20000);

    std::printf("catalogue %s, %d runs per strategy, seed %u, revive %s, Turu power %d%s\n",
                file.c_str(), args.runs, args.seed, args.options.revive ? "taken" : "not taken",
                args.options.startBalance,
                args.options.carryBalance ? " carried over between runs" : " every run");
    std::vector<SurvivalCurve> curves;
    std::map<Strategy, Distribution> results;
    int lastDay = 0;
    for (Strategy strategy : args.strategies) {
        Simulator simulator(foods, args.options);
        Distribution& distribution = results[strategy];
        std::vector<long> deathsOn;
        for (int run = 0; run < args.runs; ++run) {
            const RunResult result = simulator.playRun(strategy);
            distribution.add(result);
            if (static_cast<int>(deathsOn.size()) <= result.deathDay) {
                deathsOn.resize(result.deathDay + 1);
            }
            ++deathsOn[result.deathDay];
            progress.update(strategyName(strategy), run + 1, args.runs);
        }
        SurvivalCurve curve;
        curve.label = strategyName(strategy);
        long alive = args.runs;
        curve.alive.push_back(1.0);
        for (size_t day = 1; day < deathsOn.size(); ++day) {
            alive -= deathsOn[day];
            curve.alive.push_back(static_cast<double>(alive) / args.runs);
        }
        curves.push_back(std::move(curve));
        lastDay = std::max(lastDay, distribution.percentile(0.995));
    }
    engine::setLogSink({});

    for (Strategy strategy : args.strategies) {
        printDistribution(strategyName(strategy), results[strategy]);
    }

    // The balance the content aims for.
    std::vector<Target> targets;
    char text[160];
    if (results.count(Strategy::AlwaysEat)) {
        const Distribution& d = results[Strategy::AlwaysEat];
        std::snprintf(text, sizeof text, "always eat: median death day 4-8 (is %d)", d.median());
        targets.push_back({text, d.median() >= 4 && d.median() <= 8});
        const double diedOnDayOne = 1 - d.shareSurvivingPast(1);
        std::snprintf(text, sizeof text, "always eat: at most 3%% die on day 1 (is %.1f%%)",
                      100 * diedOnDayOne);
        targets.push_back({text, diedOnDayOne <= 0.03});
    }
    if (results.count(Strategy::Careful)) {
        const Distribution& d = results[Strategy::Careful];
        std::snprintf(text, sizeof text, "careful: median death day 15-30 (is %d)", d.median());
        targets.push_back({text, d.median() >= 15 && d.median() <= 30});
        const double past60 = d.shareSurvivingPast(60);
        std::snprintf(text, sizeof text,
                      "careful: about 1%% of runs past day 60, 0.5-2%% (is %.2f%%)", 100 * past60);
        targets.push_back({text, past60 >= 0.005 && past60 <= 0.02});
        std::snprintf(text, sizeof text,
                      "careful: most runs reach the revive, over 50%% (is %.1f%%)",
                      100 * d.shareReviveOffered());
        targets.push_back({text, d.shareReviveOffered() > 0.5});
    }
    bool allMet = true;
    if (!targets.empty()) {
        std::printf("balance targets:\n");
        for (const Target& target : targets) {
            std::printf("  [%s] %s\n", target.met ? " ok " : "MISS", target.text.c_str());
            allMet = allMet && target.met;
        }
    }

    if (!args.plot.empty()) {
        std::string error;
        if (!writeSurvivalPlot(args.plot, curves, std::max(lastDay, 10), &error)) {
            std::fprintf(stderr, "onemorebite-simulate: %s\n", error.c_str());
            return 2;
        }
        std::printf("survival curves written to %s\n", args.plot.c_str());
    }
    return args.check && !allMet ? 1 : 0;
}
