#pragma once
// The real program started as a user starts it (offscreen, without its
// splash), with a settings folder of its own, for tests of how it ends.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/temp_folder.h"

namespace tonmark::test {

class ProgramProcess {
  public:
    // settingsFile is copied into the program's own settings folder, a
    // temporary folder that goes with the object.
    ProgramProcess(const std::string& program, const std::string& settingsFile) {
        std::filesystem::create_directories(conf_ / "Velbrook");
        std::filesystem::copy_file(settingsFile, conf_ / "Velbrook" / "Tonmark.json");
        const std::string conf = conf_.Path().string();
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_CONFIG_HOME", conf.c_str(), 1);
            setenv("TONMARK_NO_SPLASH", "1", 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(program.c_str(), program.c_str(), (char*)nullptr);
            _exit(127);
        }
    }
    ~ProgramProcess() {
        if (!ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Running() const { return !ended_ && waitpid(pid_, nullptr, WNOHANG) == 0; }

    struct Ending {
        double seconds = 0;  // from the signal to the end
        bool exited = false; // ended by the program within 30 s, not by a signal
    };
    // Sends SIGTERM and waits for the end, at most 30 s (then kills). The
    // time is for benchmarks; a test asks whether it exited by itself.
    Ending Terminate() {
        using Clock = std::chrono::steady_clock;
        constexpr auto kDeadline = std::chrono::seconds(30);
        const auto sent = Clock::now();
        Ending e;
        if (kill(pid_, SIGTERM) != 0)
            return e;
        int status = 0;
        bool ended = false;
        while (!(ended = waitpid(pid_, &status, WNOHANG) != 0) && Clock::now() - sent < kDeadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        e.seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        ended_ = true;
        e.exited = ended && WIFEXITED(status);
        return e;
    }

  private:
    TempFolder conf_{"program-settings"};
    pid_t pid_ = -1;
    bool ended_ = false;
};

} // namespace tonmark::test
