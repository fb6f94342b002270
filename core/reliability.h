#pragma once
// How far a subject's answers can be trusted: the false alarms of the catch
// trials per ear and the difference between the 1 kHz threshold and its
// repeat, summed up as a grade the windows can show beside the results.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/audiogram.h"

namespace tonmark {

// Catch trials of a test (its run and the retest runs that followed), per ear.
struct CatchTally {
    std::array<int32_t, kEars> trials{};      // silent presentations played
    std::array<int32_t, kEars> falseAlarms{}; // of these, the ones answered
};

// False alarms per catch trial of one ear; nothing without catch trials.
std::optional<double> FalseAlarmRate(const CatchTally& tally, int ear);

// |left 1000 Hz - its repeat| in dB, when both were measured.
std::optional<int32_t> RepeatDifference(const PatientFile& record);

enum class ReliabilityGrade { NotGraded, Good, Fair, Poor };

// The rule, with r the higher false-alarm rate of the two ears and d the
// repeat difference (each left out when it is not there):
//   Poor when r > 25 % or d > 10 dB;
//   Good when r <= 10 % and d <= 5 dB;
//   Fair otherwise; NotGraded when neither r nor d is there.
ReliabilityGrade GradeReliability(const PatientFile& record, const CatchTally& tally);

// "Good", "Fair", "Poor" or "Not graded".
std::string GradeName(ReliabilityGrade grade);

// "Reliability: Fair", and with catch trials their false alarms per ear:
// "Reliability: Fair; false alarms: left 13 %, right 0 %" (rounded).
std::string ReliabilityText(const PatientFile& record, const CatchTally& tally);

} // namespace tonmark
