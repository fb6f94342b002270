// A hearing test on real parts: the program's own output into a private
// PulseAudio null sink, the endpoint volume through libpulse, and SDL's
// virtual joystick as the response button. A listener thread records the
// sink's monitor, measures every pulse (ear, frequency, level in dB HL
// through the calibration) and presses the button while the pulse period
// lasts when the level is at or above its threshold. Runs under
// tests/audio/with_pulse.sh. Every wait has a generous deadline that fails
// the test when what is waited for never happens; how long the ends take is
// measured by bench/bench_real_test_run.cpp and bench/bench_server_loss.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <SDL2/SDL.h>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "app/platform_helpers.h"
#include "audio/alsa_mixer_platform.h"
#include "audio/portaudio_output.h"
#include "audio/pulse_endpoint_volume.h"
#include "audio/pulse_output_watch.h"
#include "core/threshold_run.h"
#include "support/program_process.h"
#include "support/real_program.h"
#include "support/run_end.h"
#include "support/same_measurements.h"
#include "support/shell.h"
#include "support/sink_inputs.h"
#include "support/sink_listener.h"
#include "support/sink_recorder.h"
#include "tools/simulation.h"
#include "ui/run/looping_tone.h"
#include "ui/run/run_window.h"
#include "ui/windows/calibration_by_ear.h"
#include "ui/windows/calibration_by_measurement.h"
#include "ui/windows/channel_check_window.h"
#include "ui/windows/hardware_check_window.h"
#include "ui/windows/main_window.h"

namespace tonmark::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr double kLevelCorrection = -10; // dB, every ear and slot

// A subject at the sink who answers on the virtual joystick 0.2 s after each
// onset it hears, for 0.15 s: inside the pause of the 0.1 s + 0.5 s pulses.
class Listener : public SinkListener {
  public:
    explicit Listener(ThresholdSubject subject)
        : SinkListener(std::move(subject), kLevelCorrection,
                       {ResponseButton::Joystick, 0.2, 0.15}) {}
};

class RealRun : public ::testing::Test {
  protected:
    RealRun() {
        program.clock = &clock;
        program.joystick = &joystick;
        UseRealSoundParts(program, dialogs, kLevelCorrection, {1000, 3000});
        Settings& s = program.settings;
        s.PulseDuration.SetText("0.1");
        s.PauseDuration.SetText("0.5");
        s.StartLevel.SetText("30");
        s.MinReversals.SetText("4");
        subject.thresholds[0] = {{1000, 20}, {3000, 35}};
        subject.thresholds[1] = {{1000, 5}, {3000, 25}};
        main = std::make_unique<TfrmMain>(program, nullptr);
        main->show();
        test = std::make_unique<TfrmTest>(program);
        main->SetTestWindow(test.get());
    }

    RecordingDialogs dialogs;
    FixedClock clock{{2026, 12, 10, 9, 0, 0}};
    SdlJoystickReader joystick;
    Program program;
    ThresholdSubject subject;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmTest> test;
};

