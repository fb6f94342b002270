#include "core/calibration_age.h"

#include <cmath>
#include <optional>

#include "core/ansi_codec.h"
#include "core/results.h"

namespace tonmark {

namespace {

std::optional<CalendarDate> ReadStoredDate(std::string_view stored, DateOrder systemOrder,
                                           int currentYear) {
    // Per character of the file's single-byte text, so that a separator the
    // code page spells in one byte ("2026. 12. 13.") counts once.
    std::string norm = Utf8ToAnsi(stored);
    for (char& ch : norm)
        if ((ch < '0' || ch > '9') && ch != ' ')
            ch = '/';
    for (DateOrder order :
         {systemOrder, DateOrder::YearMonthDay, DateOrder::DayMonthYear, DateOrder::MonthDayYear})
        if (auto d = ParseDateText(norm, '/', order, currentYear))
            return d;
    return std::nullopt;
}

std::string Days(int32_t n) {
    return std::to_string(n) + (n == 1 ? " day" : " days");
}

} // namespace

CalibrationAge AgeOfCalibration(std::string_view storedDate, DateOrder systemOrder,
                                const CalendarDate& today) {
    const auto made = ReadStoredDate(storedDate, systemOrder, today.year);
    if (!made)
        return {CalibrationAge::Kind::Unknown, 0};
    const double days = DayNumber(today.year, today.month, today.day) -
                        DayNumber(made->year, made->month, made->day);
    if (days < 0)
        return {CalibrationAge::Kind::Future, 0};
    return {CalibrationAge::Kind::Days, static_cast<int32_t>(std::lround(days))};
}

bool AsksBeforeTest(const CalibrationAge& age, int32_t limitDays) {
    if (limitDays <= 0)
        return false;
    return age.kind != CalibrationAge::Kind::Days || age.days > limitDays;
}

std::string CalibrationAgeLine(const CalibrationAge& age, int32_t limitDays) {
    std::string line = "Calibration in use: ";
    switch (age.kind) {
    case CalibrationAge::Kind::Days:
        line += age.days == 0 ? "made today" : Days(age.days) + " old";
        break;
    case CalibrationAge::Kind::Future:
        line += "dated in the future";
        break;
    case CalibrationAge::Kind::Unknown:
        line += "date unreadable";
        break;
    }
    if (age.kind == CalibrationAge::Kind::Days && AsksBeforeTest(age, limitDays))
        line += " (limit " + Days(limitDays) + ")";
    return line;
}

std::string CalibrationAgeQuestion(const CalibrationAge& age, int32_t limitDays) {
    std::string why;
    switch (age.kind) {
    case CalibrationAge::Kind::Days:
        why = "The calibration in use is " + Days(age.days) + " old, older than the limit of " +
              Days(limitDays) + " set in the settings.";
        break;
    case CalibrationAge::Kind::Future:
        why = "The calibration in use is dated in the future, so its age cannot be told.";
        break;
    case CalibrationAge::Kind::Unknown:
        why = "The date of the calibration in use cannot be read, so its age cannot be told.";
        break;
    }
    return why + " Headphones and sound cards drift; a new calibration is advised.\n\n"
                 "Go on with the test using this calibration?";
}

} // namespace tonmark
