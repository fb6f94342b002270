#include "support/sink_recorder.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace tonmark::test {

namespace {

constexpr auto kParecDeadline = std::chrono::seconds(10);
constexpr auto kSettle = std::chrono::milliseconds(500); // from parec's start

std::string MonitorName() {
    const char* sink = std::getenv("TONMARK_TEST_SINK");
    return sink && *sink ? std::string(sink) + ".monitor" : "@DEFAULT_MONITOR@";
}

} // namespace

SinkRecorder::SinkRecorder(int latencyMs, OnChunk onChunk) : onChunk_(std::move(onChunk)) {
    int fds[2];
    if (pipe(fds) != 0) {
        failure_ = "no pipe for parec";
        return;
    }
    const std::string device = MonitorName();
    const std::string latency = "--latency-msec=" + std::to_string(latencyMs);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execlp("parec", "parec", "-d", device.c_str(), "--format=s16le", "--rate=44100",
               "--channels=2", latency.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
    if (pid_ < 0) {
        failure_ = "parec could not be started";
        return;
    }
    const auto started = Clock::now();
    reader_ = std::thread([this] { Read(); });
    {
        std::unique_lock g(m_);
        if (!arrived_.wait_for(g, kParecDeadline, [this] { return ended_ || !frames_.empty(); }))
            failure_ = "parec recorded nothing from " + device + " within 10 s";
        else if (frames_.empty())
            failure_ = "parec ended before it recorded anything from " + device;
    }
    // The recording stream settles before anything is played: a stream
    // started at the same moment can disturb its first frames.
    std::this_thread::sleep_until(started + kSettle);
}

SinkRecorder::~SinkRecorder() {
    End();
}

void SinkRecorder::Read() {
    std::string carry;
    Frames chunk;
    for (;;) {
        char raw[4096];
        const ssize_t n = read(fd_, raw, sizeof raw);
        if (n <= 0)
            break;
        const auto now = Clock::now();
        carry.append(raw, static_cast<size_t>(n));
        const size_t whole = carry.size() / 4;
        chunk.resize(whole);
        for (size_t i = 0; i < whole; ++i) {
            std::memcpy(&chunk[i].first, carry.data() + 4 * i, 2);
            std::memcpy(&chunk[i].second, carry.data() + 4 * i + 2, 2);
        }
        carry.erase(0, whole * 4);
        size_t first;
        {
            std::lock_guard g(m_);
            first = frames_.size();
            frames_.insert(frames_.end(), chunk.begin(), chunk.end());
            arrivals_.emplace_back(frames_.size(), now);
        }
        arrived_.notify_all();
        if (onChunk_ && whole > 0)
            onChunk_(*this, chunk.data(), whole, first);
    }
    {
        std::lock_guard g(m_);
        ended_ = true;
    }
    arrived_.notify_all();
}

void SinkRecorder::End() {
    if (pid_ > 0) {
        kill(pid_, SIGINT);
        const auto sent = Clock::now();
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (Clock::now() - sent > kParecDeadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                std::lock_guard g(m_);
                failure_ = "parec did not end within 10 s of SIGINT";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
    }
    if (reader_.joinable())
        reader_.join();
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

std::string SinkRecorder::Failure() const {
    std::lock_guard g(m_);
    return failure_;
}

size_t SinkRecorder::FrameCount() const {
    std::lock_guard g(m_);
    return frames_.size();
}

Frames SinkRecorder::Recording() const {
    std::lock_guard g(m_);
    return frames_;
}

SinkRecorder::Clock::time_point SinkRecorder::HeardAt(size_t frame) const {
    std::lock_guard g(m_);
    const auto chunk = std::upper_bound(arrivals_.begin(), arrivals_.end(), frame,
                                        [](size_t f, const auto& a) { return f < a.first; });
    if (chunk == arrivals_.end())
        return arrivals_.empty() ? Clock::time_point{} : arrivals_.back().second;
    return chunk->second - std::chrono::microseconds(static_cast<long>(
                               static_cast<double>(chunk->first - 1 - frame) * 1e6 / kSinkRate));
}

bool SinkRecorder::WaitUntil(const std::function<bool(const Frames&)>& done,
                             std::chrono::milliseconds deadline) {
    std::unique_lock g(m_);
    return arrived_.wait_for(g, deadline, [&] { return done(frames_) || ended_; }) && done(frames_);
}

Frames SinkRecorder::Stop(std::chrono::milliseconds tail) {
    std::this_thread::sleep_for(tail);
    End();
    std::lock_guard g(m_);
    return std::move(frames_);
}

std::optional<SoundRun> SoundRunFinder::Add(Frame f) {
    const size_t i = at_++;
    if (f.first == 0 && f.second == 0) {
        if (open_ && ++quiet_ >= gap_)
            return Finish();
        return std::nullopt;
    }
    if (!open_) {
        open_ = SoundRun{};
        open_->start = i;
        last_ = 0;
    }
    quiet_ = 0;
    open_->end = i + 1;
    open_->peak[0] = std::max(open_->peak[0], std::abs(static_cast<int>(f.first)));
    open_->peak[1] = std::max(open_->peak[1], std::abs(static_cast<int>(f.second)));
    const int16_t v = f.first != 0 ? f.first : f.second;
    if ((v > 0) != (last_ > 0))
        ++open_->crossings;
    last_ = v;
    return std::nullopt;
}

std::optional<SoundRun> SoundRunFinder::Finish() {
    std::optional<SoundRun> run;
    run.swap(open_);
    quiet_ = 0;
    return run;
}

std::vector<SoundRun> SoundRuns(const Frames& frames, size_t gap) {
    SoundRunFinder finder(gap);
    std::vector<SoundRun> runs;
    for (const Frame& f : frames)
        if (auto run = finder.Add(f))
            runs.push_back(*run);
    if (auto run = finder.Finish())
        runs.push_back(*run);
    return runs;
}

int16_t PulseSample(const std::string& buffer, size_t frame, int channel) {
    int16_t v;
    std::memcpy(&v, buffer.data() + 4 * frame + 2 * channel, 2);
    return v;
}

std::string CompareWithPulses(const Frames& frames, const std::vector<std::string>& pulses) {
    size_t cursor = 0;
    for (size_t p = 0; p < pulses.size(); ++p) {
        const std::string& pulse = pulses[p];
        const size_t n = pulse.size() / 4;
        size_t lead = 0;
        while (lead < n && PulseSample(pulse, lead, 0) == 0 && PulseSample(pulse, lead, 1) == 0)
            ++lead;
        size_t onset = cursor;
        while (onset < frames.size() && frames[onset].first == 0 && frames[onset].second == 0)
            ++onset;
        if (onset == frames.size())
            return "pulse " + std::to_string(p) + " was not played";
        if (onset < cursor + lead)
            return "pulse " + std::to_string(p) + " starts too early";
        const size_t start = onset - lead;
        if (start + n > frames.size())
            return "pulse " + std::to_string(p) + " is cut off";
        for (size_t i = 0; i < n; ++i)
            if (frames[start + i].first != PulseSample(pulse, i, 0) ||
                frames[start + i].second != PulseSample(pulse, i, 1))
                return "pulse " + std::to_string(p) + " differs at frame " + std::to_string(i) +
                       " of " + std::to_string(n);
        cursor = start + n;
    }
    for (size_t i = cursor; i < frames.size(); ++i)
        if (frames[i].first != 0 || frames[i].second != 0)
            return "sound after the last pulse";
    return {};
}

} // namespace tonmark::test
