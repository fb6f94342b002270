#pragma once
// Calendar dates as the program's files keep them, and the lenient reading
// of a date typed or stored as numbers.
#include <optional>
#include <string_view>

namespace tonmark {

struct CalendarDate {
    int year = 0, month = 0, day = 0;
    bool operator==(const CalendarDate&) const = default;
};

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// One attempt of the lenient date parse: blanks before each number, numbers
// of up to four digits, two or three of them joined by the separator, an
// optional separator and blanks at the end. Two numbers take the current
// year; a one- or two-digit year lands in the hundred years ending with the
// current year.
std::optional<CalendarDate> ParseDateText(std::string_view text, char separator, DateOrder order,
                                          int currentYear);

} // namespace tonmark
