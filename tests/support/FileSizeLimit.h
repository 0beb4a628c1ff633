#pragma once

#include <sys/resource.h>

#include <csignal>

// While alive, no file of this process may grow past `bytes`: the kernel refuses the write
// (EFBIG) as a full disk refuses it (ENOSPC), whoever runs the test (a read-only folder does
// not stop root). SIGXFSZ is ignored meanwhile, as the game ignores it, so that the refusal is
// an error and not the end of the process. It holds for every thread of the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};
