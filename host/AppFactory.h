#pragma once

#include <memory>

#include "engine/scene/Application.h"
#include "host/HostOptions.h"

// The one seam between the desktop host and what it runs: the application the host starts.
// Defined in AppFactory.cpp.
std::unique_ptr<engine::Application> createApplication(const HostOptions& options);
