/*
 * Runs the game in-process for the screenshot tool, with a test clock, a null audio backend, an
 * offscreen renderer and its own store in place of the real ones. start() sets these up before it
 * launches the application, and the destructor takes them down again. Between the two, run(),
 * wait() and tap() drive the Director, while hooks collect sounds and dialog texts that the
 * accessors hand out. The renderer is attached to the Director only while drawing is on, so frames
 * normally pass undrawn.
 */
#include "tools/screenshots/ShotSession.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "engine/audio/AudioEngine.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Label.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/ConsentScene.h"
#include "game/shell/GameScenes.h"
#include "game/shell/GameServicesSdk.h"
#include "host/AppFactory.h"
#include "host/DesktopBridge.h"
#include "host/DesktopGameServicesSdk.h"
#include "host/HostOptions.h"

#ifndef OMB_BUILD_ASSET_DIR
#define OMB_BUILD_ASSET_DIR ""
#endif

namespace {

constexpr float kDesignWidth = 640.0f;
constexpr float kDesignHeight = 960.0f;
const char* kStoreFileName = "UserStore.sqlite";

// Depth first, the node before its children, and the first match wins. A hidden node cuts off its
// whole subtree, even children that are themselves visible. With children A (holding an X) and a
// second X after it, the X inside A is returned. The starting node's own name is not compared.
engine::Node* findVisible(engine::Node* node, const std::string& name) {
    for (engine::Node* child : node->getChildren()) {
        if (!child->isVisible()) {
            continue;
        }
        if (child->getName() == name) {
            return child;
        }
        if (engine::Node* found = findVisible(child, name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

// The order matters: the Director lets go of the scenes, then of renderer_ and view_, which it
// holds by plain pointer, before the application and the renderer are destroyed. SDL_Quit comes
// last, after the renderer that was made with SDL.
ShotSession::~ShotSession() {
    if (!started_) {
        return;
    }
    engine::Director& director = engine::Director::getInstance();
    director.reset();
    director.setRenderer(nullptr);
    director.setView(nullptr);
    app_.reset();
    shutDownApplicationServices();
    renderer_.reset();
    // The observer captures this session, so it must not outlive it.
    engine::AudioEngine::setPlayObserver({});
    engine::UserStore::shared().close();
    engine::Clock::setCurrent(nullptr);
    SDL_Quit();
}

// Device settings, clock, store and audio are in place before the application is created, so the
// launch already sees this setup's language, country and date.
bool ShotSession::start(const Setup& setup) {
    setup_ = setup;
    if (!engine::Device::setDeviceLanguage(setup.deviceLanguage)) {
        std::fprintf(stderr, "screenshots: not a device language: %s\n",
                     setup.deviceLanguage.c_str());
        return false;
    }
    engine::Device::setTablet(setup.tablet);
    engine::Device::setCountryCode(setup.country);
    clock_.setLocal(kYear, kMonth, kDay, kHour);
    engine::Clock::setCurrent(&clock_);

    engine::FileUtils& files = engine::FileUtils::getInstance();
    files.setAssetRoot(OMB_BUILD_ASSET_DIR);
    if (!engine::FileUtils::createDirectories(setup.dataDir)) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", setup.dataDir.c_str());
        return false;
    }
    files.setWritablePath(setup.dataDir);
    if (!engine::UserStore::shared().open(files.getWritablePath() + kStoreFileName)) {
        std::fprintf(stderr, "screenshots: cannot open the store in %s\n", setup.dataDir.c_str());
        return false;
    }

    engine::AudioEngine::useNullBackend();
    // Each play request is noted in order, repeats included, so a sound played twice is listed
    // twice.
    engine::AudioEngine::setPlayObserver([this](const std::string& file, bool loop) {
        sounds_.push_back({file, loop});
    });
    // With no flags SDL starts none of its optional subsystems, such as video or audio.
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "screenshots: SDL cannot start: %s\n", SDL_GetError());
        return false;
    }
    // From here on a failing start just returns: the destructor does the undoing, and copes with a
    // renderer or application that was never made.
    started_ = true;
    renderer_ = engine::SdlRenderer::createOffscreen(setup.frameWidth, setup.frameHeight);
    if (!renderer_) {
        std::fprintf(stderr, "screenshots: cannot create the renderer\n");
        return false;
    }
    view_.setFrameSize(static_cast<float>(setup.frameWidth), static_cast<float>(setup.frameHeight));
    view_.setDesignResolutionSize(
        kDesignWidth, kDesignHeight,
        engine::View::choosePolicy(view_.getFrameSize(), {kDesignWidth, kDesignHeight}));
    view_.setSafeAreaInsets(setup.safeInsets[0], setup.safeInsets[1], setup.safeInsets[2],
                            setup.safeInsets[3]);
    engine::Director& director = engine::Director::getInstance();
    director.setView(&view_);
    // One scale serves both directions, so the larger is taken: 1.5 across and 2.0 down give 2.0.
    engine::Label::setGlyphScale(std::max(view_.getScaleX(), view_.getScaleY()));

    HostOptions options;
    options.headless = true;
    options.frameWidth = setup.frameWidth;
    options.frameHeight = setup.frameHeight;
    options.tablet = setup.tablet;
    options.seed = setup.seed;
    for (int i = 0; i < 4; ++i) {
        options.safeInsets[i] = setup.safeInsets[i];
    }
    options.country = setup.country;
    app_ = createApplication(options);
    // Native dialogs are noted and left unanswered: the consent question waits on screen, as it
    // does until the player answers.
    if (auto* bridge = dynamic_cast<DesktopBridge*>(CommonFunction::getInstance()->getBridge())) {
        // Set before applicationDidFinishLaunching, so that a dialog asked for during the launch
        // is caught too.
        bridge->setDialog([this](const std::string& title, const std::string& message,
                                 const std::string& first, const std::string& second) {
            // A new dialog replaces the last one. There are always four entries, even if some are
            // empty texts, so an empty list means that no dialog was asked for.
            dialog_ = {title, message, first, second};
            return DesktopBridge::kDismissed;
        });
    }
    if (!app_ || !app_->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "screenshots: the application did not start\n");
        return false;
    }
    // The splash scene is on screen; its first frame (and the consent question) is the first
    // state's to run.
    return true;
}

bool ShotSession::answerConsent(bool granted) {
    auto* consent = dynamic_cast<ConsentScene*>(engine::Director::getInstance().getRunningScene());
    if (consent == nullptr) {
        std::fprintf(stderr, "screenshots: no consent question on screen\n");
        return false;
    }
    // The hook dismissed the native dialog without an answer, so the result is given straight to
    // the scene. The frame that follows does not move the wall clock; only wait() does.
    consent->onUserConsentResult(granted);
    engine::Director::getInstance().mainLoop(engine::Director::kDefaultDt);
    noteTextures();
    return true;
}

// The texture peaks are kept, as they cover the whole session. Music started in an earlier state
// is not listed again unless it is played anew.
void ShotSession::beginState() {
    clock_.setLocal(kYear, kMonth, kDay, kHour);
    sounds_.clear();
    dialog_.clear();
}

ScreenModel ShotSession::model() const {
    const engine::Rect screen(view_.getVisibleOrigin(), view_.getVisibleSize());
    return ScreenModel::of(engine::Director::getInstance().getRunningScene(), screen,
                           view_.getSafeAreaRect());
}

Snapshot::Store ShotSession::storedValues() const {
    Snapshot::Store values;
    DataManager::getInstance()->forEachStoredText(
        "", [&](std::string_view key, std::string_view stored) {
            // An entry that reads back as empty is shown by its raw stored text instead, so a
            // change to it still shows up in a snapshot.
            std::string value = DataManager::loadStoredData(stored, std::string(), true);
            values[std::string(key)] = value.empty() ? std::string(stored) : value;
        });
    return values;
}

void ShotSession::run(std::unique_ptr<engine::Scene> scene) {
    engine::Director& director = engine::Director::getInstance();
    director.replaceScene(std::move(scene));
    director.mainLoop(engine::Director::kDefaultDt);
    noteTextures();
}

void ShotSession::wait(double seconds) {
    // Frame by frame, each waiting for what the desktop's services were asked in the last one:
    // their answers arrive on the next frame, never a frame later on a busy machine.
    engine::Director& director = engine::Director::getInstance();
    const float dt = engine::Director::kDefaultDt;
    // The small tolerance keeps rounding in the sum from adding a frame. If a frame were 0.25 s,
    // 0.5 s would take two frames and 0.6 s three: time is rounded up to whole frames. Zero or
    // less runs none, and the loop stops early once the Director is ending.
    for (double done = 0.0; done + 1e-6 < seconds && !director.isEnding(); done += dt) {
        deliverResults();
        // The clock moves before the frame, so the game's code in that frame reads the new time.
        clock_.advanceSeconds(dt);
        director.mainLoop(dt);
        noteTextures();
    }
}

// Called after every frame the session runs itself, so a short peak between two pictures is not
// missed. Scenes without a name are left out.
void ShotSession::noteTextures() {
    engine::Scene* running = engine::Director::getInstance().getRunningScene();
    std::string name = gameSceneName(running);
    if (name.empty()) {
        return;
    }
    if (dynamic_cast<engine::TransitionScene*>(running) != nullptr) {
        name = "fade to " + name;
    }
    // A name met for the first time starts at 0. Frames of 10, 14 and 12 MB leave 14 MB.
    size_t& most = mostTextureBytes_[name];
    most = std::max(most, engine::Texture::liveRgbaBytes());
}

// Does nothing for a service or bridge that is not the desktop one, since the casts then give
// null.
void ShotSession::deliverResults() {
    if (auto* services = dynamic_cast<DesktopGameServicesSdk*>(GameServicesSdk::getInstance())) {
        services->waitForResults();
    }
    if (auto* bridge = dynamic_cast<DesktopBridge*>(CommonFunction::getInstance()->getBridge())) {
        bridge->waitForCallbacks();
    }
}

// Waiting comes first: draining earlier would miss results the workers had yet to post.
void ShotSession::settle() {
    deliverResults();
    engine::MainThreadQueue::shared().drain();
}

engine::Node* ShotSession::find(const std::string& name) const {
    engine::Scene* running = engine::Director::getInstance().getRunningScene();
    return running != nullptr ? findVisible(running, name) : nullptr;
}

bool ShotSession::tap(const std::string& name) {
    engine::Node* node = find(name);
    if (node == nullptr) {
        std::fprintf(stderr, "screenshots: no visible node named %s to tap\n", name.c_str());
        return false;
    }
    // The middle is taken in the node's own space and then converted, so the position and scale of
    // its parents count: a 100 by 40 node is tapped at its local 50,20. True means that the node
    // was found, not that it reacted, and no frame is run here, so callers wait afterwards.
    const engine::Size size = node->getContentSize();
    engine::Director::getInstance().tap(
        node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    return true;
}

void ShotSession::draw(bool on) {
    engine::Director& director = engine::Director::getInstance();
    director.setRenderer(on ? renderer_.get() : nullptr);
    director.setNeedsRedraw();
}

bool ShotSession::shot(const std::string& path) {
    draw(true);
    const bool written = engine::Director::getInstance().captureScreen(path);
    // Drawing is switched off even if it was on before the shot; a caller that needs it on has to
    // call draw(true) again.
    draw(false);
    if (!written) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", path.c_str());
    }
    return written;
}
