#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "calibration/calibration_file.h"
#include "calibration/measured_calibration.h"
#include "support/temp_folder.h"

namespace tonmark {
namespace {

// Readings worked out by hand: true level M - R, deviation (M - R) - N, and
// the correction that takes the deviation out of the next tone.
struct ReadingCase {
    double nominal, meter, retspl, oldCorrection;
    double trueLevel, deviation, newCorrection;
};

constexpr ReadingCase kReadings[] = {
    {70, 77.0, 7.0, 0.0, 70.0, 0.0, 0.0},   // TDH-39 at 1 kHz, right on
    {70, 80.5, 11.5, 2.0, 69.0, -1.0, 1.0}, // TDH-39 at 500 Hz, 1 dB soft
    {70, 98.0, 26.0, -1.5, 72.0, 2.0, 0.5}, // ER-3A at 125 Hz, 2 dB loud
    {60, 70.5, 15.5, 0.0, 55.0, -5.0, -5.0}, {70, 73.25, 3.5, 0.75, 69.75, -0.25, 0.5},
};

TEST(MeasuredCalibration, ReadingsGiveTrueLevelDeviationAndCorrection) {
    for (const ReadingCase& c : kReadings) {
        SCOPED_TRACE(testing::Message() << c.meter << " dB SPL, RETSPL " << c.retspl);
        EXPECT_DOUBLE_EQ(TrueHearingLevel(c.meter, c.retspl), c.trueLevel);
        EXPECT_DOUBLE_EQ(LevelDeviation(c.nominal, c.meter, c.retspl), c.deviation);
        EXPECT_DOUBLE_EQ(CorrectedLevelCorrection(c.oldCorrection, c.deviation), c.newCorrection);
        // The corrected entry plays the tone exactly `deviation` dB softer,
        // which a meter then reads at the nominal level.
        EXPECT_DOUBLE_EQ(TestToneAmplitude(c.nominal, c.oldCorrection) -
                             TestToneAmplitude(c.nominal, c.newCorrection),
                         c.deviation);
    }
    // 70 dB HL is the top of the test range: full scale less the correction.
    EXPECT_DOUBLE_EQ(TestToneAmplitude(70, 0), 0.0);
    EXPECT_DOUBLE_EQ(TestToneAmplitude(40, 2.5), -32.5);
}

TEST(MeasuredCalibration, ReadingsGoIntoTheirEntriesOnly) {
    CalibrationTable table{};
    table[0][5] = {12, 34, 5, 0, 1.0};
    table[1][9] = {7, 8, 0, 0, 0.0};
    const LevelReading readings[] = {
        {0, 5, 70, 80.0, 7.0}, // 3 dB loud: 1.0 -> 4.0
        {1, 9, 70, 78.0, 9.5}, // 1.5 dB soft: 0 -> -1.5
        {1, 0, 70, 99.0, 0.0}, // slot 0 is no test frequency: ignored
        {2, 1, 70, 99.0, 0.0}, // no such ear
    };
    CalibrationTable expected = table;
    expected[0][5].LevelCorrection = 4.0;
    expected[1][9].LevelCorrection = -1.5;
    ApplyReadings(readings, table);
    EXPECT_EQ(table, expected);
}

TEST(MeasuredCalibration, ToleranceWidensAbove4kHz) {
    const struct {
        int32_t hz;
        double deviation;
        bool beyond;
    } cases[] = {{125, 3.0, false},  {1000, -3.01, true}, {4000, 3.0, false}, {4000, -3.5, true},
                 {6000, 4.9, false}, {6000, -5.5, true},  {8000, 5.0, false}, {8000, 5.1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(BeyondTolerance(c.hz, c.deviation), c.beyond) << c.hz << " Hz " << c.deviation;
}

TEST(MeasuredCalibration, ShippedReferencesHoldThePublishedValuesAndEndWithCustom) {
    const auto refs = HeadphoneReferences();
    ASSERT_GE(refs.size(), 3u);
    EXPECT_EQ(refs.back().name, "custom");
    for (const auto& v : refs.back().retspl)
        EXPECT_FALSE(v.has_value());
    const auto find = [&](std::string_view prefix) -> const HeadphoneReference* {
        for (const auto& r : refs)
            if (r.name.starts_with(prefix))
                return &r;
        return nullptr;
    };
    const HeadphoneReference* tdh = find("TDH-39");
    const HeadphoneReference* er3a = find("ER-3A");
    ASSERT_TRUE(tdh && er3a);
    // Slots: 125 250 500 750 1000 1500 2000 3000 4000 6000 8000 Hz.
    EXPECT_EQ(tdh->retspl[0], 45.0);
    EXPECT_EQ(tdh->retspl[4], 7.0);
    EXPECT_EQ(tdh->retspl[8], 9.5);
    EXPECT_EQ(tdh->retspl[10], 13.0);
    EXPECT_FALSE(tdh->retspl[3].has_value()); // 750 Hz: typed by the user
    const RetsplRow er3aValues = {26.0, 14.0, 5.5, 2.0, 0.0, 2.0, 3.0, 3.5, 5.5, 2.0, 0.0};
    EXPECT_EQ(er3a->retspl, er3aValues);
}

TEST(MeasuredCalibration, SavedCalibrationReadsBackByteForByte) {
    CalibrationTable table{};
    for (int ear = 0; ear < kEars; ++ear)
        for (int slot = 1; slot <= kTestFrequencyCount; ++slot)
            table[ear][slot] = {80 + ear, 900 - slot, 0, 0, 0.0};
    // Readings with fractions a decimal text would round.
    LevelReading readings[2 * kTestFrequencyCount];
    int n = 0;
    for (int ear = 0; ear < kEars; ++ear)
        for (int slot = 1; slot <= kTestFrequencyCount; ++slot)
            readings[n++] = {ear, slot, 70, 71.0 + slot / 3.0 + ear * 0.1, 1.0 / 7.0 * slot};
    ApplyReadings(readings, table);
    const CalibrationInfo info{"Meter",      "TDH-39 (supra-aural, IEC 60318-3 coupler)",
                               "Onboard",    "Calibrated by measurement",
                               "11/12/2026", "19:00:00"};

    const test::TempFolder temp("measured-cal");
    const std::string file = (temp / "measured.cal").string();
    ASSERT_TRUE(WriteCalibrationFile(file, table, info).Done());
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, EncodeCalibration(table, info));

    CalibrationTable back{};
    CalibrationInfo backInfo;
    ASSERT_TRUE(ReadCal(file, back, backInfo).Done());
    for (int ear = 0; ear < kEars; ++ear)
        for (int slot = 1; slot <= kTestFrequencyCount; ++slot)
            EXPECT_EQ(back[ear][slot], table[ear][slot]) << ear << " " << slot;
    EXPECT_EQ(backInfo, info);
    EXPECT_EQ(EncodeCalibration(back, backInfo), bytes);
}

} // namespace
} // namespace tonmark
