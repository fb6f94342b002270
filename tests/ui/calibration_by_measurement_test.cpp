// Calibration by measurement and the level check against the fake volume
// controls and wave output: readings typed as a meter would give them for a
// set of deviations, the file that comes out read back on its own, and the
// tone and volumes a check plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "calibration/calibration_file.h"
#include "ui/run/looping_tone.h"
#include "ui/windows/calibration_by_measurement.h"
#include "ui/windows/calibration_info.h"
#include "ui_fixture.h"

namespace tonmark::test {
namespace {

class MeasuredCal : public UiFixture {
  protected:
    MeasuredCal() {
        volumeDevices->Volume("master");         // 32 steps of 65535
        volumeDevices->Volume("wave", 255, 255); // 255 steps of 255
        Start();
        program.outputLevels->CountDevices();
        EXPECT_EQ(program.outputLevels->OpenDevice(0).failure, MixerOpenResult::Failure::None);
        window = windows->measuredCal.get();
        info = windows->calibrationInfo.get();
    }
    void Open(TfrmMeasuredCal::Mode mode) {
        window->WindowMode = mode;
        window->show();
        QApplication::processEvents();
        ASSERT_TRUE(window->isVisible());
    }
    void Type(int row, int column, const QString& text) {
        window->Rows->item(row, column)->setText(text);
    }
    // The same RETSPL and reading in every row of both ears.
    void TypeEveryRow(const QString& retspl, const QString& reading) {
        for (int ear = 0; ear < 2; ++ear) {
            window->Ear->setCurrentIndex(ear);
            for (int row = 0; row < 11; ++row) {
                Type(row, TfrmMeasuredCal::ColRetspl, retspl);
                Type(row, TfrmMeasuredCal::ColReading, reading);
            }
        }
    }
    // The loudest sample of the looping tone's channel ear, in dB re full scale.
    double PeakDb(int ear) const {
        const std::string& b = window->Tone().Buffer();
        int peak = 0;
        for (size_t i = 0; i + 4 <= b.size(); i += 4) {
            int16_t v;
            std::memcpy(&v, b.data() + i + 2 * static_cast<size_t>(ear), 2);
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        return 20 * std::log10(peak / 32767.0);
    }
    const VolumeSet* LastSet(const std::string& role) const {
        for (auto it = volumeLog.sets.rbegin(); it != volumeLog.sets.rend(); ++it)
            if (it->control == role)
                return &*it;
        return nullptr;
    }

    TfrmMeasuredCal* window = nullptr;
    TfrmCalibrationInfo* info = nullptr;
};

// The deviations a meter finds, per ear and slot 1..11.
constexpr double kDeviation[2][11] = {{1.5, -2.0, 0.0, 3.25, -0.5, 4.0, -6.0, 0.5, 2.0, -1.0, 7.5},
                                      {-3.0, 0.5, 1.0, -1.5, 2.5, 0.0, 1.0, -4.5, 0.25, 5.0, -2.0}};

TEST_F(MeasuredCal, TypedReadingsFinishIntoANewCalibrationSavedAsTheTableHoldsIt) {
    program.state.CalibrationLoaded = false;
    Open(TfrmMeasuredCal::Mode::Measure);
    EXPECT_FALSE(main->isEnabled());
    window->Model->setCurrentIndex(window->Model->count() - 1); // custom: every RETSPL typed
    const double retspl[11] = {45, 25.5, 11.5, 8, 7, 6.5, 9, 10, 9.5, 15.5, 13};
    for (int ear = 0; ear < 2; ++ear) {
        window->Ear->setCurrentIndex(ear);
        for (int row = 0; row < 11; ++row) {
            Type(row, TfrmMeasuredCal::ColRetspl, QString::number(retspl[row]));
            Type(row, TfrmMeasuredCal::ColReading,
                 QString::number(70 + retspl[row] + kDeviation[ear][row]));
        }
        // Shown as typed.
        EXPECT_EQ(window->Rows->item(6, TfrmMeasuredCal::ColDeviation)->text(),
                  ear == 0 ? "-6.0" : "+1.0");
    }
    // Back on the left ear its readings are still there.
    window->Ear->setCurrentIndex(0);
    EXPECT_EQ(window->Rows->item(3, TfrmMeasuredCal::ColDeviation)->text(), "+3.3");

    window->FinishClick();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(info->isVisible());
    EXPECT_EQ(info->Comment->text().toStdString(), "Calibration by Measurement (custom, 70 dB HL)");

    const std::string file = (dir / "measured.cal").string();
    files.saves.push_back(FileDialogs::SaveChoice{file, 1});
    info->OKSaveClick();
    ASSERT_TRUE(errors.empty()) << errors.front();

    CalibrationTable back{};
    CalibrationInfo backInfo;
    ASSERT_TRUE(ReadCal(file, back, backInfo).Done());
    const SliderScale wave = program.outputLevels->Scale(Slider::Wave);
    const SliderScale master = program.outputLevels->Scale(Slider::Master);
    for (int ear = 0; ear < 2; ++ear)
        for (int slot = 1; slot <= 11; ++slot) {
            SCOPED_TRACE(testing::Message() << "ear " << ear << " slot " << slot);
            EXPECT_NEAR(back[ear][slot].LevelCorrection, kDeviation[ear][slot - 1], 1e-9);
            EXPECT_EQ(back[ear][slot].WaveVolume, wave.steps);
            EXPECT_EQ(back[ear][slot].MasterVolume, master.steps);
        }
    EXPECT_EQ(backInfo.Comment, "Calibration by Measurement (custom, 70 dB HL)");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, EncodeCalibration(program.calibration, program.calibrationInfo));
}

// A calibration measured against a listed headphone's RETSPL names that
// headphone, so that Check Levels later starts from the same row; typed
// values name none and keep what the user typed before.
TEST_F(MeasuredCal, AMeasuredCalibrationNamesItsHeadphoneForTheNextCheck) {
    program.state.CalibrationLoaded = false;
    program.calibrationInfo.Headphones = "typed earlier";
    Open(TfrmMeasuredCal::Mode::Measure);
    window->Model->setCurrentIndex(0);
    const std::string model = window->Model->currentText().toStdString();
    ASSERT_NE(model, "custom");
    for (int ear = 0; ear < 2; ++ear) {
        window->Ear->setCurrentIndex(ear);
        for (int row = 0; row < 11; ++row) {
            // A row the table leaves empty is typed, as a user would.
            if (window->Rows->item(row, TfrmMeasuredCal::ColRetspl)->text().isEmpty())
                Type(row, TfrmMeasuredCal::ColRetspl, "8");
            Type(row, TfrmMeasuredCal::ColReading, "80");
        }
    }
    window->FinishClick();
    QApplication::processEvents();
    ASSERT_TRUE(info->isVisible());
    EXPECT_EQ(info->Headphones->text().toStdString(), model);
    files.saves.push_back(FileDialogs::SaveChoice{(dir / "named.cal").string(), 1});
    info->OKSaveClick();
    EXPECT_EQ(program.calibrationInfo.Headphones, model);

    Open(TfrmMeasuredCal::Mode::Check);
    EXPECT_EQ(window->Model->currentText().toStdString(), model);
    window->hide();

    // Custom values: the field keeps what was there.
    program.calibrationInfo.Headphones = "typed earlier";
    Open(TfrmMeasuredCal::Mode::Measure);
    window->Model->setCurrentIndex(window->Model->count() - 1);
    TypeEveryRow("8", "80");
    window->FinishClick();
    QApplication::processEvents();
    ASSERT_TRUE(info->isVisible());
    EXPECT_EQ(info->Headphones->text().toStdString(), "typed earlier");
}

// The deviations and the calibration are worked out against the nominal level
// typed; one that is not a number is refused, never replaced by a default.
TEST_F(MeasuredCal, TheNominalLevelTypedIsTheOneUsedAndNonsenseIsRefused) {
    program.state.CalibrationLoaded = false;
    Open(TfrmMeasuredCal::Mode::Measure);
    window->Model->setCurrentIndex(window->Model->count() - 1);
    TypeEveryRow("10", "80");
    window->Nominal->setText("65.5");
    EXPECT_EQ(window->Rows->item(0, TfrmMeasuredCal::ColDeviation)->text(), "+4.5")
        << "80 dB SPL read where 65.5 + 10 were asked";

    window->Nominal->setText("seventy");
    EXPECT_EQ(window->Rows->item(0, TfrmMeasuredCal::ColDeviation)->text(), "");
    dialogs.messages.clear();
    window->Rows->setCurrentCell(0, TfrmMeasuredCal::ColReading);
    window->PlayClick();
    EXPECT_FALSE(window->ToneOn()) << "no tone at a level nobody typed";
    window->FinishClick();
    EXPECT_FALSE(program.newCalibrationPending);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1], "The nominal level must be a number of dB HL, for example 70.");
}

