#include "engine/platform/OpenUrl.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

struct State {
    std::string opener = "xdg-open";
    bool recording = false;
    std::vector<std::string> recorded;
};

State& state() {
    static State s;
    return s;
}

bool hasScheme(const std::string& url, const char* scheme) {
    size_t n = std::strlen(scheme);
    if (url.size() <= n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) {
            return false;
        }
    }
    return true;
}

// A web or mail address, with no control characters or spaces that an opener could split.
bool isOpenable(const std::string& url) {
    if (!hasScheme(url, "http://") && !hasScheme(url, "https://") && !hasScheme(url, "mailto:")) {
        return false;
    }
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool OpenUrl::open(const std::string& url) {
    State& s = state();
    if (!isOpenable(url)) {
        engine::log("OpenUrl: not opening \"%s\": only http, https and mailto addresses are opened",
                    url.c_str());
        return false;
    }
    if (s.recording) {
        s.recorded.push_back(url);
        return true;
    }
#ifdef __EMSCRIPTEN__
    // A page opens the address in a new tab, cut off from the game's page.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
    return true;
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = s.opener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        engine::log("OpenUrl: cannot start %s: %s", program.c_str(), std::strerror(rc));
        return false;
    }
    // The opener hands the address to the browser and exits; collect it so that it does not
    // linger as a zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
#endif
}

void OpenUrl::setOpener(const std::string& program) {
    state().opener = program;
}

void OpenUrl::setRecording(bool recording) {
    state().recording = recording;
}

const std::vector<std::string>& OpenUrl::recorded() {
    return state().recorded;
}

void OpenUrl::clearRecorded() {
    state().recorded.clear();
}

}  // namespace engine
