// The ascending method's rule on scripted subjects, with the levels and the
// end worked out by hand from the rule: down 10 dB after a response, up 5 dB
// after none, the threshold at the first level answered on at least half of
// its ascending presentations and at least twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ascending_search.h"

namespace tonmark::test {
namespace {

using State = AscendingSearch::State;

struct Played {
    std::vector<int32_t> levels;
    AscendingSearch search;
};

// Answers from the script (Y/N per presentation) or, past its end, from a
// subject who hears at and above `hearsFrom`.
Played Script(int32_t start, int32_t maxPresentations, const std::string& script,
              int32_t hearsFrom = 1000) {
    Played p{{}, AscendingSearch(start, maxPresentations)};
    size_t i = 0;
    while (p.search.state() == State::Searching && p.levels.size() < 100) {
        const int32_t level = p.search.Level();
        p.levels.push_back(level);
        const bool heard = i < script.size() ? script[i] == 'Y' : level >= hearsFrom;
        ++i;
        p.search.Answer(heard);
    }
    return p;
}

TEST(AscendingSearch, ScriptedSubjectsEndAsWorkedOutByHand) {
    const struct {
        const char* what;
        int32_t start, max;
        std::string script;
        int32_t hearsFrom;
        std::vector<int32_t> levels;
        State end;
        int32_t threshold;
        int32_t ascendingAtThreshold, answersAtThreshold;
    } cases[] = {
        // 40 Y, 30 Y, 20 N, 25 Y (ascending 1 of 1), 15 N (after a response:
        // not ascending), 20 N (0 of 1), 25 Y (2 of 2).
        {"steady subject at 25 dB HL",
         40,
         30,
         "",
         25,
         {40, 30, 20, 25, 15, 20, 25},
         State::Found,
         25,
         2,
         2},
        // 25: Y (1/1), N (1/2); 30: Y (1/1); the drop to 20 does not count;
        // 25: Y (2/3) is at least half.
        {"two of three ascending presentations",
         40,
         30,
         "YYNYNNNYNY",
         1000,
         {40, 30, 20, 25, 15, 20, 25, 30, 20, 25},
         State::Found,
         25,
         3,
         2},
        // At the floor every presentation is ascending. -10: N, N, N, then
        // after the drop from 0 (not ascending) and from 10 (the same): Y
        // (1/4), Y (2/5: less than half, goes on), Y (3/6: half).
        {"two answers are not enough when they are less than half",
         -20,
         30,
         "NYNNYNNNYNNNYYYYY",
         1000,
         {-10, -5, -10, -5, 0, -10, -5, 0, 5, -5, 0, 5, 10, 0, -10, -10, -10},
         State::Found,
         -10,
         6,
         3},
        {"never answers: up to the top of the range, then not measured",
         40,
         30,
         "",
         1000,
         {40, 45, 50, 55, 60, 65, 70},
         State::NotMeasured,
         NotMeasured,
         0,
         0},
        // 70 Y (1/1), the drop to 60 does not count, 65 N, 70 Y (2/2).
        {"answers only at the top",
         40,
         30,
         "",
         70,
         {40, 45, 50, 55, 60, 65, 70, 60, 65, 70},
         State::Found,
         70,
         2,
         2},
        {"hears everything: the floor twice",
         40,
         30,
         "",
         -1000,
         {40, 30, 20, 10, 0, -10, -10},
         State::Found,
         -10,
         2,
         2},
        {"the presentations allowed run out",
         40,
         5,
         "",
         25,
         {40, 30, 20, 25, 15},
         State::NotMeasured,
         NotMeasured,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Played p = Script(c.start, c.max, c.script, c.hearsFrom);
        EXPECT_EQ(p.levels, c.levels);
        EXPECT_EQ(p.search.state(), c.end);
        EXPECT_EQ(p.search.Presentations(), static_cast<int32_t>(c.levels.size()));
        if (c.end == State::Found) {
            EXPECT_EQ(p.search.Threshold(), c.threshold);
            EXPECT_EQ(p.search.AscendingAtThreshold(), c.ascendingAtThreshold);
            EXPECT_EQ(p.search.AnswersAtThreshold(), c.answersAtThreshold);
        }
    }
}

TEST(AscendingFamiliarisation, DownTwentyUpTenAndOnceMore) {
    const struct {
        const char* what;
        std::string script;
        std::vector<int32_t> levels;
    } cases[] = {
        {"hears from 25 dB HL", "YNYY", {40, 20, 30, 30}},
        {"hears from 55 dB HL", "NNYY", {40, 50, 60, 60}},
        {"the repeat not answered: on up", "YNYNYY", {40, 20, 30, 30, 40, 40}},
        {"never answers: ends at the top", "NNNN", {40, 50, 60, 70}},
        {"hears everything: ends at the floor", "YYYY", {40, 20, 0, -10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AscendingFamiliarisation f(40, 30);
        std::vector<int32_t> levels;
        for (size_t i = 0; !f.Done() && i < c.script.size(); ++i) {
            levels.push_back(f.Level());
            f.Answer(c.script[i] == 'Y');
        }
        EXPECT_EQ(levels, c.levels);
        EXPECT_TRUE(f.Done());
    }
}

TEST(AscendingResult, SitsInTheRowAsAnOrdinaryResultWithTheMethodBehindIt) {
    const Played p = Script(40, 30, "YYNYNNNYNY");
    PatientFile rec;
    ClearAudiogram(rec);
    rec.Reverse[1][3][kMethodMarkIndex] = 0; // no mark before
    StoreAscendingResult(rec, 1, 4, p.search);
    EXPECT_EQ(rec.Threshold[1][3], 25);
    EXPECT_EQ(rec.Count(1, 4), 2);
    EXPECT_EQ(rec.Reverse[1][3][1], 25);
    EXPECT_EQ(rec.Reverse[1][3][2], 25);
    EXPECT_EQ(rec.Spread(1, 4), 0);
    EXPECT_EQ(rec.Reverse[1][3][kPresentationsIndex], 10);
    EXPECT_EQ(rec.Reverse[1][3][kAscendingAtThresholdIndex], 3);
    EXPECT_TRUE(IsAscendingResult(rec, 1, 4));
    EXPECT_FALSE(IsAscendingResult(rec, 0, 4));
    // Recomputing the thresholds from the entries keeps it, whichever first
    // entry "Reject 1st Reversal" asks for.
    for (int first : {1, 2}) {
        PatientFile again = rec;
        CalcThreshold(again, first);
        EXPECT_EQ(again.Threshold[1][3], 25) << first;
    }
    // Not measured leaves nothing that reads as a result.
    const Played never = Script(40, 30, "", 1000);
    StoreAscendingResult(rec, 1, 4, never.search);
    EXPECT_EQ(rec.Count(1, 4), 0);
    EXPECT_EQ(rec.Threshold[1][3], NotMeasured);
    EXPECT_FALSE(IsAscendingResult(rec, 1, 4));
}

} // namespace
} // namespace tonmark::test
