#include "host/DesktopHost.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/examples/Examples.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Label.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "engine/store/PreferenceFile.h"
#include "engine/store/UserStore.h"
#include "engine/ui/ScrollView.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/GameScenes.h"
#include "game/shell/SplashScene.h"
#include "host/AppFactory.h"
#include "host/DesktopBridge.h"
#include "host/DesktopPreferences.h"
#include "host/DesktopWindow.h"
#include "host/KeyBindings.h"
#include "host/LaunchScreen.h"
#include "host/ScriptRunner.h"
#include "host/ScrollTarget.h"
#include "host/SystemLogs.h"
#include "host/WindowInput.h"

#ifndef OMB_BUILD_ASSET_DIR
#define OMB_BUILD_ASSET_DIR ""
#endif

namespace fs = std::filesystem;

namespace {

constexpr float kFrameDt = 1.0f / 60.0f;
constexpr int kDefaultHeadlessFrames = 60;
const char* kStoreFileName = "UserStore.sqlite";
// The exit code of a start that cannot open a window, like a bad command line: the user has
// to run the program differently.
constexpr int kExitNoDisplay = 2;

// True when SDL may find a display: an X or Wayland session, or a video driver chosen on
// purpose (SDL_VIDEODRIVER, e.g. the offscreen driver of the tests).
bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// The drivers SDL has that open no window anyone can see.
bool isInvisibleVideoDriver(const char* driver) {
    return driver != nullptr &&
           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
            std::strcmp(driver, "evdev") == 0);
}

// True when SDL's driver shows a window, or when it is the one SDL_VIDEODRIVER asked for (the
// tests' offscreen window).
bool realVideoDriverOrChosen(const char* driver) {
    if (driver == nullptr) {
        return false;
    }
    if (!isInvisibleVideoDriver(driver)) {
        return true;
    }
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    return chosen != nullptr && SDL_strcasecmp(chosen, driver) == 0;
}

// "DISPLAY=:250 cannot be reached": what the environment named, for the message.
std::string namedDisplays() {
    std::string text;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            text += (text.empty() ? "" : ", ") + std::string(name) + "=" + value;
        }
    }
    return text.empty() ? "none is named" : text + " cannot be reached";
}

