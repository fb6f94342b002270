#pragma once
// The audiogram as a FHIR R4 Bundle (JSON): a Patient with the personal
// fields the user chose to include, and one Observation per measured ear and
// test frequency, coded in LOINC, the threshold in dB (UCUM).
#include <optional>
#include <string>
#include <string_view>

#include "storage/audiogram_export.h"

namespace tonmark {

// The LOINC code of a pure-tone air-conduction hearing threshold of an ear
// (0 left, 1 right) at a frequency in Hz; empty where LOINC has none
// (125 Hz), and then the Observation's code is a text alone.
std::optional<std::string_view> LoincThresholdCode(int ear, int32_t frequency);

std::string EncodeFhirBundle(const AudiogramExport& data, const ExportOptions& options);

} // namespace tonmark
