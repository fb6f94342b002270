// The sound server stream's pulse wake, on a private PulseAudio server with a
// null sink (started by with_pulse.sh). Every wait has a deadline of 30 s that
// fails the test when what is waited for never happens.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "audio/pulse_stream_output.h"
#include "audio/tone_synthesis.h"

namespace tonmark::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = 30s;

bool PulseDone(WaveOutput& out) {
    const auto until = Clock::now() + kDeadline;
    while (!out.WaitPulseDone(50)) {
        if (!out.Status().Ok() || Clock::now() > until)
            return false;
    }
    return true;
}

// What a waiter from an event loop is told: each pulse's moment of hearing,
// once, from libpulse's thread; the pulse is done from that moment on; and
// nothing once the wake is removed.
TEST(PulseWake, ThePulseWakeTellsWhenEachPulseIsHeard) {
    std::string pulse;
    CreateSound(1000, -10, 0.1, 0.05, pulse, true, 1, 0);
    PulseStreamOutput out;
    std::mutex m;
    std::condition_variable cv;
    std::vector<Clock::time_point> news;
    ASSERT_TRUE(out.SetPulseWake([&](Clock::time_point heardAt) {
        std::lock_guard g(m);
        news.push_back(heardAt);
        cv.notify_all();
    }));
    ASSERT_TRUE(out.OpenPulseOutput(-1)) << out.Status().Message();
    for (size_t i = 0; i < 4; ++i) {
        if (i == 3) {
            ASSERT_TRUE(out.SetPulseWake(nullptr));
        }
        const auto handed = Clock::now();
        out.PlayPulseBuffer(pulse);
        if (i < 3) {
            std::unique_lock g(m);
            ASSERT_TRUE(cv.wait_for(g, kDeadline, [&] { return news.size() > i; }))
                << "no news of pulse " << i;
            // Not before the tone and pause could have been played.
            EXPECT_GE(news[i] - handed, 150ms) << "pulse " << i;
        }
        ASSERT_TRUE(PulseDone(out)) << "pulse " << i << " not done: " << out.Status().Message();
        if (i < 3) {
            EXPECT_GE(Clock::now(), news[i]) << "done before the moment told, pulse " << i;
        }
    }
    out.ClosePulseOutput();
    std::lock_guard g(m);
    EXPECT_EQ(news.size(), 3u) << "one notice per pulse, none once the wake is removed";
}

} // namespace
} // namespace tonmark::test
