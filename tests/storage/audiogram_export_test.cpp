#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/audiogram_export.h"
#include "storage/audiogram_export_json.h"
#include "support/temp_folder.h"

namespace tonmark {
namespace {

namespace fs = std::filesystem;

// A measured audiogram with gaps: 125, 750 and 1500 Hz never measured, the
// right ear's 8000 Hz failed (one entry), the repeat present, some levels
// negative.
PatientFile GappedRecord() {
    PatientFile rec;
    ClearAudiogram(rec);
    for (int ear = 0; ear < kEars; ++ear)
        for (int slot : {2, 3, 5, 7, 8, 9, 10, 11, 12}) {
            if (ear == 1 && slot == 12)
                continue;
            int32_t* row = rec.Reverse[ear][slot - 1];
            row[0] = 6;
            for (int k = 1; k <= 6; ++k)
                row[k] = slot * 3 - 10 + (k % 2 ? 4 : -2) + ear;
            row[kSpreadIndex] = slot == 9 ? 14 : 6;
            rec.Threshold[ear][slot - 1] = slot * 3 - 9 + ear;
        }
    rec.Reverse[1][10][0] = 1; // 8000 Hz right: one entry, no threshold
    rec.Threshold[1][10] = NotMeasured;
    rec.Reverse[0][0][kSpreadIndex] = 77; // stale spread of an unmeasured slot
    rec.TestDateStamp = "05-03-2012";
    rec.TestTimeStamp = "9h5";
    return rec;
}

bool SameExport(const AudiogramExport& a, const AudiogramExport& b) {
    const PersonalData &p = a.Personal, &q = b.Personal;
    return !std::memcmp(a.Record.Reverse, b.Record.Reverse, sizeof a.Record.Reverse) &&
           !std::memcmp(a.Record.Threshold, b.Record.Threshold, sizeof a.Record.Threshold) &&
           a.Record.TestDateStamp == b.Record.TestDateStamp &&
           a.Record.TestTimeStamp == b.Record.TestTimeStamp && p.LastName == q.LastName &&
           p.FirstName == q.FirstName && p.ReferenceNumber == q.ReferenceNumber &&
           p.Organisation == q.Organisation && p.DateOfBirth == q.DateOfBirth &&
           p.Comment == q.Comment && a.Calibration == b.Calibration &&
           a.Catch.trials == b.Catch.trials && a.Catch.falseAlarms == b.Catch.falseAlarms;
}

struct RoundTripCase {
    const char* what;
    PersonalData personal;
    std::optional<CalibrationDescription> calibration;
    const char* date;
    const char* time;
    CatchTally tally;
};

// Every awkward text goes out and comes back as it was.
TEST(JsonExport, ReadsBackTheWholeRecord) {
    const RoundTripCase cases[] = {
        {"commas, quotes and line breaks",
         {"O'Neil, \"Jr\"", "Ann\r\nMarie", "R-17;\t42", "Acme, Works \\ Lab",
          CalendarDate{1970, 1, 31}, "line one\nline two, \"quoted\""},
         CalibrationDescription{"Tech, A.", "HD \"280\"", "Card\nOne", "", "01-02-2012", "10h0"},
         "05-03-2012",
         "9h5",
         CatchTally{{4, 5}, {0, 2}}},
        {"letters beyond ASCII",
         {"Ørsted-Müller", "Zoë 山田", "Ł-№5", "Société Générale", CalendarDate{2000, 2, 29},
          "€ ½ — ✓"},
         std::nullopt,
         "29-02-2000",
         "14h30",
         {}},
        {"every field empty", {"", "", "", "", std::nullopt, ""}, std::nullopt, "", "", {}},
        {"control characters and stamps from an odd file",
         {std::string("nul\0in", 6), "\x01\x1f", " lead", "trail ", std::nullopt, "\f"},
         CalibrationDescription{},
         "10:35:12",
         "x",
         CatchTally{{2147483647, 0}, {7, 0}}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.what);
        AudiogramExport data{GappedRecord(), c.personal, c.tally, c.calibration};
        data.Record.TestDateStamp = c.date;
        data.Record.TestTimeStamp = c.time;
        const std::string json = EncodeJson(data, ExportOptions{});
        AudiogramExport back;
        ASSERT_EQ(DecodeJson(json, back), JsonReadResult::Read) << json;
        EXPECT_TRUE(SameExport(data, back)) << json;
        // A second pass gives the same bytes: nothing drifts.
        EXPECT_EQ(EncodeJson(back, ExportOptions{}), json);
    }
}

// A document that is not the program's, or is damaged, changes nothing.
TEST(JsonExport, RefusesDamagedDocuments) {
    AudiogramExport good{
        GappedRecord(), {"A", "B", "", "", std::nullopt, ""}, CatchTally{}, std::nullopt};
    const std::string json = EncodeJson(good, ExportOptions{});
    const auto edit = [&json](const std::string& from, const std::string& to) {
        std::string s = json;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string bytes;
        JsonReadResult expected;
    };
    const Case cases[] = {
        {"not JSON", "PatientFile", JsonReadResult::NotAudiogram},
        {"an array", "[1, 2]", JsonReadResult::NotAudiogram},
        {"another program's document", edit("Tonmark audiogram", "Other"),
         JsonReadResult::NotAudiogram},
        {"a later version", edit("\"FormatVersion\": 1", "\"FormatVersion\": 2"),
         JsonReadResult::Damaged},
        {"cut short", json.substr(0, json.size() / 2), JsonReadResult::NotAudiogram},
        {"a threshold row too short", edit("[[1000, -3, 0", "[[-3, 0"), JsonReadResult::Damaged},
        {"a level that is not whole", edit("[[1000, -3, 0", "[[1000, -3.5, 0"),
         JsonReadResult::Damaged},
        {"a level beyond 32 bits", edit("[[1000, -3, 0", "[[1000, 2147483648, 0"),
         JsonReadResult::Damaged},
        {"a text that is a number", edit("\"LastName\": \"A\"", "\"LastName\": 1"),
         JsonReadResult::Damaged},
        {"no such day of birth", edit("\"DateOfBirth\": null", "\"DateOfBirth\": \"2001-02-29\""),
         JsonReadResult::Damaged},
        {"a negative count of catch trials",
         edit("\"CatchTrials\": [0, 0]", "\"CatchTrials\": [0, -1]"), JsonReadResult::Damaged},
        {"no reversals", edit("\"Reverse\"", "\"Reversals\""), JsonReadResult::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudiogramExport out;
        out.Personal.LastName = "kept";
        EXPECT_EQ(DecodeJson(c.bytes, out), c.expected);
        EXPECT_EQ(out.Personal.LastName, "kept");
    }
}

// A write that fails half-way leaves the earlier export as it was, in every
// format.
TEST(Exports, FailedWriteKeepsTheEarlierFile) {
    const AudiogramExport data{
        GappedRecord(), {"Smith", "Ann", "", "", std::nullopt, ""}, CatchTally{}, std::nullopt};
    for (const ExportFormat format : {ExportFormat::Fhir, ExportFormat::Csv, ExportFormat::Json}) {
        test::TempFolder dir("export");
        const std::string target = dir / "out";
        std::ofstream(target) << "previous";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{200, 200}; // every export is longer
            setrlimit(RLIMIT_FSIZE, &lim);
            const FileResult r = WriteExport(target, format, data, ExportOptions{});
            _exit(r.failure == FileFailure::CannotWrite ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
    }
}

} // namespace
} // namespace tonmark
