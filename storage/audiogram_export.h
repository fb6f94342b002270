#pragma once
// The exports for other programs: a FHIR R4 bundle for clinical records, a
// CSV table for spreadsheets and a JSON document of the whole record. They
// are made from the audiogram record with its personal data, the procedure
// that measured it and the calibration it was measured with, and share one
// summary of each ear and slot. Errors: see core/file_result.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/audiogram.h"
#include "core/file_result.h"
#include "core/reliability.h"
#include "core/settings.h"
#include "storage/personal_data.h"
#include "storage/short_date.h"

namespace tonmark {

// The procedure that measured a slot (rows of the ascending method carry its
// mark): "staircase" or "ascending" in the exports.
std::string_view MethodName(TestProcedure method);
std::optional<TestProcedure> MethodFromName(std::string_view name);
// One sentence for a clinical reader.
std::string_view MethodDescription(TestProcedure method);

// The texts that describe the calibration in use (those of the calibration
// file).
struct CalibrationDescription {
    std::string Person;
    std::string Headphones;
    std::string Soundcard;
    std::string Comment;
    std::string CalibrationDate;
    std::string CalibrationTime;
    bool operator==(const CalibrationDescription&) const = default;
};

// Everything an export holds.
struct AudiogramExport {
    PatientFile Record;
    PersonalData Personal;
    // The catch trials of the test that made the record; none for a record
    // read from a file. With the repeat at 1 kHz they give the reliability
    // grade.
    CatchTally Catch;
    std::optional<CalibrationDescription> Calibration; // none when no calibration is loaded
};

// The personal fields that may leave the program in a clinical record: the
// same choices that decide what goes into the names of saved files ("Include
// Last Name", ...). The comment never leaves it that way.
struct PersonalFieldChoice {
    bool LastName = true;
    bool FirstName = true;
    bool ReferenceNumber = false;
    bool Organisation = false;
    bool DateOfBirth = false;
    static PersonalFieldChoice FromSettings(const Settings& settings);
};

struct ExportOptions {
    PersonalFieldChoice PersonalFields; // the FHIR patient; CSV and JSON hold the whole record
    int MinReversals = 6;               // "Min. Reversals", for the results window's accuracy rule
};

// One ear and slot as the exports state it.
struct SlotSummary {
    int Ear = 0;  // 0 left, 1 right
    int Slot = 1; // 1..12
    int32_t Frequency = 0;
    bool Repeat = false; // slot 12, the repeat at 1000 Hz
    TestProcedure Method = TestProcedure::Staircase;
    std::optional<int32_t> Threshold; // dB HL; empty when not measured
    int32_t Count = 0;                // as stored
    std::vector<int32_t> Entries;     // the stored levels, at most 20
    std::optional<int32_t> Spread;    // dB; only for a slot with entries
    bool RetestRecommended = false;   // the results window's accuracy rule
};

// GradeName of the record's reliability grade; empty when it is not graded.
std::optional<std::string> ReliabilityGradeText(const AudiogramExport& data);

// Left ear slots 1..12, then the right ear's.
std::vector<SlotSummary> SummariseSlots(const PatientFile& record, int minReversals);

// The stamps read back: dd-mm-yyyy and the hour, "h", the minutes (files
// from elsewhere may hold hh:mm or hh:mm:ss). Empty when a stamp does not
// read so.
struct ClockTime {
    int hour = 0, minute = 0, second = 0;
};
std::optional<CalendarDate> StampDate(std::string_view stamp);
std::optional<ClockTime> StampTime(std::string_view stamp);
bool IsCalendarDate(const CalendarDate& date);

// A JSON string literal of UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string JsonQuoted(std::string_view text);

enum class ExportFormat { Fhir, Csv, Json };
// "fhir", "csv", "json"
std::optional<ExportFormat> ExportFormatFromName(std::string_view name);

std::string EncodeExport(ExportFormat format, const AudiogramExport& data,
                         const ExportOptions& options);

// Replaces the file atomically; on failure (CannotWrite) any earlier file
// stays as it was.
FileResult WriteExport(const std::string& fileName, ExportFormat format,
                       const AudiogramExport& data, const ExportOptions& options);

} // namespace tonmark
