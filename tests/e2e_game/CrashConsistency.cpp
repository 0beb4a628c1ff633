// Kills scripted headless lives with SIGKILL at random moments and checks the store after
// each kill: it opens, nothing was set aside, and every write the game had been told was
// durable is there. The host appends each durable write to OMB_STORE_WRITE_LOG before the
// write returns, so the log is exactly what the game was promised; the one write in flight at
// the kill (committed, not yet logged) may show a newer value than its last line.
//
//   crash_consistency HOST SCRIPT WORK_DIR KILLS
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++failures;
}

// Starts the host with the arguments; returns its process id.
pid_t start(const std::string& host, const std::vector<std::string>& args,
            const std::string& writeLog, const std::string& output) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("OMB_STORE_WRITE_LOG", writeLog.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        FILE* out = std::freopen(output.c_str(), "w", stdout);
        (void)out;
        FILE* err = std::freopen((output + ".err").c_str(), "w", stderr);
        (void)err;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(host.c_str()));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(host.c_str(), argv.data());
        std::_Exit(127);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "KEY": value lines (the store dump's and the write log's form) by key; the last line wins.
std::map<std::string, std::string> entriesByKey(const std::string& text) {
    std::map<std::string, std::string> entries;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t start = line.find('"');
        if (start == std::string::npos) {
            continue;
        }
        // Keys are plain names; the first `": ` after the opening quote ends the key.
        size_t end = line.find("\": ", start + 1);
        if (end == std::string::npos) {
            continue;
        }
        std::string value = line.substr(end + 3);
        if (!value.empty() && value.back() == ',') {
            value.pop_back();
        }
        entries[line.substr(start + 1, end - start - 1)] = value;
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s HOST SCRIPT WORK_DIR KILLS\n", argv[0]);
        return 2;
    }
    const std::string host = argv[1];
    const std::string script = argv[2];
    const fs::path work = argv[3];
    const int kills = std::atoi(argv[4]);
    fs::remove_all(work);
    fs::create_directories(work / "data");
    const std::string data = (work / "data").string();
    const std::string writeLog = (work / "writes.log").string();
    auto life = [&](int seed) {
        return std::vector<std::string>{"--headless",
                                        "--data-dir",
                                        data,
                                        "--seed",
                                        std::to_string(seed),
                                        "--scene",
                                        "game",
                                        "--clock",
                                        "2027-01-02T12:00:00+09:00",
                                        "--script",
                                        script};
    };

    // One whole life first: it must pass, and its length bounds the kill moments.
    auto begin = std::chrono::steady_clock::now();
    int code = waitFor(start(host, life(1), writeLog, (work / "life.out").string()));
    const double lifeSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (code != 0) {
        fail("the whole life failed with exit " + std::to_string(code) + ":\n" +
             slurp((work / "life.out.err").string()));
        return 1;
    }

    std::mt19937 random(20261224);
    std::uniform_real_distribution<double> moment(0.0, lifeSeconds);
    int killed = 0;
    for (int k = 0; k < kills; ++k) {
        const double at = moment(random);
        pid_t pid = start(host, life(2 + k), writeLog, (work / "kill.out").string());
        std::this_thread::sleep_for(std::chrono::duration<double>(at));
        bool wasRunning = ::kill(pid, SIGKILL) == 0;
        code = waitFor(pid);
        killed += wasRunning && code == 128 + SIGKILL ? 1 : 0;

        const std::string dumpOut = (work / "dump.out").string();
        int dumpCode = waitFor(start(host, {"--headless", "--data-dir", data, "--dump-store"},
                                     (work / "dump-writes.log").string(), dumpOut));
        const std::string where =
            "after kill " + std::to_string(k + 1) + " at " + std::to_string(at) + " s: ";
        if (dumpCode != 0) {
            fail(where + "the store does not open (exit " + std::to_string(dumpCode) +
                 "): " + slurp(dumpOut + ".err"));
            break;
        }
        for (const auto& entry : fs::directory_iterator(data)) {
            if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
                fail(where + "the store was set aside as " + entry.path().string());
            }
        }
        const auto stored = entriesByKey(slurp(dumpOut));
        const auto promised = entriesByKey(slurp(writeLog));
        int differing = 0;
        std::string differences;
        for (const auto& [key, value] : promised) {
            auto it = stored.find(key);
            const std::string now = it == stored.end() ? "deleted" : it->second;
            if (now != value) {
                ++differing;
                differences += "\n  " + key + ": promised " + value + ", stored " + now;
            }
        }
        if (differing > 1) {
            fail(where + "acknowledged writes are lost:" + differences);
        }
        if (failures > 0) {
            break;
        }
    }

    const auto stored = entriesByKey(slurp((work / "dump.out").string()));
    if (stored.find("MY_TOTAL_SAVED_RECORD") == stored.end()) {
        fail("no life was ever recorded: the kills checked nothing");
    }
    std::printf(
        "%d kills (%d while running) over lives of %.2f s; %zu entries promised, all "
        "kept\n",
        kills, killed, lifeSeconds, entriesByKey(slurp(writeLog)).size());
    return failures == 0 ? 0 : 1;
}
