#pragma once
// The audiogram leaving and meeting the program beyond its own file: File >
// Export... for other programs (FHIR, CSV, JSON) and an earlier audiogram read
// for comparison, from File > Compare With... or the command line.
#include <string>
#include <vector>

#include "storage/audiogram_file.h"
#include "storage/personal_data.h"
#include "ui/program.h"

namespace tonmark {

// The export dialog's filter; the chosen type (1-based) picks the format.
inline constexpr const char* kExportFilter =
    "FHIR R4 Bundle|*.json|CSV Table|*.csv|JSON Document|*.json";

// Asks for a file and writes the audiogram of the program with personal in the
// chosen format: the test's catch trials, the calibration in use, the personal
// fields chosen for saved names and "Min. Reversals". A failure is shown as
// the other saves show theirs; the file that was there stays.
void ExportAudiogram(Program& program, const PersonalData& personal, const DateContext& dates);

// Reads fileName as the earlier audiogram and makes it the comparison; true
// when it was read. One that is not an audiogram shows the usual message and
// changes nothing; one that cannot be opened throws (the general error
// handler's message), changing nothing.
bool ReadEarlierAudiogram(Program& program, const std::string& fileName, const DateContext& dates);

// "NEW.aud --compare OLD.aud": the parameters before the option are the
// program's own command line, those after it name the earlier audiogram
// (joined with single spaces, like a name with spaces in it). Only when the
// parameters before it name an audiogram; any other line stays whole, with
// no earlier audiogram.
struct CompareCommandLine {
    std::vector<std::string> own;
    std::string earlier; // empty: no comparison asked for
};
CompareCommandLine SplitCompareOption(const std::vector<std::string>& parameters);

} // namespace tonmark
