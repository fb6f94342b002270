#pragma once
// How old the calibration in use is, and whether a test asks before it plays
// with it. The calibration file keeps its date as text in the short date
// format of the machine that made it, so the date is read leniently and may
// not be readable at all.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/calendar_date.h"

namespace tonmark {

struct CalibrationAge {
    enum class Kind {
        Days,   // days: whole calendar days from the calibration's date to today
        Future, // dated after today: this clock or the one that stamped it is wrong
        Unknown // the date could not be read
    };
    Kind kind = Kind::Unknown;
    int32_t days = 0;
    bool operator==(const CalibrationAge&) const = default;
};

// The stored date text read as the system's date order would write it, then
// as year/month/day, day/month/year and month/day/year; any character that is
// not a digit separates the numbers (dates from other locales: "13.12.2026",
// "2026-12-13"). A two-digit year lands in the hundred years ending today.
CalibrationAge AgeOfCalibration(std::string_view storedDate, DateOrder systemOrder,
                                const CalendarDate& today);

// A test asks before it plays when the age is over limitDays (a calibration
// exactly limitDays old does not ask) or cannot be told (unreadable or future
// date). limitDays 0 never asks.
bool AsksBeforeTest(const CalibrationAge& age, int32_t limitDays);

// "Calibration in use: 423 days old", with " (limit 365 days)" when it is
// over the limit; the main window's bottom line and the results window show it.
std::string CalibrationAgeLine(const CalibrationAge& age, int32_t limitDays);

// The question New Test and Retest ask when AsksBeforeTest.
std::string CalibrationAgeQuestion(const CalibrationAge& age, int32_t limitDays);
inline constexpr const char* kCalibrationAgeCaption = "Calibration Age";

} // namespace tonmark
