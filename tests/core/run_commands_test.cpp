#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"

namespace tonmark::test {
namespace {

class Commands : public RunFixture {
  protected:
    Commands() {
        // Only 2000 Hz, so that the scripts below stay short.
        settings.TestFrequency = {};
        settings.TestFrequency[6] = true;
        dialogs.recordOnceDialog = false;
    }
    CommandContext cmd{ctx, once, std::nullopt};
};

TEST_F(Commands, NewTestPlanFollowsTheSettings) {
    Settings s; // design state
    const TestProperties plan = BuildNewTestPlan(s);
    const bool expected[13] = {true, false, true, true, false, true, false,
                               true, true,  true, true, true,  true};
    for (int ear = 0; ear < 2; ++ear)
        for (int slot = 0; slot < 13; ++slot)
            EXPECT_EQ(plan.RunThisFreq[ear][slot], expected[slot]) << ear << "/" << slot;
    EXPECT_FALSE(plan.Retest);
}

TEST_F(Commands, WithoutCalibrationNothingIsCleared) {
    for (bool yes : {false, true}) {
        state.CalibrationLoaded = false;
        state.Record.Threshold[0][0] = 42;
        dialogs = RecordingDialogs{};
        dialogs.recordOnceDialog = false;
        dialogs.yesNoAnswer = yes;
        NewTest1Click(cmd);
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{kMsgNeedCalibration});
        EXPECT_EQ(dialogs.helpTopics, yes ? std::vector<int>{11} : std::vector<int>{});
        EXPECT_EQ(state.Record.Threshold[0][0], 42);
        EXPECT_EQ(services.pulses(), 0);
    }
}

TEST_F(Commands, InstructionsQuestionUntilTickedAway) {
    HearAtOrAbove(20);
    dialogs.onceAnswer = ModalResult::Yes;
    dialogs.onceTickDontShow = true;
    NewTest1Click(cmd);
    EXPECT_EQ(dialogs.onceShown, 1);
    EXPECT_EQ(dialogs.helpTopics, std::vector<int>{14});
    EXPECT_EQ(dialogs.waitedHelpTopics, std::vector<int>{14}) << "read before the run starts";
    EXPECT_TRUE(once.ValueExists(kMsgNeedCalibration));
    NewTest1Click(cmd);
    EXPECT_EQ(dialogs.onceShown, 1) << "never asked again";
    EXPECT_EQ(dialogs.helpTopics, std::vector<int>{14});
}

TEST_F(Commands, NewTestClearsTheRecordFirst) {
    state.Record.Reverse[1][0][0] = 5;
    state.Record.Threshold[1][0] = 12;
    HearAtOrAbove(20);
    NewTest1Click(cmd);
    EXPECT_EQ(state.Record.Reverse[1][0][0], 0);
    EXPECT_EQ(state.Record.Threshold[1][0], NotMeasured);
    EXPECT_EQ(state.Record.Threshold[0][6], 19);
}

TEST_F(Commands, AutoRetestRunsTheFlaggedSlotAtOnce) {
    settings.AutoRetest = true;
    // Erratic at 2000 Hz left in the first run only.
    services.subject = [&](const PulseInfo& p) {
        if (services.beginCalls == 1 && p.ear == 0 && p.hz == 2000)
            return std::set<int>{4, 5, 12, 14}.count(p.indexInSlot) > 0;
        return p.levelHL >= 20;
    };
    NewTest1Click(cmd);
    EXPECT_EQ(cmd.retestCyclesRun, 1);
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{kPromptMeasurements, kMsgCompleted}));
    const auto captions = Captions();
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[2], "Audiogram - Testing left Ear at 2000 Hz ");
    EXPECT_LE(state.Record.Reverse[0][6][21], 10);
}

TEST_F(Commands, RetestRepeatsWhileSlotsStayFlagged) {
    // The retest of 2000 Hz left never settles; the cycle limit ends it.
    ScriptAt(0, 2000, {4, 5, 12, 14});
    NewTest1Click(cmd); // AutoRetest is off: the list is shown, no retest follows
    EXPECT_EQ(cmd.retestCyclesRun, 0);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1], std::string(kMsgCompletedRetest) + "2000Hz(L); ");
    cmd.maxRetestCycles = 3;
    Retest1Click(cmd);
    EXPECT_EQ(cmd.retestCyclesRun, 3);
    // Every cycle shows the completion message with the list, and no prompt.
    EXPECT_EQ(dialogs.messages.size(), 5u);
    EXPECT_EQ(dialogs.messages[4], std::string(kMsgCompletedRetest) + "2000Hz(L); ");
}

TEST_F(Commands, StoppedRetestEndsTheLoop) {
    ScriptAt(0, 2000, {4, 5, 12, 14});
    NewTest1Click(cmd);
    services.duringPulse = [&](const PulseInfo& p) {
        if (services.beginCalls == 2 && p.indexInSlot == 3)
            state.StopRequested = true;
    };
    Retest1Click(cmd);
    EXPECT_EQ(cmd.retestCyclesRun, 1);
    EXPECT_EQ(dialogs.messages.back(), kMsgStopped);
    EXPECT_EQ(state.Record.Reverse[0][6][0], 0);
    EXPECT_TRUE(state.AudiogramValid);
}