TEST_F(RealRun, ListenerWithAJoystickGetsTheSimulatedRecord) {
    ASSERT_TRUE(program.outputLevels->CoreAudioMode()) << "the private sound server must answer";
    std::vector<HeardPulse> heard;
    {
        Listener listener(subject);
        main->NewTest1Click();
        EXPECT_TRUE(RunEnds(*main));
        std::this_thread::sleep_for(700ms); // the last pulse reaches the monitor
        heard = listener.Pulses();
    }
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().rfind(kMsgCompleted, 0), 0u) << dialogs.messages.back();
    EXPECT_TRUE(main->isEnabled());
    EXPECT_FALSE(test->isVisible());

    // The same subject and settings without sound or windows.
    ProgramState state;
    state.CalibrationLoaded = true;
    SilentServices silent(state);
    std::vector<PulseInfo> played;
    silent.subject = [&](const PulseInfo& p) {
        played.push_back(p);
        return subject.Hears(p);
    };
    RecordingDialogs silentDialogs;
    MemoryOnceStore once;
    TestRunContext run{state, program.settings, silent, silentDialogs, clock};
    RunTest(run, BuildNewTestPlan(program.settings), false);
    EXPECT_TRUE(SameMeasurements(state.Record, program.state.Record));

    std::string both;
    for (size_t i = 0; i < std::max(heard.size(), played.size()); ++i) {
        both += std::to_string(i) + ": ";
        if (i < played.size())
            both += std::to_string(played[i].ear) + " " + std::to_string(played[i].hz) + " " +
                    std::to_string(played[i].levelHL) + (subject.Hears(played[i]) ? " H" : " -");
        both += " | ";
        if (i < heard.size())
            both += std::to_string(heard[i].ear) + " " + std::to_string(heard[i].hz) + " " +
                    std::to_string(heard[i].levelHL);
        both += "\n";
    }
    ASSERT_EQ(heard.size(), played.size()) << both;
    for (size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE("pulse " + std::to_string(i));
        EXPECT_EQ(heard[i].ear, played[i].ear);
        EXPECT_FALSE(heard[i].bothChannels);
        EXPECT_EQ(heard[i].hz, played[i].hz);
        EXPECT_NEAR(heard[i].levelHL, played[i].levelHL, 0.5);
    }
}

// Processes events until `done` holds, at most `deadline`; returns whether
// it held.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const QDeadlineTimer until(deadline);
    while (!done() && !until.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// SIGTERM after the third pulse: the run stops at once, within the pulse
// that was playing, rather than at the end of the test.
TEST_F(RealRun, SignalDuringARunStopsItAndClosesTheWindow) {
    CloseOnSignals onSignal([this] { main->RequestClose(); });
    std::atomic<bool> sent{false};
    std::vector<HeardPulse> heard;
    {
        Listener listener(subject);
        listener.afterPulse = [&](size_t count) {
            if (count == 3) {
                sent = true;
                kill(getpid(), SIGTERM);
            }
        };
        main->NewTest1Click();
        ASSERT_TRUE(PumpUntil([&] { return sent || !main->TestRunning(); }, 300s))
            << "the run did not reach its third pulse";
        ASSERT_TRUE(sent) << "the run ended before its third pulse";
        EXPECT_TRUE(RunEnds(*main, 30)) << "the run did not end within 30 s of SIGTERM";
        std::this_thread::sleep_for(700ms); // a pulse that was playing reaches the monitor
        heard = listener.Pulses();
    }
    EXPECT_LE(heard.size(), 4u) << "at most the pulse that was playing, not the rest of the test";
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back(), kMsgStopped);
    QApplication::processEvents();
    EXPECT_FALSE(main->isVisible()) << "the program closes as with its close box";
}

// The monitor's frames while a window plays.
Frames RecordWhile(const std::function<void(SinkRecorder&)>& play) {
    SinkRecorder rec;
    EXPECT_TRUE(rec.Ready()) << rec.Failure();
    play(rec);
    Frames frames = rec.Stop();
    EXPECT_TRUE(rec.Ready()) << rec.Failure();
    return frames;
}

// Processes events until the recording holds `seconds` of sound from its
// first sound on, at most 30 s; returns whether it did.
bool PumpUntilHeard(SinkRecorder& rec, double seconds) {
    const auto frames = static_cast<size_t>(seconds * kSinkRate);
    const auto heard = [frames](const Frames& f) {
        const auto first = std::find_if(
            f.begin(), f.end(), [](const Frame& x) { return x.first != 0 || x.second != 0; });
        return static_cast<size_t>(f.end() - first) >= frames;
    };
    const QDeadlineTimer until(30000);
    while (!until.hasExpired()) {
        QApplication::processEvents();
        if (rec.WaitUntil(heard, 20ms))
            return true;
    }
    return false;
}

