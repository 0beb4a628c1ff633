/*
 * Records attribution calls locally instead of sending them anywhere. Each start, stop and event
 * is built into one JSON object stamped with the clock's seconds, then handed to a shared append
 * step that holds the mutex while it writes, so lines from different threads do not mix. A failed
 * write is logged and that line is dropped.
 */
#include "host/DesktopAttributionSdk.h"

#include <filesystem>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

DesktopAttributionSdk::DesktopAttributionSdk(std::string dataDir) {
    // An empty directory stays empty, which makes the log path relative; "data" gives
    // "data/attribution.jsonl".
    if (!dataDir.empty() && dataDir.back() != '/')
        dataDir += '/';
    logPath_ = dataDir + "attribution.jsonl";
}

void DesktopAttributionSdk::append(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    // The result in ec is not checked: if the folder cannot be made, the append below fails and
    // logs the reason.
    std::filesystem::create_directories(std::filesystem::path(logPath_).parent_path(), ec);
    std::string reason;
    if (!engine::FileUtils::appendToFile(logPath_, line + "\n", &reason))
        engine::log("DesktopAttributionSdk: cannot write %s: %s", logPath_.c_str(), reason.c_str());
}

namespace {

std::string sessionLine(const char* what, bool devKeySet) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("time");
    writer.Int64(engine::Clock::current().nowSeconds());
    writer.Key("session");
    writer.String(what);
    writer.Key("devKey");
    writer.Bool(devKeySet);
    writer.EndObject();
    return buffer.GetString();
}

}  // namespace

void DesktopAttributionSdk::start() {
    append(sessionLine("start", devKeySet_));
}
void DesktopAttributionSdk::stop() {
    append(sessionLine("background", devKeySet_));
}

void DesktopAttributionSdk::logEvent(const std::string& name, const EventValues& values) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("time");
    writer.Int64(engine::Clock::current().nowSeconds());
    writer.Key("event");
    writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    writer.Key("values");
    writer.StartObject();
    for (const auto& [key, value] : values) {
        // Values stay JSON strings, numbers included: a value of 5 is written as "5".
        writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    }
    writer.EndObject();
    writer.EndObject();
    append(buffer.GetString());
}
