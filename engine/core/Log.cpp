/*
 * Formats printf-style lines and hands each one to the installed sink or else to standard error.
 * The sink runs while gSinkMutex is held, so it must not log or call setLogSink itself: the mutex
 * is not recursive.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {

namespace {
std::mutex gSinkMutex;
LogSink gSink;
std::atomic<bool> gVerbose{false};

std::string format(const char* format, va_list args) {
    va_list copy;
    // The measuring call uses up the list it is given, so it gets a copy and args stays whole for
    // the second call.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (length > 0) {
        // One char more for the terminating zero, which the line leaves out.
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        line.assign(buffer.data(), static_cast<size_t>(length));
    }
    return line;
}

void write(const std::string& line, bool verbose) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    if (gSink) {
        gSink(line);
        return;
    }
    if (!verbose || gVerbose.load()) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}
}  // namespace

void log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = format(fmt, args);
    va_end(args);
    write(line, false);
}

void logVerbose(const char* fmt, ...) {
    {
        // This lock ends before write takes the same mutex below.
        std::lock_guard<std::mutex> lock(gSinkMutex);
        if (!gSink && !gVerbose.load()) {
            return;  // nobody would see it: skip the formatting
        }
    }
    va_list args;
    va_start(args, fmt);
    std::string line = format(fmt, args);
    va_end(args);
    write(line, true);
}

void setVerboseLogging(bool on) {
    gVerbose.store(on);
}

bool isVerboseLogging() {
    return gVerbose.load();
}

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    gSink = std::move(sink);
}

}  // namespace engine
