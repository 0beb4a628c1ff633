#pragma once

#include <string>
#include <vector>

#include "host/HostOptions.h"

// The desktop program around the framework: finds the assets, opens the data directory and the
// store, creates the window (or the offscreen target with --headless), starts the application
// from createApplication and runs the frame loop with the mouse as a finger, the keys and game
// pads of key_bindings (through WindowInput, which --record writes down), and focus or
// minimising as background and foreground. Returns the process exit code.
int runDesktopHost(const HostOptions& options);

// The asset root the host uses: ./assets or ../assets when they hold the generated artworks/
// (run from build/ or build/bin/), else the one the build laid out.
std::string findAssetRoot();
// The game's scene names, for --help and the manual page (--scene also takes the
// framework's example scenes, for developers).
std::vector<std::string> knownSceneNames();

// The game's folder under an XDG base directory: `xdgValue`/onemorebite when the variable
// holds an absolute path (a relative one is ignored, as the XDG base directory rules say),
// else `home`/`underHome`/onemorebite, made a full path from the working directory. Empty
// when there is neither.
std::string xdgDirectory(const char* xdgValue, const char* home, const std::string& underHome);
// The saves: --data-dir, else $XDG_DATA_HOME/onemorebite, else ~/.local/share/onemorebite.
std::string dataDirectoryFor(const HostOptions& options);
// The window's remembered place: --data-dir (a run given one keeps everything in it), else
// $XDG_STATE_HOME/onemorebite, else ~/.local/state/onemorebite.
std::string stateDirectoryFor(const HostOptions& options);
// The preferences (desktop_preferences): --data-dir (a portable copy keeps its settings beside
// its saves), else $XDG_CONFIG_HOME/onemorebite, else ~/.config/onemorebite.
std::string configDirectoryFor(const HostOptions& options);
