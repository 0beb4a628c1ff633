// onemorebite-screenshots: every state of the scenes, on one frame in one language, as pictures,
// as text snapshots and through the layout check.
//
//   onemorebite-screenshots --frame phone|tall|tablet|notched --lang ja|zh-TW|zh-CN|en
//                           [--out DIR] [--snapshots DIR] [--findings FILE]
//                           [--expected-findings FILE] [--only TEXT] [--data-dir DIR]
//
// --out writes DIR/FRAME_LANG/STATE.png, --snapshots DIR/FRAME_LANG/STATE.txt, --findings the
// layout check's findings (one a line: "FRAME_LANG STATE RULE NODE | OTHER"), and
// --expected-findings compares them with that file's lines of this frame and language: a
// finding not in it and a line of it no longer found are both errors. Exits 1 when a state
// could not be reached or written, or the findings differ from those expected. `make
// screenshots` pictures every frame and language into build/screenshots/; `make test` checks
// snapshots and findings (tests/screens/).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli/CommandLine.h"
#include "tools/screenshots/LayoutCheck.h"
#include "tools/screenshots/ShotSession.h"

namespace {

struct Frame {
    const char* name;
    int width;
    int height;
    bool tablet;
    float insets[4];  // top, bottom, left, right, in pixels
};

// A 640 x 960 phone, a tall 1080 x 2340 phone, a 1536 x 2048 tablet and a notched 1125 x 2436
// phone with its unsafe bands at the top and bottom.
constexpr Frame kFrames[] = {
    {"phone", 640, 960, false, {0, 0, 0, 0}},
    {"tall", 1080, 2340, false, {0, 0, 0, 0}},
    {"tablet", 1536, 2048, true, {0, 0, 0, 0}},
    {"notched", 1125, 2436, false, {132, 102, 0, 0}},
};

const char* kLanguages[] = {"ja", "zh-TW", "zh-CN", "en"};

// Every scene's states, in order: the record scene's first, while the store holds no life yet.
// A scene adds its own list here.
std::vector<ShotState> allStates() {
    std::vector<ShotState> states;
    for (auto* list : {&shellSceneShots, &recordSceneShots, &gameSceneShots}) {
        for (ShotState& state : list()) {
            states.push_back(std::move(state));
        }
    }
    return states;
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// The lines of the expected findings that belong to this frame and language.
std::set<std::string> expectedFindings(const std::string& path, const std::string& prefix,
                                       bool& readable) {
    std::set<std::string> lines;
    std::ifstream in(path);
    readable = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix + " ", 0) == 0) {
            lines.insert(line);
        }
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    std::string frameName;
    std::string language;
    std::string out;
    std::string snapshots;
    std::string findingsFile;
    std::string expectedFile;
    std::string only;
    std::string dataDir;
    std::vector<std::string> frameNames;
    for (const Frame& f : kFrames) {
        frameNames.push_back(f.name);
    }
    CLI::App app(
        "Every state of the scenes, on one frame in one language: pictures, text "
        "snapshots and the layout check.",
        "onemorebite-screenshots");
    app.add_option("--frame", frameName,
                   "the screen: phone (640x960), tall (1080x2340), tablet (1536x2048) or "
                   "notched (1125x2436, unsafe 132 top and 102 bottom)")
        ->required()
        ->check(CLI::IsMember(frameNames));
    app.add_option("--lang", language, "the device language")
        ->required()
        ->check(
            CLI::IsMember(std::vector<std::string>(std::begin(kLanguages), std::end(kLanguages))));
    app.add_option("--out", out, "writes OUT/FRAME_LANG/STATE.png")->option_text("DIR");
    app.add_option("--snapshots", snapshots, "writes DIR/FRAME_LANG/STATE.txt")->option_text("DIR");
    app.add_option("--findings", findingsFile, "writes the layout check's findings")
        ->option_text("FILE");
    app.add_option("--expected-findings", expectedFile,
                   "fails unless the findings are exactly this file's lines of the frame and "
                   "language")
        ->option_text("FILE");
    app.add_option("--only", only, "only the states whose name holds TEXT")->option_text("TEXT");
    app.add_option("--data-dir", dataDir, "where the game's store lives while it plays")
        ->option_text("DIR");
    if (int code = tools::parseCommandLine(app, argc, argv); code >= 0) {
        return code;
    }
    if (out.empty() && snapshots.empty() && findingsFile.empty() && expectedFile.empty()) {
        std::fprintf(stderr,
                     "onemorebite-screenshots: nothing to do: give --out, --snapshots, "
                     "--findings or --expected-findings\n");
        return 2;
    }
    const Frame* frame = nullptr;
    for (const Frame& f : kFrames) {
        if (frameName == f.name) {
            frame = &f;
        }
    }
    const std::string folderName = std::string(frame->name) + "_" + language;

    namespace fs = std::filesystem;
    std::error_code ec;
    for (const std::string& root : {out, snapshots}) {
        if (root.empty()) {
            continue;
        }
        fs::create_directories(root + "/" + folderName, ec);
        if (ec) {
            std::fprintf(stderr, "onemorebite-screenshots: cannot create %s/%s\n", root.c_str(),
                         folderName.c_str());
            return 1;
        }
    }
    // A store of its own, fresh every time: nothing depends on an earlier run.
    if (dataDir.empty()) {
        dataDir = (fs::temp_directory_path() / ("omb-shots-" + std::to_string(getpid()))).string();
    }
    fs::remove_all(dataDir, ec);

