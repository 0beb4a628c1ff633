#pragma once

#include <ctime>
#include <string>

#include "game/foundation/SmartTime.h"
#include "game/foundation/TimeUpdateListener.h"

class DataManager;

// What an update is for.
enum class TimeState : int {
    Update = 0,
    Pause = 1,
    Resume = 2,
};

// Keeps the device's local date and time. Every update reads the framework's wall clock
// (engine::Clock, replaceable in tests); the latest time that passes the validity rule is
// remembered and stored ("KEY_TIMESTAMP", "KEY_TIMEZONE", both protected), so a clock set
// backwards cannot move it back. Measures the time spent in the background between pause()
// and resume() and hands every time read to one listener. There is no network time.
// Process-wide, created on first use; main thread only.
class TimeManager {
public:
    static TimeManager* getInstance();
    // A service on the caller's storage (tests); reads the stored time at once.
    explicit TimeManager(DataManager* data);
    TimeManager(const TimeManager&) = delete;
    TimeManager& operator=(const TimeManager&) = delete;

    // --- Updates ----------------------------------------------------------------------------
    void updateTime(TimeState state);
    void pause() { updateTime(TimeState::Pause); }
    void resume() { updateTime(TimeState::Resume); }
    // At most one listener, not owned; null clears it.
    void setTimeUpdateListener(TimeUpdateListener* listener) { listener_ = listener; }
    TimeUpdateListener* getTimeUpdateListener() const { return listener_; }

    // --- Records ----------------------------------------------------------------------------
    // From a stored timestamp; one before 20171013185201 gives the empty record.
    static SmartTime loadSmartTime(long long timestamp, int timezone);
    // From a broken-down local time (tm_gmtoff gives the zone).
    static SmartTime loadSmartTime(const std::tm* time);
    // A clock moving forward in one zone is valid; moving back only with a zone change and by
    // at most 27 hours; forward together with a zone change is not.
    bool isValidTime(const SmartTime& time) const;
    // Seconds from `from` to `to`, both read as local calendar times.
    static long long calculateTimeDiff(const SmartTime& from, const SmartTime& to);
    static std::string getTimeString(const SmartTime& time);
    // The text read as a decimal number through double precision, fraction dropped.
    static long long stringToLong(const std::string& text);

    const SmartTime& getCurrentTime() const { return current_; }
    const SmartTime& getLastValidTime() const { return lastValid_; }
    const SmartTime& getPauseTime() const { return pauseTime_; }

private:
    SmartTime readDeviceTime() const;
    void storeLastValid();

    DataManager* data_;
    SmartTime current_;
    SmartTime lastValid_;
    SmartTime pauseTime_;
    TimeUpdateListener* listener_ = nullptr;
};
