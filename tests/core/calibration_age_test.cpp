#include <gtest/gtest.h>

#include "core/calibration_age.h"

namespace tonmark {
namespace {

using Kind = CalibrationAge::Kind;

// Ages worked out by hand against a fixed "today".
struct AgeCase {
    const char* stored;
    DateOrder order;
    CalendarDate today;
    CalibrationAge age;
};

constexpr CalendarDate kToday{2026, 12, 13};
constexpr DateOrder kDmy = DateOrder::DayMonthYear, kMdy = DateOrder::MonthDayYear;

const AgeCase kAges[] = {
    {"13/12/2026", kDmy, kToday, {Kind::Days, 0}},          // the same day
    {"12/13/26", kMdy, kToday, {Kind::Days, 0}},            // a US short date, two-digit year
    {"13/12/2025", kDmy, kToday, {Kind::Days, 365}},        // a year with no 29 February
    {"12/12/2025", kDmy, kToday, {Kind::Days, 366}},        // one day over a year
    {"29/02/2024", kDmy, {2025, 2, 28}, {Kind::Days, 365}}, // leap day to its anniversary
    {"28/02/2024", kDmy, {2024, 3, 1}, {Kind::Days, 2}},    // across 29 February
    {"28/02/2023", kDmy, {2023, 3, 1}, {Kind::Days, 1}},    // no 29 February
    {"31/12/2025", kDmy, {2026, 1, 1}, {Kind::Days, 1}},    // across the new year
    {"13.12.2024", kDmy, kToday, {Kind::Days, 730}},        // 2025 and 2026 have 365 days
    {"2024-12-13", kDmy, kToday, {Kind::Days, 730}},        // ISO from another machine
    {"2026. 12. 3.", kMdy, kToday, {Kind::Days, 10}},       // year first, blanks, a dot after
    {"3/1/2026", kMdy, kToday, {Kind::Days, 287}},          // 1 March in the system's order
    {"13/1/2026", kMdy, kToday, {Kind::Days, 334}},         // no 13th month: day first
    {"1/1/2000", kDmy, kToday, {Kind::Days, 9843}},         // long ago
    {"", kDmy, kToday, {Kind::Unknown, 0}},                 // no date
    {"yesterday", kDmy, kToday, {Kind::Unknown, 0}},        // words
    {"31/02/2026", kDmy, kToday, {Kind::Unknown, 0}},       // no such day in any order
    {"99999/1/1", kDmy, kToday, {Kind::Unknown, 0}},        // too many digits
    {"\xff\xfe/\x01", kDmy, kToday, {Kind::Unknown, 0}},    // bytes that are no text
};

TEST(CalibrationAge, DaysFromTheStoredDateToToday) {
    for (const AgeCase& c : kAges) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(AgeOfCalibration(c.stored, c.order, c.today), c.age);
    }
}

TEST(CalibrationAge, ADateAfterTodayHasNoAge) {
    for (const char* future : {"14/12/2026", "1/1/2027", "13/12/2099"})
        EXPECT_EQ(AgeOfCalibration(future, kDmy, kToday), (CalibrationAge{Kind::Future, 0}))
            << future;
}

TEST(CalibrationAge, AsksOverTheLimitOrWhenTheAgeCannotBeTold) {
    const struct {
        CalibrationAge age;
        int32_t limit;
        bool asks;
    } cases[] = {
        {{Kind::Days, 0}, 365, false},  {{Kind::Days, 365}, 365, false},
        {{Kind::Days, 366}, 365, true}, {{Kind::Days, 1}, 1, false},
        {{Kind::Days, 2}, 1, true},     {{Kind::Days, 9843}, 3650, true},
        {{Kind::Future, 0}, 365, true}, {{Kind::Unknown, 0}, 365, true},
        {{Kind::Days, 9843}, 0, false}, {{Kind::Future, 0}, 0, false},
        {{Kind::Unknown, 0}, 0, false}, {{Kind::Unknown, 0}, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsksBeforeTest(c.age, c.limit), c.asks)
            << static_cast<int>(c.age.kind) << " " << c.age.days << " limit " << c.limit;
}

TEST(CalibrationAge, LinesAndQuestionsSayTheAge) {
    const struct {
        CalibrationAge age;
        int32_t limit;
        const char* line;
    } lines[] = {
        {{Kind::Days, 0}, 365, "Calibration in use: made today"},
        {{Kind::Days, 1}, 365, "Calibration in use: 1 day old"},
        {{Kind::Days, 365}, 365, "Calibration in use: 365 days old"},
        {{Kind::Days, 423}, 365, "Calibration in use: 423 days old (limit 365 days)"},
        {{Kind::Days, 423}, 0, "Calibration in use: 423 days old"},
        {{Kind::Days, 2}, 1, "Calibration in use: 2 days old (limit 1 day)"},
        {{Kind::Future, 0}, 365, "Calibration in use: dated in the future"},
        {{Kind::Unknown, 0}, 365, "Calibration in use: date unreadable"},
    };
    for (const auto& c : lines)
        EXPECT_EQ(CalibrationAgeLine(c.age, c.limit), c.line);
    EXPECT_EQ(CalibrationAgeQuestion({Kind::Days, 423}, 365),
              "The calibration in use is 423 days old, older than the limit of 365 days set in the "
              "settings. Headphones and sound cards drift; a new calibration is advised.\n\n"
              "Go on with the test using this calibration?");
    EXPECT_NE(CalibrationAgeQuestion({Kind::Unknown, 0}, 365).find("cannot be read"),
              std::string::npos);
    EXPECT_NE(CalibrationAgeQuestion({Kind::Future, 0}, 365).find("in the future"),
              std::string::npos);
}

} // namespace
} // namespace tonmark
