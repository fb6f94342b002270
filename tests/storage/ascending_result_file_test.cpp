// An ascending result goes through the audiogram file and the text export as
// an ordinary row, with its method still recognisable after reading.
#include <gtest/gtest.h>

#include "core/ascending_search.h"
#include "storage/audiogram_file.h"

namespace tonmark::test {
namespace {

TEST(AscendingResultFile, ReadsBackAsTheSameResultWithItsMethod) {
    AscendingSearch search(40, 30);
    for (const bool heard : {true, true, false, true, false, false, true})
        search.Answer(heard); // a subject at 25 dB HL
    ASSERT_EQ(search.state(), AscendingSearch::State::Found);
    PatientFile rec;
    ClearAudiogram(rec);
    StoreAscendingResult(rec, 0, 5, search);
    const DateContext dates{};
    const std::string bytes = EncodeAudiogram(rec, PersonalData{}, dates);
    EXPECT_EQ(bytes.size(), 13u + 6 + 6 + 3 + 6 * 6 + 2208);
    for (int firstEntry : {1, 2}) {
        PatientFile back;
        PersonalData personal;
        ASSERT_EQ(DecodeAudiogram(bytes, back, personal, dates, firstEntry),
                  AudiogramReadResult::Read);
        EXPECT_EQ(back.Threshold[0][4], 25);
        EXPECT_TRUE(IsAscendingResult(back, 0, 5));
        EXPECT_EQ(back.Count(0, 5), 2);
    }
    // Without the threshold section the reader recomputes it from the entries.
    std::string noThresholds = bytes.substr(0, bytes.size() - 96);
    noThresholds[13 + 6 + 6 + 2] = 0;
    PatientFile back;
    PersonalData personal;
    ASSERT_EQ(DecodeAudiogram(noThresholds, back, personal, dates, 2), AudiogramReadResult::Read);
    EXPECT_EQ(back.Threshold[0][4], 25);
    // The text export lists the mark among the row's 22 values.
    EXPECT_NE(EncodeTextExport(rec, PersonalData{}, dates)
                  .find("\r\n" + std::to_string(kAscendingMark) + "\r\n"),
              std::string::npos);
}

} // namespace
} // namespace tonmark::test
