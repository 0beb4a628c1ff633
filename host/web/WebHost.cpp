// The web host: the game in a browser page. The page (page.js) turns the address's
// parameters into the same command line the desktop program takes, mounts the saved store
// from IndexedDB at /save and has the assets preloaded at /assets before main() runs. main()
// starts the application and hands the frame loop to the browser's animation frames; it
// never waits and starts no thread. The mouse, fingers, keys and game pads act as on the
// desktop (host/WindowInput), and the canvas fills the page with the frame letterboxed into
// it. Questions, notes and sharing are the page's (WebBridge).
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/platform/AssetPacks.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Label.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "engine/store/UserStore.h"
#include "game/foundation/LocaleManager.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/GameScenes.h"
#include "host/AppFactory.h"
#include "host/DesktopBridge.h"
#include "host/HostOptions.h"
#include "host/KeyBindings.h"
#include "host/ScriptRunner.h"
#include "host/ScrollTarget.h"
#include "host/WindowInput.h"
#include "host/web/WebBridge.h"

namespace fs = std::filesystem;

namespace {

constexpr char kAssetRoot[] = "/assets";
constexpr char kSaveDir[] = "/save";
constexpr char kReportDir[] = "/out";
constexpr char kStoreFileName[] = "UserStore.sqlite";
constexpr char kSoundCatalogue[] = "config/config_sound.json";
constexpr float kFixedDt = 1.0f / 60.0f;
// A longer gap (a hidden tab, a breakpoint) counts as one frame of this length.
constexpr float kMaxDt = 0.1f;

// Options only the page has; the rest are the desktop's.
struct WebOptions {
    // Every frame advances the game by 1/60 s whatever the browser's pace, so that a scripted
    // run matches the desktop's headless run frame for frame.
    bool fixedStep = false;
    // When the script is done, write the store, the timings and the script's failures to
    // /out/ and tell the page (which sends them to the test server).
    bool report = false;
};

// Frame figures for the report: the time each frame's work took (events, script, update,
// drawing) while the game scene ran, and when the page showed the game's first frame (the
// splash: the game runs and takes input from here) and the first frame past the splash (which
// stays its fixed time), counted from the start of the navigation.
struct FrameTimes {
    std::vector<double> workMs;
    std::vector<double> drawnMs;  // the frames that drew (the others found nothing changed)
    double firstFrameMs = -1.0;
    double pastSplashMs = -1.0;
};

struct WebHost {
    HostOptions options;
    WebOptions web;
    std::unique_ptr<engine::Application> app;
    std::unique_ptr<engine::SdlRenderer> renderer;
    engine::View view;
    SDL_Window* window = nullptr;
    ScriptRunner script;
    bool hasScript = false;
    bool reported = false;
    bool inBackground = false;
    std::unique_ptr<WindowInput> input;
    int frames = 0;
    double lastFrameMs = 0.0;
    FrameTimes times;
    // Size and change time of every file under /save when it was last flushed.
    std::map<std::string, std::pair<uintmax_t, long long>> savedFiles;
};

WebHost& host() {
    static WebHost* instance = new WebHost();
    return *instance;
}

void background() {
    WebHost& h = host();
    if (!h.inBackground && h.app) {
        h.inBackground = true;
        h.app->applicationDidEnterBackground();
    }
}

void foreground() {
    WebHost& h = host();
    if (h.inBackground && h.app) {
        h.inBackground = false;
        h.app->applicationWillEnterForeground();
    }
}

// A hidden tab gets no animation frames: the change is handled when the browser reports it,
// not at the next frame, so that going to the background happens before the page sleeps.
EM_BOOL onVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (event->hidden) {
        background();
    } else {
        foreground();
    }
    return EM_FALSE;
}

// The window's input as the desktop takes it (key_bindings: Escape is the back key, Enter
// eats...). SDL's renderer hands mouse events over in frame pixels already (it maps them
// through the letterbox of its logical size) and fingers as a share of the frame.
WindowInput::Geometry webGeometry() {
    WindowInput::Geometry geometry;
    geometry.pointToDesign = [](float x, float y) {
        return host().view.convertToDesign(engine::Vec2(x, y));
    };
    geometry.fingerToDesign = [](float x, float y) {
        const WebHost& h = host();
        return h.view.convertToDesign(engine::Vec2(x * static_cast<float>(h.options.frameWidth),
                                                   y * static_cast<float>(h.options.frameHeight)));
    };
    return geometry;
}

