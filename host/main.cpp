#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "host/DesktopHost.h"
#include "host/HostOptions.h"
#include "tools/cli/HelpText.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Pictures are decoded into large buffers that live until their upload. Kept out of the
    // heap, each goes back to the system when freed; by default glibc raises this threshold
    // after the first such free and keeps the memory of every later one.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // The start's pictures decode on up to eight workers that end once they are loaded. By
    // default each thread gets an arena of its own, and the pages a decoder last used at the
    // top of it stay resident for the rest of the process (about 70 KiB a worker); sharing a
    // few arenas keeps that to a few, and costs the decoding nothing measurable.
    mallopt(M_ARENA_MAX, 4);
#endif
    HostOptions options;
    std::string message;
    switch (parseHostOptions(argc, argv, options, message)) {
        case ParseResult::ExitSuccess:
            if (options.help) {
                message = hostUsage(knownSceneNames(), help_text::terminalColumns());
            } else if (options.manPage) {
                message = hostManPage(knownSceneNames());
            }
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
