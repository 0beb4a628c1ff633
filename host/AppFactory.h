#pragma once

#include <memory>

#include "engine/scene/Application.h"
#include "host/HostOptions.h"

// The one seam between the desktop host and what it runs: the application the host starts.
// The application runs the scene options.scene names (registered in engine::SceneRegistry) as
// its first scene once its context is ready; the host refuses names nobody registered.
// Defined in AppFactory.cpp.
std::unique_ptr<engine::Application> createApplication(const HostOptions& options);

// Ends the stand-ins createApplication installed and the HTTP client, joining their worker
// threads (each delivers what it still holds first), then drops the tasks they left for the
// main thread. The host calls it on every way out once the application is gone, so that no
// worker posts to the main-thread queue while static objects are destroyed.
void shutDownApplicationServices();