// Keeps the canvas the size of the page (in CSS pixels; SDL scales by the device pixel
// ratio). The frame keeps its size and is letterboxed into the new window.
void fitCanvasToPage() {
    WebHost& h = host();
    int pageWidth = EM_ASM_INT({ return window.innerWidth; });
    int pageHeight = EM_ASM_INT({ return window.innerHeight; });
    int ww = 0, wh = 0;
    SDL_GetWindowSize(h.window, &ww, &wh);
    if (pageWidth > 0 && pageHeight > 0 && (pageWidth != ww || pageHeight != wh)) {
        // A new canvas size clears it: the frame is drawn again this same frame.
        SDL_SetWindowSize(h.window, pageWidth, pageHeight);
        engine::Director::getInstance().setNeedsRedraw();
    }
}

// Sends the store to IndexedDB when a frame wrote to it: any file under /save whose size or
// change time moved since the last flush. The page runs one flush at a time and queues one
// more when asked while a flush is on its way.
void flushSavesIfChanged() {
    WebHost& h = host();
    std::map<std::string, std::pair<uintmax_t, long long>> now;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(kSaveDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) {
            continue;
        }
        uintmax_t size = it->file_size(fileError);
        auto changed = it->last_write_time(fileError).time_since_epoch().count();
        now[it->path().string()] = {size, static_cast<long long>(changed)};
    }
    if (now != h.savedFiles) {
        h.savedFiles = std::move(now);
        EM_ASM({ Module.ombFlushSaves(); });
    }
}

bool writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string statsJson(std::vector<double> sorted) {
    std::sort(sorted.begin(), sorted.end());
    auto at = [&sorted](double q) {
        if (sorted.empty()) {
            return 0.0;
        }
        size_t i = static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[std::min(i, sorted.size() - 1)];
    };
    double sum = 0.0;
    for (double v : sorted) {
        sum += v;
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "{\"frames\": %zu, \"meanMs\": %.3f, \"medianMs\": %.3f, \"p95Ms\": %.3f, "
                  "\"maxMs\": %.3f}",
                  sorted.size(), sorted.empty() ? 0.0 : sum / static_cast<double>(sorted.size()),
                  at(0.5), at(0.95), sorted.empty() ? 0.0 : sorted.back());
    return text;
}

std::string timingJson() {
    const FrameTimes& t = host().times;
    char first[128];
    std::snprintf(first, sizeof first, "{\"firstFrameMs\": %.1f, \"pastSplashMs\": %.1f",
                  t.firstFrameMs, t.pastSplashMs);
    return std::string(first) + ", \"all\": " + statsJson(t.workMs) +
           ", \"drawn\": " + statsJson(t.drawnMs) + "}";
}

// Writes /out/store.json, /out/timing.json and /out/result.json and hands them to the page.
void report() {
    WebHost& h = host();
    std::error_code ec;
    fs::create_directories(kReportDir, ec);
    std::string out = kReportDir;
    bool ok = writeFile(out + "/store.json", engine::UserStore::shared().dumpJson());
    ok = writeFile(out + "/timing.json", timingJson()) && ok;
    char result[128];
    std::snprintf(result, sizeof result, "{\"scriptFailures\": %d}",
                  h.hasScript ? h.script.failures() : 0);
    ok = writeFile(out + "/result.json", result) && ok;
    if (!ok) {
        std::fprintf(stderr, "onemorebite: cannot write the report to %s\n", kReportDir);
    }
    // Drawn now, so that the page can read the canvas in this same task.
    engine::Director::getInstance().drawScene();
    EM_ASM({ Module.ombReport(); });
}

