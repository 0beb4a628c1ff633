#pragma once

#include <functional>
#include <memory>

#include "engine/scene/Application.h"
#include "host/DesktopBridge.h"
#include "host/HostOptions.h"

// The one seam between the desktop host and what it runs: the application the host starts.
// The application runs the scene options.scene names (registered in engine::SceneRegistry) as
// its first scene once its context is ready; the host refuses names nobody registered.
// `makeBridge` builds the stand-in for the phone's Java part from its options (the web page
// brings its own); none gives the desktop's. Defined in AppFactory.cpp.
using BridgeMaker = std::function<std::unique_ptr<DesktopBridge>(const DesktopBridge::Options&)>;
std::unique_ptr<engine::Application> createApplication(const HostOptions& options,
                                                       const BridgeMaker& makeBridge = nullptr);

// Ends the stand-ins createApplication installed and the HTTP client, joining their worker
// threads (each delivers what it still holds first), then drops the tasks they left for the
// main thread. The host calls it on every way out once the application is gone, so that no
// worker posts to the main-thread queue while static objects are destroyed.
void shutDownApplicationServices();
