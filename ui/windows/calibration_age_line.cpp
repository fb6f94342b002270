#include "ui/windows/calibration_age_line.h"

#include "storage/short_date.h"

namespace tonmark {

std::optional<CalibrationAge> CalibrationAgeNow(const Program& p) {
    if (!p.state.CalibrationLoaded || !p.clock)
        return std::nullopt;
    const LocalDateTime now = p.clock->Now();
    return AgeOfCalibration(p.calibrationInfo.CalibrationDate, ShortDateFormat::System().order,
                            {now.year, now.month, now.day});
}

QString CalibrationAgeLineNow(const Program& p) {
    const auto age = CalibrationAgeNow(p);
    if (!age)
        return {};
    return QString::fromStdString(CalibrationAgeLine(*age, p.settings.CalibrationAgeLimitDays));
}

} // namespace tonmark
