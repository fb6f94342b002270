#include "ui/run/run_services_qt.h"

#include "audio/output_level.h"
#include "audio/tone_synthesis.h"
#include "core/setting_values.h"

namespace tonmark {

QtTestRunServices::QtTestRunServices(Program& program, QWidget& mainWindow, TfrmTest& testWindow,
                                     std::function<void()> repaintChart)
    : p_(program), main_(mainWindow), test_(testWindow), repaintChart_(std::move(repaintChart)) {}

void QtTestRunServices::BeginTestRun(bool joystickSource) {
    main_.setEnabled(false);
    test_.show();
    test_.raise();
    pulse_.clear();
    joystickSource_ = joystickSource;
    // The test window is drawn before anything plays.
    test_.GraphPaint();
    test_.repaint();
}

bool QtTestRunServices::PollResponseButton() {
    if (joystickSource_)
        p_.state.ResponsePressed = p_.joystick && p_.joystick->AnyButtonDown();
    const bool answered =
        p_.state.ResponsePressed || (!joystickSource_ && p_.state.ResponseSincePoll);
    p_.state.ResponseSincePoll = false;
    test_.SetLight(p_.state.ResponsePressed);
    return answered;
}

void QtTestRunServices::SetNextCaption(const std::string& text) {
    test_.Next->setText(QString::fromStdString(text));
}

SoundStatus QtTestRunServices::OpenTestOutput(int k, int device) {
    if (p_.outputLevels)
        if (SoundStatus prepared = p_.outputLevels->PrepareSoundCard(); !prepared.Ok())
            return prepared;
    // The familiarisation uses the calibration of its frequency, the repeat
    // at 1000 Hz that of 1000 Hz.
    for (auto& ear : p_.calibration) {
        if (k > 0)
            ear[0] = ear[k];
        ear[12] = ear[5];
    }
    if (!p_.waveOutput)
        return SoundStatus::Failed(SoundFailure::OutputFailed,
                                   "The sound output device is not available.");
    if (!p_.waveOutput->OpenPulseOutput(device))
        return p_.waveOutput->Status();
    return SoundStatus::Success();
}

void QtTestRunServices::ShowTestWindow() {
    test_.show();
}

void QtTestRunServices::SetTestCaption(const std::string& text) {
    test_.setWindowTitle(QString::fromStdString(text));
}

void QtTestRunServices::BeginSlotTrace(int, double) {
    // The run has set the ear and emptied the trace; the graph shows the
    // grid and the starting point only.
    test_.GraphPaint();
}

SoundStatus QtTestRunServices::ApplySlotLevels(int ear, int slot) {
    if (p_.outputLevels) {
        const CalibrationEntry& e = p_.calibration[ear][slot];
        // A calibrated level that does not reach the card would test at
        // another loudness: the run stops with the control's name instead.
        if (SoundStatus applied =
                p_.outputLevels->ApplyCalibrationLevels(ear, e.WaveVolume, e.MasterVolume);
            !applied.Ok())
            return applied;
    }
    // From here on the output must stay as the calibration left it; the
    // program's own set above is part of what is kept.
    if (p_.outputWatch)
        return p_.outputWatch->Arm();
    return SoundStatus::Success();
}

SoundStatus QtTestRunServices::OutputUnchanged() const {
    if (!p_.outputWatch)
        return SoundStatus::Success();
    SoundStatus change = p_.outputWatch->Change();
    if (!change.Ok())
        change.reason += " The test was stopped: the levels were no longer the calibrated ones.";
    return change;
}

SoundStatus QtTestRunServices::PlayPulse(const PulseRequest& q) {
    pulse_.clear();
    // Synthesised just before it is handed over: the output starts it a
    // fixed few milliseconds after the previous period's end.
    CreateSound(q.hz, q.amplitude, q.beepTime, q.pauseTime, pulse_, true, q.leftChannelOn,
                q.rightChannelOn);
    underflowsBefore_ = p_.waveOutput->Underflows();
    // A tap processed from here on belongs to this pulse.
    p_.state.ResponseSincePoll = false;
    p_.waveOutput->PlayPulseBuffer(pulse_);
    return p_.waveOutput->Status();
}

void QtTestRunServices::DrawTraceSegment(int) {
    test_.GraphPaint();
}

SoundStatus QtTestRunServices::PulseDone(bool& done) {
    done = p_.waveOutput->IsPulseDone();
    if (!done)
        if (SoundStatus failed = p_.waveOutput->Status(); !failed.Ok())
            return failed;
    if (SoundStatus changed = OutputUnchanged(); !changed.Ok()) {
        done = false;
        return changed;
    }
    return SoundStatus::Success();
}

bool QtTestRunServices::EndPulse() {
    pulse_.clear();
    return p_.waveOutput->Underflows() > underflowsBefore_;
}

bool QtTestRunServices::SetPulseWake(WaveOutput::PulseWake wake) {
    return p_.waveOutput && p_.waveOutput->SetPulseWake(std::move(wake));
}

void QtTestRunServices::RepaintChart() {
    if (repaintChart_)
        repaintChart_();
}

void QtTestRunServices::CloseTestOutput() {
    if (p_.outputWatch)
        p_.outputWatch->Disarm();
    if (p_.waveOutput)
        p_.waveOutput->ClosePulseOutput();
    pulse_.clear();
    pulse_.shrink_to_fit();
}

void QtTestRunServices::EndTestRun() {
    test_.hide();
    main_.setEnabled(true);
}

} // namespace tonmark
