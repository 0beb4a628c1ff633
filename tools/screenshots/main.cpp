// onemorebite-screenshots: pictures of every state of the scenes, on one frame in one language.
//
//   onemorebite-screenshots --frame phone|tall|tablet --lang ja|zh-TW|zh-CN|en --out DIR
//                           [--only TEXT] [--data-dir DIR]
//
// writes DIR/FRAME_LANG/STATE.png for every state whose name holds TEXT (all by default) and
// exits 1 when a state could not be reached or pictured. `make screenshots` runs it on every
// frame and language into build/screenshots/.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/cli/CommandLine.h"
#include "tools/screenshots/ShotSession.h"

namespace {

struct Frame {
    const char* name;
    int width;
    int height;
    bool tablet;
};

// A 640 x 960 phone, a tall 1080 x 2340 phone and a 1536 x 2048 tablet.
constexpr Frame kFrames[] = {
    {"phone", 640, 960, false},
    {"tall", 1080, 2340, false},
    {"tablet", 1536, 2048, true},
};

const char* kLanguages[] = {"ja", "zh-TW", "zh-CN", "en"};

// Every scene's states, in order. A scene adds its own list here.
std::vector<ShotState> allStates() {
    std::vector<ShotState> states;
    for (auto* list : {&gameSceneShots}) {
        for (ShotState& state : list()) {
            states.push_back(std::move(state));
        }
    }
    return states;
}

}  // namespace

int main(int argc, char** argv) {
    std::string frameName;
    std::string language;
    std::string out;
    std::string only;
    std::string dataDir;
    std::vector<std::string> frameNames;
    for (const Frame& f : kFrames) {
        frameNames.push_back(f.name);
    }
    CLI::App app("Pictures of every state of the scenes, on one frame in one language.",
                 "onemorebite-screenshots");
    app.add_option("--frame", frameName,
                   "the screen: phone (640x960), tall (1080x2340) or "
                   "tablet (1536x2048)")
        ->required()
        ->check(CLI::IsMember(frameNames));
    app.add_option("--lang", language, "the device language")
        ->required()
        ->check(
            CLI::IsMember(std::vector<std::string>(std::begin(kLanguages), std::end(kLanguages))));
    app.add_option("--out", out, "writes OUT/FRAME_LANG/STATE.png")->required()->option_text("DIR");
    app.add_option("--only", only, "only the states whose name holds TEXT")->option_text("TEXT");
    app.add_option("--data-dir", dataDir, "where the game's store lives while it plays")
        ->option_text("DIR");
    if (int code = tools::parseCommandLine(app, argc, argv); code >= 0) {
        return code;
    }
    const Frame* frame = nullptr;
    for (const Frame& f : kFrames) {
        if (frameName == f.name) {
            frame = &f;
        }
    }

    namespace fs = std::filesystem;
    const std::string folder = out + "/" + frame->name + "_" + language;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "onemorebite-screenshots: cannot create %s\n", folder.c_str());
        return 1;
    }
    // A store of its own, fresh every time: the pictures never depend on an earlier run.
    if (dataDir.empty()) {
        dataDir = (fs::temp_directory_path() / ("omb-shots-" + std::to_string(getpid()))).string();
    }
    fs::remove_all(dataDir, ec);

    int failed = 0;
    int written = 0;
    {
        ShotSession session;
        ShotSession::Setup setup;
        setup.frameWidth = frame->width;
        setup.frameHeight = frame->height;
        setup.tablet = frame->tablet;
        setup.deviceLanguage = language;
        setup.dataDir = dataDir;
        if (!session.start(setup)) {
            return 1;
        }
        for (const ShotState& state : allStates()) {
            if (!only.empty() && state.name.find(only) == std::string::npos) {
                continue;
            }
            const std::string path = folder + "/" + state.name + ".png";
            const bool reached = state.reach(session);
            if (!reached) {
                std::fprintf(stderr, "onemorebite-screenshots: %s %s: state %s not reached\n",
                             frame->name, language.c_str(), state.name.c_str());
            }
            const bool pictured = reached && session.shot(path);
            if (state.restore) {
                state.restore();
            }
            pictured ? ++written : ++failed;
        }
    }
    fs::remove_all(dataDir, ec);
    std::printf("%s: %d pictures%s\n", folder.c_str(), written,
                failed > 0 ? (", " + std::to_string(failed) + " failed").c_str() : "");
    return failed > 0 ? 1 : 0;
}
