#pragma once
// The age of the calibration in use as the main window and the results window
// show it, and as New Test and Retest weigh it: its stored date against the
// program's clock, read in the system's date order.
#include <QString>
#include <optional>

#include "core/calibration_age.h"
#include "ui/program.h"

namespace tonmark {

// Nothing when no calibration is loaded (or there is no clock).
std::optional<CalibrationAge> CalibrationAgeNow(const Program& program);

// "Calibration in use: 423 days old (limit 365 days)"; empty without a
// calibration.
QString CalibrationAgeLineNow(const Program& program);

} // namespace tonmark
