// Time between pulses as a subject hears it, and whether every pulse arrives
// whole. Pulses are synthesised, handed to the real output and waited for as
// a test waits (50 ms steps that end when the pulse is heard); the sink's
// monitor is recorded with parec, the onset-to-onset intervals are read from
// the recording (tests/support/sink_recorder.h), sample-exact, and compared with the nominal period
// (tone + pause), and every recorded pulse is compared bit for bit with its buffer. Both outputs
// run side by side: the sound server's own stream (what the program uses on such a server) and
// PortAudio (its fallback). Run against a sound server (tests/audio/with_pulse.sh does for ctest),
// and under bench/machine_load.sh for the figures on a busy machine.
//
//   bench_pulse_period [PULSES [TONE_S PAUSE_S]]
//
// Without times it measures 1 s + 1 s and 0.2 s + 0.2 s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/alsa_mixer_platform.h"
#include "audio/portaudio_output.h"
#include "audio/pulse_stream_output.h"
#include "audio/tone_synthesis.h"
#include "support/sink_recorder.h"

using namespace std::chrono;

namespace {

struct Figures {
    std::vector<double> periods;  // onset to onset, s
    std::vector<double> handover; // wait returned -> next pulse handed over, s
    int64_t underflows = 0;
    int damaged = 0; // recorded pulses that differ from their buffer
    // The output said done minus the listener heard the pause end, s; > 0
    // means a press late in the pause still counted for its pulse.
    std::vector<double> windowPastHeard;
};

// Plays the pulses on out, waited for as a test waits.
bool Run(tonmark::WaveOutput& out, int pulses, double tone, double pause, Figures& f) {
    std::string buffer;
    tonmark::CreateSound(1000, -20, tone, pause, buffer, true, 1, 0);
    size_t firstNonZero = 0;
    while (firstNonZero * 4 < buffer.size() &&
           (buffer[4 * firstNonZero] | buffer[4 * firstNonZero + 1]) == 0)
        ++firstNonZero;

    tonmark::test::SinkRecorder rec(10);
    if (!rec.Ready()) {
        std::fprintf(stderr, "%s\n", rec.Failure().c_str());
        return false;
    }
    if (!out.OpenPulseOutput(-1)) {
        std::fprintf(stderr, "%s\n", out.Status().Message().c_str());
        return false;
    }
    steady_clock::time_point returned{};
    std::vector<steady_clock::time_point> doneAt;
    for (int i = 0; i < pulses; ++i) {
        std::string pulse;
        tonmark::CreateSound(1000, -20, tone, pause, pulse, true, 1, 0);
        buffer.swap(pulse);
        out.PlayPulseBuffer(buffer);
        if (i > 0)
            f.handover.push_back(duration<double>(steady_clock::now() - returned).count());
        while (!out.WaitPulseDone(50)) {
            if (!out.Status().Ok()) {
                std::fprintf(stderr, "%s\n", out.Status().Message().c_str());
                return false;
            }
        }
        returned = steady_clock::now();
        doneAt.push_back(returned);
    }
    f.underflows = out.Underflows();
    out.ClosePulseOutput();
    const tonmark::test::Frames recorded = rec.Stop();
    std::vector<int16_t> left(recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        left[i] = recorded[i].first;

    // An onset is the first non-zero sample after at least half a pause of
    // silence, moved back to where the pulse's buffer begins.
    const size_t quiet = std::max<size_t>(1, static_cast<size_t>(pause * 44100 / 2));
    std::vector<size_t> onsets;
    for (const auto& run : tonmark::test::SoundRuns(recorded, quiet))
        onsets.push_back(run.start - firstNonZero);
    if (static_cast<int>(onsets.size()) != pulses) {
        std::fprintf(stderr, "found %zu onsets for %d pulses\n", onsets.size(), pulses);
        return false;
    }
    for (size_t i = 1; i < onsets.size(); ++i)
        f.periods.push_back(static_cast<double>(onsets[i] - onsets[i - 1]) / 44100);
    // Every pulse as it was synthesised: the left channel, sample for sample.
    const size_t frames = buffer.size() / 4;
    for (size_t k = 0; k < onsets.size(); ++k)
        f.windowPastHeard.push_back(
            duration<double>(doneAt[k] - rec.HeardAt(onsets[k] + frames - 1)).count());
    for (size_t onset : onsets) {
        bool same = onset + frames <= left.size();
        for (size_t k = 0; same && k < frames; ++k) {
            int16_t want;
            std::memcpy(&want, buffer.data() + 4 * k, 2);
            same = left[onset + k] == want;
        }
        f.damaged += same ? 0 : 1;
    }
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Percentile95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

void Report(const char* what, double nominal, const Figures& f) {
    const auto [mn, mx] = std::minmax_element(f.periods.begin(), f.periods.end());
    std::printf("  %-16s median %.4f  95th %.4f  min %.4f  max %.4f  underflows %lld  pulses "
                "not bit-exact %d of %zu\n",
                what, Median(f.periods) / nominal, Percentile95(f.periods) / nominal, *mn / nominal,
                *mx / nominal, static_cast<long long>(f.underflows), f.damaged,
                f.periods.size() + 1);
    std::printf("  %-16s wait returned -> next pulse handed over (synthesis included): median "
                "%.3f ms, max %.3f ms\n",
                "", 1000 * Median(f.handover),
                1000 * *std::max_element(f.handover.begin(), f.handover.end()));
    const auto [early, late] =
        std::minmax_element(f.windowPastHeard.begin(), f.windowPastHeard.end());
    std::printf("  %-16s done - pause end as heard: median %+.1f ms, min %+.1f ms, max %+.1f ms\n",
                "", 1000 * Median(f.windowPastHeard), 1000 * *early, 1000 * *late);
}

} // namespace

int main(int argc, char** argv) {
    const int pulses = argc > 1 ? std::atoi(argv[1]) : 20;
    std::vector<std::pair<double, double>> periods{{1.0, 1.0}, {0.2, 0.2}};
    if (argc > 3)
        periods = {{std::atof(argv[2]), std::atof(argv[3])}};
    if (pulses < 2)
        return 2;
    tonmark::QuietAlsaErrors();
    int status = 0;
    for (const auto& [tone, pause] : periods) {
        const double nominal =
            tonmark::FrameCount(tone) / 44100.0 + tonmark::FrameCount(pause) / 44100.0;
        std::printf("%.3f s tone + %.3f s pause, %d pulses; onset-to-onset / nominal:\n", tone,
                    pause, pulses);
        Figures server, portAudio;
        {
            tonmark::PulseStreamOutput out;
            if (!Run(out, pulses, tone, pause, server))
                return 1;
        }
        {
            tonmark::PortAudioOutput out;
            if (!Run(out, pulses, tone, pause, portAudio))
                return 1;
        }
        Report("server stream", nominal, server);
        Report("PortAudio", nominal, portAudio);
        if (server.damaged > 0 || server.underflows > 0)
            status = 1;
    }
    return status;
}
