#pragma once
// A busy machine for the life of the object, as a user's can be: two
// CPU-bound processes per core and one that writes and syncs 200 MB files
// in a folder of its own (bench/machine_load.sh makes the same load for a
// whole command).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/temp_folder.h"

namespace tonmark::test {

class MachineLoad {
  public:
    MachineLoad() {
        const std::string file = (folder_ / "load.bin").string();
        const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < 2 * cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long x = 0;
                for (;;)
                    x = x + 1;
            }
            children_.push_back(pid);
        }
        const pid_t writer = fork();
        if (writer == 0) {
            const std::string cmd = "while :; do dd if=/dev/zero of='" + file +
                                    "' bs=1M count=200 conv=fsync status=none; rm -f '" + file +
                                    "'; done";
            execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
            _exit(127);
        }
        children_.push_back(writer);
        std::this_thread::sleep_for(std::chrono::seconds(1)); // let the load build up
    }
    ~MachineLoad() {
        for (pid_t pid : children_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    MachineLoad(const MachineLoad&) = delete;
    MachineLoad& operator=(const MachineLoad&) = delete;

  private:
    TempFolder folder_{"load"};
    std::vector<pid_t> children_;
};

} // namespace tonmark::test
