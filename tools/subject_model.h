#pragma once
// Simulated subjects that behave like people: a logistic psychometric
// function around each threshold, presses at random (false alarms) and
// missed tones (lapses), all drawn from the subject's own seeded source.
// Without a slope, false alarms and lapses it is the exact subject of
// ThresholdSubject and draws nothing.
#include <cstdint>
#include <optional>

#include "core/random_source.h"
#include "tools/simulation.h"

namespace tonmark {

struct SubjectModel {
    ThresholdSubject thresholds; // ear -> Hz -> dB HL, the 50 % point
    // Of the logistic 1 / (1 + exp(-slope * (level - threshold))), in 1/dB
    // (its steepness at the threshold is slope / 4 per dB); none: a step.
    std::optional<double> slope;
    double falseAlarm = 0; // a press in any period, tone or not
    double lapse = 0;      // a tone well above the threshold missed
    uint64_t seed = 0;

    bool Exact() const { return !slope && falseAlarm == 0 && lapse == 0; }
};

class SimulatedSubject {
  public:
    explicit SimulatedSubject(const SubjectModel& model) : model_(model), rng_(model.seed) {}

    // The chance of a press in this period.
    double PressChance(const PulseInfo& p) const;
    // Whether the subject presses in this period.
    bool Answers(const PulseInfo& p);

  private:
    SubjectModel model_;
    RandomSource rng_;
};

} // namespace tonmark
