// The ascending method in the run, random intervals, catch trials and the
// reliability grade.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/ascending_search.h"
#include "core/reliability.h"
#include "fixture.h"

namespace tonmark::test {
namespace {

class Options : public RunFixture {
  protected:
    // Every pulse handed out, carried out silently.
    std::vector<PulseRequest> RunSteps(const TestProperties& plan, uint64_t seed = 0) {
        std::vector<PulseRequest> out;
        ThresholdRun run(state, settings, plan, false, {}, seed);
        for (const RunStep* s = &run.Start(); s->kind != RunStepKind::Finished;) {
            if (s->kind == RunStepKind::PlayPulse)
                out.push_back(s->pulse);
            s = &run.Advance(CarryOut(ctx, *s));
        }
        return out;
    }
    static std::vector<double> Tones(const std::vector<PulseRequest>& pulses) {
        std::vector<double> levels;
        for (const auto& p : pulses)
            if (!p.silent)
                levels.push_back(p.level + 70);
        return levels;
    }
};

TEST_F(Options, TheAscendingRunPlaysTheRuleAndStoresItsThreshold) {
    settings.Procedure = TestProcedure::Ascending;
    settings.TrialRun = true;
    HearAtOrAbove(25);
    TestProperties plan = Plan({0, 2, 5}); // familiarisation, 250 Hz, 1000 Hz
    const std::vector<PulseRequest> pulses = RunSteps(plan);
    // The familiarisation is at 1 kHz although 250 Hz comes first.
    EXPECT_EQ(state.SlotFrequency[0], 1000);
    std::vector<double> expected = {40, 20, 30, 30}; // familiarisation
    for (int i = 0; i < 4; ++i)                      // 250 and 1000 Hz, left then right
        expected.insert(expected.end(), {40, 30, 20, 25, 15, 20, 25});
    EXPECT_EQ(Tones(pulses), expected);
    for (int ear = 0; ear < 2; ++ear)
        for (int slot : {2, 5}) {
            EXPECT_EQ(Thr(ear, slot), 25);
            EXPECT_TRUE(IsAscendingResult(state.Record, ear, slot));
        }
    EXPECT_EQ(dialogs.messages.back(), kMsgCompleted);
    EXPECT_TRUE(state.AudiogramValid);
}

TEST_F(Options, AnAscendingSlotNeverAnsweredIsNotMeasured) {
    settings.Procedure = TestProcedure::Ascending;
    services.subject = nullptr;
    Run(Plan({5}, false));
    EXPECT_EQ(Thr(0, 5), NotMeasured);
    EXPECT_EQ(Row(0, 5)[0], 0);
    EXPECT_EQ(services.pulses(), 7); // 40, 45, ... 70 dB HL
}

TEST_F(Options, AStaircaseResultOverAnAscendingOneDropsItsMark) {
    settings.Procedure = TestProcedure::Ascending;
    HearAtOrAbove(25);
    Run(Plan({5}, false));
    ASSERT_TRUE(IsAscendingResult(state.Record, 0, 5));
    settings.Procedure = TestProcedure::Staircase;
    Run(Plan({5}, false));
    EXPECT_FALSE(IsAscendingResult(state.Record, 0, 5));
    EXPECT_EQ(Row(0, 5)[0], 6);
}

// A subject who presses in every silent period as well: the tones, the
// levels and the record are those of the same run without catch trials.
TEST_F(Options, CatchTrialsNeverMoveALevel) {
    for (TestProcedure procedure : {TestProcedure::Staircase, TestProcedure::Ascending}) {
        SCOPED_TRACE(static_cast<int>(procedure));
        settings.Procedure = procedure;
        services.subject = [](const PulseInfo& p) { return p.silent || p.levelHL >= 22; };
        settings.CatchTrials = false;
        state = ProgramState();
        const std::vector<double> plain = Tones(RunSteps(Plan({2, 5, 7})));
        const PatientFile plainRecord = state.Record;

        settings.CatchTrials = true;
        settings.CatchTrialOneIn = 3;
        state = ProgramState();
        const std::vector<PulseRequest> pulses = RunSteps(Plan({2, 5, 7}), 11);
        EXPECT_EQ(Tones(pulses), plain);
        EXPECT_EQ(0, std::memcmp(&state.Record.Reverse, &plainRecord.Reverse,
                                 sizeof plainRecord.Reverse));
        EXPECT_EQ(0, std::memcmp(&state.Record.Threshold, &plainRecord.Threshold,
                                 sizeof plainRecord.Threshold));
        int silent[2] = {0, 0};
        for (const auto& p : pulses)
            if (p.silent) {
                ++silent[p.ear];
                EXPECT_EQ(p.leftChannelOn + p.rightChannelOn, 0);
            }
        EXPECT_GT(silent[0], 0);
        EXPECT_GT(silent[1], 0);
        for (int ear = 0; ear < 2; ++ear) {
            EXPECT_EQ(state.Catch.trials[ear], silent[ear]);
            EXPECT_EQ(state.Catch.falseAlarms[ear], silent[ear]);
        }
    }
}

TEST_F(Options, OnlyPressesInSilentPeriodsAreFalseAlarms) {
    settings.CatchTrials = true;
    settings.CatchTrialOneIn = 2;
    // Presses in every second silent period of the left ear, none on the
    // right; tones as a steady subject.
    int leftSilent = 0;
    services.subject = [&](const PulseInfo& p) {
        if (!p.silent)
            return p.levelHL >= 20;
        return p.ear == 0 && (++leftSilent % 2 == 0);
    };
    RunSteps(Plan({5, 7}), 5);
    ASSERT_GT(leftSilent, 3);
    EXPECT_EQ(state.Catch.trials[0], leftSilent);
    EXPECT_EQ(state.Catch.falseAlarms[0], leftSilent / 2);
    EXPECT_GT(state.Catch.trials[1], 0);
    EXPECT_EQ(state.Catch.falseAlarms[1], 0);
    EXPECT_DOUBLE_EQ(*FalseAlarmRate(state.Catch, 0),
                     static_cast<double>(leftSilent / 2) / leftSilent);
    EXPECT_FALSE(FalseAlarmRate(CatchTally{}, 0).has_value());
}

TEST_F(Options, RandomIntervalsDrawEachPauseWithinTheRangeFromTheSeed) {
    settings.RandomIntervals = true;
    settings.RandomPauseMin = 1.5;
    settings.RandomPauseMax = 2.5;
    HearAtOrAbove(20);
    const std::vector<PulseRequest> a = RunSteps(Plan({5}));
    state = ProgramState();
    const std::vector<PulseRequest> b = RunSteps(Plan({5}));
    state = ProgramState();
    const std::vector<PulseRequest> c = RunSteps(Plan({5}), 99);
    ASSERT_EQ(a.size(), b.size());
    std::set<double> pauses;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_GE(a[i].pauseTime, 1.5);
        EXPECT_LT(a[i].pauseTime, 2.5);
        EXPECT_EQ(a[i].pauseTime, b[i].pauseTime) << "the same seed, the same pauses";
        EXPECT_DOUBLE_EQ(a[i].beepTime, 1);
        pauses.insert(a[i].pauseTime);
    }
    EXPECT_GT(pauses.size(), a.size() / 2);
    ASSERT_FALSE(c.empty());
    EXPECT_NE(a[0].pauseTime, c[0].pauseTime) << "another seed, other pauses";
}

TEST(Reliability, GradeFromFalseAlarmsAndTheRepeatDifference) {
    const struct {
        int trials, falseAlarms; // each ear
        int32_t at1k, repeat;    // dB HL; NotMeasured for none
        ReliabilityGrade grade;
    } cases[] = {
        {0, 0, NotMeasured, NotMeasured, ReliabilityGrade::NotGraded},
        {10, 1, 20, 25, ReliabilityGrade::Good},          // 10 %, 5 dB
        {10, 0, NotMeasured, 20, ReliabilityGrade::Good}, // no repeat: rate alone
        {10, 2, 20, 20, ReliabilityGrade::Fair},          // 20 %
        {10, 0, 20, 30, ReliabilityGrade::Fair},          // 10 dB
        {8, 2, 20, 20, ReliabilityGrade::Fair},           // 25 % exactly
        {10, 3, 20, 20, ReliabilityGrade::Poor},          // 30 %
        {0, 0, 20, 35, ReliabilityGrade::Poor},           // 15 dB, no catch trials
        {0, 0, 20, 25, ReliabilityGrade::Good},
    };
    for (const auto& c : cases) {
        PatientFile rec;
        ClearAudiogram(rec);
        rec.Threshold[0][4] = c.at1k;
        rec.Threshold[0][11] = c.repeat;
        CatchTally tally;
        tally.trials = {c.trials, c.trials};
        tally.falseAlarms = {0, c.falseAlarms}; // the worse ear decides
        EXPECT_EQ(GradeReliability(rec, tally), c.grade)
            << c.trials << " " << c.falseAlarms << " " << c.at1k << " " << c.repeat;
    }
    EXPECT_EQ(GradeName(ReliabilityGrade::Poor), "Poor");
}

} // namespace
} // namespace tonmark::test
