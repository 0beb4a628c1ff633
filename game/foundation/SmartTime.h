#pragma once

#include <string>

// One local date and time as the time keeping service records it. `timestamp` is the same
// instant as the digits YYYYMMDDhhmmss read as one number; a timestamp of 0 stands for "no
// time" (every field 0, dateString "0-0-0"). A plain value, copied freely.
struct SmartTime {
    int year = 0;
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59 (60 for a leap second)
    // Whole hours of the device's offset from UTC, truncated toward zero (UTC+5:30 gives 5).
    int timezone = 0;
    long long timestamp = 0;
    // "%d-%d-%d" of year, month and day without padding ("2024-3-7"), at most 15 characters.
    std::string dateString = "0-0-0";
};
