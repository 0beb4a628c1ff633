#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace engine {

// The wall clock: the current time, the local calendar time and the time zone.
// Everything that asks for the date goes through Clock::current(), so tests can
// replace it with a TestClock and set the date, the zone or make the clock jump.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since 1970-01-01 00:00:00 UTC.
    virtual int64_t nowMillis() const = 0;
    // Offset of local time from UTC at the given moment, in seconds (east positive).
    virtual int utcOffsetSeconds(int64_t epochSeconds) const = 0;
    // A short name of the local zone ("JST", "UTC", ...).
    virtual std::string zoneName() const = 0;

    int64_t nowSeconds() const { return nowMillis() / 1000; }
    // Calendar fields of the given moment in local time (tm_year since 1900, tm_mon 0-11).
    std::tm localTime(int64_t epochSeconds) const;
    std::tm localNow() const { return localTime(nowSeconds()); }

    static Clock& current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setCurrent(Clock* clock);
};

// The machine's clock and zone.
class SystemClock : public Clock {
public:
    int64_t nowMillis() const override;
    int utcOffsetSeconds(int64_t epochSeconds) const override;
    std::string zoneName() const override;
};

// A clock that only moves when told to. Starts at 2020-01-01 00:00:00 UTC, zone UTC.
class TestClock : public Clock {
public:
    int64_t nowMillis() const override { return millis_; }
    int utcOffsetSeconds(int64_t) const override { return offsetSeconds_; }
    std::string zoneName() const override { return zoneName_; }

    void setMillis(int64_t millis) { millis_ = millis; }
    void setSeconds(int64_t seconds) { millis_ = seconds * 1000; }
    // Sets the clock so that local time reads the given calendar date.
    void setLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    void advanceSeconds(double seconds) { millis_ += static_cast<int64_t>(seconds * 1000.0); }
    void setZone(int offsetSeconds, std::string name) {
        offsetSeconds_ = offsetSeconds;
        zoneName_ = std::move(name);
    }

private:
    int64_t millis_ = 1577836800000LL;
    int offsetSeconds_ = 0;
    std::string zoneName_ = "UTC";
};

}  // namespace engine