TEST_F(RealRun, CalibrationTonesAndSlidersOnTheRealCard) {
    ASSERT_TRUE(program.outputLevels->CoreAudioMode());
    program.settings.WaveOutDevice = -1;
    TfrmCompatibilityTest compatibility(program, *main);
    compatibility.show();
    // The master slider drives the sink's volume: three quarters.
    compatibility.MasterSlider->setValue(250);
    EXPECT_EQ(SinkVolumeRaw("@DEFAULT_SINK@"), 49152);
    compatibility.MasterSlider->setValue(0);
    EXPECT_EQ(SinkVolumeRaw("@DEFAULT_SINK@"), 65536);
    compatibility.rdoRightEar->setChecked(true);
    compatibility.Threshold->setText("-20");
    compatibility.tbrFrequency->setValue(7); // slot 5: 1000 Hz
    const auto frames = RecordWhile([&](SinkRecorder& rec) {
        compatibility.OnButton->click();
        EXPECT_TRUE(PumpUntilHeard(rec, 1.5)) // a looping one-second tone
            << "the tone was not heard for 1.5 s within 30 s";
        compatibility.close(); // the tone stops with its window
    });
    EXPECT_FALSE(compatibility.ToneOn());
    int peakLeft = 0, peakRight = 0;
    size_t first = 0, last = 0, run = 0, longest = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        peakLeft = std::max(peakLeft, std::abs(static_cast<int>(frames[i].first)));
        peakRight = std::max(peakRight, std::abs(static_cast<int>(frames[i].second)));
        if (frames[i].second != 0) {
            if (!first)
                first = i;
            last = i;
        }
    }
    for (size_t i = first; i <= last; ++i) {
        run = frames[i].second == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_EQ(peakLeft, 0) << "only the chosen ear";
    EXPECT_NEAR(peakRight, 32767 * 0.1, 5) << "-20 dB re full scale";
    EXPECT_GE(last - first, 44100u) << "it loops past its one-second buffer";
    // Where the swell of one loop meets the next, a few ms round to zero; a
    // hole in the stream would be longer.
    EXPECT_LT(longest, 400u);
}

// The channel check through the whole output path of a test, with the
// sink's volume watched: the left ear's tone on the left channel only, then
// the right ear's on the right channel only, the other channel bit for bit
// silent, each one second of 1000 Hz at 40 dB HL through the calibration:
// -20 dB re full scale with its level correction of -10 dB.
TEST_F(RealRun, ChannelCheckTonesAreEachOnTheirOwnChannelAtTheSink) {
    ASSERT_TRUE(program.outputLevels->CoreAudioMode());
    program.outputWatch = std::make_unique<PulseOutputWatch>();
    program.settings.WaveOutDevice = -1;
    const auto last = [this] {
        return dialogs.messages.empty() ? std::string() : dialogs.messages.back();
    };
    TfrmChannelCheck check(program, *main);
    check.Open();
    const auto toneEnds = [&check] { return PumpUntil([&] { return !check.ToneOn(); }, 30s); };
    const Frames frames = RecordWhile([&](SinkRecorder&) {
        check.Play->click();
        ASSERT_TRUE(check.ToneOn()) << last();
        ASSERT_TRUE(toneEnds()) << "the left tone did not end within 30 s";
        check.HeardLeft->click();
        ASSERT_TRUE(check.ToneOn()) << last();
        ASSERT_TRUE(toneEnds()) << "the right tone did not end within 30 s";
        check.HeardRight->click();
    });
    EXPECT_TRUE(dialogs.messages.empty()) << last();
    EXPECT_TRUE(check.Check().Passed());
    check.close();
    // Each channel's sound: from its first to its last non-zero sample. The
    // left one must end before the right one starts, so that within each
    // tone the other channel is 0 bit for bit.
    struct Span {
        size_t first = 0, last = 0;
        bool found = false;
        int peak = 0;
        long crossings = 0; // sign changes of its non-zero samples
    };
    std::array<Span, kEars> spans{};
    for (int ear = 0; ear < kEars; ++ear) {
        Span& span = spans[static_cast<size_t>(ear)];
        int16_t previous = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const int16_t v = ear == 0 ? frames[i].first : frames[i].second;
            if (v == 0)
                continue;
            if (!span.found)
                span.first = i;
            span.found = true;
            span.last = i;
            span.peak = std::max(span.peak, std::abs(static_cast<int>(v)));
            span.crossings += previous != 0 && (v > 0) != (previous > 0);
            previous = v;
        }
    }
    ASSERT_TRUE(spans[0].found && spans[1].found) << "a tone per ear";
    EXPECT_LT(spans[0].last, spans[1].first) << "the left ear's tone first, and never both";
    std::printf("silence between the tones at the sink: %.1f ms\n",
                (static_cast<double>(spans[1].first) - static_cast<double>(spans[0].last)) *
                    1000.0 / kSinkRate);
    for (int ear = 0; ear < kEars; ++ear) {
        SCOPED_TRACE(ear == 0 ? "left ear's tone" : "right ear's tone");
        const Span& span = spans[static_cast<size_t>(ear)];
        const double seconds = static_cast<double>(span.last - span.first + 1) / kSinkRate;
        EXPECT_NEAR(span.peak, 32767 * 0.1, 5) << "40 dB HL through the calibration";
        // The swell's first and last samples round to 0.
        EXPECT_NEAR(seconds, 1.0, 0.01);
        EXPECT_NEAR(span.crossings / 2.0 / seconds, 1000, 10);
        std::printf("%s ear's tone at the sink: peak %d, %.4f s, %.1f Hz\n",
                    ear == 0 ? "left" : "right", span.peak, seconds,
                    span.crossings / 2.0 / seconds);
    }
}

