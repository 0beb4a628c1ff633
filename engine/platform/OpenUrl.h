#pragma once

#include <string>
#include <vector>

namespace engine {

// Opens an address in the user's browser through the desktop's usual opener (xdg-open),
// started directly with the address as its one argument, never through a shell. Only web
// and mail addresses are opened. Tests switch on recording, which keeps the addresses
// instead of opening them. Main thread only.
class OpenUrl {
public:
    // True when the opener was started (or the address recorded); false, with one log line,
    // for an address that is not http, https or mailto, or when the opener cannot start.
    static bool open(const std::string& url);

    // The program started for each address; "xdg-open" unless changed.
    static void setOpener(const std::string& program);

    static void setRecording(bool recording);
    static const std::vector<std::string>& recorded();
    static void clearRecorded();
};

}  // namespace engine
