#pragma once
// A subject at the headphones: records the sink's monitor as it plays
// (SinkRecorder), measures every pulse (ear, frequency, level in dB HL through a
// fixed level correction), keeps every frame for a bit-exact comparison, and
// answers the pulses it hears with the response button at a set time after
// the pulse's onset as heard: a virtual SDL joystick button, or the CTRL key
// through the X server (XTest), as a person presses it.
#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/sink_recorder.h"
#include "support/x_input.h"
#include "tools/simulation.h"

namespace tonmark::test {

struct HeardPulse {
    int ear;
    int32_t hz;
    double levelHL;
    bool bothChannels;
    std::chrono::steady_clock::time_point onset; // as heard, on this clock
};

enum class ResponseButton { Joystick, CtrlKey };

struct Answering {
    ResponseButton button = ResponseButton::Joystick;
    double pressAfterOnset = 0.2; // s
    double holdFor = 0.15;        // s
};

class SinkListener {
  public:
    using Clock = std::chrono::steady_clock;

    SinkListener(ThresholdSubject subject, double levelCorrection, Answering answering)
        : subject_(std::move(subject)), correction_(levelCorrection), answering_(answering) {
        if (answering_.button == ResponseButton::Joystick)
            joystick_ = SDL_JoystickOpen(
                SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 1, 0));
        else
            display_ = OpenXInput();
        responder_ = std::thread([this] { Respond(); });
        // Last: the recorder's thread measures into everything above.
        recorder_ = std::make_unique<SinkRecorder>(
            10, [this](const SinkRecorder& r, const Frame* f, size_t n, size_t) { Hear(r, f, n); });
    }
    ~SinkListener() {
        recorder_.reset();
        {
            std::lock_guard g(m_);
            ending_ = true;
        }
        wake_.notify_all();
        responder_.join();
        if (joystick_)
            SDL_JoystickClose(joystick_);
        if (display_) {
            XCtrl(display_, false);
            CloseXInput(display_);
        }
    }
    bool Ready() const {
        return recorder_->Ready() &&
               (answering_.button == ResponseButton::Joystick ? joystick_ != nullptr
                                                              : display_ != nullptr);
    }
    std::vector<HeardPulse> Pulses() {
        std::lock_guard g(m_);
        return pulses_;
    }
    Frames Recording() { return recorder_->Recording(); }
    // Called after every pulse measured (on the listener's thread).
    std::function<void(size_t count)> afterPulse;

  private:
    // A pulse ends with 50 ms of silence.
    void Hear(const SinkRecorder& recorder, const Frame* frames, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (const auto run = finder_.Add(frames[i]))
                EndPulse(*run, recorder.HeardAt(run->start));
    }

    void EndPulse(const SoundRun& run, Clock::time_point onset) {
        static constexpr int32_t kHz[] = {125,  250,  500,  750,  1000, 1500,
                                          2000, 3000, 4000, 6000, 8000};
        HeardPulse p;
        p.ear = run.Ear();
        p.bothChannels = run.peak[0] != 0 && run.peak[1] != 0;
        p.onset = onset;
        const double hz = run.Hz();
        p.hz = *std::min_element(std::begin(kHz), std::end(kHz), [hz](int32_t a, int32_t b) {
            return std::fabs(std::log(a / hz)) < std::fabs(std::log(b / hz));
        });
        p.levelHL = 20 * std::log10(run.peak[p.ear] / 32767.0) + 70 + correction_;
        const bool heard = subject_.Hears(PulseInfo{p.ear, 0, p.hz, std::round(p.levelHL), 0, 0});
        size_t count;
        {
            std::lock_guard g(m_);
            pulses_.push_back(p);
            count = pulses_.size();
            if (heard) {
                const auto press =
                    p.onset +
                    std::chrono::microseconds(static_cast<long>(answering_.pressAfterOnset * 1e6));
                answers_.push_back(press);
            }
        }
        wake_.notify_all();
        if (afterPulse)
            afterPulse(count);
    }

    // Presses and releases at the times the reader asked for.
    void Respond() {
        for (;;) {
            Clock::time_point press;
            {
                std::unique_lock g(m_);
                wake_.wait(g, [this] { return ending_ || !answers_.empty(); });
                if (answers_.empty())
                    return;
                press = answers_.front();
                answers_.pop_front();
            }
            std::this_thread::sleep_until(press);
            Button(true);
            std::this_thread::sleep_for(
                std::chrono::microseconds(static_cast<long>(answering_.holdFor * 1e6)));
            Button(false);
        }
    }

    void Button(bool down) {
        if (joystick_) {
            SDL_JoystickSetVirtualButton(joystick_, 0, down ? 1 : 0);
        } else if (display_) {
            XCtrl(display_, down);
        }
    }

    ThresholdSubject subject_;
    double correction_;
    Answering answering_;
    SDL_Joystick* joystick_ = nullptr;
    void* display_ = nullptr; // the X connection of the CTRL key
    std::thread responder_;
    std::mutex m_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::deque<Clock::time_point> answers_;
    std::vector<HeardPulse> pulses_;
    SoundRunFinder finder_{2205}; // on the recorder's thread only
    std::unique_ptr<SinkRecorder> recorder_;
};

} // namespace tonmark::test