// Makes the data directory and its parents; false with the system's reason when it cannot.
bool createDataDirectory(const std::string& path, std::string& reason) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) {
        reason = ec ? ec.message() : std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

// Makes the state directory (its last folder private, as the XDG rules ask) and moves the
// window's place there from the data directory, where earlier versions kept it. False when
// the folder cannot be made: the window then opens centred and its place is not kept.
bool prepareStateDirectory(const std::string& stateDir, const std::string& dataDir) {
    std::error_code ec;
    const bool existed = fs::is_directory(stateDir, ec);
    if (std::string reason; !createDataDirectory(stateDir, reason)) {
        engine::log("window: cannot create %s: %s", stateDir.c_str(), reason.c_str());
        return false;
    }
    if (!existed) {
        fs::permissions(stateDir, fs::perms::owner_all, ec);
    }
    desktop_window::moveOldPlacement(dataDir, stateDir);
    return true;
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// "UTC+09:00": the zone of a --clock, named by its offset.
std::string formatZone(int offsetSeconds) {
    if (offsetSeconds == 0) {
        return "UTC";
    }
    const int minutes = std::abs(offsetSeconds) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

// The parts of the host both loops share.
struct HostState {
    const HostOptions& options;
    std::unique_ptr<engine::Application> app;
    std::unique_ptr<engine::SdlRenderer> renderer;
    engine::View view;
    ScriptRunner script;
    bool hasScript = false;
    int frames = 0;
    double gameTime = 0.0;
    bool inBackground = false;
    // The stand-in for the phone's Java part, whose answers come from a worker thread.
    DesktopBridge* bridge = nullptr;
    // With --clock (or while recording) the game reads this clock, which starts at the given
    // time and moves with the game's frames; otherwise the machine's.
    engine::TestClock gameClock;
    bool steppedClock = false;

    explicit HostState(const HostOptions& o) : options(o) {}
    // Puts the game on the stepped clock when the options name a start; before the game starts.
    void startClock() {
        if (options.clockMillis) {
            gameClock.setMillis(*options.clockMillis);
            gameClock.setZone(options.clockUtcOffsetSeconds,
                              formatZone(options.clockUtcOffsetSeconds));
            engine::Clock::setCurrent(&gameClock);
            steppedClock = true;
        }
    }
    ~HostState() {
        if (steppedClock) {
            engine::Clock::setCurrent(nullptr);
        }
    }
    HostState(const HostState&) = delete;
    HostState& operator=(const HostState&) = delete;

    // True once every limit given has been reached.
    bool finished() const {
        engine::Director& director = engine::Director::getInstance();
        if (director.isEnding()) {
            return true;
        }
        bool scriptDone = !hasScript || script.isDone();
        bool framesDone = options.frames < 0 || frames >= options.frames;
        bool secondsDone = options.seconds < 0 || gameTime + 1e-6 >= options.seconds;
        if (options.frames < 0 && options.seconds < 0) {
            if (hasScript) {
                return scriptDone;
            }
            return options.headless && frames >= kDefaultHeadlessFrames;
        }
        return scriptDone && framesDone && secondsDone;
    }

    void step(float dt) {
        // Headless frames run faster than the clock: an answer the bridge sent must be queued
        // before the next frame, or a script could outrun it.
        if (options.headless && bridge != nullptr) {
            bridge->waitForCallbacks();
        }
        if (hasScript) {
            script.advance(dt);
            if (std::optional<bool> focused = script.takeFocusChange()) {
                *focused ? foreground() : background();
            }
        }
        engine::Director::getInstance().mainLoop(dt);
        ++frames;
        gameTime += dt;
        if (steppedClock) {
            // From the start, not by adding each frame's rounded milliseconds.
            gameClock.setMillis(*options.clockMillis + std::llround(gameTime * 1000.0));
        }
    }

    void background() {
        if (!inBackground && app) {
            inBackground = true;
            app->applicationDidEnterBackground();
        }
    }
    void foreground() {
        if (inBackground && app) {
            inBackground = false;
            app->applicationWillEnterForeground();
        }
    }
};

int finish(HostState& host) {
    engine::Director& director = engine::Director::getInstance();
    int code = 0;
    if (!host.options.screenshot.empty()) {
        std::string reason;
        if (!writeFrame(host.options.screenshot, reason)) {
            std::fprintf(stderr, "onemorebite: cannot write the screenshot %s: %s\n",
                         host.options.screenshot.c_str(), reason.c_str());
            code = 1;
        }
    }
    if (host.hasScript && host.script.failures() > 0) {
        std::fprintf(stderr, "onemorebite: %d script command(s) failed\n", host.script.failures());
        code = 1;
    }
    director.reset();
    director.setRenderer(nullptr);
    director.setView(nullptr);
    host.app.reset();
    shutDownApplicationServices();
    host.renderer.reset();
    return code;
}

// Without a window there is no input to record: a recording holds the seed and the length.
int runHeadless(HostState& host, InputRecorder* recorder) {
    while (!host.finished()) {
        host.step(kFrameDt);
    }
    if (recorder != nullptr) {
        recorder->finish(host.frames);
    }
    return finish(host);
}

// `startFullScreen`: the window goes full screen once it is on screen (a bare X server
// drops a move asked of a window it has not shown yet).
int runWindowed(HostState& host, SDL_Window* window, InputRecorder* recorder,
                bool startFullScreen) {
    engine::Director& director = engine::Director::getInstance();
    WindowInput::Geometry geometry;
    // The renderer's logical size makes SDL hand mouse and finger events over in frame
    // pixels already (through the letterbox, at any window size): only the frame-to-design
    // step is left. Mapping them through the window again put clicks off wherever the window
    // is not exactly the frame's size.
    geometry.pointToDesign = [&host](float x, float y) {
        return host.view.convertToDesign(engine::Vec2(x, y));
    };
    geometry.fingerToDesign = [&host](float x, float y) {
        return host.view.convertToDesign(
            engine::Vec2(x * static_cast<float>(host.options.frameWidth),
                         y * static_cast<float>(host.options.frameHeight)));
    };
    geometry.windowToDesign = [&host, window](float wx, float wy) {
        int ww = 1, wh = 1, ow = 1, oh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(host.renderer->sdlRenderer(), &ow, &oh);
        const engine::Vec2 output(wx * ow / std::max(1, ww), wy * oh / std::max(1, wh));
        return host.view.convertToDesign(host.renderer->outputToFrame(output));
    };
    WindowInput input(std::move(geometry), recorder);
    // A recorded or scripted session steps by the fixed frame time whatever a frame really
    // took, paced to 60 frames a second, so that its replay sees every input on the same frame.
    const bool fixedStep = recorder != nullptr || host.hasScript;
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    bool quit = false;
    while (!quit && !host.finished()) {
        bool presentAgain = false;
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            if (input.handle(e, host.frames)) {
                continue;
            }
            switch (e.type) {
                case SDL_QUIT:
                    quit = true;
                    break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                        case SDL_WINDOWEVENT_MINIMIZED:
                            // The game goes to the background: a replay must do so too.
                            if (!host.inBackground && recorder != nullptr) {
                                recorder->add(host.frames, "focus out");
                            }
                            host.background();
                            break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                        case SDL_WINDOWEVENT_RESTORED:
                            if (host.inBackground && recorder != nullptr) {
                                recorder->add(host.frames, "focus in");
                            }
                            host.foreground();
                            presentAgain = true;
                            break;
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            desktop_window::notePlacement(window);
                            presentAgain = true;
                            break;
                        case SDL_WINDOWEVENT_EXPOSED:
                            presentAgain = true;
                            break;
                        case SDL_WINDOWEVENT_MOVED:
                            desktop_window::notePlacement(window);
                            break;
                        default:
                            break;
                    }
                    break;
                default:
                    break;
            }
        }
        if (input.takeFullScreen()) {
            desktop_window::toggleFullScreen(window);
        }
        if (startFullScreen && host.frames > 0) {
            startFullScreen = false;
            if (!desktop_window::isFullScreen(window)) {
                desktop_window::toggleFullScreen(window);
            }
        }
        quit = quit || input.takeQuit();
        if (quit) {
            break;
        }
        Uint64 now = SDL_GetPerformanceCounter();
        float dt = static_cast<float>((now - last) / frequency);
        last = now;
        dt = fixedStep ? kFrameDt : std::clamp(dt, 0.0f, 0.1f);
        uint64_t drawsBefore = director.getDrawCount();
        host.step(dt);
        desktop_window::updateTitle(window);
        if (host.hasScript && host.script.takeFullScreenToggle()) {
            desktop_window::toggleFullScreen(window);
        }
        if (presentAgain && director.getDrawCount() == drawsBefore) {
            // The window keeps no copy of the frame: it is drawn again.
            director.drawScene();
        }
        if (fixedStep) {
            // Wait out the rest of the frame's sixtieth of a second.
            const double spent = (SDL_GetPerformanceCounter() - last) / frequency;
            if (spent < kFrameDt) {
                SDL_Delay(static_cast<Uint32>((kFrameDt - spent) * 1000.0));
            }
        } else if (director.getDrawCount() == drawsBefore) {
            // Nothing changed: no redraw, and no busy loop either.
            SDL_WaitEventTimeout(nullptr, 15);
        }
    }
    if (recorder != nullptr) {
        recorder->finish(host.frames);
    }
    return finish(host);
}

// With OMB_STORE_WRITE_LOG naming a file, every durable store write is appended to it as one
// line of the store dump's form, with one write call each: the crash-consistency test kills
// the game at random points and checks that each line it finds survived.
void logStoreWrites(engine::UserStore& store) {
    const char* path = std::getenv("OMB_STORE_WRITE_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "onemorebite: cannot write %s\n", path);
        return;
    }
    store.setWriteObserver([fd](const std::string&, const std::string& line) {
        std::string withEnd = line + "\n";
        ssize_t written = ::write(fd, withEnd.data(), withEnd.size());
        (void)written;
    });
}

}  // namespace

