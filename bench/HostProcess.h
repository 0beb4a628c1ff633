#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

// One run of the desktop program as a process of its own, for the start benchmarks: whether
// it ended well, its wall and CPU time and its peak memory. Its output goes nowhere, except
// what it writes to /dev/fd/3 with `reported`: a script's `names /dev/fd/3` after the frame
// it waits for. The time of its first byte is `reportSeconds`, what it wrote `report`.
struct HostRun {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the process, steadier on a busy machine
    long maxRssKb = 0;
    double reportSeconds = 0;
    std::string report;
};

inline HostRun runHostProcess(const std::string& program, std::vector<std::string> args,
                              bool reported = false) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int report[2] = {-1, -1};
    if (reported && ::pipe2(report, O_CLOEXEC) == 0) {
        // dup2 clears close-on-exec on the copy the program gets.
        posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    }
    HostRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        if (report[1] >= 0) {
            ::close(report[1]);
            report[1] = -1;
            char buffer[4096];
            for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
                if (n < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    break;
                }
                if (run.report.empty()) {
                    run.reportSeconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count();
                }
                run.report.append(buffer, static_cast<size_t>(n));
            }
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.maxRssKb = usage.ru_maxrss;
            run.cpuSeconds =
                static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        }
    }
    for (int fd : report) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}