// The largest sample of each channel, [left, right].
std::pair<int, int> PeaksOf(const Frames& frames) {
    std::pair<int, int> peaks{0, 0};
    for (const auto& [l, r] : frames) {
        peaks.first = std::max(peaks.first, std::abs(static_cast<int>(l)));
        peaks.second = std::max(peaks.second, std::abs(static_cast<int>(r)));
    }
    return peaks;
}

// On the sound server both calibration windows take the server's control as
// a working card, and both their sliders move the tone: the wave slider
// through the program's own stream volume (a linear factor of setting / 1285),
// the master slider through the server's output (the cube of its scalar on
// the server's scale). A tone started after a move plays at the new volume
// from its first sample; a move while it sounds changes it.
TEST_F(RealRun, BothCalibrationWindowsSlidersMoveTheToneOnTheServer) {
    ASSERT_TRUE(program.outputLevels->CoreAudioMode());
    program.settings.WaveOutDevice = -1;
    const double tone = 32767 * 0.1; // -20 dB re full scale, the windows' level below
    const auto pump = [](std::chrono::milliseconds span) {
        for (const auto end = SteadyClock::now() + span; SteadyClock::now() < end;) {
            QApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        }
    };
    const auto setWave = [](VolumeSlider* s, int setting) { s->setValue(s->maximum() - setting); };
    // Phases of one tone: what moves, then the factor the tone is heard at.
    // The tone loops once a second; 1.2 s of each phase heard holds a whole loop.
    // The tone's start is recorded from before it; a move while it sounds,
    // from after it (the recording's lead would hold the phase before).
    const auto phases = [&](auto& window, int channel) {
        const struct {
            const char* what;
            std::function<void()> move;
            double factor;
        } steps[] = {
            {"the tone started after a wave move", [&] { window.OnButton->click(); }, 128 / 1285.0},
            {"wave to the top while it sounds", [&] { setWave(window.WaveOutSlider, 1285); }, 1},
            {"master to 0.75 while it sounds", [&] { window.MasterSlider->setValue(250); },
             0.75 * 0.75 * 0.75},
            {"wave to 13 while it sounds", [&] { setWave(window.WaveOutSlider, 13); },
             0.75 * 0.75 * 0.75 * 13 / 1285.0},
        };
        setWave(window.WaveOutSlider, 128);
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            const bool start = &step == &steps[0];
            if (!start) {
                step.move();
                pump(100ms);
            }
            const auto peaks = PeaksOf(RecordWhile([&](SinkRecorder& rec) {
                if (start)
                    step.move();
                EXPECT_TRUE(PumpUntilHeard(rec, 1.2))
                    << "the tone was not heard for 1.2 s within 30 s";
            }));
            ASSERT_TRUE(window.ToneOn())
                << (dialogs.messages.empty() ? "" : dialogs.messages.back());
            const int heard = channel == 0 ? peaks.first : peaks.second;
            EXPECT_NEAR(heard, tone * step.factor, 2 + tone * step.factor * 0.005);
            EXPECT_EQ(channel == 0 ? peaks.second : peaks.first, 0) << "only the chosen ear";
        }
        const auto inputs = ProgramSinkInputs();
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0].volume,
                  std::vector<pa_volume_t>(2, pa_sw_volume_from_linear(13 / 1285.0)));
        window.MasterSlider->setValue(0);
        window.close();
        EXPECT_FALSE(window.ToneOn());
    };
    const auto notCompatible = [this] {
        return std::count_if(
            dialogs.messages.begin(), dialogs.messages.end(),
            [](const std::string& m) { return m.find("not compatible") != std::string::npos; });
    };
    {
        SCOPED_TRACE("compatibility test");
        TfrmCompatibilityTest compatibility(program, *main);
        compatibility.show();
        EXPECT_EQ(notCompatible(), 0);
        EXPECT_EQ(compatibility.WaveOutSlider->maximum(), 1285);
        EXPECT_EQ(compatibility.WaveOutSlider->value(), 0) << "the stream volume starts at 100 %";
        compatibility.rdoRightEar->setChecked(true);
        compatibility.Threshold->setText("-20");
        compatibility.tbrFrequency->setValue(7); // 1000 Hz
        phases(compatibility, 1);
        EXPECT_EQ(compatibility.WaveLabel->text(), QString::number(13 * 51)) << "the control value";
    }
    {
        SCOPED_TRACE("calibration by ear");
        dialogs.confirmationAnswer = true; // a reference audiogram: the level entry shows
        TfrmBioCal bioCal(program, *main, [] {});
        bioCal.show();
        EXPECT_EQ(bioCal.WaveOutSlider->maximum(), 1285);
        bioCal.Threshold->setText("40"); // 40 dB HL - 60: -20 dB re full scale
        bioCal.MasterSlider->setValue(0);
        phases(bioCal, 0);
        EXPECT_EQ(program.bioCalTable[0][1].WaveVolume, 13);
    }
    EXPECT_EQ(notCompatible(), 0);
}