std::vector<std::string> knownSceneNames() {
    // The game's own scenes; the framework's examples stay reachable by name but are not
    // offered to players.
    registerGameScenes();
    return engine::SceneRegistry::getInstance().names();
}

std::string findAssetRoot() {
    // A laid-out asset root has the generated pictures; the source assets/ folder of a checkout
    // does not, so it is only the last resort.
    for (const char* candidate : {"assets", "../assets"}) {
        if (isDirectory(std::string(candidate) + "/artworks")) {
            return absolute(candidate);
        }
    }
    // An installed program keeps its assets in ../share/games/onemorebite/assets beside its
    // games/ folder (or, as installed before, ../share/onemorebite/assets).
    if (char* base = SDL_GetBasePath()) {
        const std::string prefix = std::string(base) + "../share/";
        SDL_free(base);
        for (const char* place : {"games/onemorebite/assets", "onemorebite/assets"}) {
            if (isDirectory(prefix + place + "/artworks")) {
                return absolute(prefix + place);
            }
        }
    }
    std::string built = OMB_BUILD_ASSET_DIR;
    if (!built.empty() && isDirectory(built)) {
        return built;
    }
    for (const char* candidate : {"assets", "../assets"}) {
        if (isDirectory(candidate)) {
            return absolute(candidate);
        }
    }
    return absolute("assets");
}

