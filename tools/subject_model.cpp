#include "tools/subject_model.h"

#include <cmath>

namespace tonmark {

double SimulatedSubject::PressChance(const PulseInfo& p) const {
    double detect = 0;
    if (!p.silent) {
        const auto& ear = model_.thresholds.thresholds[p.ear];
        if (const auto it = ear.find(p.hz); it != ear.end()) {
            const double above = p.levelHL - it->second;
            detect = model_.slope ? 1 / (1 + std::exp(-*model_.slope * above))
                                  : (above >= 0 ? 1.0 : 0.0);
        }
    }
    return model_.falseAlarm + (1 - model_.falseAlarm - model_.lapse) * detect;
}

bool SimulatedSubject::Answers(const PulseInfo& p) {
    if (model_.Exact())
        return model_.thresholds.Hears(p);
    return rng_.Chance(PressChance(p));
}

} // namespace tonmark