// Another program's change of the sink's volume stops a calibration tone at
// once, with a message naming it; the window's own slider, moved while the
// tone sounds, does not.
TEST_F(RealRun, CalibrationToneStopsWhenAnotherProgramChangesTheVolume) {
    ASSERT_TRUE(program.outputLevels->CoreAudioMode());
    program.outputWatch = std::make_unique<PulseOutputWatch>();
    program.settings.WaveOutDevice = -1;
    const auto last = [this] {
        return dialogs.messages.empty() ? std::string() : dialogs.messages.back();
    };
    const auto pump = [](std::chrono::milliseconds span) {
        for (const auto end = SteadyClock::now() + span; SteadyClock::now() < end;) {
            QApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        }
    };
    TfrmCompatibilityTest compatibility(program, *main);
    compatibility.show();
    compatibility.Threshold->setText("-40");
    compatibility.OnButton->click();
    ASSERT_TRUE(compatibility.ToneOn()) << last();
    for (const int position : {100, 250, 0}) {
        SCOPED_TRACE("master slider at " + std::to_string(position));
        compatibility.MasterSlider->setValue(position);
        pump(200ms);
        ASSERT_TRUE(compatibility.ToneOn()) << last();
    }
    EXPECT_EQ(SinkVolumeRaw("@DEFAULT_SINK@"), 65536);
    const size_t shown = dialogs.messages.size();
    const auto changed = SteadyClock::now();
    Shell("pactl set-sink-volume @DEFAULT_SINK@ 1000%");
    const QDeadlineTimer until(30000);
    while (compatibility.ToneOn() && !until.hasExpired()) {
        QApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    std::printf("tone stopped %.1f ms after pactl started\n",
                std::chrono::duration<double, std::milli>(SteadyClock::now() - changed).count());
    EXPECT_FALSE(compatibility.ToneOn()) << "the tone still sounds 30 s after the change";
    EXPECT_FALSE(compatibility.Tone().Sounding());
    ASSERT_EQ(dialogs.messages.size(), shown + 1);
    EXPECT_EQ(last(), "The volume of the sound output \"Null Output\" was changed by another "
                      "program (from 100 % to 1000 %). The tone was stopped.");
    Shell("pactl set-sink-volume @DEFAULT_SINK@ 100%");
    compatibility.close();
}

// Check Levels on the sound server plays a calibration's reference tone as a
// test would: a steady sine at the nominal level less 70 dB and the entry's
// level correction, through the program's stream volume (the wave setting of
// 1285) and the sink's volume (the master setting / 1000 on the server's
// scale, the cube of it on the samples). The sink's monitor, pactl and the
// server's list of streams agree with that arithmetic within 0.05 dB, and
// every 0.1 s of the tone has the same level.
TEST_F(RealRun, CheckLevelsPlaysTheReferenceToneAtTheCalibrationsLevel) {
    ASSERT_TRUE(program.outputLevels->CoreAudioMode());
    program.settings.WaveOutDevice = -1;
    ASSERT_EQ(program.outputLevels->Scale(Slider::Wave).steps, 1285);
    const struct {
        int ear, slot;
        CalibrationEntry entry;
        double nominal;
    } cases[] = {
        {0, 5, {900, 800, 0, 0, 3.5}, 60},    // left, 1000 Hz
        {1, 9, {1285, 650, 0, 0, -7.25}, 50}, // right, 4000 Hz
        {0, 11, {400, 1000, 0, 0, 12.0}, 80}, // left, 8000 Hz, above the test range's top
    };
    for (const auto& c : cases)
        program.calibration[c.ear][c.slot] = c.entry;
    TfrmMeasuredCal check(program, *main, [] {});
    check.WindowMode = TfrmMeasuredCal::Mode::Check;
    check.show();
    for (const auto& c : cases) {
        const int32_t hz = kTestFrequencies[static_cast<size_t>(c.slot - 1)];
        SCOPED_TRACE(std::to_string(hz) + " Hz, ear " + std::to_string(c.ear));
        const double streamDb = 20 * std::log10(c.entry.WaveVolume / 1285.0);
        const double sinkDb = 60 * std::log10(c.entry.MasterVolume / 1000.0);
        const double expected =
            TestToneAmplitude(c.nominal, c.entry.LevelCorrection) + streamDb + sinkDb;
        check.Ear->setCurrentIndex(c.ear);
        check.Nominal->setText(QString::number(c.nominal));
        check.Rows->setCurrentCell(c.slot - 1, TfrmMeasuredCal::ColReading);
        long sinkRaw = -1;
        std::vector<ProgramSinkInput> streams;
        const Frames frames = RecordWhile([&](SinkRecorder& rec) {
            check.PlayClick();
            ASSERT_TRUE(check.ToneOn())
                << (dialogs.messages.empty() ? "" : dialogs.messages.back());
            EXPECT_TRUE(PumpUntilHeard(rec, 1.5)) << "the tone was not heard for 1.5 s within 30 s";
            sinkRaw = SinkVolumeRaw("@DEFAULT_SINK@");
            streams = ProgramSinkInputs();
            check.PlayClick();
        });
        EXPECT_FALSE(check.ToneOn());
        EXPECT_NEAR(pa_sw_volume_to_dB(static_cast<pa_volume_t>(sinkRaw)), sinkDb, 0.05);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_NEAR(pa_sw_volume_to_dB(streams[0].volume.at(static_cast<size_t>(c.ear))), streamDb,
                    0.05);

        // The tone's whole tenths of a second, each 100 or more whole periods.
        const auto sample = [&](size_t i, int channel) {
            return static_cast<double>(channel == 0 ? frames[i].first : frames[i].second);
        };
        size_t first = frames.size(), last = 0;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].first != 0 || frames[i].second != 0) {
                first = std::min(first, i);
                last = i;
            }
        ASSERT_LT(first, last);
        constexpr size_t kBlock = kSinkRate / 10;
        int blocks = 0;
        double worst = 0;
        for (size_t b = first + kBlock; b + 2 * kBlock <= last; b += kBlock, ++blocks) {
            double sum = 0, other = 0;
            for (size_t i = b; i < b + kBlock; ++i) {
                sum += sample(i, c.ear) * sample(i, c.ear);
                other = std::max(other, std::abs(sample(i, 1 - c.ear)));
            }
            const double peakDb = 20 * std::log10(std::sqrt(2 * sum / kBlock) / 32767);
            EXPECT_NEAR(peakDb, expected, 0.05) << "block " << blocks;
            worst = std::max(worst, std::abs(peakDb - expected));
            EXPECT_EQ(other, 0) << "only the ear under test";
        }
        EXPECT_GE(blocks, 10);
        std::printf(
            "%d Hz: %.3f dB re full scale expected, %d tenths of a second heard within "
            "%.4f dB; sink %.3f dB, stream %.3f dB\n",
            hz, expected, blocks, worst, pa_sw_volume_to_dB(static_cast<pa_volume_t>(sinkRaw)),
            streams.empty() ? 0.0
                            : pa_sw_volume_to_dB(streams[0].volume.at(static_cast<size_t>(c.ear))));
    }
    check.close();
    Shell("pactl set-sink-volume @DEFAULT_SINK@ 100%");
}

