#pragma once
// The command-line options of simulate and evaluate that choose the
// procedure, random intervals and catch trials, until the settings file
// carries them.
#include <functional>
#include <stdexcept>
#include <string>

#include "core/settings.h"

namespace tonmark::tool {

struct MeasuringOptions {
    bool any = false; // one of them was given
    bool ascending = false;
    bool randomIntervals = false;
    double pauseMin = 1, pauseMax = 3; // s
    int catchOneIn = 0;                // 0 = no catch trials
};

struct BadMeasuringOption : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Takes `option` (and its value through `value`) when it is one of
//   --procedure staircase|ascending
//   --random-intervals MIN-MAX   (seconds, 0 <= MIN <= MAX <= 5)
//   --catch-trials N             (one silent period in N on average, N >= 2)
// and returns whether it was; a bad value throws BadMeasuringOption.
bool ReadMeasuringOption(const std::string& option,
                         const std::function<const std::string&()>& value,
                         MeasuringOptions& options);
void ApplyMeasuringOptions(const MeasuringOptions& options, Settings& settings);

} // namespace tonmark::tool
