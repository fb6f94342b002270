#include "calibration/measured_calibration.h"

#include <cmath>

namespace tonmark {

namespace {

// Slots 1..11: 125, 250, 500, 750, 1000, 1500, 2000, 3000, 4000, 6000, 8000 Hz.
constexpr std::optional<double> kNone = std::nullopt;

// TDH-39 with MX41/AR cushion on the IEC 60318-3 (NBS 9-A) coupler, as
// ISO 389-1 gives them; no published value for 750 and 1500 Hz was at hand.
constexpr RetsplRow kTdh39 = {45.0, 25.5, 11.5, kNone, 7.0, kNone, 9.0, 10.0, 9.5, 15.5, 13.0};
// ER-3A / E-A-RTONE 3A insert on the 2 cm3 HA-2 coupler (with rigid tube), ISO 389-2:1994.
constexpr RetsplRow kEr3a = {26.0, 14.0, 5.5, 2.0, 0.0, 2.0, 3.0, 3.5, 5.5, 2.0, 0.0};

constexpr HeadphoneReference kReferences[] = {
    {"TDH-39 (supra-aural, IEC 60318-3 coupler)", "ISO 389-1", kTdh39},
    {"ER-3A insert (HA-2 coupler)", "ISO 389-2:1994", kEr3a},
    {"custom", "typed values", {}},
};

} // namespace

std::span<const HeadphoneReference> HeadphoneReferences() {
    return kReferences;
}

double TestToneAmplitude(double nominalHl, double levelCorrection) {
    return (nominalHl - 70.0) - levelCorrection;
}

double TrueHearingLevel(double meterSpl, double retspl) {
    return meterSpl - retspl;
}

double LevelDeviation(double nominalHl, double meterSpl, double retspl) {
    return TrueHearingLevel(meterSpl, retspl) - nominalHl;
}

double CorrectedLevelCorrection(double oldCorrection, double deviation) {
    return oldCorrection + deviation;
}

double CheckTolerance(int32_t hz) {
    return hz > 4000 ? 5.0 : 3.0;
}

bool BeyondTolerance(int32_t hz, double deviation) {
    return std::fabs(deviation) > CheckTolerance(hz);
}

void ApplyReadings(std::span<const LevelReading> readings, CalibrationTable& table) {
    for (const LevelReading& r : readings) {
        if (r.ear < 0 || r.ear >= kEars || r.slot < 1 || r.slot > kTestFrequencyCount)
            continue;
        CalibrationEntry& e = table[r.ear][r.slot];
        e.LevelCorrection = CorrectedLevelCorrection(
            e.LevelCorrection, LevelDeviation(r.nominalHl, r.meterSpl, r.retspl));
    }
}

} // namespace tonmark