TEST_F(Commands, RetestNeverPlansWhatCannotBeMeasured) {
    // A file can carry a result for the right ear's repeat at 1000 Hz.
    ClearAudiogram(state.Record);
    state.Record.Reverse[1][11][0] = 4;
    state.Record.Reverse[1][11][21] = 20;
    EXPECT_FALSE(BuildRetestPlan(state.Record).has_value());
    Retest1Click(cmd);
    EXPECT_EQ(cmd.retestCyclesRun, 0);
    EXPECT_TRUE(dialogs.messages.empty());

    state.Record.Reverse[0][11][0] = 4;
    state.Record.Reverse[0][11][21] = 11;
    state.Record.Reverse[0][2][0] = 0; // spread without a count is not flagged
    state.Record.Reverse[0][2][21] = 30;
    const auto plan = BuildRetestPlan(state.Record);
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(plan->Retest);
    for (int ear = 0; ear < 2; ++ear)
        for (int slot = 0; slot < 13; ++slot)
            EXPECT_EQ(plan->RunThisFreq[ear][slot], ear == 0 && slot == 12);
}

// New Test and Retest with a calibration over the age limit ask first; No
// ends the command before anything plays or the record changes.
class AgeQuestion : public Commands {
  protected:
    AgeQuestion() { settings.CalibrationAgeLimitDays = 365; }
    // The retest runs the command counts.
    int Run(TestCommand::Kind kind, CalibrationAge age) {
        TestCommand command(kind, cmd.maxRetestCycles);
        command.SetCalibrationAge(age);
        return RunCommand(cmd, command);
    }
    static constexpr CalibrationAge kOld{CalibrationAge::Kind::Days, 400};
};

TEST_F(AgeQuestion, NewTestGoesOnOnlyOnYes) {
    HearAtOrAbove(20);
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        state.Record.Threshold[0][0] = 42;
        dialogs = RecordingDialogs{};
        dialogs.recordOnceDialog = false;
        dialogs.yesNoAnswer = yes;
        const long before = services.pulses();
        Run(TestCommand::Kind::NewTest, kOld);
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(dialogs.messages.front(), CalibrationAgeQuestion(kOld, 365));
        EXPECT_EQ(dialogs.onceShown, yes ? 1 : 0) << "the instructions come after";
        EXPECT_EQ(services.pulses() > before, yes);
        EXPECT_EQ(state.Record.Threshold[0][0], yes ? NotMeasured : 42);
    }
}

TEST_F(AgeQuestion, AskedOnlyOverTheLimitAndNeverWithLimitZero) {
    HearAtOrAbove(20);
    dialogs.yesNoAnswer = false; // a question would stop the test
    const struct {
        CalibrationAge age;
        int32_t limit;
        bool asks;
    } cases[] = {{{CalibrationAge::Kind::Days, 365}, 365, false},
                 {{CalibrationAge::Kind::Days, 366}, 365, true},
                 {{CalibrationAge::Kind::Days, 0}, 365, false},
                 {{CalibrationAge::Kind::Unknown, 0}, 365, true},
                 {{CalibrationAge::Kind::Future, 0}, 365, true},
                 {kOld, 0, false},
                 {{CalibrationAge::Kind::Unknown, 0}, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.age.days) + " days, limit " + std::to_string(c.limit));
        settings.CalibrationAgeLimitDays = c.limit;
        dialogs.messages.clear();
        const long before = services.pulses();
        Run(TestCommand::Kind::NewTest, c.age);
        EXPECT_EQ(services.pulses() == before, c.asks);
        const bool asked = !dialogs.messages.empty() &&
                           dialogs.messages.front() == CalibrationAgeQuestion(c.age, c.limit);
        EXPECT_EQ(asked, c.asks);
    }
}

TEST_F(AgeQuestion, RetestAsksOnceWhenItHasSomethingToPlay) {
    ScriptAt(0, 2000, {4, 5, 12, 14});
    NewTest1Click(cmd); // leaves 2000 Hz left flagged
    const PatientFile flagged = state.Record;
    cmd.maxRetestCycles = 1;
    dialogs.messages.clear();
    dialogs.yesNoAnswer = false;
    const long before = services.pulses();
    EXPECT_EQ(Run(TestCommand::Kind::Retest, kOld), 0);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{CalibrationAgeQuestion(kOld, 365)});
    EXPECT_EQ(services.pulses(), before);
    EXPECT_EQ(cmd.retestCyclesRun, 0);
    EXPECT_EQ(std::memcmp(state.Record.Reverse, flagged.Reverse, sizeof flagged.Reverse), 0);
    EXPECT_EQ(state.Record.TestDateStamp, flagged.TestDateStamp);

    dialogs.messages.clear();
    dialogs.yesNoAnswer = true;
    EXPECT_EQ(Run(TestCommand::Kind::Retest, kOld), 1);
    EXPECT_GT(services.pulses(), before);
    EXPECT_EQ(cmd.retestCyclesRun, 1);
    ASSERT_EQ(dialogs.messages.size(), 2u); // the question, then the completion
    EXPECT_EQ(dialogs.messages[0], CalibrationAgeQuestion(kOld, 365));

    // Nothing flagged: nothing to play, nothing asked.
    ClearAudiogram(state.Record);
    dialogs.messages.clear();
    Run(TestCommand::Kind::Retest, kOld);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AgeQuestion, TheAutomaticRetestAfterNewTestDoesNotAskAgain) {
    settings.AutoRetest = true;
    cmd.maxRetestCycles = 1;
    ScriptAt(0, 2000, {4, 5, 12, 14});
    dialogs.yesNoAnswer = true;
    Run(TestCommand::Kind::NewTest, kOld);
    EXPECT_EQ(cmd.retestCyclesRun, 1);
    int asked = 0;
    for (const auto& m : dialogs.messages)
        asked += m == CalibrationAgeQuestion(kOld, 365);
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace tonmark::test
