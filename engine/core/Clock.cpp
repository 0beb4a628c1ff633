/*
 * Converts between moments and local calendar fields by plain arithmetic on seconds, around one
 * replaceable process-wide clock. localTime adds the clock's own offset and breaks the sum down as
 * if it were UTC, so a TestClock's zone works without touching the machine's. gCurrent is not
 * owned, so an installed clock must outlive its use.
 */
#include "engine/core/Clock.h"

#include <chrono>

namespace engine {

namespace {

SystemClock gSystemClock;
Clock* gCurrent = nullptr;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years run from March here, so January and February count to the year before and a leap day
    // comes last.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: 1 January becomes month 10, and (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

std::tm Clock::localTime(int64_t epochSeconds) const {
    const int64_t local = epochSeconds + utcOffsetSeconds(epochSeconds);
    std::tm out{};
    std::time_t t = static_cast<std::time_t>(local);
    gmtime_r(&t, &out);
    out.tm_isdst = 0;
    return out;
}

Clock& Clock::current() {
    return gCurrent != nullptr ? *gCurrent : gSystemClock;
}

void Clock::setCurrent(Clock* clock) {
    gCurrent = clock;
}

int64_t SystemClock::nowMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemClock::utcOffsetSeconds(int64_t epochSeconds) const {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff);
}

std::string SystemClock::zoneName() const {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_zone != nullptr ? local.tm_zone : "UTC";
}

void TestClock::setLocal(int year, int month, int day, int hour, int minute, int second) {
    const int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const int64_t localSeconds = days * 86400 + hour * 3600 + minute * 60 + second;
    // With an offset of 32400, local 09:00 is stored as 00:00 UTC.
    millis_ = (localSeconds - offsetSeconds_) * 1000;
}

}  // namespace engine
