#pragma once
// The channel check: a short tone in the left ear only, then one in the right
// ear only, each answered with where it was heard, so that headphones worn
// the wrong way round, a mono output or a dead side are found before a test
// rather than in its audiogram. Here the order of the steps, what the window
// says at each and the verdict; the sound is the window's.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tonmark {

// The tone: 1000 Hz through that frequency's calibration slot, one second,
// at a level any ear that can be tested hears comfortably.
inline constexpr int32_t kChannelCheckHz = 1000;
inline constexpr int kChannelCheckSlot = 5;
inline constexpr double kChannelCheckLevelHl = 40; // dB HL
inline constexpr double kChannelCheckSeconds = 1.0;

// Where the listener heard a tone.
enum class HeardIn { Left, Right, Both, Nowhere };

enum class ChannelVerdict {
    Correct,  // each tone in its own ear
    Swapped,  // each tone in the other ear
    Mono,     // a tone in both ears: the channels are mixed
    OneSided, // both tones in the same ear
    NotHeard, // a tone was not heard at all
};

// Each step's answer; the verdict when both are there.
class ChannelCheck {
  public:
    // The ear whose tone is asked about now (0 left, 1 right); none when done.
    std::optional<int> CurrentEar() const;
    // Takes the answer to the current step; ignored when done.
    void Answer(HeardIn where);
    bool Done() const { return step_ == 2; }
    // Back to the left ear's step, answers forgotten.
    void Restart() { step_ = 0; }
    // Only when done.
    ChannelVerdict Verdict() const;
    bool Passed() const { return Done() && Verdict() == ChannelVerdict::Correct; }
    // ChannelVerdictText of the answers; only when done.
    std::string VerdictText() const;

  private:
    std::array<HeardIn, 2> answers_{HeardIn::Nowhere, HeardIn::Nowhere};
    int step_ = 0;
};

// A nowhere answer decides first (no sound is the plainest fault), then a tone
// heard in both ears, then where the two tones were heard.
ChannelVerdict JudgeChannels(HeardIn leftTone, HeardIn rightTone);

// Where a step is: its tone not played yet, playing, or played and waiting
// for the answer.
enum class StepPhase { Ready, Playing, Answer };

// What the window says of a step. ear 0 left, 1 right.
std::string ChannelStepText(int ear, StepPhase phase);

// The verdict in the user's words, with what to do when it is not Correct.
std::string ChannelVerdictText(ChannelVerdict verdict, HeardIn leftTone, HeardIn rightTone);

} // namespace tonmark
