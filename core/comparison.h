#pragma once
// An earlier audiogram held beside the current one: the chart draws its
// thresholds in a lighter shade and the results window gives the change per
// frequency and ear. Only the thresholds and the test date of the earlier
// file are used.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/audiogram.h"

namespace tonmark {

// A change of this many dB or more, either way, is marked.
inline constexpr int32_t kMarkedChange = 10;

struct EarlierAudiogram {
    PatientFile Record;
    std::string TestDate; // its TestDateStamp, for the legend
};

// The change of ear's threshold in slot from the earlier audiogram to now,
// in dB (positive: the threshold rose, hearing got worse); empty when either
// threshold is missing.
inline std::optional<int32_t> ThresholdChange(const PatientFile& now, const PatientFile& earlier,
                                              int ear, int slot) {
    const int32_t a = now.Threshold[ear][slot - 1], b = earlier.Threshold[ear][slot - 1];
    if (a >= NotMeasured || b >= NotMeasured)
        return std::nullopt;
    // Thresholds from files can be any int32: the difference is taken wide and
    // held in range.
    const int64_t d = static_cast<int64_t>(a) - static_cast<int64_t>(b);
    constexpr int64_t kFar = 1 << 30;
    return static_cast<int32_t>(d < -kFar ? -kFar : d > kFar ? kFar : d);
}

inline bool MarkedChange(int32_t change) {
    return change >= kMarkedChange || change <= -kMarkedChange;
}

// "+5", "-15 *", "0"; empty when there is no change to state.
inline std::string ChangeText(std::optional<int32_t> change) {
    if (!change)
        return {};
    std::string text = (*change > 0 ? "+" : "") + std::to_string(*change);
    if (MarkedChange(*change))
        text += " *";
    return text;
}

} // namespace tonmark
