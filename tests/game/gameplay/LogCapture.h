/*
 * Records log lines in memory for a test to search, by installing a log sink on construction and
 * replacing it with an empty one on destruction.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        // The sink captures this object's address, so the object must stay where it was built.
        engine::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { engine::setLogSink({}); }

    bool contains(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    std::vector<std::string> lines;
};
