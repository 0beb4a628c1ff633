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
#include "tools/cli/CommandLine.h"
#include "tools/simulate/Simulation.h"
#include "tools/simulate/SurvivalPlot.h"

using namespace simulate;

namespace {

// Filled in by parseArguments and then only read by main. The initial values double as the
// command-line defaults, several of which the help text shows, so a default is changed here.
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

// 0 to go on, else the exit code (-1: --help was shown).
int parseArguments(int argc, char** argv, Arguments* args) {
    CLI::App app(
        "Plays many headless runs with the game's rules and catalogue for a few "
        "strategies and prints how long the character lives under each.",
        "onemorebite-simulate");
    std::string language = "ja";
    std::string strategyList;
    std::string strategyNames;
    std::string strategyHelp;
    // The names and descriptions are pasted into the help text of --strategy below, so this loop
    // has to run before that option is added.
    for (const StrategyInfo& info : strategies()) {
        strategyNames += std::string(strategyNames.empty() ? "" : ", ") + info.name;
        strategyHelp += std::string("\n    ") + info.name + ": " + info.description;
    }
    // Flags that switch a default off are read into locals first, because the fields in Options
    // have the opposite sense; they are inverted once parsing has succeeded.
    bool progress = false, noProgress = false, noRevive = false, freshBalance = false,
         alwaysRested = false;
    // The lower bound of 1 matters for --runs: main divides by the number of runs when it builds
    // the survival curves.
    const auto count = CLI::Range(1, 100000000);
    app.add_option("--assets", args->assets,
                   "asset root holding data/ (default: the source assets)")
        ->option_text("DIR");
    app.add_option("--language", language, "ja (default), zh-TW, zh-CN or en")
        ->check(CLI::IsMember({"ja", "zh-TW", "zh-CN", "en"}));
    app.add_option("--runs", args->runs, "runs per strategy")->check(count)->capture_default_str();
    app.add_option("--seed", args->seed, "seed of the game's random generator")
        ->check(CLI::Range(0, 100000000))
        ->capture_default_str();
    app.add_option(
           "--strategy", strategyList,
           "comma-separated, from: " + strategyNames + " (default: always,careful)" + strategyHelp)
        ->option_text("LIST");
    app.add_option("--max-days", args->options.maxDays, "end a run still alive on day N")
        ->check(count)
        ->capture_default_str();
    app.add_flag("--no-revive", noRevive, "never take the revive");
    app.add_flag("--always-rested", alwaysRested,
                 "every revive the rules offer is allowed (default: lives are played back to "
                 "back in real time, so a revive is allowed at most once per half hour)");
    app.add_option("--tap-seconds", args->options.times.tap, "the player's time for each tap")
        ->check(CLI::Range(0.0, 60.0))
        ->capture_default_str();
    app.add_option("--balance", args->options.startBalance, "Turu power at the start")
        ->check(CLI::Range(0, 100000000))
        ->capture_default_str();
    app.add_flag("--fresh-balance", freshBalance,
                 "every run starts with that balance (default: it carries over)");
    app.add_option("--threshold", args->options.carefulThreshold,
                   "the careful player eats below N %")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();
    app.add_option("--plot", args->plot, "write the survival curves")->option_text("FILE.png");
    app.add_flag("--progress", progress, "draw a progress bar (default: on a terminal)");
    app.add_flag("--no-progress", noProgress, "no progress bar");
    app.add_flag("--check", args->check, "exit with 1 when a balance target is missed");
    const int code = tools::parseCommandLine(app, argc, argv);
    // A negative code means parsing succeeded. Code 0 would end the program successfully, but 0
    // from this function means go on, so it becomes -1 and main turns that back into exit code 0.
    if (code >= 0) {
        return code == 0 ? -1 : code;
    }
    args->options.revive = !noRevive;
    args->options.realTime = !alwaysRested;
    args->options.carryBalance = !freshBalance;
    // With neither flag the field keeps -1 and main asks the terminal; with both, --progress wins.
    if (progress || noProgress) {
        args->progress = progress ? 1 : 0;
    }
    const std::map<std::string, std::string> suffixes = {
        {"ja", ""}, {"zh-TW", "_zh"}, {"zh-CN", "_sh"}, {"en", "_en"}};
    // at() cannot throw here, since the --language check admits exactly the four keys of this map.
    // A new language has to be added in both places.
    args->suffix = suffixes.at(language);
    // Without --strategy the default pair stays; a given list replaces it rather than adding to
    // it.
    if (!strategyList.empty()) {
        args->strategies.clear();
        size_t start = 0;
        // Splits at commas. For "always,careful" (14 characters) the first name ends at 6 and the
        // next starts at 7; no further comma is found, so the end is clamped to 14 and start
        // becomes 15, which stops the loop. The <= also makes a trailing comma yield a last, empty
        // name, which is looked up like the others.
        while (start <= strategyList.size()) {
            const size_t comma = std::min(strategyList.find(',', start), strategyList.size());
            const std::string name = strategyList.substr(start, comma - start);
            Strategy strategy;
            if (!strategyNamed(name, &strategy)) {
                return tools::usageError(app, "unknown strategy '" + name + "'");
            }
            args->strategies.push_back(strategy);
            start = comma + 1;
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
        // The final call is exempt from the time limit, so the bar reaches 100% and gets its
        // closing newline however fast the runs finish.
        if (done != total && now - last_ < std::chrono::milliseconds(100)) {
            return;
        }
        last_ = now;
        constexpr int kWidth = 40;
        // Whole cells, rounded down: 5000 of 20000 runs fill 40 * 5000 / 20000 = 10 cells. The max
        // keeps a total of 0 from dividing by zero.
        const int filled = static_cast<int>(kWidth * done / std::max(total, 1L));
        // The carriage return makes each drawing overwrite the last. The precision cuts the row of
        // # to the filled cells and the empty string is padded to the rest, so the row needs at
        // least kWidth characters.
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

// One line of the closing balance report: the wording with the measured value already in it, and
// whether that value lies within the target.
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
    std::printf(
        "  revive offered %.1f%% (%.1f%% of the runs allowed one)  died of hunger %.1f%%  "
        "Turu power uses per run %.2f  %.0f s a run\n",
        100 * d.shareReviveOffered(), 100 * d.shareReviveOfferedWhenRested(),
        100 * d.shareDiedOfHunger(), d.meanTuruPowerUsed(), d.meanSeconds());
    // Histogram of death days.
    const int edges[] = {1, 4, 8, 11, 16, 21, 31, 41, 61, 101};
    const size_t runs = d.runs();
    std::printf("  death days:\n");
    for (size_t b = 0; b < std::size(edges); ++b) {
        // Each edge opens a bin that ends the day before the next edge, so 4 and 8 give days 4-7.
        // The last bin has no end, marked by -1.
        const int from = edges[b];
        const int to = b + 1 < std::size(edges) ? edges[b + 1] - 1 : -1;
        // Deaths within a bin are the runs that got past the day before it minus those that got
        // past its last day. If 90% live past day 3 and 60% past day 7, days 4-7 hold 30%.
        const double share = to < 0 ? d.shareSurvivingPast(from - 1)
                                    : d.shareSurvivingPast(from - 1) - d.shareSurvivingPast(to);
        char range[32];
        if (to < 0) {
            std::snprintf(range, sizeof range, "%d+", from);
        } else {
            std::snprintf(range, sizeof range, "%d-%d", from, to);
        }
        // Sixty characters stand for all runs, rounded to the nearest: a share of 0.3 draws 18.
        // The row of # below must be as long as this scale.
        const int bar = static_cast<int>(share * 60 + 0.5);
        std::printf("    %-8s %5.1f%% %.*s\n", range, 100 * share, bar,
                    "############################################################");
        (void)runs;
    }
}

}  // namespace

// Plays all strategies under the chosen options, prints their distributions, repeats the runs
// under the other revive model, then judges the targets and draws the chart. Returns 0 on success
// or after help, 1 when --check finds a missed target, 2 when the catalogue cannot be loaded or
// the chart cannot be written; a command-line error returns the parser's code.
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
    // The pointer comes from `reader`, which stays in scope until main returns and so outlives
    // every simulator that is given it.
    FoodManager* foods = reader.getFoodManager();

    // Seeded after loading and only once for the main pass, so each later strategy goes on from
    // the generator state the one before it left.
    GameRandom::seed(args.seed);
    const bool showProgress = args.progress < 0 ? isatty(STDERR_FILENO) != 0 : args.progress == 1;
    // The bar appears only from 20000 runs in total, which the defaults just reach (10000 runs for
    // each of 2 strategies). The limit holds for --progress too.
    ProgressBar progress(showProgress &&
                         static_cast<long>(args.runs) * args.strategies.size() >= 20000);

    std::printf("catalogue %s, %d runs per strategy, seed %u, revive %s, Turu power %d%s, %s\n",
                file.c_str(), args.runs, args.seed, args.options.revive ? "taken" : "not taken",
                args.options.startBalance,
                args.options.carryBalance ? " carried over between runs" : " every run",
                args.options.realTime
                    ? "lives back to back in real time (a revive at most every half hour)"
                    : "every revive allowed");
    std::vector<SurvivalCurve> curves;
    std::map<Strategy, Distribution> results;
    // Last day of the chart: the largest 99.5th percentile among the strategies, so a handful of
    // very long runs cannot squeeze the rest of the curves.
    int lastDay = 0;
    for (Strategy strategy : args.strategies) {
        // One simulator serves all runs of a strategy, and the next strategy gets a new one, so
        // nothing it holds from run to run crosses between strategies.
        Simulator simulator(foods, args.options);
        Distribution& distribution = results[strategy];
        std::vector<long> deathsOn;
        for (int run = 0; run < args.runs; ++run) {
            const RunResult result = simulator.playRun(strategy);
            distribution.add(result);
            // Grows the table just far enough for this day; new entries start at zero and earlier
            // counts are kept. The death day is used as an index, so it must not be negative.
            if (static_cast<int>(deathsOn.size()) <= result.deathDay) {
                deathsOn.resize(result.deathDay + 1);
            }
            ++deathsOn[result.deathDay];
            progress.update(strategyName(strategy), run + 1, args.runs);
        }
        SurvivalCurve curve;
        curve.label = strategyName(strategy);
        // Turns deaths per day into the share still alive. With 1000 runs, 20 deaths on day 1 and
        // 30 on day 2, the curve reads 1, 0.98, 0.95. Curves differ in length, each ending at its
        // strategy's latest death day.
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
    // The same runs under the other revive model, for comparison.
    Options other = args.options;
    // Only the revive model is flipped; every other option stays as given.
    other.realTime = !args.options.realTime;
    std::printf("%s:\n", other.realTime ? "with lives back to back in real time"
                                        : "with every revive allowed");
    for (Strategy strategy : args.strategies) {
        // Reseeded for each strategy, so its result here does not depend on its place in the list.
        GameRandom::seed(args.seed);
        Simulator simulator(foods, other);
        // Local to this comparison: these runs reach neither the targets nor the chart, which rest
        // on the revive model chosen on the command line.
        Distribution d;
        for (int run = 0; run < args.runs; ++run) {
            d.add(simulator.playRun(strategy));
        }
        std::printf("  %-8s median %d  past day 60 %.2f%%  revive offered %.1f%%\n",
                    strategyName(strategy), d.median(), 100 * d.shareSurvivingPast(60),
                    100 * d.shareReviveOffered());
    }

    // The balance the content aims for.
    std::vector<Target> targets;
    // Shared by all target lines; each Target copies the text into its own string before the
    // buffer is written again.
    char text[160];
    // Checked with count first because operator[] would insert an empty distribution for a
    // strategy that was not played.
    if (results.count(Strategy::AlwaysEat)) {
        const Distribution& d = results[Strategy::AlwaysEat];
        std::snprintf(text, sizeof text, "always eat: median death day 4-8 (is %d)", d.median());
        targets.push_back({text, d.median() >= 4 && d.median() <= 8});
        const double diedOnDayOne = 1 - d.shareSurvivingPast(1);
        std::snprintf(text, sizeof text, "always eat: at most 3%% die on day 1 (is %.1f%%)",
                      100 * diedOnDayOne);
        // The test uses the exact share, not the rounded text: 3.04% prints as 3.0% and still
        // misses.
        targets.push_back({text, diedOnDayOne <= 0.03});
    }
    if (results.count(Strategy::Careful)) {
        const Distribution& d = results[Strategy::Careful];
        std::snprintf(text, sizeof text, "careful: median death day 15-30 (is %d)", d.median());
        targets.push_back({text, d.median() >= 15 && d.median() <= 30});
        const double past60 = d.shareSurvivingPast(60);
        std::snprintf(text, sizeof text,
                      "careful: about 1%% of runs past day 60, 0.5-2%% (is %.2f%%)", 100 * past60);
        // Both ends count as met; with 10000 runs that is 50 to 200 runs living past day 60.
        targets.push_back({text, past60 >= 0.005 && past60 <= 0.02});
        std::snprintf(text, sizeof text,
                      "careful: most runs allowed a revive reach it, over 50%% (is %.1f%%)",
                      100 * d.shareReviveOfferedWhenRested());
        targets.push_back({text, d.shareReviveOfferedWhenRested() > 0.5});
    }
    // Stays true when neither strategy with targets was played, so --check then passes.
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
        // The chart spans at least ten days, even if nearly all runs end sooner. A failure to
        // write it returns 2 before the --check result is considered.
        if (!writeSurvivalPlot(args.plot, curves, std::max(lastDay, 10), &error)) {
            std::fprintf(stderr, "onemorebite-simulate: %s\n", error.c_str());
            return 2;
        }
        std::printf("survival curves written to %s\n", args.plot.c_str());
    }
    // Missed targets are printed in any case but change the exit code only with --check.
    return args.check && !allMet ? 1 : 0;
}
