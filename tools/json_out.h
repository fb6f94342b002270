#pragma once
// Minimal JSON text building for the tool's output.
#include <string>
#include <string_view>

#include "storage/audiogram_export.h"

namespace tonmark::tool {

// A JSON string of text, quoted and escaped as the exports write theirs, so
// that bytes that are not UTF-8 never make the tool's output unreadable.
inline std::string JsonString(std::string_view s) {
    return JsonQuoted(s);
}

} // namespace tonmark::tool
