#pragma once
// Calibration by measurement and the level check: a sound level meter on an
// artificial ear or coupler reads a steady tone played at a nominal hearing
// level exactly as a test plays it (the entry's wave and master settings on
// the card, the test level less the entry's level correction in the
// synthesis), and the headphone model's RETSPL turns each typed reading into
// the tone's deviation. A measurement finishes into the Calibration
// Information dialog with the new level corrections; a check only shows the
// deviations against the calibration in use.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <array>
#include <functional>
#include <optional>

#include "calibration/measured_calibration.h"
#include "ui/program.h"

namespace tonmark {

class OwnerWindow;
class LoopingTone;

class TfrmMeasuredCal : public QDialog {
  public:
    enum class Mode { Measure, Check };
    // finished is called after a measurement's Finish, when this window has
    // closed, to show the Calibration Information dialog.
    TfrmMeasuredCal(Program& program, OwnerWindow& owner, std::function<void()> finished,
                    QWidget* parent = nullptr);

    // Set by the command that opens the window.
    Mode WindowMode = Mode::Measure;

    // Table columns.
    enum Column { ColHz, ColRetspl, ColReading, ColDeviation, ColCount };

    void FormActivate();
    void ModelChange();
    void EarChange();
    void PlayClick();
    void FinishClick();
    // The deviation column of a row from its RETSPL and reading cells.
    void RowChanged(int row);
    // The deviation typed so far for ear and slot (1..11); none without a
    // reading and a RETSPL.
    std::optional<double> Deviation(int ear, int slot) const;
    bool ToneOn() const;
    const LoopingTone& Tone() const { return *tone_; }

    QComboBox *Model, *Ear;
    QLineEdit* Nominal;
    QTableWidget* Rows;
    QLabel *Directions, *lblStatus;
    QPushButton *Play, *Finish, *CloseButton;

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    // The entry a tone of (ear, slot) plays through: the one being measured,
    // or the calibration in use when checking.
    const CalibrationEntry& Entry(int ear, int slot) const;
    // The typed nominal level in dB HL; none when it is not a number.
    std::optional<double> NominalLevel() const;
    void ShowEar();
    void KeepEar();
    void ToneOff();

    Program& p_;
    OwnerWindow& owner_;
    LoopingTone* tone_;
    std::function<void()> finished_;
    int ear_ = 0;
    bool filling_ = false; // the table is being filled, not typed into
    // Typed per ear and slot 1..11 (index slot - 1).
    std::array<std::array<std::optional<double>, kTestFrequencyCount>, kEars> retspl_{}, reading_{};
};

} // namespace tonmark
