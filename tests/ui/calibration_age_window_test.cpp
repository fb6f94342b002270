// The calibration's age in the windows: the main window's bottom line and the
// results window say it for the calibration loaded, New Test asks before it
// plays with one over the limit, and the settings' Calibration page sets the
// limit. The clock is fixed at 9 December 2026; the stored dates are such
// that any system date order reads them alike.
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <iterator>

#include "calibration/calibration_file.h"
#include "core/threshold_run.h"
#include "support/run_end.h"
#include "ui/windows/main_window.h"
#include "ui/windows/results_window.h"
#include "ui/windows/settings_dialog.h"
#include "ui_fixture.h"

namespace tonmark::test {
namespace {

class CalibrationAgeWindows : public UiFixture {
  protected:
    CalibrationAgeWindows() {
        Start();
        // A short test: one frequency, a second of it, nothing more.
        Settings& s = program.settings;
        s.TestFrequency = {};
        s.TestFrequency[4] = true;
        s.TrialRun = s.RetestAt1kHz = s.AutoRetest = false;
        s.MaxTestTime.SetText("1");
        s.PulseDuration.SetText("0.1");
        s.PauseDuration.SetText("0.1");
    }
    // Loads a calibration made on `date` through Calibration > Load.
    void LoadCalibrationOf(const std::string& date) {
        CalibrationTable table{};
        for (auto& ear : table)
            for (auto& e : ear)
                e = {10, 10, 0, 0, 0.0};
        const std::string file = (dir / "dated.cal").string();
        ASSERT_TRUE(WriteCalibrationFile(file, table, {"", "", "", "", date, "10:00:00"}).Done());
        files.opens.push_back(file);
        main->LoadCalibration1->trigger();
        ASSERT_TRUE(program.state.CalibrationLoaded);
    }
    std::string AgeLine() const { return main->lblCalibrationAge->text().toStdString(); }
    bool Asked() const {
        for (const auto& m : dialogs.messages)
            if (m.find("Go on with the test using this calibration?") != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(CalibrationAgeWindows, TheBottomLineAndTheResultsSayTheAgeOfTheCalibrationInUse) {
    EXPECT_FALSE(main->lblCalibrationAge->isVisible()) << "no calibration yet";
    const struct {
        const char* date;
        const char* line;
    } cases[] = {
        {"2026-12-09", "Calibration in use: made today"},
        {"2025-12-09", "Calibration in use: 365 days old"},
        {"25/11/2025", "Calibration in use: 379 days old (limit 365 days)"},
        {"01/01/2027", "Calibration in use: dated in the future"},
        {"last Tuesday", "Calibration in use: date unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        LoadCalibrationOf(c.date);
        EXPECT_EQ(AgeLine(), c.line);
        EXPECT_TRUE(main->lblCalibrationAge->isVisible());
        const QRect client = main->centralWidget()->rect();
        EXPECT_TRUE(client.contains(main->lblCalibrationAge->geometry()));
        EXPECT_FALSE(main->lblCalibrationAge->geometry().intersects(main->lblDateTime->geometry()));
        EXPECT_GE(main->lblCalibrationAge->width(),
                  main->lblCalibrationAge->fontMetrics().horizontalAdvance(
                      main->lblCalibrationAge->text()));
        windows->results->FormActivate();
        EXPECT_EQ(windows->results->CalibrationAgeLabel->text().toStdString(), c.line);
    }
    // The limit as the settings have it now.
    LoadCalibrationOf("25/11/2025");
    settings->spnCalibrationAgeLimit->setValue(400);
    settings->OKClick();
    EXPECT_EQ(AgeLine(), "Calibration in use: 379 days old");
}

TEST_F(CalibrationAgeWindows, NewTestAsksOverTheLimitAndNoStopsBeforeAnythingPlays) {
    LoadCalibrationOf("25/11/2025"); // 379 days
    dialogs.yesNoAnswer = false;
    main->NewTest1->trigger();
    EXPECT_TRUE(RunEnds(*main, 60));
    EXPECT_TRUE(Asked());
    EXPECT_EQ(dialogs.messages.front(),
              "The calibration in use is 379 days old, older than the limit of 365 days set in "
              "the settings. Headphones and sound cards drift; a new calibration is advised.\n\n"
              "Go on with the test using this calibration?");
    EXPECT_EQ(waveOutput->opened, -2) << "no output opened";
    EXPECT_TRUE(waveOutput->lastBuffer.empty()) << "nothing played";
    EXPECT_EQ(dialogs.onceShown, 0) << "not even the instructions question";
    EXPECT_TRUE(main->isEnabled());

    dialogs.messages.clear();
    dialogs.yesNoAnswer = true;
    main->NewTest1->trigger();
    EXPECT_TRUE(RunEnds(*main, 60));
    EXPECT_TRUE(Asked());
    EXPECT_FALSE(waveOutput->lastBuffer.empty()) << "Yes goes on to the test";
    EXPECT_EQ(dialogs.messages.back(), kMsgCompleted);
}

TEST_F(CalibrationAgeWindows, TheCalibrationPageSetsTheLimitAndZeroNeverAsks) {
    EXPECT_EQ(settings->spnCalibrationAgeLimit->value(), 365);
    settings->spnCalibrationAgeLimit->setValue(0);
    EXPECT_EQ(settings->spnCalibrationAgeLimit->text(), "never ask");
    EXPECT_EQ(program.settings.CalibrationAgeLimitDays, 0);
    settings->OKClick();
    std::ifstream in(storePath);
    const std::string stored{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(stored.find("\"Calibration Age Limit (days)\": 0"), std::string::npos) << stored;

    LoadCalibrationOf("1/1/2000");
    EXPECT_EQ(AgeLine(), "Calibration in use: 9839 days old");
    dialogs.yesNoAnswer = false;
    main->NewTest1->trigger();
    EXPECT_TRUE(RunEnds(*main, 60));
    EXPECT_FALSE(Asked());
    EXPECT_FALSE(waveOutput->lastBuffer.empty());

    // Cancel shows the stored limit again.
    settings->spnCalibrationAgeLimit->setValue(30);
    settings->CancelClick();
    EXPECT_EQ(settings->spnCalibrationAgeLimit->value(), 0);
    EXPECT_EQ(program.settings.CalibrationAgeLimitDays, 0);
}

} // namespace
} // namespace tonmark::test
