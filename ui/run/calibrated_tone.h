#pragma once
// One tone at a hearing level, played once through the calibration in use the
// way a test plays its pulses: the card prepared, the calibration entry's
// wave and master settings put on it for the ear, the entry's level
// correction in the synthesis, the sound server's output watched, and the
// tone handed whole to the pulse output of the settings' wave output device.
// Its end is awaited from the event loop, never by blocking it.
//
// Threading: user-interface thread; the wait runs on a QTimer.
//
// Errors: nothing throws. A volume the card refuses, a device that does not
// open, fails or stalls, and another program's change of the watched output
// end the tone; onEnded then gets the failure, whose Message() is the
// sentence for the user.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "core/sound_status.h"
#include "ui/program.h"

namespace tonmark {

class CalibratedTone : public QObject {
  public:
    CalibratedTone(Program& program, QObject* parent);
    ~CalibratedTone() override { Stop(); }

    // Starts hz at levelHl dB HL for `seconds` in ear (0 left, 1 right) only,
    // through calibration slot `slot` of that ear. False when it could not
    // start: onEnded has been called with the reason by then. Otherwise
    // onEnded comes from the event loop, never from inside Play.
    bool Play(int ear, int32_t hz, int slot, double levelHl, double seconds);
    // Ends the tone at once, without calling onEnded.
    void Stop();
    bool Playing() const { return playing_; }
    // The buffer played last (s16le stereo).
    const std::string& Buffer() const { return buffer_; }

    // Called once per Play when the tone is over: Ok when it was played to
    // its end, else why it was not.
    std::function<void(const SoundStatus& status)> onEnded;

  private:
    void Look();
    void End(const SoundStatus& status);

    Program& p_;
    QTimer look_;
    QElapsedTimer started_;
    qint64 limitMs_ = 0;
    std::string buffer_;
    bool playing_ = false;
    bool open_ = false;
    bool watching_ = false;
};

} // namespace tonmark
