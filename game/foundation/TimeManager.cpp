#include "game/foundation/TimeManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Clock.h"
#include "game/foundation/DataManager.h"

namespace {

constexpr char kTimestampKey[] = "KEY_TIMESTAMP";
constexpr char kTimezoneKey[] = "KEY_TIMEZONE";
// Stored timestamps before this moment are treated as no time at all.
constexpr long long kEarliestTimestamp = 20171013185201LL;
// How far a time-zone change may take the clock back.
constexpr long long kMaxZoneStepBackSeconds = 97200;  // 27 hours
constexpr size_t kMaxDateStringLength = 15;

long long floorDiv(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar, with months
// and days outside their range carried over as mktime does (month 0 is the December before).
long long daysFromCivil(long long year, long long month, long long day) {
    const long long monthIndex = month - 1;
    long long y = year + floorDiv(monthIndex, 12);
    const long long m = monthIndex - 12 * floorDiv(monthIndex, 12) + 1;  // 1..12
    y -= m <= 2 ? 1 : 0;
    const long long era = floorDiv(y, 400);
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (day - 1);
}

// The record's fields as seconds of a calendar day count. Both records of a difference are
// converted with the same (present) local-time rules, so the zone offset cancels out.
long long calendarSeconds(const SmartTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * 86400LL + t.hour * 3600LL + t.minute * 60LL +
           t.second;
}

}  // namespace

TimeManager* TimeManager::getInstance() {
    static TimeManager instance(DataManager::getInstance());
    return &instance;
}

TimeManager::TimeManager(DataManager* data) : data_(data) {
    const long long timestamp = data_->loadData(kTimestampKey, 0LL, true);
    const int timezone = data_->loadData(kTimezoneKey, 0, true);
    current_ = lastValid_ = pauseTime_ = loadSmartTime(timestamp, timezone);
}

SmartTime TimeManager::loadSmartTime(long long timestamp, int timezone) {
    SmartTime t;
    if (timestamp < kEarliestTimestamp)
        return t;
    const long long date = timestamp / 1000000;
    const long long clock = timestamp - date * 1000000;
    t.year = static_cast<int>(date / 10000);
    t.month = static_cast<int>((date % 10000) / 100);
    t.day = static_cast<int>(date % 100);
    t.hour = static_cast<int>(clock / 10000);
    t.minute = static_cast<int>((clock % 10000) / 100);
    t.second = static_cast<int>(clock % 100);
    t.timezone = timezone;
    t.timestamp = timestamp;
    t.dateString = getTimeString(t);
    return t;
}

SmartTime TimeManager::loadSmartTime(const std::tm* time) {
    SmartTime t;
    if (time == nullptr)
        return t;
    t.year = time->tm_year + 1900;
    t.month = time->tm_mon + 1;
    t.day = time->tm_mday;
    t.hour = time->tm_hour;
    t.minute = time->tm_min;
    t.second = time->tm_sec;
    t.timezone = static_cast<int>(static_cast<float>(time->tm_gmtoff / 60) / 60.0f);
    char digits[64];
    std::strftime(digits, sizeof digits, "%Y%m%d%H%M%S", time);
    t.timestamp = stringToLong(digits);
    t.dateString = getTimeString(t);
    return t;
}

std::string TimeManager::getTimeString(const SmartTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%d-%d-%d", time.year, time.month, time.day);
    std::string result = text;
    if (result.size() > kMaxDateStringLength)
        result.resize(kMaxDateStringLength);
    return result;
}

long long TimeManager::stringToLong(const std::string& text) {
    return static_cast<long long>(std::strtod(text.c_str(), nullptr));
}

long long TimeManager::calculateTimeDiff(const SmartTime& from, const SmartTime& to) {
    return calendarSeconds(to) - calendarSeconds(from);
}

bool TimeManager::isValidTime(const SmartTime& time) const {
    const long long diff = calculateTimeDiff(lastValid_, time);
    const bool sameZone = lastValid_.timezone == time.timezone;
    if (diff >= 0)
        return sameZone;
    return !sameZone && diff >= -kMaxZoneStepBackSeconds;
}

SmartTime TimeManager::readDeviceTime() const {
    const engine::Clock& clock = engine::Clock::current();
    const int64_t now = clock.nowSeconds();
    std::tm local = clock.localTime(now);
    local.tm_gmtoff = clock.utcOffsetSeconds(now);
    return loadSmartTime(&local);
}

void TimeManager::storeLastValid() {
    DataManager::Transaction group(*data_);
    data_->saveData(kTimestampKey, std::to_string(lastValid_.timestamp), true);
    data_->saveData(kTimezoneKey, lastValid_.timezone, true);
}

void TimeManager::updateTime(TimeState state) {
    const SmartTime now = readDeviceTime();
    const bool valid = isValidTime(now);
    current_ = now;
    if (valid || lastValid_.timestamp == 0) {
        lastValid_ = current_;
        storeLastValid();
        if (state == TimeState::Pause)
            pauseTime_ = current_;
    } else if (state == TimeState::Pause) {
        // A clock set back (or a zone change with the clock moved on) does not count as the
        // moment of leaving; the background time is measured from the last trusted time.
        pauseTime_ = lastValid_;
    }
    if (state == TimeState::Resume) {
        const long long seconds = calculateTimeDiff(pauseTime_, current_);
        if (listener_ != nullptr)
            listener_->onSleepTimeUpdated(std::max(seconds, 0LL));
    }
    // The listener may clear itself in the call above.
    if (listener_ != nullptr)
        listener_->onTimeUpdated(current_);
}