void frame() {
    WebHost& h = host();
    engine::Director& director = engine::Director::getInstance();
    double start = emscripten_get_now();
    fitCanvasToPage();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (h.input->handle(e, h.frames)) {
            continue;
        }
        // SDL resizes the canvas itself when the page does, which clears it.
        if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                          e.window.event == SDL_WINDOWEVENT_RESIZED ||
                                          e.window.event == SDL_WINDOWEVENT_EXPOSED)) {
            director.setNeedsRedraw();
        }
    }
    // A page cannot quit; F11 asks the browser for the full screen.
    h.input->takeQuit();
    if (h.input->takeFullScreen()) {
        EM_ASM({ Module.ombToggleFullScreen(); });
    }
    float dt = kFixedDt;
    if (!h.web.fixedStep) {
        dt = h.lastFrameMs > 0.0 ? static_cast<float>((start - h.lastFrameMs) / 1000.0) : kFixedDt;
        dt = std::clamp(dt, 0.0f, kMaxDt);
    }
    h.lastFrameMs = start;
    ++h.frames;
    if (h.hasScript) {
        h.script.advance(dt);
    }
    uint64_t drawsBefore = director.getDrawCount();
    director.mainLoop(dt);
    flushSavesIfChanged();
    double end = emscripten_get_now();
    bool drew = director.getDrawCount() > drawsBefore;
    std::string scene = gameSceneName(director.getRunningScene());
    if (drew && h.times.firstFrameMs < 0.0) {
        h.times.firstFrameMs = end;
        EM_ASM({ Module.ombFirstFrame($0); }, end);
    }
    // A scene waiting for a later pack of the assets is not past the splash yet.
    if (drew && h.times.pastSplashMs < 0.0 && !scene.empty() && scene != "splash" &&
        scene != "loading") {
        h.times.pastSplashMs = end;
        // The splash draws nothing of its own: the page's loading picture stays until here.
        EM_ASM({ Module.ombPastSplash($0); }, end);
    }
    if (scene == "game") {
        h.times.workMs.push_back(end - start);
        if (drew) {
            h.times.drawnMs.push_back(end - start);
        }
    }
    if (h.web.report && !h.reported && (!h.hasScript || h.script.isDone())) {
        h.reported = true;
        report();
    }
}

// Takes the page's own options out of argv; the rest go to the desktop's parser.
std::vector<const char*> takeWebOptions(int argc, char** argv, WebOptions& web) {
    std::vector<const char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fixed-step") == 0) {
            web.fixedStep = true;
        } else if (std::strcmp(argv[i], "--report") == 0) {
            web.report = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    return rest;
}

// A step of the start, timed by the page (its marks, in the report and the start figures).
void markStep(const char* step) {
    EM_ASM({ Module.ombMark(UTF8ToString($0)); }, step);
}

