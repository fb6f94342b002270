// What happens when the sound server stops answering or goes away: a pulse
// that is playing reports the failure instead of never finishing, nothing
// waits for a frozen server without bound, and a fresh process finds no
// output device. Runs against its own private server; the last test kills it.
// Every wait has a deadline of 30 s, far beyond any answer, that fails the
// test when what is waited for never happens; how long each takes is
// measured by bench/bench_server_loss.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <sys/wait.h>
#include <thread>

#include "audio/portaudio_output.h"
#include "audio/pulse_stream_output.h"
#include "audio/tone_synthesis.h"
#include "support/program_process.h"

namespace tonmark::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr auto kDeadline = 30s;

// Waits for the playing pulse's end or a failure, at most kDeadline; returns
// whether either came.
bool PulseEndsOrFails(WaveOutput& out) {
    const auto until = SteadyClock::now() + kDeadline;
    while (!out.WaitPulseDone(50) && out.Status().Ok())
        if (SteadyClock::now() > until)
            return false;
    return true;
}

pid_t ServerPid() {
    const char* pid = std::getenv("TONMARK_PULSE_PID");
    return pid ? static_cast<pid_t>(std::atoi(pid)) : -1;
}

// The server stopped (SIGSTOP) for the life of the object.
struct FrozenServer {
    FrozenServer() { EXPECT_EQ(kill(ServerPid(), SIGSTOP), 0); }
    ~FrozenServer() {
        kill(ServerPid(), SIGCONT);
        std::this_thread::sleep_for(300ms);
    }
};

struct CommandResult {
    int status = -1; // -1: killed
    std::string output;
};

CommandResult RunCommand(const std::string& cmd) {
    CommandResult r;
    // Standard error too, unless the command says where it goes.
    const std::string full = cmd.find("2>") == std::string::npos ? cmd + " 2>&1" : cmd;
    FILE* p = popen(full.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    const int st = p ? pclose(p) : -1;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::vector<std::pair<const char*, std::function<std::unique_ptr<WaveOutput>()>>> Outputs() {
    return {{"server stream", [] { return std::make_unique<PulseStreamOutput>(); }},
            {"PortAudio", [] { return std::make_unique<PortAudioOutput>(); }}};
}

// A stopped server answers nothing: the wait must end with a reason instead
// of going on for ever, and closing must not hang on the server (it did for
// a minute).
TEST(ServerLoss, FrozenServerEndsTheWaitAndClosesWithoutHanging) {
    ASSERT_GT(ServerPid(), 0);
    for (const auto& [name, make] : Outputs()) {
        SCOPED_TRACE(name);
        std::string pulse;
        CreateSound(1000, -20, 1.0, 0, pulse, true, 1, 0);
        const auto out = make();
        ASSERT_TRUE(out->OpenPulseOutput(-1)) << out->Status().Message();
        out->PlayPulseBuffer(pulse);
        std::this_thread::sleep_for(300ms);
        std::future<void> closing; // outlives the freeze: a hung close ends when the server is back
        {
            FrozenServer frozen;
            EXPECT_TRUE(PulseEndsOrFails(*out))
                << "the wait for the pulse did not end within 30 s on the frozen server";
            EXPECT_FALSE(out->Status().Ok()) << "the wait must end with a reason";
            EXPECT_FALSE(out->IsPulseDone());
            closing = std::async(std::launch::async, [&out] { out->ClosePulseOutput(); });
            EXPECT_EQ(closing.wait_for(kDeadline), std::future_status::ready)
                << "closing did not return within 30 s: it waits for the frozen server";
        }
        closing.wait();
    }
}

// A server that is already frozen when the output is made: making it does
// not wait, opening gives up with a reason, and the tool gives up too.
TEST(ServerLoss, FrozenBeforeTheStartNothingWaitsForIt) {
    ASSERT_GT(ServerPid(), 0);
    FrozenServer frozen;
    {
        std::unique_ptr<PulseStreamOutput> out;
        auto making =
            std::async(std::launch::async, [&out] { out = std::make_unique<PulseStreamOutput>(); });
        ASSERT_EQ(making.wait_for(kDeadline), std::future_status::ready)
            << "making the output did not return within 30 s: it waits for the frozen server";
        auto opening = std::async(std::launch::async, [&out] { return out->OpenPulseOutput(-1); });
        ASSERT_EQ(opening.wait_for(kDeadline), std::future_status::ready)
            << "opening did not give up within 30 s on the frozen server";
        EXPECT_FALSE(opening.get());
        EXPECT_NE(out->Status().Message().find("not responding"), std::string::npos)
            << out->Status().Message();
    }
    const std::string tool = TONMARK_TOOL;
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"play --freq 1000 --level -20 --beep 0.2 --pause 0.2", "not responding"},
        {"devices", "answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r = RunCommand("timeout -s KILL 30 " + tool + " " + c.args);
        EXPECT_NE(r.status, -1) << "it did not give up within 30 s and was killed";
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// The program started while the server is frozen (it then reports that no
// device answered): SIGTERM ends it, cleanly, at every moment of its
// start-up, whatever it waits for.
TEST(ServerLoss, FrozenBeforeTheStartTheProgramEndsOnSigterm) {
    ASSERT_GT(ServerPid(), 0);
    FrozenServer frozen;
    // Ended at moments of its start-up, while it may wait for the server.
    for (int afterMs : {300, 1500, 3000}) {
        SCOPED_TRACE(afterMs);
        ProgramProcess program(TONMARK_PROGRAM, TONMARK_TEST_DATA "/full_settings.json");
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        ASSERT_TRUE(program.Running()) << "it runs until told to end";
        const ProgramProcess::Ending end = program.Terminate();
        EXPECT_TRUE(end.exited) << "not ended by the program itself within 30 s of SIGTERM";
    }
}

TEST(ServerLoss, ZRunningPulseReportsTheFailure) {
    ASSERT_GT(ServerPid(), 0);
    std::string pulse;
    CreateSound(1000, -20, 5.0, 0, pulse, true, 1, 0);
    std::vector<std::unique_ptr<WaveOutput>> outs;
    for (const auto& [name, make] : Outputs()) {
        outs.push_back(make());
        ASSERT_TRUE(outs.back()->OpenPulseOutput(-1))
            << name << ": " << outs.back()->Status().Message();
        outs.back()->PlayPulseBuffer(pulse);
    }
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(kill(ServerPid(), SIGKILL), 0);
    for (size_t i = 0; i < outs.size(); ++i) {
        SCOPED_TRACE(Outputs()[i].first);
        WaveOutput& out = *outs[i];
        EXPECT_TRUE(PulseEndsOrFails(out))
            << "the wait for the 5 s pulse did not end within 30 s of the server's death";
        EXPECT_FALSE(out.Status().Ok()) << "the wait must end with a reason";
        EXPECT_FALSE(out.IsPulseDone());
        out.ClosePulseOutput();
    }

    // A new process decides its devices afresh and finds none.
    const CommandResult r = RunCommand(std::string(TONMARK_TOOL) + " devices 2>/dev/null");
    EXPECT_EQ(r.output.substr(0, r.output.find("Mixer devices:")), "Wave output devices:\n");
}

} // namespace
} // namespace tonmark::test
