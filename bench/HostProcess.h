#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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
    // With runHostProcessSampled: the process's memory at its most resident (kB), split as
    // Linux counts it: its own (anonymous: heap, stacks, textures) and the pages of files it
    // maps (the program, its libraries, the fonts), which other processes share.
    long sampledRssKb = 0;
    long sampledAnonKb = 0;
    long sampledFileKb = 0;
};

// posix_spawn's argument vector: pointers into `args` (the program first), then null.
inline std::vector<char*> spawnArguments(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// A quiet run's file actions: its output and its errors go to /dev/null.
inline void quietActions(posix_spawn_file_actions_t& actions) {
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
}

// What an ended run's status and usage say of it, timed from `start`.
inline void noteEnd(HostRun& run, int status, const rusage& usage,
                    std::chrono::steady_clock::time_point start) {
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.maxRssKb = usage.ru_maxrss;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline HostRun runHostProcess(const std::string& program, std::vector<std::string> args,
                              bool reported = false) {
    args.insert(args.begin(), program);
    std::vector<char*> argv = spawnArguments(args);
    posix_spawn_file_actions_t actions;
    quietActions(actions);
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
            noteEnd(run, status, usage, start);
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

// The resident memory of a running process from /proc (kB); false once it is gone.
inline bool readResidentKb(pid_t pid, long& rss, long& anon, long& file) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status) {
        return false;
    }
    std::string line;
    bool any = false;
    while (std::getline(status, line)) {
        std::istringstream words(line);
        std::string key;
        long kb = 0;
        words >> key >> kb;
        if (key == "VmRSS:") {
            rss = kb;
            any = true;
        } else if (key == "RssAnon:") {
            anon = kb;
        } else if (key == "RssFile:") {
            file = kb;
        }
    }
    return any;
}

// The same run, its memory read every millisecond meanwhile: the sample where it was most
// resident says how much of that was its own. For memory figures only (the reading costs a
// little time).
inline HostRun runHostProcessSampled(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv = spawnArguments(args);
    posix_spawn_file_actions_t actions;
    quietActions(actions);
    HostRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        pid_t ended = 0;
        while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0) {
            long rss = 0, anon = 0, file = 0;
            if (readResidentKb(pid, rss, anon, file) && rss > run.sampledRssKb) {
                run.sampledRssKb = rss;
                run.sampledAnonKb = anon;
                run.sampledFileKb = file;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (ended == pid) {
            noteEnd(run, status, usage, start);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}
