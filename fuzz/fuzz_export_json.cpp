// Any bytes through the reader of the JSON export; a document it accepts must
// come back unchanged from a second write and read, and must go through the
// FHIR and CSV writers.
#include <cstdlib>
#include <cstring>
#include <string>

#include "storage/audiogram_export_csv.h"
#include "storage/audiogram_export_fhir.h"
#include "storage/audiogram_export_json.h"

using namespace tonmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    AudiogramExport first;
    if (DecodeJson(bytes, first) != JsonReadResult::Read)
        return 0;
    ExportOptions options;
    options.PersonalFields = {true, true, true, true, true};
    const std::string again = EncodeJson(first, options);
    AudiogramExport second;
    if (DecodeJson(again, second) != JsonReadResult::Read || EncodeJson(second, options) != again)
        std::abort();
    const PatientFile &a = first.Record, &b = second.Record;
    if (std::memcmp(a.Reverse, b.Reverse, sizeof a.Reverse) ||
        std::memcmp(a.Threshold, b.Threshold, sizeof a.Threshold))
        std::abort();
    if (EncodeFhirBundle(first, options).empty() || EncodeCsv(first, options).empty())
        std::abort();
    return 0;
}
