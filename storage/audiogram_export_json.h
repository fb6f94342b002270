#pragma once
// The whole audiogram as one JSON document, under the names the chart and
// the results window use, and its reader. The help topic "Exports" documents
// the schema.
#include <string>
#include <string_view>

#include "core/file_result.h"
#include "storage/audiogram_export.h"

namespace tonmark {

inline constexpr std::string_view kJsonFormatName = "Tonmark audiogram";
inline constexpr int kJsonFormatVersion = 1;

std::string EncodeJson(const AudiogramExport& data, const ExportOptions& options);

enum class JsonReadResult {
    Read,
    NotAudiogram, // not JSON, or not this program's audiogram document
    Damaged,      // an audiogram document with a missing or impossible value
};

// Reads the record, personal data, method and calibration back; the summary
// of the slots is derived and not read. out changes only when Read is
// returned.
JsonReadResult DecodeJson(std::string_view bytes, AudiogramExport& out);

// Reads a file as DecodeJson does. Fails with CannotOpen, WrongKind or
// Damaged, and then changes nothing.
FileResult ReadJsonExport(const std::string& fileName, AudiogramExport& out);

} // namespace tonmark
