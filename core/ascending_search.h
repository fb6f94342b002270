#pragma once
// The ascending method of pure-tone audiometry, one ear and frequency at a
// time: after a response the level goes down 10 dB, after none up 5 dB; a
// presentation reached from below (right after an unanswered one) is an
// ascending presentation, and the threshold is the first level that has been
// answered on at least half of its ascending presentations and at least
// twice. The frequency is left not measured when the top of the range goes
// unanswered or the presentations allowed are used up first.
//
// Also the familiarisation that comes before it, and how a result is kept in
// a row of the audiogram record so that every reader of the record and of
// its files sees an ordinary result.
//
// Levels are whole dB HL. No waiting, no sound: the step machine of the run
// asks for the level, plays it and hands the answer in.
#include <cstdint>
#include <map>

#include "core/audiogram.h"

namespace tonmark {

inline constexpr int32_t kAscendingDown = 10; // dB after a response
inline constexpr int32_t kAscendingUp = 5;    // dB after none
// The range the method plays: nothing below the floor, nothing above the top.
// At the floor every presentation counts as ascending, since nothing lower
// can come before it.
inline constexpr int32_t kAscendingFloor = -10; // dB HL
inline constexpr int32_t kAscendingTop = 70;    // dB HL, the top of the test range

class AscendingSearch {
  public:
    enum class State { Searching, Found, NotMeasured };

    // startLevel is clamped into the range; maxPresentations >= 1.
    AscendingSearch(int32_t startLevel, int32_t maxPresentations);

    // The level of the next presentation, while Searching.
    int32_t Level() const { return level_; }
    // Whether the next presentation is an ascending one.
    bool NextIsAscending() const;
    // The answer to the presentation at Level().
    void Answer(bool heard);

    State state() const { return state_; }
    int32_t Threshold() const { return threshold_; } // when Found
    int32_t Presentations() const { return presentations_; }
    // At the threshold: the ascending presentations and the answers to them.
    int32_t AscendingAtThreshold() const;
    int32_t AnswersAtThreshold() const;

  private:
    struct Tally {
        int32_t presented = 0;
        int32_t answered = 0;
    };
    int32_t level_;
    int32_t max_;
    int32_t presentations_ = 0;
    bool previousHeard_ = true; // the first presentation is not reached from below
    State state_ = State::Searching;
    int32_t threshold_ = NotMeasured;
    std::map<int32_t, Tally> tally_;
};

// The familiarisation: a tone at the start level; while it is answered the
// level goes down 20 dB, once it is not, up 10 dB until it is answered
// again; that level is played once more, and an answer to it ends the
// familiarisation (no answer goes on up). The top of the range unanswered,
// or the presentations allowed used up, end it too.
class AscendingFamiliarisation {
  public:
    AscendingFamiliarisation(int32_t startLevel, int32_t maxPresentations);
    int32_t Level() const { return level_; }
    void Answer(bool heard);
    bool Done() const { return done_; }

  private:
    enum class Phase { Down, Up, Confirm };
    int32_t level_;
    int32_t max_;
    int32_t presentations_ = 0;
    Phase phase_ = Phase::Down;
    bool done_ = false;
};

// How an ascending result sits in its row of the record: count = the answers
// at the threshold (at most kMaxStoredAnswers), each entry the threshold, so
// that the mean of the entries is the threshold whichever first entry is
// used and the spread is 0; behind the entries, in elements that readers
// take as stale, the presentations of the slot, the ascending presentations
// at the threshold and a mark that names the method.
inline constexpr int kPresentationsIndex = 18;
inline constexpr int kAscendingAtThresholdIndex = 19;
inline constexpr int kMethodMarkIndex = 20;
inline constexpr int32_t kAscendingMark = 0x41534331; // "ASC1"
inline constexpr int kMaxStoredAnswers = kPresentationsIndex - 1;

// Writes the search's end into the row of ear and slot (1..12): the result
// when Found; count 0 and NotMeasured otherwise.
void StoreAscendingResult(PatientFile& record, int ear, int slot, const AscendingSearch& search);
// Whether the row holds a result of the ascending method.
bool IsAscendingResult(const PatientFile& record, int ear, int slot);
// A staircase result written into a row removes the mark of an earlier
// ascending one, so the row is not mistaken for one.
void ClearAscendingMark(PatientFile& record, int ear, int slot);

} // namespace tonmark
