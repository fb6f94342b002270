// The channel check's steps and verdicts, answer pair by answer pair.
#include <gtest/gtest.h>

#include "core/channel_check.h"

namespace tonmark {
namespace {

using H = HeardIn;
using V = ChannelVerdict;

TEST(ChannelCheck, EveryPairOfAnswersGetsItsVerdictAndAdvice) {
    const struct {
        HeardIn leftTone, rightTone;
        ChannelVerdict verdict;
        const char* advice; // a part of the text that says what to do
    } cases[] = {
        {H::Left, H::Right, V::Correct, "Correct: the left ear's tone was heard in the left ear"},
        {H::Right, H::Left, V::Swapped, "Swap the headphones round"},
        {H::Both, H::Both, V::Mono, "mono"},
        {H::Left, H::Both, V::Mono, "plug is pushed fully"},
        {H::Both, H::Right, V::Mono, "set to stereo"},
        {H::Left, H::Left, V::OneSided, "both tones were heard in the left ear"},
        {H::Right, H::Right, V::OneSided, "both tones were heard in the right ear"},
        {H::Nowhere, H::Right, V::NotHeard, "the left ear's tone was not heard"},
        {H::Left, H::Nowhere, V::NotHeard, "the right ear's tone was not heard"},
        {H::Nowhere, H::Nowhere, V::NotHeard, "neither tone was heard"},
        {H::Both, H::Nowhere, V::NotHeard, "Check the cable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.advice);
        ChannelCheck check;
        EXPECT_EQ(check.CurrentEar(), 0) << "the left ear comes first";
        check.Answer(c.leftTone);
        EXPECT_EQ(check.CurrentEar(), 1);
        EXPECT_FALSE(check.Done());
        check.Answer(c.rightTone);
        ASSERT_TRUE(check.Done());
        EXPECT_EQ(check.CurrentEar(), std::nullopt);
        EXPECT_EQ(check.Verdict(), c.verdict);
        EXPECT_EQ(JudgeChannels(c.leftTone, c.rightTone), c.verdict);
        EXPECT_EQ(check.Passed(), c.verdict == V::Correct);
        EXPECT_NE(check.VerdictText().find(c.advice), std::string::npos) << check.VerdictText();
        EXPECT_EQ(check.VerdictText().find("check again") != std::string::npos,
                  c.verdict != V::Correct)
            << "a failed check asks for another";
    }
}

TEST(ChannelCheck, AnswersAfterTheEndAreIgnoredAndRestartForgetsThem) {
    ChannelCheck check;
    check.Answer(H::Left);
    check.Answer(H::Right);
    check.Answer(H::Both); // no third step
    EXPECT_TRUE(check.Passed());
    check.Restart();
    EXPECT_FALSE(check.Done());
    EXPECT_FALSE(check.Passed());
    EXPECT_EQ(check.CurrentEar(), 0);
    check.Answer(H::Right);
    check.Answer(H::Left);
    EXPECT_EQ(check.Verdict(), V::Swapped);
}

TEST(ChannelCheck, EachStepNamesItsEar) {
    const struct {
        int ear;
        StepPhase phase;
        const char* text;
    } cases[] = {
        {0, StepPhase::Ready, "Left ear: press Play Tone to play the tone in the left ear."},
        {0, StepPhase::Playing, "Left ear: the tone is playing in the left ear now."},
        {0, StepPhase::Answer,
         "Left ear: the tone was played in the left ear. Where was it heard?"},
        {1, StepPhase::Ready, "Right ear: press Play Tone to play the tone in the right ear."},
        {1, StepPhase::Playing, "Right ear: the tone is playing in the right ear now."},
        {1, StepPhase::Answer,
         "Right ear: the tone was played in the right ear. Where was it heard?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChannelStepText(c.ear, c.phase), c.text);
}

} // namespace
} // namespace tonmark
