#include "host/AppFactory.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/AttributionSdk.h"
#include "game/shell/GameServicesSdk.h"
#include "game/shell/StoreReviewSdk.h"
#include "host/DesktopAttributionSdk.h"
#include "host/DesktopBridge.h"
#include "host/DesktopGameServicesSdk.h"
#include "host/DesktopStoreReviewSdk.h"

#ifndef OMB_VERSION
#define OMB_VERSION "0.0.0"
#endif

// The game's application delegate, with the desktop's stand-ins for the phone's Java part and
// the three SDKs installed first. The host has set the device facts, the data directory and
// the view by now. The engine's examples stay reachable with --scene (framework-demo is their
// index).
std::unique_ptr<engine::Application> createApplication(const HostOptions& options,
                                                       const BridgeMaker& makeBridge) {
    const std::string dataDir = engine::FileUtils::getInstance().getWritablePath();

    DesktopBridge::Options bridge;
    bridge.dataDir = dataDir;
    bridge.tablet = options.tablet;
    bridge.frameWidth = options.frameWidth;
    bridge.frameHeight = options.frameHeight;
    bridge.dialogs = !options.headless;
    // A scripted session (a test, a replay) keeps what it shares in its own data folder, out of
    // the user's pictures.
    if (!options.script.empty()) {
        bridge.picturesDir = dataDir + "shared/";
    }
    bridge.packageVersion = OMB_VERSION;
    bridge.headlessConsent = options.consentAnswer == "no"     ? "0"
                             : options.consentAnswer == "none" ? ""
                                                               : "1";
    CommonFunction::getInstance()->setBridge(makeBridge ? makeBridge(bridge)
                                                        : std::make_unique<DesktopBridge>(bridge));
    AttributionSdk::setInstance(std::make_unique<DesktopAttributionSdk>(dataDir));
    GameServicesSdk::setInstance(std::make_unique<DesktopGameServicesSdk>(dataDir));
    StoreReviewSdk::setInstance(std::make_unique<DesktopStoreReviewSdk>());

    return std::make_unique<AppDelegate>(options.scene, options.seed);
}

void shutDownApplicationServices() {
    GameServicesSdk::setInstance(nullptr);
    AttributionSdk::setInstance(nullptr);
    StoreReviewSdk::setInstance(nullptr);
    CommonFunction::getInstance()->setBridge(nullptr);
    engine::HttpClient::destroyInstance();
    engine::MainThreadQueue::shared().clear();
}
