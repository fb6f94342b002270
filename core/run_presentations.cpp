// One presentation of a tone, the catch trials between them and the slot of
// the ascending method: parts of ThresholdRun beside the staircase.
#include "core/ascending_search.h"
#include "core/threshold_run_impl.h"

namespace tonmark {

using namespace run_detail;

StepProcedure ThresholdRun::Impl::PlayAscendingSlot(int s) {
    const int ear = run_.CurrentEar;
    // Every frequency starts afresh at a clearly audible level.
    run_.TestLevel = p_.ascendingStart - kRangeTop;
    {
        StepProcedure sub = BeginSlot(s);
        co_await std::move(sub);
    }
    if (s == 0) {
        AscendingFamiliarisation familiarisation(p_.ascendingStart, p_.ascendingMaxPresentations);
        while (!familiarisation.Done()) {
            run_.PulseCount += 1;
            st_.StopRequested = false;
            run_.TestLevel = familiarisation.Level() - kRangeTop;
            bool heard = false;
            {
                StepProcedure sub = Present(s, heard);
                co_await std::move(sub);
            }
            if (st_.StopRequested)
                co_return; // Next: on to the prompt
            familiarisation.Answer(heard);
        }
        co_return;
    }
    AscendingSearch search(p_.ascendingStart, p_.ascendingMaxPresentations);
    while (search.state() == AscendingSearch::State::Searching) {
        run_.PulseCount += 1;
        st_.StopRequested = false;
        run_.TestLevel = search.Level() - kRangeTop;
        {
            StepProcedure sub = MaybeCatchTrial(s);
            co_await std::move(sub);
        }
        bool heard = false;
        {
            StepProcedure sub = Present(s, heard);
            co_await std::move(sub);
        }
        if (st_.StopRequested)
            co_return; // the slot is not evaluated; the end of the run clears it
        search.Answer(heard);
    }
    StoreAscendingResult(st_.Record, ear, s, search);
    if (p_.showInRealTime)
        co_yield Step(RunStepKind::RepaintChart);
}

StepProcedure ThresholdRun::Impl::Present(int s, bool& heard) {
    const int ear = run_.CurrentEar;
    {
        RunStep play = EarSlotStep(RunStepKind::PlayPulse, ear, s);
        play.level = run_.TestLevel;
        play.pulse = Pulse(ear, s, false);
        {
            const StepAnswer answered = co_yield play;
            ThrowOnFailure(answered);
        }
    }
    // The trace holds 200 pulses; longer slots (short periods, or a
    // familiarisation that never wraps) are played but not drawn further.
    if (run_.PulseCount >= 1 && run_.PulseCount < kLevelTraceSize) {
        run_.LevelTrace[run_.PulseCount] = TraceY(run_.TestLevel);
        RunStep draw = Step(RunStepKind::DrawTrace);
        draw.n = run_.PulseCount;
        co_yield draw;
    }
    if (s == 0 && static_cast<int64_t>(run_.TraceStep) * run_.PulseCount >= kGraphWidth) {
        run_.PulseCount = 0;
        run_.LevelTrace[0] = TraceY(run_.TestLevel);
    }
    StepAnswer answer = co_yield Step(RunStepKind::AwaitPulse);
    ThrowOnFailure(answer);
    // A broken pulse says nothing about the subject's hearing: the same
    // level again, without a step, a trace point or a share of the time.
    for (int inARow = 1; answer.pulse.damaged && !st_.StopRequested; ++inARow) {
        if (inARow > kMaxRepeatsInARow)
            throw SoundOutputError(kMsgOutputKeepsBreaking);
        ++repeated_;
        ++st_.RepeatedPulses;
        RunStep again = EarSlotStep(RunStepKind::PlayPulse, ear, s);
        again.level = run_.TestLevel;
        again.pulse = Pulse(ear, s, true);
        {
            const StepAnswer answered = co_yield again;
            ThrowOnFailure(answered);
        }
        answer = co_yield Step(RunStepKind::AwaitPulse);
        ThrowOnFailure(answer);
    }
    heard = answer.pulse.heard;
}

StepProcedure ThresholdRun::Impl::MaybeCatchTrial(int s) {
    // None while the subject is getting used to the tones.
    if (p_.catchChance <= 0 || s == 0 || !rng_.Chance(p_.catchChance))
        co_return;
    const int ear = run_.CurrentEar;
    RunStep play = EarSlotStep(RunStepKind::PlayPulse, ear, s);
    play.level = run_.TestLevel;
    play.pulse = Pulse(ear, s, false);
    play.pulse.leftChannelOn = 0;
    play.pulse.rightChannelOn = 0;
    play.pulse.silent = true;
    {
        const StepAnswer answered = co_yield play;
        ThrowOnFailure(answered);
    }
    const StepAnswer answer = co_yield Step(RunStepKind::AwaitPulse);
    ThrowOnFailure(answer);
    // A broken silence says nothing either way.
    if (answer.pulse.damaged)
        co_return;
    ++st_.Catch.trials[ear];
    if (answer.pulse.heard)
        ++st_.Catch.falseAlarms[ear];
}

} // namespace tonmark
