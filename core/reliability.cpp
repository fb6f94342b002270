#include "core/reliability.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tonmark {

namespace {
constexpr double kGoodFalseAlarms = 0.10;
constexpr double kPoorFalseAlarms = 0.25;
constexpr int32_t kGoodRepeat = 5;  // dB
constexpr int32_t kPoorRepeat = 10; // dB
constexpr int kRepeatSlot = 12;
constexpr int k1kHzSlot = 5;
} // namespace

std::optional<double> FalseAlarmRate(const CatchTally& tally, int ear) {
    const int32_t n = tally.trials[static_cast<size_t>(ear)];
    if (n <= 0)
        return std::nullopt;
    return static_cast<double>(tally.falseAlarms[static_cast<size_t>(ear)]) / n;
}

std::optional<int32_t> RepeatDifference(const PatientFile& record) {
    const int32_t a = record.Threshold[0][k1kHzSlot - 1];
    const int32_t b = record.Threshold[0][kRepeatSlot - 1];
    if (a >= NotMeasured || b >= NotMeasured)
        return std::nullopt;
    return std::abs(a - b);
}

ReliabilityGrade GradeReliability(const PatientFile& record, const CatchTally& tally) {
    std::optional<double> rate;
    for (int ear = 0; ear < kEars; ++ear)
        if (const auto r = FalseAlarmRate(tally, ear))
            rate = std::max(rate.value_or(0.0), *r);
    const std::optional<int32_t> diff = RepeatDifference(record);
    if (!rate && !diff)
        return ReliabilityGrade::NotGraded;
    if ((rate && *rate > kPoorFalseAlarms) || (diff && *diff > kPoorRepeat))
        return ReliabilityGrade::Poor;
    if ((!rate || *rate <= kGoodFalseAlarms) && (!diff || *diff <= kGoodRepeat))
        return ReliabilityGrade::Good;
    return ReliabilityGrade::Fair;
}

std::string GradeName(ReliabilityGrade grade) {
    switch (grade) {
    case ReliabilityGrade::Good:
        return "Good";
    case ReliabilityGrade::Fair:
        return "Fair";
    case ReliabilityGrade::Poor:
        return "Poor";
    case ReliabilityGrade::NotGraded:
        break;
    }
    return "Not graded";
}

std::string ReliabilityText(const PatientFile& record, const CatchTally& tally) {
    std::string text = "Reliability: " + GradeName(GradeReliability(record, tally));
    std::string alarms;
    for (int ear = 0; ear < kEars; ++ear) {
        const auto rate = FalseAlarmRate(tally, ear);
        if (!rate)
            continue;
        alarms += std::string(alarms.empty() ? "" : ", ") + (ear == 0 ? "left " : "right ") +
                  std::to_string(std::lround(*rate * 100)) + " %";
    }
    if (!alarms.empty())
        text += "; false alarms: " + alarms;
    return text;
}

} // namespace tonmark