int start(int argc, char** argv) {
    WebHost& h = host();
    std::vector<const char*> args = takeWebOptions(argc, argv, h.web);
    std::string message;
    switch (parseHostOptions(static_cast<int>(args.size()), args.data(), h.options, message)) {
        case ParseResult::ExitSuccess:
            // --help and --version: the page shows what they print.
            std::fputs(message.c_str(), stdout);
            std::fflush(stdout);
            return 0;
        case ParseResult::ExitFailure:
            std::fprintf(stderr, "%s\n", message.c_str());
            return 2;
        case ParseResult::Run:
            break;
    }
    HostOptions& options = h.options;
    if (options.headless) {
        std::fprintf(stderr, "onemorebite: a page always draws; --headless is for the desktop\n");
        return 2;
    }
    if (!options.deviceLanguage.empty()) {
        engine::Device::setDeviceLanguage(options.deviceLanguage);
    }
    if (!options.country.empty()) {
        engine::Device::setCountryCode(options.country);
    }
    engine::Device::setTablet(options.tablet);

    engine::FileUtils& files = engine::FileUtils::getInstance();
    files.setAssetRoot(kAssetRoot);
    // The page loads the first screens' assets before main() and the later packs after the
    // first frame; a scene that needs one of those waits behind the page's loading screen.
    engine::AssetPacks::setSource([](const std::string& pack) {
        return EM_ASM_INT({ return Module.ombPackReady(UTF8ToString($0)) ? 1 : 0; },
                          pack.c_str()) != 0;
    });
    engine::AssetPacks::setWaitListener(
        [](bool waiting) { EM_ASM({ Module.ombWaiting($0); }, waiting ? 1 : 0); });
    // The saved store is the IndexedDB-backed folder the page mounted; --data-dir only names
    // a folder inside the page's memory (tests).
    std::string dataDir = options.dataDir.empty() ? kSaveDir : options.dataDir;
    if (!engine::FileUtils::createDirectories(dataDir)) {
        std::fprintf(stderr, "onemorebite: cannot create the data directory %s\n", dataDir.c_str());
        return 1;
    }
    files.setWritablePath(dataDir);
    // The page collects the script's shots from the report folder; a shot makes no folder.
    engine::FileUtils::createDirectories(kReportDir);
    engine::UserStore& store = engine::UserStore::shared();
    if (!store.open(files.getWritablePath() + kStoreFileName)) {
        std::fprintf(stderr, "onemorebite: cannot open the store in %s\n", dataDir.c_str());
        return 1;
    }
    markStep("storeOpened");
    if (options.dumpStore) {
        std::printf("%s\n", store.dumpJson().c_str());
        return 0;
    }
    if (h.web.report) {
        // The report and the script's shots go here.
        std::error_code ec;
        fs::create_directories(kReportDir, ec);
    }
    if (!options.script.empty()) {
        std::string error;
        if (!h.script.load(options.script, error)) {
            std::fprintf(stderr, "onemorebite: %s\n", error.c_str());
            return 2;
        }
        h.hasScript = true;
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "onemorebite: SDL cannot start: %s\n", SDL_GetError());
        return 1;
    }
    int pageWidth = EM_ASM_INT({ return window.innerWidth; });
    int pageHeight = EM_ASM_INT({ return window.innerHeight; });
    h.window = SDL_CreateWindow("One More Bite", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                std::max(160, pageWidth), std::max(160, pageHeight),
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (h.window == nullptr) {
        std::fprintf(stderr, "onemorebite: no canvas: %s\n", SDL_GetError());
        return 1;
    }
    h.renderer = engine::SdlRenderer::createForWindow(h.window, options.frameWidth,
                                                      options.frameHeight, false);
    if (!h.renderer) {
        std::fprintf(stderr, "onemorebite: cannot create the renderer\n");
        return 1;
    }

    engine::Director& director = engine::Director::getInstance();
    h.view.setFrameSize(static_cast<float>(options.frameWidth),
                        static_cast<float>(options.frameHeight));
    h.view.setDesignResolutionSize(640, 960,
                                   engine::View::choosePolicy(h.view.getFrameSize(), {640, 960}));
    h.view.setSafeAreaInsets(options.safeInsets[0], options.safeInsets[1], options.safeInsets[2],
                             options.safeInsets[3]);
    director.setView(&h.view);
    director.setRenderer(h.renderer.get());
    engine::Label::setGlyphScale(std::max(h.view.getScaleX(), h.view.getScaleY()));

    // A scripted run takes --consent-answer instead (nobody is there to answer).
    h.app = createApplication(options, [&h](const DesktopBridge::Options& bridge) {
        DesktopBridge::Options web = bridge;
        web.dialogs = !h.hasScript;
        return std::make_unique<WebBridge>(web, h.hasScript);
    });
    h.input = std::make_unique<WindowInput>(webGeometry());
    // Tab and the arrows move the focus ring over the buttons here as on the desktop.
    key_bindings::installFocusRing();
    markStep("rendererReady");
    if (!h.app || !h.app->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "onemorebite: the application did not start\n");
        return 1;
    }
    engine::SceneRegistry& registry = engine::SceneRegistry::getInstance();
    if (!options.scene.empty() && !registry.has(options.scene)) {
        std::fprintf(stderr, "onemorebite: no scene named '%s'\n", options.scene.c_str());
        return 2;
    }
    return 0;
}