    int failed = 0;
    int reachedCount = 0;
    std::vector<std::string> findingLines;
    std::vector<std::string> findingDetails;
    std::string textures;
    {
        ShotSession session;
        ShotSession::Setup setup;
        setup.frameWidth = frame->width;
        setup.frameHeight = frame->height;
        setup.tablet = frame->tablet;
        for (int i = 0; i < 4; ++i) {
            setup.safeInsets[i] = frame->insets[i];
        }
        setup.deviceLanguage = language;
        setup.dataDir = dataDir;
        if (!session.start(setup)) {
            return 1;
        }
        for (const ShotState& state : allStates()) {
            const bool chosen = only.empty() || state.name.find(only) != std::string::npos;
            if (!chosen && !state.launch) {
                continue;
            }
            session.settle();  // what the last state asked for reaches it, not this one
            session.beginState();
            const Snapshot::Store before =
                chosen && !snapshots.empty() ? session.storedValues() : Snapshot::Store{};
            bool reached = state.reach(session);
            if (reached) {
                session.settle();
            }
            if (!reached) {
                std::fprintf(stderr, "onemorebite-screenshots: %s %s: state %s not reached\n",
                             frame->name, language.c_str(), state.name.c_str());
            }
            if (!chosen) {
                failed += reached ? 0 : 1;
                continue;
            }
            bool written = reached;
            if (reached && !out.empty()) {
                written = session.shot(out + "/" + folderName + "/" + state.name + ".png");
            }
            if (reached) {
                const ScreenModel model = session.model();
                if (!snapshots.empty()) {
                    Snapshot snapshot;
                    snapshot.title = state.name + ", " + frame->name + " " +
                                     std::to_string(frame->width) + "x" +
                                     std::to_string(frame->height) + ", " + language;
                    snapshot.sounds = session.sounds();
                    snapshot.dialog = session.dialog();
                    snapshot.storeBefore = before;
                    snapshot.storeAfter = session.storedValues();
                    const std::string path =
                        snapshots + "/" + folderName + "/" + state.name + ".txt";
                    if (!writeText(path, snapshot.render(model))) {
                        std::fprintf(stderr, "onemorebite-screenshots: cannot write %s\n",
                                     path.c_str());
                        written = false;
                    }
                }
                for (const LayoutFinding& finding : checkLayout(model)) {
                    findingLines.push_back(folderName + " " + state.name + " " + finding.key());
                    findingDetails.push_back(finding.detail);
                }
            }
            if (state.restore) {
                state.restore();
            }
            written ? ++reachedCount : ++failed;
        }
        for (const auto& [scene, bytes] : session.mostTextureBytes()) {
            char figure[64];
            std::snprintf(figure, sizeof figure, "%s%s %.1f", textures.empty() ? "" : ", ",
                          scene.c_str(), static_cast<double>(bytes) / (1024.0 * 1024.0));
            textures += figure;
        }
    }
    fs::remove_all(dataDir, ec);

    if (!findingsFile.empty()) {
        std::string text;
        for (const std::string& line : findingLines) {
            text += line + "\n";
        }
        if (!writeText(findingsFile, text)) {
            std::fprintf(stderr, "onemorebite-screenshots: cannot write %s\n",
                         findingsFile.c_str());
            ++failed;
        }
    }
    bool findingsDiffer = false;
    if (!expectedFile.empty()) {
        bool readable = false;
        std::set<std::string> expected = expectedFindings(expectedFile, folderName, readable);
        if (!readable) {
            std::fprintf(stderr, "onemorebite-screenshots: cannot read %s\n", expectedFile.c_str());
            return 1;
        }
        std::set<std::string> found;
        for (size_t i = 0; i < findingLines.size(); ++i) {
            const std::string& line = findingLines[i];
            found.insert(line);
            if (expected.count(line) == 0 &&
                (only.empty() || line.find(" " + only) != std::string::npos)) {
                std::fprintf(stderr, "new layout finding: %s  %s\n", line.c_str(),
                             findingDetails[i].c_str());
                findingsDiffer = true;
            }
        }
        for (const std::string& line : expected) {
            if (found.count(line) == 0 && only.empty()) {
                std::fprintf(stderr, "expected layout finding no longer found: %s\n", line.c_str());
                findingsDiffer = true;
            }
        }
        if (findingsDiffer) {
            std::fprintf(stderr,
                         "onemorebite-screenshots: the layout findings of %s differ from %s; "
                         "mend the layout, or after an intended change run `make snapshots`\n",
                         folderName.c_str(), expectedFile.c_str());
        }
    }
    std::printf("%s: %d states%s, %zu layout findings\n", folderName.c_str(), reachedCount,
                failed > 0 ? (", " + std::to_string(failed) + " failed").c_str() : "",
                findingLines.size());
    // Only with every state run: a few leave out the scenes that load most.
    if (only.empty()) {
        std::printf("%s: texture MiB at most, by scene: %s\n", folderName.c_str(),
                    textures.c_str());
    }
    return failed > 0 || findingsDiffer ? 1 : 0;
}
