#pragma once
// The channel check window: a tone in the left ear only, then in the right
// ear only, each through the calibration in use as a test plays it, with the
// window saying which ear should hear it and asking where it was heard. The
// verdict says what to do when the channels are swapped, mixed or silent.
// Opened by Hearing Test > Channel Check..., and before a New Test when the
// settings ask for it; then the test starts only from a check that passed.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <string>

#include "core/channel_check.h"
#include "ui/program.h"

namespace tonmark {

class OwnerWindow;
class CalibratedTone;

class TfrmChannelCheck : public QDialog {
  public:
    TfrmChannelCheck(Program& program, OwnerWindow& owner, QWidget* parent = nullptr);

    // The check on its own (Hearing Test > Channel Check...).
    void Open();
    // The check before a New Test: startTest is called once this window has
    // closed, when the check passed and Start Test was pressed; never after
    // Cancel, a failed check or a failure of the sound.
    void OpenBeforeTest(std::function<void()> startTest);
    bool BeforeTest() const { return beforeTest_; }

    void PlayClick();
    void AnswerClick(HeardIn where);
    void CheckAgainClick();
    void StartTestClick();
    const ChannelCheck& Check() const { return check_; }
    bool ToneOn() const;
    const CalibratedTone& Tone() const { return *tone_; }

    QLabel *Directions, *lblStep, *lblVerdict;
    QPushButton *Play, *HeardLeft, *HeardRight, *HeardBoth, *HeardNowhere;
    QPushButton *CheckAgain, *StartTest, *CloseButton;

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void Begin(bool beforeTest, std::function<void()> startTest);
    void ShowState();
    void ToneEnded(const SoundStatus& status);

    Program& p_;
    OwnerWindow& owner_;
    CalibratedTone* tone_;
    ChannelCheck check_;
    bool played_ = false; // the current step's tone was played at least once
    bool beforeTest_ = false;
    std::function<void()> startTest_;
};

} // namespace tonmark
