#include "ui/run/calibrated_tone.h"

#include "audio/tone_synthesis.h"
#include "calibration/measured_calibration.h"

namespace tonmark {

namespace {

SoundStatus OutputFailure(std::string sentence) {
    return SoundStatus::Failed(SoundFailure::OutputFailed, std::move(sentence));
}

} // namespace

namespace {
// Beyond the tone's own length, how long its end may take to be heard before
// the output counts as stuck: far more than any output's latency.
constexpr qint64 kEndGraceMs = 5000;
} // namespace

CalibratedTone::CalibratedTone(Program& program, QObject* parent) : QObject(parent), p_(program) {
    // A look every 20 ms: the end of the tone is shown within a blink, and
    // another program's change of the output stops it before much is heard.
    look_.setInterval(20);
    connect(&look_, &QTimer::timeout, this, [this] { Look(); });
}

bool CalibratedTone::Play(int ear, int32_t hz, int slot, double levelHl, double seconds) {
    Stop();
    playing_ = true; // End reports from here on
    if (!p_.waveOutput) {
        End(OutputFailure("The sound output device is not available."));
        return false;
    }
    const CalibrationEntry& e = p_.calibration[ear][slot];
    if (OutputLevelControl* levels = p_.outputLevels.get()) {
        SoundStatus set = levels->PrepareSoundCard();
        if (set.Ok())
            set = levels->ApplyCalibrationLevels(ear, e.WaveVolume, e.MasterVolume);
        if (!set.Ok()) {
            End(std::move(set));
            return false;
        }
    }
    // After the program's own sets: from here on the output must stay so.
    if (p_.outputWatch) {
        if (const SoundStatus armed = p_.outputWatch->Arm(); !armed.Ok()) {
            End(armed);
            return false;
        }
        watching_ = true;
    }
    buffer_.clear();
    CreateSound(hz, TestToneAmplitude(levelHl, e.LevelCorrection), seconds, 0.0, buffer_, true,
                ear == 0 ? 1 : 0, ear == 1 ? 1 : 0);
    open_ = true;
    if (!p_.waveOutput->OpenPulseOutput(p_.settings.WaveOutDevice)) {
        const SoundStatus why = p_.waveOutput->Status();
        End(why.Ok() ? OutputFailure("The sound output device could not be opened.") : why);
        return false;
    }
    p_.waveOutput->PlayPulseBuffer(buffer_);
    limitMs_ = static_cast<qint64>(seconds * 1000) + kEndGraceMs;
    started_.start();
    look_.start();
    return true;
}

void CalibratedTone::Stop() {
    look_.stop();
    if (open_ && p_.waveOutput)
        p_.waveOutput->ClosePulseOutput();
    // Only a watch of its own: a test run arms the same one.
    if (watching_ && p_.outputWatch)
        p_.outputWatch->Disarm();
    open_ = watching_ = playing_ = false;
}

void CalibratedTone::Look() {
    if (!playing_)
        return;
    if (p_.outputWatch)
        if (SoundStatus change = p_.outputWatch->Change(); !change.Ok()) {
            change.reason += " The tone was stopped.";
            End(change);
            return;
        }
    const bool done = p_.waveOutput->IsPulseDone();
    if (SoundStatus failed = p_.waveOutput->Status(); !done && !failed.Ok()) {
        End(failed);
        return;
    }
    if (done) {
        End(SoundStatus::Success());
        return;
    }
    if (started_.elapsed() > limitMs_)
        End(OutputFailure(
            "The sound output device did not finish the tone: it seems to be stuck."));
}

void CalibratedTone::End(const SoundStatus& status) {
    if (!playing_)
        return;
    Stop();
    if (onEnded)
        onEnded(status);
}

} // namespace tonmark
