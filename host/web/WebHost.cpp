// The web host: the game in a browser page. The page (page.js) turns the address's
// parameters into the same command line the desktop program takes, mounts the saved store
// from IndexedDB at /save and has the assets preloaded at /assets before main() runs. main()
// starts the application and hands the frame loop to the browser's animation frames; it
// never waits and starts no thread. The mouse and fingers are touches, Escape is the back
// key, and the canvas fills the page with the frame letterboxed into it.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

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
#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/render/Label.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "engine/store/UserStore.h"
#include "engine/ui/ScrollView.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/GameScenes.h"
#include "host/AppFactory.h"
#include "host/DesktopBridge.h"
#include "host/HostOptions.h"
#include "host/ScriptRunner.h"
#include "host/ScrollTarget.h"

namespace fs = std::filesystem;

namespace {

constexpr char kAssetRoot[] = "/assets";
constexpr char kSaveDir[] = "/save";
constexpr char kReportDir[] = "/out";
constexpr char kStoreFileName[] = "UserStore.sqlite";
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
    bool mouseDown = false;
    double lastFrameMs = 0.0;
    FrameTimes times;
    // Size and change time of every file under /save when it was last flushed.
    std::map<std::string, std::pair<uintmax_t, long long>> savedFiles;
};

WebHost& host() {
    static WebHost* instance = new WebHost();
    return *instance;
}

// Window coordinates (CSS pixels of the canvas) to design units, through the letterbox.
engine::Vec2 toDesign(float wx, float wy) {
    WebHost& h = host();
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(h.window, &ww, &wh);
    SDL_GetRendererOutputSize(h.renderer->sdlRenderer(), &ow, &oh);
    engine::Vec2 output(wx * ow / std::max(1, ww), wy * oh / std::max(1, wh));
    return h.view.convertToDesign(h.renderer->outputToFrame(output));
}

engine::KeyCode keyCodeFor(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return engine::KeyCode::BACK;
        case SDLK_RETURN:
            return engine::KeyCode::ENTER;
        case SDLK_SPACE:
            return engine::KeyCode::SPACE;
        case SDLK_LEFT:
            return engine::KeyCode::LEFT;
        case SDLK_RIGHT:
            return engine::KeyCode::RIGHT;
        case SDLK_UP:
            return engine::KeyCode::UP;
        case SDLK_DOWN:
            return engine::KeyCode::DOWN;
        default:
            return engine::KeyCode::OTHER;
    }
}

// The stand-in bridge's questions (the consent) in the browser's own dialogs: confirm() for
// two choices (OK is the first), alert() for a note. The page waits while one is open, as
// the phone's game does behind its dialog.
int browserDialog(const std::string& title, const std::string& message, const std::string& first,
                  const std::string& second) {
    if (second.empty()) {
        EM_ASM({ window.alert(UTF8ToString($0) + "\n\n" + UTF8ToString($1)); }, title.c_str(),
               message.c_str());
        return 0;
    }
    return EM_ASM_INT(
        {
            var text = UTF8ToString($0) + "\n\n" + UTF8ToString($1) +
                       "\n\nOK: " + UTF8ToString($2) + " / Cancel: " + UTF8ToString($3);
            return window.confirm(text) ? 0 : 1;
        },
        title.c_str(), message.c_str(), first.c_str(), second.c_str());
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

void handleEvent(const SDL_Event& e) {
    WebHost& h = host();
    engine::Director& director = engine::Director::getInstance();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                h.mouseDown = true;
                director.injectTouchBegan(0, toDesign(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (h.mouseDown && e.motion.which != SDL_TOUCH_MOUSEID) {
                director.injectTouchMoved(0, toDesign(e.motion.x, e.motion.y));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && h.mouseDown) {
                h.mouseDown = false;
                director.injectTouchEnded(0, toDesign(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            engine::Vec2 p = toDesign(static_cast<float>(mx), static_cast<float>(my));
            if (auto* scroll = scrollViewAt(director.getRunningScene(), p)) {
                scroll->scrollByWheel(static_cast<float>(-e.wheel.y) * kWheelNotchUnits);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 1, wh = 1;
            SDL_GetWindowSize(h.window, &ww, &wh);
            engine::Vec2 p = toDesign(e.tfinger.x * ww, e.tfinger.y * wh);
            int id = 1 + static_cast<int>(e.tfinger.fingerId % 1000);
            if (e.type == SDL_FINGERDOWN) {
                director.injectTouchBegan(id, p);
            } else if (e.type == SDL_FINGERMOTION) {
                director.injectTouchMoved(id, p);
            } else {
                director.injectTouchEnded(id, p);
            }
            break;
        }
        case SDL_KEYDOWN:
            if (e.key.repeat == 0) {
                director.getEventDispatcher()->keyPressed(keyCodeFor(e.key.keysym.sym));
            }
            break;
        case SDL_KEYUP:
            director.getEventDispatcher()->keyReleased(keyCodeFor(e.key.keysym.sym));
            break;
        default:
            break;
    }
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
        SDL_SetWindowSize(h.window, pageWidth, pageHeight);
        h.renderer->present();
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
        handleEvent(e);
    }
    float dt = kFixedDt;
    if (!h.web.fixedStep) {
        dt = h.lastFrameMs > 0.0 ? static_cast<float>((start - h.lastFrameMs) / 1000.0) : kFixedDt;
        dt = std::clamp(dt, 0.0f, kMaxDt);
    }
    h.lastFrameMs = start;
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
    if (drew && h.times.pastSplashMs < 0.0 && !scene.empty() && scene != "splash") {
        h.times.pastSplashMs = end;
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

int start(int argc, char** argv) {
    WebHost& h = host();
    std::vector<const char*> args = takeWebOptions(argc, argv, h.web);
    std::string message;
    switch (parseHostOptions(static_cast<int>(args.size()), args.data(), h.options, message)) {
        case ParseResult::ExitSuccess:
            std::fputs(message.c_str(), stdout);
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
    if (options.dumpStore) {
        std::printf("%s\n", store.dumpJson().c_str());
        return 0;
    }
    if (!options.script.empty()) {
        std::string error;
        if (!h.script.load(options.script, error)) {
            std::fprintf(stderr, "onemorebite: %s\n", error.c_str());
            return 2;
        }
        h.hasScript = true;
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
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

    h.app = createApplication(options);
    // A scripted run takes --consent-answer instead (nobody is there to answer).
    auto* bridge = dynamic_cast<DesktopBridge*>(CommonFunction::getInstance()->getBridge());
    if (bridge != nullptr && !h.hasScript) {
        bridge->setDialog(browserDialog);
    }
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

}  // namespace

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
