// How long the program and its parts take to notice a sound server that
// stops answering or goes away, and to end on SIGTERM: the figures behind
// tests/audio/server_loss_test.cpp, whose waits only fail at 30 s.
// - The program idle, then at moments of its start-up on a frozen server
//   (SIGSTOP): SIGTERM to its end.
// - A pulse playing when the server freezes: its end to the failure the
//   wait reports, and how long closing takes; both outputs.
// - Frozen before the start: making the output, opening it, and the tool's
//   play and devices commands until they give up.
// - Last, the server killed while a 5 s pulse plays: the kill to the failure.
// Run against a private server: tests/audio/with_pulse.sh (it exports
// TONMARK_PULSE_PID), e.g.
//
//   with_pulse.sh build/bench_server_loss build/tonmark build/tonmark-tool
//   tests/data/full_settings.json
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "audio/alsa_mixer_platform.h"
#include "audio/portaudio_output.h"
#include "audio/pulse_stream_output.h"
#include "audio/tone_synthesis.h"
#include "support/program_process.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

double SecondsSince(steady_clock::time_point t) {
    return duration<double>(steady_clock::now() - t).count();
}

pid_t server = -1;

struct FrozenServer {
    FrozenServer() { kill(server, SIGSTOP); }
    ~FrozenServer() {
        kill(server, SIGCONT);
        std::this_thread::sleep_for(300ms);
    }
};

std::vector<std::pair<const char*, std::function<std::unique_ptr<tonmark::WaveOutput>()>>>
Outputs() {
    return {{"server stream", [] { return std::make_unique<tonmark::PulseStreamOutput>(); }},
            {"PortAudio", [] { return std::make_unique<tonmark::PortAudioOutput>(); }}};
}

// Waits for the pulse's end or a failure, at most 60 s.
void WaitEndOrFailure(tonmark::WaveOutput& out, steady_clock::time_point since) {
    while (!out.WaitPulseDone(50) && out.Status().Ok() && SecondsSince(since) < 60)
        ;
}

void ProgramEnds(const std::string& program, const std::string& settings, int afterMs,
                 const char* what) {
    tonmark::test::ProgramProcess p(program, settings);
    std::this_thread::sleep_for(milliseconds(afterMs));
    const auto end = p.Terminate();
    std::printf("  %s, SIGTERM %4d ms after the start: ended after %.3f s%s\n", what, afterMs,
                end.seconds, end.exited ? "" : " (killed, not ended by itself)");
}

void FrozenMidPulse() {
    for (const auto& [name, make] : Outputs()) {
        std::string pulse;
        tonmark::CreateSound(1000, -20, 1.0, 0, pulse, true, 1, 0);
        const auto out = make();
        if (!out->OpenPulseOutput(-1)) {
            std::printf("  %s: %s\n", name, out->Status().Message().c_str());
            continue;
        }
        const auto handed = steady_clock::now();
        out->PlayPulseBuffer(pulse);
        std::this_thread::sleep_for(300ms);
        FrozenServer frozen;
        WaitEndOrFailure(*out, handed);
        const double found = SecondsSince(handed) - 1.0;
        const auto start = steady_clock::now();
        out->ClosePulseOutput();
        std::printf("  %-13s failure %s %.2f s after the pulse's end, closed in %.3f s\n", name,
                    out->Status().Ok() ? "NOT found" : "found", found, SecondsSince(start));
    }
}

void FrozenBeforeTheStart(const std::string& tool) {
    FrozenServer frozen;
    {
        const auto start = steady_clock::now();
        tonmark::PulseStreamOutput out;
        const double made = SecondsSince(start);
        const bool opened = out.OpenPulseOutput(-1);
        std::printf("  making the output %.1f ms, opening %s after %.2f s\n", 1000 * made,
                    opened ? "SUCCEEDED" : "gave up", SecondsSince(start));
    }
    for (const char* args : {"play --freq 1000 --level -20 --beep 0.2 --pause 0.2", "devices"}) {
        const auto start = steady_clock::now();
        const std::string cmd = "timeout -s KILL 60 " + tool + " " + args + " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        std::printf("  tonmark-tool %s: exit %d after %.2f s\n", args,
                    WIFEXITED(status) ? WEXITSTATUS(status) : -1, SecondsSince(start));
    }
}

void KilledMidPulse() {
    std::string pulse;
    tonmark::CreateSound(1000, -20, 5.0, 0, pulse, true, 1, 0);
    std::vector<std::unique_ptr<tonmark::WaveOutput>> outs;
    for (const auto& [name, make] : Outputs()) {
        outs.push_back(make());
        if (outs.back()->OpenPulseOutput(-1))
            outs.back()->PlayPulseBuffer(pulse);
    }
    std::this_thread::sleep_for(300ms);
    kill(server, SIGKILL);
    const auto start = steady_clock::now();
    for (size_t i = 0; i < outs.size(); ++i) {
        WaitEndOrFailure(*outs[i], start);
        std::printf("  %-13s failure %s %.2f s after the kill\n", Outputs()[i].first,
                    outs[i]->Status().Ok() ? "NOT found" : "found", SecondsSince(start));
        outs[i]->ClosePulseOutput();
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* pid = std::getenv("TONMARK_PULSE_PID");
    if (argc != 4 || !pid) {
        std::fprintf(stderr, "usage (under with_pulse.sh): bench_server_loss PROGRAM TOOL "
                             "SETTINGS_FILE\n");
        return 2;
    }
    server = static_cast<pid_t>(std::atoi(pid));
    tonmark::QuietAlsaErrors();
    std::printf("The program ends on SIGTERM:\n");
    ProgramEnds(argv[1], argv[3], 2000, "idle");
    {
        FrozenServer frozen;
        for (int afterMs : {300, 1500, 3000})
            ProgramEnds(argv[1], argv[3], afterMs, "frozen server");
    }
    std::printf("The server freezes while a 1 s pulse plays:\n");
    FrozenMidPulse();
    std::printf("The server is frozen before the start:\n");
    FrozenBeforeTheStart(argv[2]);
    std::printf("The server is killed while a 5 s pulse plays:\n");
    KilledMidPulse();
    return 0;
}
