#pragma once
// The inside of ThresholdRun, shared by the files that define its parts:
// threshold_run.cpp (the run, its slots and the staircase) and
// run_presentations.cpp (one presentation, catch trials, the ascending method).
#include <memory>
#include <string>

#include "core/errors.h"
#include "core/random_source.h"
#include "core/rounding.h"
#include "core/setting_values.h"
#include "core/step_procedure.h"
#include "core/threshold_run.h"

namespace tonmark::run_detail {

inline constexpr double kRangeTop = 70; // dB HL at TestLevel 0
inline constexpr int kGraphWidth = 300;

inline std::string SlotCaption(int ear, int slot, int32_t hz) {
    const std::string f = std::to_string(hz);
    if (ear == 0 && slot == 12)
        return "Audiogram - Retest at 1000 Hz ";
    if (ear == 0 && slot == 0)
        return "Audiogram - Familiarization left Ear at " + f + " Hz ";
    if (ear == 0)
        return "Audiogram - Testing left Ear at " + f + " Hz ";
    return "Audiogram - Testing right Ear at " + f + " Hz ";
}

inline double StartTestLevel(const Settings& settings) {
    return settings.StartLevel.StrictInteger() - kRangeTop;
}

inline RunStep Step(RunStepKind kind) {
    RunStep s;
    s.kind = kind;
    return s;
}

inline RunStep TextStep(RunStepKind kind, std::string text) {
    RunStep s = Step(kind);
    s.text = std::move(text);
    return s;
}

inline RunStep EarSlotStep(RunStepKind kind, int ear, int slot) {
    RunStep s = Step(kind);
    s.ear = ear;
    s.slot = slot;
    return s;
}

// A sound output that could not do what a step asked ends the run as a stop:
// the exception unwinds the run's nested procedures to Execute, which keeps
// the message; it never leaves the run.
inline void ThrowOnFailure(const StepAnswer& a) {
    if (!a.sound.Ok())
        throw SoundOutputError(a.sound.Message());
}

} // namespace tonmark::run_detail

namespace tonmark {

struct ThresholdRun::Impl {
    Impl(ProgramState& state, const Settings& settings, const TestProperties& plan, bool autoRetest,
         const LevelCorrections& corrections, uint64_t seed)
        : st_(state), settings_(settings), run_(state.Run), props_(plan), autoRetest_(autoRetest),
          p_(ReadRunRecord(settings, corrections)), rng_(seed), body_(Execute()) {
        body_.BecomeRoot(root_);
    }

    const RunStep& Advance(const StepAnswer& answer) {
        try {
            if (!body_.Advance(answer))
                root_.step = RunStep{};
        } catch (...) {
            root_.step = RunStep{};
            throw;
        }
        return root_.step;
    }

    StepProcedure Execute();
    StepProcedure Prepare();
    StepProcedure EarPasses();
    // A slot's trace from the level it starts at, and the calibration of the
    // ear and slot on the volume controls.
    StepProcedure BeginSlot(int s);
    // Plays one slot; r receives the number of entries recorded.
    StepProcedure PlaySlot(int s, int& r);
    // One slot of the ascending method, its result stored at its end.
    StepProcedure PlayAscendingSlot(int s);
    // One presentation at the current level: the pulse, its trace point and
    // its answer, a broken pulse played again; heard receives the answer.
    StepProcedure Present(int s, bool& heard);
    // With catch trials, now and then a silent period before a tone; its
    // answer counts only as a false alarm.
    StepProcedure MaybeCatchTrial(int s);
    StepProcedure FinishSlot(int s, int r);
    StepProcedure Finish();
    StepProcedure StampDateTime();
    StepProcedure CloseOutputOnce();

    // The slot reads as not measured.
    void ForgetSlot(int ear, int slot) {
        st_.Record.Count(ear, slot) = 0;
        st_.Record.Threshold[ear][slot - 1] = NotMeasured;
    }
    PulseRequest Pulse(int ear, int s, bool repeat) {
        PulseRequest q;
        q.ear = ear;
        q.slot = s;
        q.hz = st_.SlotFrequency[s];
        q.level = run_.TestLevel;
        q.amplitude = run_.TestLevel - p_.levelCorrection[ear][s];
        q.beepTime = p_.beepTime;
        q.pauseTime = p_.randomIntervals ? rng_.Between(p_.pauseMin, p_.pauseMax) : p_.pauseTime;
        q.leftChannelOn = run_.LeftChannelOn;
        q.rightChannelOn = run_.RightChannelOn;
        q.repeat = repeat;
        return q;
    }

    ProgramState& st_;
    const Settings& settings_;
    TestRunState& run_;
    TestProperties props_; // the run works on its own copy
    const bool autoRetest_;
    RunRecord p_;
    RandomSource rng_;
    std::string retestList_;
    int k_ = 0;
    int lastSlot_ = -1; // slot in which the ear passes ended
    bool outputClosed_ = false;
    std::string outputFailure_;
    int repeated_ = 0; // pulses played again in this run
    StepProcedure::Root root_{};
    StepProcedure body_;
    bool started_ = false;
};

} // namespace tonmark
