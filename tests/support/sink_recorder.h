#pragma once
// What reached the headphones: parec records the private sound server's sink
// monitor (TONMARK_TEST_SINK's, which with_pulse.sh exports, else the default
// monitor) as 16-bit little-endian stereo at 44100 Hz, read live on a thread
// of the recorder. Each chunk is stamped with the moment it arrived, so that
// a frame's place in the recording says when it was heard. Also here: the
// runs of sound of a recording (pulses, tones) and the bit-exact comparison
// of a recording with the pulses that should have been played.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace tonmark::test {

constexpr int kSinkRate = 44100; // frames per second

using Frame = std::pair<int16_t, int16_t>; // [left, right]
using Frames = std::vector<Frame>;

class SinkRecorder {
  public:
    using Clock = std::chrono::steady_clock;
    // Called on the recorder's thread with each chunk as it arrives: frames
    // [first, first + count) of the recording (from the constructor on).
    using OnChunk = std::function<void(const SinkRecorder& recorder, const Frame* frames,
                                       size_t count, size_t first)>;

    // Starts parec with `latencyMs` of latency and waits until its first
    // frames arrive (at most 10 s, else Failure() says so) and at least
    // 500 ms from its start: sound played after the constructor returns is
    // recorded.
    explicit SinkRecorder(int latencyMs = 20, OnChunk onChunk = {});
    ~SinkRecorder(); // ends parec if Stop did not
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // Empty while parec records; else why it does not.
    std::string Failure() const;
    bool Ready() const { return Failure().empty(); }

    size_t FrameCount() const;
    Frames Recording() const; // a copy of what is recorded so far
    // When frame `frame` of the recording was heard (parec's own latency
    // makes that moment a little late).
    Clock::time_point HeardAt(size_t frame) const;

    // Waits until done(the recording so far) holds, looking at every chunk,
    // at most `deadline`; returns whether it held. done runs with the
    // recording locked: it must not call the recorder.
    bool WaitUntil(const std::function<bool(const Frames&)>& done,
                   std::chrono::milliseconds deadline);

    // Records `tail` more, so that the last sound played reaches the
    // monitor, then ends parec (SIGINT; killed when it has not ended within
    // 10 s, which Failure() then says) and returns everything recorded.
    Frames Stop(std::chrono::milliseconds tail = std::chrono::milliseconds(300));

  private:
    void Read();
    void End();

    OnChunk onChunk_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    mutable std::mutex m_;
    std::condition_variable arrived_;
    Frames frames_;
    // After each chunk: frames recorded so far, and when the chunk arrived.
    std::vector<std::pair<size_t, Clock::time_point>> arrivals_;
    std::string failure_;
    bool ended_ = false;
};

// A run of sound: frames [start, end) from the first to the last non-zero
// frame, parted from the runs beside it by a stretch of silence.
struct SoundRun {
    size_t start = 0, end = 0;
    int peak[2] = {0, 0}; // per channel
    // Sign changes of the sounding channel (the left where it is not zero,
    // else the right), counted over the non-zero frames.
    long crossings = 0;

    size_t Length() const { return end - start; }         // frames
    int Ear() const { return peak[1] > peak[0] ? 1 : 0; } // the louder channel
    double Hz() const { return crossings / 2.0 / (static_cast<double>(Length()) / kSinkRate); }
};

// Finds the runs of sound frame by frame, as a listener hears them: a run
// ends when `gap` silent frames have followed it.
class SoundRunFinder {
  public:
    explicit SoundRunFinder(size_t gap) : gap_(gap) {}
    // Takes the next frame; returns the run that this frame's silence ended.
    std::optional<SoundRun> Add(Frame f);
    // The run still open at the end of a recording, if any.
    std::optional<SoundRun> Finish();

  private:
    size_t gap_;
    size_t at_ = 0;    // index of the next frame
    size_t quiet_ = 0; // silent frames since the last sound
    int16_t last_ = 0; // the last non-zero sample of the sounding channel
    std::optional<SoundRun> open_;
};

// Every run of sound of `frames`, parted by at least `gap` silent frames.
std::vector<SoundRun> SoundRuns(const Frames& frames, size_t gap);

// The sample of a pulse buffer (s16le stereo) at `frame`, channel 0 or 1.
int16_t PulseSample(const std::string& buffer, size_t frame, int channel);

// Walks the recording pulse by pulse: each pulse's buffer must appear whole
// and exact, after nothing but silence. Returns "" or what went wrong.
std::string CompareWithPulses(const Frames& frames, const std::vector<std::string>& pulses);

} // namespace tonmark::test