// Runs last: the server does not come back. It goes in the middle of the
// second slot (3000 Hz, left ear): the wait for the pulse ends instead of
// hanging, and the first slot's result stays.
TEST_F(RealRun, ZServerKilledDuringARunEndsItWithAMessageAndKeepsTheFinishedSlots) {
    const char* pid = std::getenv("TONMARK_PULSE_PID");
    ASSERT_NE(pid, nullptr);
    std::atomic<bool> killed{false};
    {
        Listener listener(subject);
        int intoSecondSlot = 0;
        listener.afterPulse = [&](size_t) {
            if (listener.Pulses().back().hz == 3000 && ++intoSecondSlot == 2) {
                killed = true;
                kill(std::atoi(pid), SIGKILL);
            }
        };
        main->NewTest1Click();
        ASSERT_TRUE(PumpUntil([&] { return killed || !main->TestRunning(); }, 600s))
            << "the run did not reach the second slot";
        ASSERT_TRUE(killed) << "the run ended before the second slot";
        EXPECT_TRUE(RunEnds(*main, 30))
            << "the run did not end within 30 s of the server's death: the wait hangs";
    }
    ASSERT_GE(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages.back(), std::string(kMsgStopped) + " " + LostSlotNote(0, 3000));
    EXPECT_NE(dialogs.messages[dialogs.messages.size() - 2].find("sound output device"),
              std::string::npos)
        << dialogs.messages[dialogs.messages.size() - 2];
    EXPECT_TRUE(main->isEnabled());
    EXPECT_FALSE(test->isVisible());
    EXPECT_TRUE(program.state.AudiogramValid) << "what was measured stays valid";
    EXPECT_GT(program.state.Record.Count(0, 5), 0) << "1000 Hz, left ear, was finished";
    EXPECT_NE(program.state.Record.Threshold[0][4], NotMeasured);
    EXPECT_EQ(program.state.Record.Count(0, 9), 0) << "3000 Hz, left ear, was cut short";
    EXPECT_EQ(program.state.Record.Threshold[0][8], NotMeasured);
}

// The real program, idle: SIGTERM ends it, closed by the program itself.
TEST(RealProgram, EndsOnSigterm) {
    ProgramProcess program(TONMARK_PROGRAM, TONMARK_TEST_DATA "/full_settings.json");
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(program.Running());
    const ProgramProcess::Ending end = program.Terminate();
    EXPECT_TRUE(end.exited) << "not closed by the program itself within 30 s of SIGTERM";
}

} // namespace
} // namespace tonmark::test

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    tonmark::QuietAlsaErrors();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
