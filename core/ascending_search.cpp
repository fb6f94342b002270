#include "core/ascending_search.h"

#include <algorithm>

namespace tonmark {

namespace {
int32_t Clamp(int32_t level) {
    return std::clamp(level, kAscendingFloor, kAscendingTop);
}
} // namespace

AscendingSearch::AscendingSearch(int32_t startLevel, int32_t maxPresentations)
    : level_(Clamp(startLevel)), max_(std::max<int32_t>(1, maxPresentations)) {}

bool AscendingSearch::NextIsAscending() const {
    return !previousHeard_ || level_ == kAscendingFloor;
}

void AscendingSearch::Answer(bool heard) {
    if (state_ != State::Searching)
        return;
    ++presentations_;
    if (NextIsAscending()) {
        Tally& t = tally_[level_];
        ++t.presented;
        if (heard)
            ++t.answered;
        if (heard && t.answered >= 2 && 2 * t.answered >= t.presented) {
            state_ = State::Found;
            threshold_ = level_;
            return;
        }
    }
    previousHeard_ = heard;
    if (heard) {
        level_ = std::max(level_ - kAscendingDown, kAscendingFloor);
    } else if (level_ >= kAscendingTop) {
        state_ = State::NotMeasured; // nothing louder to play
        return;
    } else {
        level_ = std::min(level_ + kAscendingUp, kAscendingTop);
    }
    if (presentations_ >= max_)
        state_ = State::NotMeasured;
}

int32_t AscendingSearch::AscendingAtThreshold() const {
    const auto it = tally_.find(threshold_);
    return it == tally_.end() ? 0 : it->second.presented;
}

int32_t AscendingSearch::AnswersAtThreshold() const {
    const auto it = tally_.find(threshold_);
    return it == tally_.end() ? 0 : it->second.answered;
}

AscendingFamiliarisation::AscendingFamiliarisation(int32_t startLevel, int32_t maxPresentations)
    : level_(Clamp(startLevel)), max_(std::max<int32_t>(1, maxPresentations)) {}

void AscendingFamiliarisation::Answer(bool heard) {
    if (done_)
        return;
    ++presentations_;
    if (heard && phase_ == Phase::Confirm) {
        done_ = true;
        return;
    }
    if (heard && phase_ == Phase::Up) {
        phase_ = Phase::Confirm; // the same level once more
    } else if (heard) {
        if (level_ == kAscendingFloor) {
            done_ = true; // heard as low as the range goes
            return;
        }
        level_ = std::max(level_ - 2 * kAscendingDown, kAscendingFloor);
    } else if (level_ >= kAscendingTop) {
        done_ = true;
        return;
    } else {
        phase_ = Phase::Up;
        level_ = std::min(level_ + kAscendingDown, kAscendingTop);
    }
    if (presentations_ >= max_)
        done_ = true;
}

void StoreAscendingResult(PatientFile& record, int ear, int slot, const AscendingSearch& search) {
    int32_t* row = record.Reverse[ear][slot - 1];
    if (search.state() != AscendingSearch::State::Found) {
        row[0] = 0;
        record.Threshold[ear][slot - 1] = NotMeasured;
        ClearAscendingMark(record, ear, slot);
        return;
    }
    const int32_t t = search.Threshold();
    const int n = std::min<int>(search.AnswersAtThreshold(), kMaxStoredAnswers);
    for (int k = 1; k <= n; ++k)
        row[k] = t;
    row[0] = n;
    row[kSpreadIndex] = 0;
    row[kPresentationsIndex] = search.Presentations();
    row[kAscendingAtThresholdIndex] = search.AscendingAtThreshold();
    row[kMethodMarkIndex] = kAscendingMark;
    record.Threshold[ear][slot - 1] = t;
}

bool IsAscendingResult(const PatientFile& record, int ear, int slot) {
    const int32_t* row = record.Reverse[ear][slot - 1];
    return row[0] >= 2 && row[0] <= kMaxStoredAnswers && row[kMethodMarkIndex] == kAscendingMark;
}

void ClearAscendingMark(PatientFile& record, int ear, int slot) {
    int32_t* row = record.Reverse[ear][slot - 1];
    // With 20 entries element 20 is an entry, not a mark.
    if (row[0] < kMethodMarkIndex && row[kMethodMarkIndex] == kAscendingMark)
        row[kMethodMarkIndex] = 0;
}

} // namespace tonmark
