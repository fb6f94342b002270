#pragma once
// Calibration by measurement: a sound level meter on an artificial ear or
// coupler reads the tone the program plays at a stated hearing level, and the
// headphone model's reference equivalent threshold sound pressure levels
// (RETSPL: the dB SPL on that ear or coupler of a tone at 0 dB HL) turn the
// reading into the tone's true hearing level.
//
// Units: levels in dB; hearing levels dB HL, meter readings dB SPL, synthesis
// amplitudes dB re a full-scale tone. Index i of a RETSPL row is test slot
// i + 1 (kTestFrequencies[i]).
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "calibration/calibration_table.h"
#include "core/audiogram.h"

namespace tonmark {

using RetsplRow = std::array<std::optional<double>, kTestFrequencyCount>;

struct HeadphoneReference {
    std::string_view name;     // shown in the model list
    std::string_view standard; // where the values come from, for the comment
    RetsplRow retspl;          // empty where no published value is known
};

// The shipped models, the last of them "custom" with no values: the user
// types them (and any value a shipped row lacks).
std::span<const HeadphoneReference> HeadphoneReferences();

// The hearing level the running test asks for when it plays at nominalHl.
inline constexpr double kNominalMeasuringLevel = 70.0;

// The synthesis amplitude a test gives a tone of nominalHl dB HL through an
// entry with this level correction: (nominalHl - 70) - levelCorrection.
double TestToneAmplitude(double nominalHl, double levelCorrection);

// The true hearing level of a tone the meter reads at meterSpl: M - R.
double TrueHearingLevel(double meterSpl, double retspl);
// How far the tone is above the level it was meant to have: (M - R) - N.
double LevelDeviation(double nominalHl, double meterSpl, double retspl);
// The level correction that plays the tone at its nominal level. The
// correction is subtracted from the test level, so a tone that came out
// `deviation` dB too loud needs that much more correction.
double CorrectedLevelCorrection(double oldCorrection, double deviation);

// The tolerance of a level check: +-3 dB up to 4 kHz, +-5 dB above.
double CheckTolerance(int32_t hz);
bool BeyondTolerance(int32_t hz, double deviation);

// One measurement of slot (1..11) of ear: the entry as played, the reading,
// and the headphone's RETSPL at the slot's frequency.
struct LevelReading {
    int ear = 0;
    int slot = 1;
    double nominalHl = kNominalMeasuringLevel;
    double meterSpl = 0;
    double retspl = 0;
};

// Puts the corrected level correction of each reading into table; the wave
// and master settings stay those the tone was played with.
void ApplyReadings(std::span<const LevelReading> readings, CalibrationTable& table);

} // namespace tonmark
