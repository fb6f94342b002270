#include "core/calendar_date.h"

namespace tonmark {

namespace {

bool ValidDate(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

struct Cursor {
    std::string_view s;
    size_t i = 0;
    void SkipBlanks() {
        while (i < s.size() && s[i] == ' ')
            ++i;
    }
    // A run of digits, at most four of which are taken.
    bool Number(int& value, int& digits) {
        SkipBlanks();
        value = 0;
        digits = 0;
        while (i < s.size() && digits < 4 && s[i] >= '0' && s[i] <= '9') {
            value = value * 10 + (s[i] - '0');
            ++digits;
            ++i;
        }
        return digits > 0;
    }
    bool Separator(char sep) {
        if (i < s.size() && s[i] == sep) {
            ++i;
            return true;
        }
        return false;
    }
};

} // namespace

std::optional<CalendarDate> ParseDateText(std::string_view text, char separator, DateOrder order,
                                          int currentYear) {
    Cursor c{text};
    int n[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
    if (!c.Number(n[0], digits[0]) || !c.Separator(separator) || !c.Number(n[1], digits[1]))
        return std::nullopt;
    int count = 2;
    if (c.Separator(separator)) {
        const size_t before = c.i;
        if (c.Number(n[2], digits[2]))
            count = 3;
        else
            c.i = before; // a separator after the last number is allowed
    }
    c.Separator(separator);
    c.SkipBlanks();
    if (c.i != text.size())
        return std::nullopt;

    int y, m, d, yearDigits;
    if (count == 2) {
        y = currentYear;
        yearDigits = 4;
        if (order == DateOrder::DayMonthYear) {
            d = n[0];
            m = n[1];
        } else {
            m = n[0];
            d = n[1];
        }
    } else if (order == DateOrder::DayMonthYear) {
        d = n[0], m = n[1], y = n[2], yearDigits = digits[2];
    } else if (order == DateOrder::MonthDayYear) {
        m = n[0], d = n[1], y = n[2], yearDigits = digits[2];
    } else {
        y = n[0], m = n[1], d = n[2], yearDigits = digits[0];
    }
    if (yearDigits <= 2) {
        // The hundred years ending with the current one.
        const int century = currentYear - currentYear % 100;
        y += century;
        if (y > currentYear)
            y -= 100;
    }
    if (!ValidDate(y, m, d))
        return std::nullopt;
    return CalendarDate{y, m, d};
}

} // namespace tonmark
