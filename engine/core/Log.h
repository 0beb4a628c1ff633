#pragma once

#include <functional>
#include <string>

namespace engine {

// Printf-style diagnostics: one line per call on standard error. Any thread may log.
// Tests can install a sink to see the lines a piece of code wrote.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A development line (what was drawn, which text was picked): on standard error only while
// verbose logging is on (the host's --verbose), so a normal run prints just warnings and
// errors. An installed sink sees these lines too, whatever the setting.
void logVerbose(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setVerboseLogging(bool on);
bool isVerboseLogging();

// Replaces where log lines go; an empty function restores standard error.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);

}  // namespace engine
