#include <cstdio>

#include "host/DesktopHost.h"
#include "host/HostOptions.h"

int main(int argc, char** argv) {
    HostOptions options;
    std::string message;
    switch (parseHostOptions(argc, argv, options, message)) {
        case ParseResult::ExitSuccess:
            if (options.help)
                message = hostUsage(knownSceneNames());
            std::fputs(message.c_str(), stdout);
            return 0;
        case ParseResult::ExitFailure:
            std::fprintf(stderr, "%s\n", message.c_str());
            return 2;
        case ParseResult::Run:
            break;
    }
    return runDesktopHost(options);
}
