#pragma once
// The audiogram as a CSV table (RFC 4180, UTF-8, CR LF, a header row): one
// row per ear and slot, measured or not, with the personal data and the
// dates repeated on every row so that each row stands alone in a
// spreadsheet.
#include <string>

#include "storage/audiogram_export.h"

namespace tonmark {

std::string EncodeCsv(const AudiogramExport& data, const ExportOptions& options);

} // namespace tonmark