std::string xdgDirectory(const char* xdgValue, const char* home, const std::string& underHome) {
    if (xdgValue != nullptr && *xdgValue == '/') {
        return std::string(xdgValue) + "/onemorebite";
    }
    // A relative HOME is taken from the working directory, so that the store's path is a full
    // one whatever HOME says ("file::memory:?" included).
    if (home != nullptr && *home != '\0') {
        return absolute(std::string(home) + "/" + underHome + "/onemorebite");
    }
    return "";
}

std::string dataDirectoryFor(const HostOptions& options) {
    if (!options.dataDir.empty()) {
        return absolute(options.dataDir);
    }
    const std::string dir =
        xdgDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), ".local/share");
    return dir.empty() ? absolute(".onemorebite") : dir;
}

std::string stateDirectoryFor(const HostOptions& options) {
    if (!options.dataDir.empty()) {
        return absolute(options.dataDir);
    }
    const std::string dir =
        xdgDirectory(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), ".local/state");
    return dir.empty() ? dataDirectoryFor(options) : dir;
}

std::string configDirectoryFor(const HostOptions& options) {
    if (!options.dataDir.empty()) {
        return absolute(options.dataDir);
    }
    const std::string dir =
        xdgDirectory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), ".config");
    return dir.empty() ? dataDirectoryFor(options) : dir;
}

namespace {

// The options a replay of this session must be given again.
std::string replayOptions(const HostOptions& o) {
    std::string text =
        " --frame-size " + std::to_string(o.frameWidth) + "x" + std::to_string(o.frameHeight);
    if (o.tablet) {
        text += " --tablet";
    }
    const float* in = o.safeInsets;
    if (in[0] != 0 || in[1] != 0 || in[2] != 0 || in[3] != 0) {
        text += " --safe-insets " + scriptNumber(in[0]) + "," + scriptNumber(in[1]) + "," +
                scriptNumber(in[2]) + "," + scriptNumber(in[3]);
    }
    // The device's language and country as the session saw them, given or read from the
    // environment: a Japanese desktop's session replays in Japanese anywhere.
    std::string language = o.deviceLanguage;
    if (language.empty() && !engine::Device::getRawLanguageCode().empty()) {
        language = engine::Device::getRawLanguageCode();
        if (!engine::Device::getLanguageRegion().empty()) {
            language += "-" + engine::Device::getLanguageRegion();
        }
    }
    if (!language.empty()) {
        text += " --device-language " + language;
    }
    const std::string country = o.country.empty() ? engine::Device::getCountryCode() : o.country;
    if (!country.empty()) {
        text += " --country " + country;
    }
    if (!o.scene.empty()) {
        text += " --scene " + o.scene;
    }
    if (!o.renderer.empty()) {
        text += " --renderer " + o.renderer;
    }
    if (o.clockMillis) {
        text += " --clock " + formatClockOption(*o.clockMillis, o.clockUtcOffsetSeconds);
    }
    return text;
}

}  // namespace