TEST_F(MeasuredCal, AnIncompleteMeasurementDoesNotFinish) {
    program.state.CalibrationLoaded = false;
    Open(TfrmMeasuredCal::Mode::Measure);
    Type(0, TfrmMeasuredCal::ColReading, "115");
    window->FinishClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(program.newCalibrationPending);
    ASSERT_FALSE(dialogs.messages.empty());
}

// The check's tone goes out as a test's: the entry's volumes on the card, the
// nominal level less the entry's correction in the samples.
TEST_F(MeasuredCal, ACheckPlaysTheTestsLevelsAndFlagsReadingsBeyondTolerance) {
    for (int ear = 0; ear < 2; ++ear)
        for (int slot = 1; slot <= 11; ++slot)
            program.calibration[ear][slot] = {200 - slot, 20 + ear, 0, 0, 2.5 + ear + slot / 4.0};
    program.calibrationInfo.Headphones = "TDH-39 (supra-aural, IEC 60318-3 coupler)";
    program.state.CalibrationLoaded = true;
    Open(TfrmMeasuredCal::Mode::Check);
    EXPECT_FALSE(window->Finish->isVisible());
    EXPECT_EQ(window->Rows->item(4, TfrmMeasuredCal::ColRetspl)->text(), "7.0");

    window->Ear->setCurrentIndex(1);
    window->Nominal->setText("60");
    window->Rows->setCurrentCell(4, TfrmMeasuredCal::ColReading); // 1000 Hz, slot 5
    window->PlayClick();
    ASSERT_TRUE(window->ToneOn());
    const double correction = 2.5 + 1 + 5 / 4.0;
    EXPECT_NEAR(PeakDb(1), (60 - 70) - correction, 0.05);
    {
        // Steady for the meter: every hundredth of a second of the loop
        // reaches that level, with no swell and fade.
        const std::string& b = window->Tone().Buffer();
        ASSERT_EQ(b.size(), 44100u * 4);
        for (size_t block = 0; block < 100; ++block) {
            int peak = 0;
            for (size_t f = block * 441; f < (block + 1) * 441; ++f) {
                int16_t v;
                std::memcpy(&v, b.data() + f * 4 + 2, 2);
                peak = std::max(peak, std::abs(static_cast<int>(v)));
            }
            ASSERT_NEAR(20 * std::log10(peak / 32767.0), (60 - 70) - correction, 0.05)
                << "block " << block;
        }
    }
    EXPECT_EQ(PeakDb(0), -INFINITY); // the other ear is silent
    const VolumeSet* wave = LastSet("wave");
    const VolumeSet* master = LastSet("master");
    ASSERT_TRUE(wave && master);
    EXPECT_EQ(wave->left, 200 - 5);              // 255 / 255 x setting
    EXPECT_EQ(master->right, (65535 / 32) * 21); // the tested ear only: not uniform
    EXPECT_EQ(master->left, 0);
    window->PlayClick();
    EXPECT_FALSE(window->ToneOn());

    // 74 dB HL through a correction of 4.75 dB stays under full scale; 75
    // would clip, and plays nothing.
    for (const auto& [nominal, plays] : {std::pair{"74", true}, std::pair{"75", false}}) {
        const size_t shown = dialogs.messages.size();
        window->Nominal->setText(nominal);
        window->PlayClick();
        EXPECT_EQ(window->ToneOn(), plays) << nominal;
        EXPECT_EQ(dialogs.messages.size(), shown + (plays ? 0 : 1)) << nominal;
        if (window->ToneOn())
            window->PlayClick();
    }
    window->Nominal->setText("60");

    const struct {
        int row;
        double reading;
        const char* shown;
    } cases[] = {{4, 67.0 + 3.0, "+3.0"},   // 1 kHz, at the limit
                 {4, 67.0 - 3.5, "-3.5 !"}, // 1 kHz, beyond
                 {8, 69.5 + 4.5, "+4.5 !"}, // 4 kHz: still 3 dB
                 {9, 75.5 - 5.0, "-5.0"},   // 6 kHz: 5 dB
                 {10, 73.0 + 5.5, "+5.5 !"}};
    for (const auto& c : cases) {
        Type(c.row, TfrmMeasuredCal::ColReading, QString::number(c.reading));
        EXPECT_EQ(window->Rows->item(c.row, TfrmMeasuredCal::ColDeviation)->text(), c.shown)
            << c.row;
    }
    window->close();
    EXPECT_TRUE(main->isEnabled());
}

} // namespace
} // namespace tonmark::test
