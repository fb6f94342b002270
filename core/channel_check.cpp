#include "core/channel_check.h"

namespace tonmark {

namespace {

const char* EarName(int ear) {
    return ear == 0 ? "left" : "right";
}

} // namespace

std::optional<int> ChannelCheck::CurrentEar() const {
    if (Done())
        return std::nullopt;
    return step_;
}

void ChannelCheck::Answer(HeardIn where) {
    if (Done())
        return;
    answers_[static_cast<size_t>(step_)] = where;
    ++step_;
}

ChannelVerdict ChannelCheck::Verdict() const {
    return JudgeChannels(answers_[0], answers_[1]);
}

std::string ChannelCheck::VerdictText() const {
    return ChannelVerdictText(Verdict(), answers_[0], answers_[1]);
}

ChannelVerdict JudgeChannels(HeardIn leftTone, HeardIn rightTone) {
    if (leftTone == HeardIn::Nowhere || rightTone == HeardIn::Nowhere)
        return ChannelVerdict::NotHeard;
    if (leftTone == HeardIn::Both || rightTone == HeardIn::Both)
        return ChannelVerdict::Mono;
    if (leftTone == rightTone)
        return ChannelVerdict::OneSided;
    return leftTone == HeardIn::Left ? ChannelVerdict::Correct : ChannelVerdict::Swapped;
}

std::string ChannelStepText(int ear, StepPhase phase) {
    const std::string side = EarName(ear);
    const std::string lead = ear == 0 ? "Left ear: " : "Right ear: ";
    switch (phase) {
    case StepPhase::Ready:
        return lead + "press Play Tone to play the tone in the " + side + " ear.";
    case StepPhase::Playing:
        return lead + "the tone is playing in the " + side + " ear now.";
    case StepPhase::Answer:
        break;
    }
    return lead + "the tone was played in the " + side + " ear. Where was it heard?";
}

std::string ChannelVerdictText(ChannelVerdict verdict, HeardIn leftTone, HeardIn rightTone) {
    switch (verdict) {
    case ChannelVerdict::Correct:
        return "Correct: the left ear's tone was heard in the left ear and the right ear's tone "
               "in the right ear.";
    case ChannelVerdict::Swapped:
        return "Swapped: the left ear's tone was heard in the right ear and the right ear's tone "
               "in the left ear. Swap the headphones round (the side marked L or blue on the "
               "left ear) or check the left/right balance of the sound settings, then check "
               "again.";
    case ChannelVerdict::Mono:
        return "Not separate: a tone was heard in both ears, so the output is mono or its "
               "channels are mixed. Check that the headphone plug is pushed fully into its "
               "socket and that the sound output is set to stereo, then check again.";
    case ChannelVerdict::OneSided:
        return std::string("One side only: both tones were heard in the ") +
               (leftTone == HeardIn::Left ? "left" : "right") +
               " ear. Check the headphones' cable and plug (a plug half in often sounds on one "
               "side only), then check again.";
    case ChannelVerdict::NotHeard: {
        const bool left = leftTone == HeardIn::Nowhere, right = rightTone == HeardIn::Nowhere;
        const std::string which = left && right ? "neither tone was heard"
                                  : left        ? "the left ear's tone was not heard"
                                                : "the right ear's tone was not heard";
        return "Not heard: " + which +
               ". Check the cable and the plug of the headphones and that they are plugged into "
               "the chosen sound output, then check again.";
    }
    }
    return {};
}

} // namespace tonmark
