#pragma once

#include "game/foundation/SmartTime.h"

// Receives what the time keeping service read. A client sets itself as the listener for one
// request and clears itself in its callback. Main thread.
class TimeUpdateListener {
public:
    virtual ~TimeUpdateListener() = default;

    // At the end of every update, with the time just read (valid or not).
    virtual void onTimeUpdated(const SmartTime& time) = 0;
    // A time source could not deliver a time (the device clock never fails).
    virtual void onTimeUpdateFailed() = 0;
    // On resume: the seconds spent paused, never negative.
    virtual void onSleepTimeUpdated(long long seconds) { (void)seconds; }
};