int runDesktopHost(const HostOptions& given) {
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which every save
    // reports like a full disk, instead of the signal ending the game mid-save.
    std::signal(SIGXFSZ, SIG_IGN);
    // A replay's seed (or a recording's) joins the options the game starts with.
    HostOptions options = given;
    engine::setVerboseLogging(options.verbose);
    if (!options.headless) {
        quietSystemLibraries(options.verbose);
    }
    // Device facts first: the application reads them while it starts.
    if (!options.deviceLanguage.empty()) {
        engine::Device::setDeviceLanguage(options.deviceLanguage);
    }
    if (!options.country.empty()) {
        engine::Device::setCountryCode(options.country);
    }
    engine::Device::setTablet(options.tablet);

    // The environment is changed only here, before any other thread reads it (fontconfig's
    // below); the window's renderer then finds the variable already set.
    if (!options.headless) {
        engine::SdlRenderer::capCpuRasterizerThreads();
    }
    // Fontconfig starts on the side while the store opens and the window and renderer are
    // made, and the sound library is opened where sounds will play; it is done before the
    // application starts, whose labels use it on this thread.
    std::thread fontWarmUp([headless = options.headless] {
        engine::FontResolver::warmUp();
        if (!headless) {
            engine::AudioEngine::openSoundLibrary();
        }
    });
    struct Joined {
        std::thread& thread;
        void wait() {
            if (thread.joinable()) {
                thread.join();
            }
        }
        ~Joined() { wait(); }
    } joinFontWarmUp{fontWarmUp};

    // A scene nobody registered is refused before anything is written.
    registerGameScenes();
    engine::examples::registerExamples();
    engine::SceneRegistry& registry = engine::SceneRegistry::getInstance();
    if (!options.scene.empty() && !registry.has(options.scene)) {
        std::string names;
        for (const std::string& n : knownSceneNames()) {
            names += (names.empty() ? "" : ", ") + n;
        }
        std::fprintf(stderr, "onemorebite: no scene named '%s' (known: %s)\n",
                     options.scene.c_str(), names.c_str());
        return 2;
    }

    engine::FileUtils& files = engine::FileUtils::getInstance();
    files.setAssetRoot(findAssetRoot());
    std::string dataDir = dataDirectoryFor(options);
    const std::string stateDir = stateDirectoryFor(options);
    engine::UserStore& store = engine::UserStore::shared();
    const std::string storePath = dataDir + "/" + kStoreFileName;
    // A dump reads saves; it never makes a store where there was none.
    if (options.dumpStore && !fs::exists(storePath)) {
        std::fprintf(stderr, "onemorebite: no saves in %s (%s: %s)\n", dataDir.c_str(),
                     storePath.c_str(), std::strerror(ENOENT));
        return 1;
    }
    if (std::string reason; !createDataDirectory(dataDir, reason)) {
        std::fprintf(stderr, "onemorebite: cannot create the data directory %s: %s\n",
                     dataDir.c_str(), reason.c_str());
        return 1;
    }
    files.setWritablePath(dataDir);

    HostState host(options);
    engine::Director& director = engine::Director::getInstance();
    // Whatever way the host ends, nothing loads into the renderer once it is gone.
    struct RendererLeft {
        HostState& host;
        ~RendererLeft() {
            engine::Director::getInstance().setRenderer(nullptr);
            host.renderer.reset();
        }
    } rendererLeft{host};
    // Headless, drawing needs nothing of the store: the renderer comes first, and the pictures
    // every start shows decode on the workers while the store opens and the game starts.
    if (options.headless && !options.dumpStore) {
        engine::AudioEngine::useNullBackend();
        if (SDL_Init(0) != 0) {
            std::fprintf(stderr, "onemorebite: SDL cannot start: %s\n", SDL_GetError());
            return 1;
        }
        host.renderer =
            engine::SdlRenderer::createOffscreen(options.frameWidth, options.frameHeight);
        if (host.renderer) {
            director.setRenderer(host.renderer.get());
            SplashScene::prefetchCommonAtlases();
        }
    }
    if (!store.open(files.getWritablePath() + kStoreFileName)) {
        std::fprintf(stderr, "onemorebite: cannot open the store %s (%s)\n", storePath.c_str(),
                     store.lastOpenReason().c_str());
        if (store.lastOpenError() == engine::UserStore::OpenError::Locked) {
            const char* text =
                "Another copy of One More Bite is already playing with these saves. Close it "
                "first, or play this one with other saves (--data-dir).";
            std::fprintf(stderr, "onemorebite: another copy of the game is using %s\n",
                         dataDir.c_str());
            // Started from a desktop menu, nobody reads standard error: say it in a window too.
            if (!options.headless && displayAvailable()) {
                SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "One More Bite", text, nullptr);
            }
        }
        return 1;
    }
    logStoreWrites(store);
    if (options.dumpStore) {
        std::printf("%s\n", store.dumpJson().c_str());
        store.close();
        return 0;
    }
    // The settings, before the game reads any. They live as long as the game's managers that
    // keep a reference to them, to the process's end.
    static engine::PreferenceFile preferences;
    desktop_preferences::open(preferences, configDirectoryFor(options), store);
    engine::SettingsStore::setShared(&preferences);

    if (host.renderer) {
        // The pictures of the language the game will start in, and the textures of those whose
        // memory is ready, so that they decode too.
        SplashScene::prefetchLanguageAtlases();
        engine::TextureCache::getInstance().continueLoads();
    }
    if (!options.script.empty()) {
        std::string error;
        if (!host.script.load(options.script, error)) {
            std::fprintf(stderr, "onemorebite: %s\n", error.c_str());
            store.close();
            return 2;
        }
        host.hasScript = true;
        if (!options.seed) {
            options.seed = host.script.seed();
        }
    }
    std::ofstream recordFile;
    std::unique_ptr<InputRecorder> recorder;
    if (!options.record.empty()) {
        recordFile.open(options.record, std::ios::binary | std::ios::trunc);
        if (!recordFile) {
            std::fprintf(stderr, "onemorebite: cannot write the replay %s: %s\n",
                         options.record.c_str(), std::strerror(errno));
            store.close();
            return 1;
        }
        if (!options.seed) {
            options.seed = std::random_device{}();
        }
        // The time of day decides the timed bonus and the revive: a recording starts its own
        // clock at the machine's time and writes it down, so the replay lives the same hours.
        if (!options.clockMillis) {
            const engine::Clock& machine = engine::Clock::current();
            options.clockMillis = machine.nowMillis();
            options.clockUtcOffsetSeconds = machine.utcOffsetSeconds(machine.nowSeconds());
        }
        recorder =
            std::make_unique<InputRecorder>(recordFile, *options.seed, replayOptions(options));
    }

    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_Window* window = nullptr;
    bool startFullScreen = false;
    if (options.headless) {
        // Made before the store opened.
    } else {
        if (!displayAvailable()) {
            std::fprintf(stderr,
                         "onemorebite: no display to open a window on (neither DISPLAY nor "
                         "WAYLAND_DISPLAY is set)\nrun with --headless to play without a "
                         "window\n");
            store.close();
            return kExitNoDisplay;
        }
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr,
                         "onemorebite: cannot open a window: %s\nrun with --headless to play "
                         "without a window\n",
                         SDL_GetError());
            store.close();
            return kExitNoDisplay;
        }
        // A display that is named but cannot be reached (no server at DISPLAY, a stale
        // WAYLAND_DISPLAY) makes SDL fall back to a driver that shows nothing; the game would
        // then play unseen. Only a driver chosen on purpose may be one of those.
        if (!realVideoDriverOrChosen(SDL_GetCurrentVideoDriver())) {
            std::fprintf(stderr,
                         "onemorebite: no display to open a window on (%s)\nrun with "
                         "--headless to play without a window\n",
                         namedDisplays().c_str());
            SDL_Quit();
            store.close();
            return kExitNoDisplay;
        }
        // Game pads are welcome, not needed: they come and go as SDL announces them.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            engine::logVerbose("no game pads: %s", SDL_GetError());
        }
        // The window starts at the frame's shape, as large as fits the screen.
        SDL_Rect usable{0, 0, 1280, 1024};
        SDL_GetDisplayUsableBounds(0, &usable);
        float fit =
            std::min(0.9f * usable.w / options.frameWidth, 0.9f * usable.h / options.frameHeight);
        fit = std::min(fit, 1.0f);
        int ww = std::max(160, static_cast<int>(options.frameWidth * fit));
        int wh = std::max(160, static_cast<int>(options.frameHeight * fit));
        int wx = SDL_WINDOWPOS_CENTERED, wy = SDL_WINDOWPOS_CENTERED;
        bool wasFullScreen = false;
        if (prepareStateDirectory(stateDir, dataDir)) {
            desktop_window::restorePlacement(stateDir, wx, wy, ww, wh, &wasFullScreen);
        }
        window = SDL_CreateWindow("One More Bite", wx, wy, ww, wh,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window == nullptr) {
            std::fprintf(stderr, "onemorebite: cannot open a window: %s\n(try --headless)\n",
                         SDL_GetError());
            SDL_Quit();
            return 1;
        }
        // The plain window's place is what is remembered while it is full screen.
        desktop_window::notePlacement(window);
        startFullScreen = options.fullScreen || wasFullScreen;
        host.renderer = engine::SdlRenderer::createForWindow(
            window, options.frameWidth, options.frameHeight, true,
            options.renderer == "gl"         ? engine::SdlRenderer::WindowBackend::ACCELERATED
            : options.renderer == "software" ? engine::SdlRenderer::WindowBackend::SOFTWARE
                                             : engine::SdlRenderer::backendFromEnvironment());
    }
    if (!host.renderer) {
        std::fprintf(stderr, "onemorebite: cannot create the renderer\n");
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
        return 1;
    }

    engine::TextureCache::getInstance().continueLoads();
    host.view.setFrameSize(static_cast<float>(options.frameWidth),
                           static_cast<float>(options.frameHeight));
    host.view.setDesignResolutionSize(
        640, 960, engine::View::choosePolicy(host.view.getFrameSize(), {640, 960}));
    host.view.setSafeAreaInsets(options.safeInsets[0], options.safeInsets[1], options.safeInsets[2],
                                options.safeInsets[3]);
    director.setView(&host.view);
    director.setRenderer(host.renderer.get());

    // Text is rendered at the view's scale so that it stays sharp on large frames.
    engine::Label::setGlyphScale(std::max(host.view.getScaleX(), host.view.getScaleY()));
    joinFontWarmUp.wait();
    host.startClock();
    host.app = createApplication(options);
    key_bindings::installFocusRing();
    host.bridge = dynamic_cast<DesktopBridge*>(CommonFunction::getInstance()->getBridge());
    if (host.bridge != nullptr) {
        host.bridge->setParentWindow(window);
        // A replay's dialogs and clipboard answer as the session's did; a recording keeps
        // what they answered.
        if (host.hasScript) {
            host.bridge->setRecordedAnswers(host.script.answers());
        }
        if (recorder != nullptr) {
            InputRecorder* r = recorder.get();
            host.bridge->setAnswerRecorder(
                [r, &host](const std::string& kind, const std::string& value) {
                    r->add(host.frames, "answer " + kind + " " + value);
                });
        }
    }
    int code = 0;
    if (!host.app || !host.app->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "onemorebite: the application did not start\n");
        code = 1;
    } else {
        launch_screen::install();
    }
    if (code == 0) {
        if (window != nullptr) {
            desktop_window::setIcon(window);
        }
        code = options.headless ? runHeadless(host, recorder.get())
                                : runWindowed(host, window, recorder.get(), startFullScreen);
        // A replay that could not be written in full (a full disk, /dev/full) is no replay.
        if (recorder != nullptr) {
            recordFile.close();
            if (recordFile.fail()) {
                std::fprintf(stderr, "onemorebite: cannot write the replay %s\n",
                             options.record.c_str());
                code = code != 0 ? code : 1;
            }
        }
        desktop_window::savePlacement(stateDir, window);
    } else {
        finish(host);
    }
    store.close();
    if (window != nullptr) {
        desktop_window::forgetWindow(window);
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
    return code;
}
