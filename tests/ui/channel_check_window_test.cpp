// The channel check window against the fake card and wave output: its menu
// item, the two tones through the calibration, failures of the sound, and
// New Test with and without "Channel Check Before Test".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <cmath>
#include <cstring>

#include "core/threshold_run.h"
#include "support/run_end.h"
#include "ui/run/calibrated_tone.h"
#include "ui/run/run_window.h"
#include "ui/windows/channel_check_window.h"
#include "ui_fixture.h"

namespace tonmark::test {
namespace {

// The largest sample of each channel of a buffer, [left, right].
std::pair<int, int> Peaks(const std::string& buffer) {
    std::pair<int, int> peaks{0, 0};
    for (size_t i = 0; i + 4 <= buffer.size(); i += 4) {
        int16_t l, r;
        std::memcpy(&l, buffer.data() + i, 2);
        std::memcpy(&r, buffer.data() + i + 2, 2);
        peaks.first = std::max(peaks.first, std::abs(static_cast<int>(l)));
        peaks.second = std::max(peaks.second, std::abs(static_cast<int>(r)));
    }
    return peaks;
}

// Processes events until done holds, at most 20 s; returns whether it held.
bool PumpUntil(const std::function<bool()>& done) {
    const QDeadlineTimer until(20000);
    while (!done() && !until.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

class ChannelCheckWindow : public UiFixture {
  protected:
    ChannelCheckWindow() {
        // A card with a master (32 steps) and a wave volume (255 steps).
        volumeDevices->Volume("master");
        volumeDevices->Volume("wave", 255, 255);
        Start();
        program.outputLevels->CountDevices();
        EXPECT_EQ(program.outputLevels->OpenDevice(0).failure, MixerOpenResult::Failure::None);
        check = windows->channelCheck.get();
        CalibrationMadeToday();
        // 1000 Hz of each ear with its own wave setting and correction.
        program.calibration[0][kChannelCheckSlot] = CalibrationEntry{100, 20, 0, 0, -4};
        program.calibration[1][kChannelCheckSlot] = CalibrationEntry{150, 25, 0, 0, 6};
        // A short test: 1000 Hz on both ears, nothing else.
        Settings& s = program.settings;
        s.TestFrequency = {};
        s.TrialRun = s.RetestAt1kHz = s.AutoRetest = false;
        s.TestFrequency[4] = true;
        s.SetCtrl(true);
    }

    // Plays the current step's tone and answers it once it has ended.
    void PlayAndAnswer(QPushButton* answer) {
        if (!check->ToneOn())
            check->Play->click();
        ASSERT_TRUE(PumpUntil([this] { return !check->ToneOn(); })) << "the tone never ended";
        ASSERT_TRUE(answer->isEnabled());
        answer->click();
    }

    // A subject behind CTRL who hears 30 dB HL and more; each pulse of the
    // fake output ends at its second look.
    void Listen() {
        waveOutput->waitHook = [this] {
            auto key = [this](QEvent::Type type, Qt::KeyboardModifiers mods) {
                QKeyEvent e(type, Qt::Key_Control, mods);
                QApplication::sendEvent(windows->test.get(), &e);
            };
            if (++waits_ % 2 == 0) {
                key(QEvent::KeyRelease, Qt::NoModifier);
                return true;
            }
            if (program.state.Run.TestLevel + 70 >= 30)
                key(QEvent::KeyPress, Qt::ControlModifier);
            return false;
        };
    }

    bool RunMessageShown() const {
        for (const std::string& m : dialogs.messages)
            if (m.rfind(kMsgCompleted, 0) == 0 || m == kMsgStopped)
                return true;
        return false;
    }

    TfrmChannelCheck* check = nullptr;
    int waits_ = 0;
};

TEST_F(ChannelCheckWindow, TheMenuItemNeedsACalibrationAndAWaveOutput) {
    const auto enabled = [this] {
        main->Test1Click();
        return main->ChannelCheck1->isEnabled();
    };
    EXPECT_EQ(main->ChannelCheck1->text(), "&Channel Check...");
    EXPECT_TRUE(enabled());
    program.state.CalibrationLoaded = false;
    EXPECT_FALSE(enabled());
    program.state.CalibrationLoaded = true;
    main->calibrationMenuDisabled = true; // the start found no wave output
    EXPECT_FALSE(enabled());
    main->ChannelCheck1Click();
    EXPECT_FALSE(check->isVisible()) << "not even by a direct call";
}

TEST_F(ChannelCheckWindow, TheLeftToneThenTheRightToneThroughTheCalibration) {
    main->Test1Click(); // the menu drops down: the calibration is there now
    main->ChannelCheck1->trigger();
    ASSERT_TRUE(check->isVisible());
    EXPECT_FALSE(main->isEnabled());
    EXPECT_FALSE(check->StartTest->isVisibleTo(check)) << "no test waits";
    EXPECT_EQ(check->CloseButton->text(), "Close");
    EXPECT_EQ(check->lblStep->text(),
              "Left ear: press Play Tone to play the tone in the left ear.");
    EXPECT_FALSE(check->HeardLeft->isEnabled()) << "nothing to answer before the tone";

    // Each ear: the card set as a test sets it for that ear's 1000 Hz, the
    // tone in that ear only at 40 dB HL less the entry's correction, shown
    // while it plays, answered after it.
    const struct {
        int ear;
        QPushButton* answer;
        const char* playing;
        const char* asking;
    } steps[] = {
        {0, check->HeardLeft, "Left ear: the tone is playing in the left ear now.",
         "Left ear: the tone was played in the left ear. Where was it heard?"},
        {1, check->HeardRight, "Right ear: the tone is playing in the right ear now.",
         "Right ear: the tone was played in the right ear. Where was it heard?"},
    };
    // The last wave volume the card got.
    const auto wave = [this] {
        for (auto it = volumeLog.sets.rbegin(); it != volumeLog.sets.rend(); ++it)
            if (it->control == "wave")
                return *it;
        return VolumeSet{};
    };
    waveOutput->done = false; // each tone sounds until the output says it ended
    check->Play->click();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.ear == 0 ? "left" : "right");
        ASSERT_TRUE(check->ToneOn()) << (dialogs.messages.empty() ? "" : dialogs.messages.back());
        const CalibrationEntry& e = program.calibration[step.ear][kChannelCheckSlot];
        EXPECT_EQ(wave(), (VolumeSet{"wave", e.WaveVolume, e.WaveVolume}));
        const auto [left, right] = Peaks(check->Tone().Buffer());
        const double peak = 32767 * std::pow(10.0, ((40 - 70) - e.LevelCorrection) / 20.0);
        EXPECT_NEAR(step.ear == 0 ? left : right, peak, 2);
        EXPECT_EQ(step.ear == 0 ? right : left, 0) << "the other ear hears nothing";
        EXPECT_EQ(check->Tone().Buffer().size(), 44100u * 4) << "one second";
        EXPECT_EQ(check->lblStep->text(), step.playing);
        EXPECT_FALSE(step.answer->isEnabled()) << "answered after the tone";
        EXPECT_FALSE(check->Play->isEnabled());
        waveOutput->done = true;
        ASSERT_TRUE(PumpUntil([this] { return !check->ToneOn(); }));
        EXPECT_EQ(waveOutput->opened, -2) << "the device is closed after the tone";
        EXPECT_EQ(check->lblStep->text(), step.asking);
        EXPECT_EQ(check->Play->text(), "Play Again");
        waveOutput->done = false;
        volumeLog.sets.clear();
        step.answer->click(); // the right ear's tone follows the left ear's answer
    }
    EXPECT_TRUE(check->Check().Passed());
    EXPECT_TRUE(volumeLog.sets.empty()) << "no third tone";
    waveOutput->done = true;
    EXPECT_TRUE(check->lblVerdict->text().startsWith("Correct:"));
    EXPECT_FALSE(check->HeardLeft->isEnabled());

    // Again, with the headphones the wrong way round.
    check->CheckAgain->click();
    EXPECT_TRUE(check->lblVerdict->text().isEmpty());
    PlayAndAnswer(check->HeardRight);
    PlayAndAnswer(check->HeardLeft);
    EXPECT_FALSE(check->Check().Passed());
    EXPECT_TRUE(check->lblVerdict->text().contains("Swap the headphones round"))
        << check->lblVerdict->text().toStdString();
    check->close();
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
}

// A sound failure in any step ends the check with its message, never a wait
// for an answer to a tone that did not sound, and starts no test.
TEST_F(ChannelCheckWindow, ASoundFailureEndsTheCheckWithItsMessage) {
    program.settings.ChannelCheckBeforeTest = true;
    const struct {
        const char* what;
        int step; // the step whose tone fails
        std::function<void()> fail;
        const char* message;
    } cases[] = {
        {"the device does not open", 0, [this] { waveOutput->openFails = true; },
         "The sound output device is not available."},
        {"the device fails while the right tone sounds", 1,
         [this] {
             waveOutput->done = false;
             waveOutput->failure = "The sound output device stopped working.";
         },
         "The sound output device stopped working."},
        {"the device never finishes the tone", 0, [this] { waveOutput->done = false; },
         "The sound output device did not finish the tone: it seems to be stuck."},
        {"the card refuses the calibrated volume", 1, [this] { volumeLog.setResult = 1; },
         "The sound card's "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        main->NewTest1->trigger();
        ASSERT_TRUE(check->isVisible());
        if (c.step == 1) { // the left tone ends well; the right one follows its answer
            check->Play->click();
            ASSERT_TRUE(PumpUntil([this] { return !check->ToneOn(); }));
        }
        c.fail();
        (c.step == 0 ? check->Play : check->HeardLeft)->click();
        EXPECT_TRUE(PumpUntil([this] { return !check->isVisible(); }))
            << "the check still waits 20 s after the failure";
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(dialogs.messages.back().rfind(c.message, 0), 0u) << dialogs.messages.back();
        EXPECT_FALSE(check->ToneOn());
        EXPECT_TRUE(main->isEnabled());
        QApplication::processEvents();
        EXPECT_FALSE(main->TestRunning()) << "no test after a failed check";
        EXPECT_FALSE(windows->test->isVisible());
        waveOutput->openFails = false;
        waveOutput->failure.clear();
        waveOutput->done = true;
        volumeLog.setResult = 0;
    }
}

// The Test page's box, off as installed; ticked and confirmed with OK it is
// stored, and the next New Test checks the channels first.
TEST_F(ChannelCheckWindow, TheTestPagesBoxTurnsTheCheckOnAndIsStored) {
    settings->show();
    QApplication::processEvents();
    settings->SettingsPages->setCurrentWidget(settings->TestProcedure);
    ASSERT_TRUE(settings->chkChannelCheck->isVisible());
    EXPECT_EQ(settings->chkChannelCheck->text(), "Channel check before every test");
    EXPECT_FALSE(settings->chkChannelCheck->isChecked());
    settings->chkChannelCheck->click();
    settings->OK->click();
    ASSERT_FALSE(settings->isVisible());
    EXPECT_TRUE(program.settings.ChannelCheckBeforeTest);
    QFile stored(QString::fromStdString(storePath));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(stored.readAll()).object().value("Channel Check Before Test"),
              QJsonValue(1));
    main->NewTest1->trigger();
    EXPECT_TRUE(check->isVisible());
    EXPECT_FALSE(main->TestRunning());
    check->CloseButton->click();
}

TEST_F(ChannelCheckWindow, NewTestWithTheSettingOffStartsTheTestAtOnce) {
    ASSERT_FALSE(program.settings.ChannelCheckBeforeTest) << "off as installed";
    Listen();
    main->NewTest1->trigger();
    EXPECT_FALSE(check->isVisible());
    EXPECT_TRUE(main->TestRunning());
    EXPECT_TRUE(RunEnds(*main));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back(), kMsgCompleted);
    EXPECT_FALSE(check->isVisible());
}

TEST_F(ChannelCheckWindow, NewTestWithTheSettingOnStartsOnlyFromACheckThatPassed) {
    program.settings.ChannelCheckBeforeTest = true;
    // Cancel at once, cancel after a failed check, and a check that passed.
    main->NewTest1->trigger();
    ASSERT_TRUE(check->isVisible()) << "the check comes first";
    EXPECT_FALSE(main->TestRunning());
    EXPECT_FALSE(windows->test->isVisible());
    EXPECT_TRUE(check->StartTest->isVisibleTo(check));
    EXPECT_FALSE(check->StartTest->isEnabled());
    EXPECT_EQ(check->CloseButton->text(), "Cancel");
    check->CloseButton->click();
    QApplication::processEvents();
    EXPECT_FALSE(main->TestRunning()) << "Cancel starts no test";
    EXPECT_TRUE(main->isEnabled());

    main->NewTest1->trigger();
    ASSERT_TRUE(check->isVisible());
    PlayAndAnswer(check->HeardBoth);
    PlayAndAnswer(check->HeardBoth);
    EXPECT_TRUE(check->lblVerdict->text().contains("mono"));
    EXPECT_FALSE(check->StartTest->isEnabled()) << "a mono output is no start";
    check->CloseButton->click();
    QApplication::processEvents();
    EXPECT_FALSE(main->TestRunning());
    EXPECT_FALSE(RunMessageShown()) << "no test ran";
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();

    main->NewTest1->trigger();
    ASSERT_TRUE(check->isVisible());
    PlayAndAnswer(check->HeardLeft);
    PlayAndAnswer(check->HeardRight);
    ASSERT_TRUE(check->StartTest->isEnabled());
    EXPECT_FALSE(main->TestRunning()) << "the test waits for Start Test";
    Listen();
    check->StartTest->click();
    EXPECT_FALSE(check->isVisible());
    EXPECT_TRUE(main->TestRunning());
    EXPECT_TRUE(RunEnds(*main));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back(), kMsgCompleted);
    EXPECT_TRUE(program.state.AudiogramValid);
}

} // namespace
} // namespace tonmark::test