const char* webLanguageSuffix() {
    switch (LocaleManager::getInstance()->getLanguage()) {
        case LocaleManager::kJapanese:
            return "ja";
        case LocaleManager::kTraditionalChinese:
            return "zh";
        case LocaleManager::kSimplifiedChinese:
            return "sh";
        default:
            return "en";
    }
}

WebBridge* webBridge() {
    return dynamic_cast<WebBridge*>(CommonFunction::getInstance()->getBridge());
}

}  // namespace

// What the page asks of the game (page.js calls these through Module._omb_*).
extern "C" {

// The running scene's name ("home", "game"...), empty before the first.
EMSCRIPTEN_KEEPALIVE const char* omb_scene_name() {
    static std::string name;
    name = gameSceneName(engine::Director::getInstance().getRunningScene());
    return name.c_str();
}

// The middle of the node named `name` a player could tap now, in design units (y up), in
// two floats of a static buffer; null when the running scene shows no such node.
EMSCRIPTEN_KEEPALIVE const float* omb_node_centre(const char* name) {
    static float centre[2];
    engine::Scene* scene = engine::Director::getInstance().getRunningScene();
    engine::Node* node = scene != nullptr ? key_bindings::touchableNamed(*scene, name) : nullptr;
    if (node == nullptr) {
        return nullptr;
    }
    const engine::Size size = node->getContentSize();
    const engine::Vec2 world =
        node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    centre[0] = world.x;
    centre[1] = world.y;
    return centre;
}

// Whether the script of ?script= has run to its end (1), is running (0) or there is none (-1).
EMSCRIPTEN_KEEPALIVE int omb_script_done() {
    const WebHost& h = host();
    return h.hasScript ? (h.script.isDone() ? 1 : 0) : -1;
}

// The store as one JSON object, as --dump-store prints it (tests).
EMSCRIPTEN_KEEPALIVE const char* omb_store_json() {
    static std::string json;
    json = engine::UserStore::shared().dumpJson();
    return json.c_str();
}

// The play language's table ("ja", "zh", "sh", "en"), for the page's own notices.
EMSCRIPTEN_KEEPALIVE const char* omb_play_language() {
    return host().app ? webLanguageSuffix() : "";
}

// How many of the sound catalogue's files decode here, and how many it names (tests: the
// site's sounds are of a kind the page's mixer plays), as "decoded/named".
EMSCRIPTEN_KEEPALIVE const char* omb_sounds_decoded() {
    static std::string answer;
    rapidjson::Document catalogue;
    const std::string text = engine::FileUtils::getInstance().getStringFromFile(kSoundCatalogue);
    int named = 0, decoded = 0;
    if (!catalogue.Parse(text.c_str()).HasParseError() && catalogue.IsObject()) {
        for (const auto& group : catalogue.GetObject()) {
            if (!group.value.IsArray()) {
                continue;
            }
            for (const auto& entry : group.value.GetArray()) {
                if (entry.IsObject() && entry.HasMember("file") && entry["file"].IsString()) {
                    ++named;
                    decoded += engine::AudioEngine::preload(entry["file"].GetString()) ? 1 : 0;
                }
            }
        }
    }
    answer = std::to_string(decoded) + "/" + std::to_string(named);
    return answer.c_str();
}

// A later pack of the assets is in /assets now: font names are resolved again, since it may
// hold a face that stood in by a smaller copy.
EMSCRIPTEN_KEEPALIVE void omb_pack_arrived() {
    engine::FontResolver::refresh();
}

EMSCRIPTEN_KEEPALIVE void omb_dialog_answered(int id, int choice) {
    if (WebBridge* bridge = webBridge()) {
        bridge->dialogAnswered(id, choice);
    }
}

EMSCRIPTEN_KEEPALIVE void omb_share_done(int shared) {
    if (WebBridge* bridge = webBridge()) {
        bridge->shareDone(shared != 0);
    }
}

}  // extern "C"

int main(int argc, char** argv) {
    int code = start(argc, argv);
    if (code != 0 || host().app == nullptr) {
        EM_ASM({ Module.ombStopped($0); }, code);
        return code;
    }
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibilityChange);
    EM_ASM({ Module.ombStarted(); });
    // The browser calls frame() before each repaint; main() returns to it at once.
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
