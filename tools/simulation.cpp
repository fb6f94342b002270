#include "tools/simulation.h"

namespace tonmark {

void SilentServices::BeginTestRun() {
    ++beginCalls;
    Log("BeginTestRun");
}

void SilentServices::WaitForRelease() {
    Log("WaitForRelease");
}

void SilentServices::SetNextCaption(const std::string& text) {
    nextCaption = text;
    Log("SetNextCaption " + text);
}

SoundStatus SilentServices::OpenTestOutput(int k) {
    ++openCalls;
    Log("OpenTestOutput " + std::to_string(k));
    if (failAtPulse < 0)
        return SoundStatus::Failed(SoundFailure::OutputFailed,
                                   "The sound output device could not be opened.");
    return SoundStatus::Success();
}

void SilentServices::ShowTestWindow() {}

void SilentServices::SetTestCaption(const std::string& text) {
    testCaption = text;
    Log("Caption " + text);
}

void SilentServices::BeginSlotTrace(int ear, double level) {
    // A new slot starts counting its own pulses, even when the same slot of
    // the same ear is measured again in a later run.
    slotPulses_ = 0;
    Log("BeginSlotTrace " + std::to_string(ear) + " " + std::to_string(level + 70));
}

SoundStatus SilentServices::ApplySlotLevels(int ear, int slot) {
    Log("ApplySlotLevels " + std::to_string(ear) + " " + std::to_string(slot));
    return SoundStatus::Success();
}

SoundStatus SilentServices::PlayPulse(int ear, int slot, double level, bool silent) {
    ++totalPulses_;
    ++slotPulses_;
    current_ = PulseInfo{ear,          slot,  state_.SlotFrequency[slot], level + 70, slotPulses_,
                         totalPulses_, silent};
    if (failAtPulse > 0 && totalPulses_ >= failAtPulse)
        return SoundStatus::Failed(SoundFailure::OutputFailed,
                                   "The sound output device stopped working.");
    return SoundStatus::Success();
}

void SilentServices::DrawTraceSegment(int) {}

SoundStatus SilentServices::AwaitPulse(PulseOutcome& outcome) {
    if (duringPulse)
        duringPulse(current_);
    outcome.heard = subject ? subject(current_) : false;
    outcome.damaged = damagedPulses.count(current_.totalIndex) > 0;
    return SoundStatus::Success();
}

void SilentServices::RepaintChart() {
    ++repaints;
    Log("RepaintChart");
}

void SilentServices::CloseTestOutput() {
    ++closeCalls;
    Log("CloseTestOutput");
}

void SilentServices::EndTestRun() {
    ++endCalls;
    Log("EndTestRun");
}

} // namespace tonmark
