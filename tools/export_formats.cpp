// tonmark-tool export: an audiogram file as a FHIR bundle, a CSV table or a
// JSON document, written as the program's File > Export writes it.
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "core/atomic_file.h"
#include "core/settings.h"
#include "storage/audiogram_export.h"
#include "storage/settings_store.h"
#include "tools/commands.h"
#include "tools/tool_support.h"
#include "ui/messages/file_messages.h"

namespace tonmark::tool {

namespace {

constexpr const char* kExportUsage =
    "usage: tonmark-tool export --format fhir|csv|json [--settings SETTINGS.json]\n"
    "                           [--calibration CAL.cal] [--] IN.aud OUT (OUT - is stdout)\n";

} // namespace

int Export(const std::vector<std::string>& args) {
    std::string formatName, settingsPath, calibrationPath;
    std::vector<std::string> positional;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
            positional.push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if ((a == "--format" || a == "--settings" || a == "--calibration") &&
                   i + 1 < args.size()) {
            (a == "--format"     ? formatName
             : a == "--settings" ? settingsPath
                                 : calibrationPath) = args[++i];
        } else {
            std::fprintf(stderr, "tonmark-tool export: unknown option '%s'\n%s", a.c_str(),
                         kExportUsage);
            return 2;
        }
    }
    const auto format = ExportFormatFromName(formatName);
    if (!format || positional.size() != 2) {
        std::fputs(kExportUsage, stderr);
        return 2;
    }

    Settings settings;
    if (!settingsPath.empty()) {
        std::string bytes;
        if (const FileResult r = ReadWholeFile(settingsPath, bytes); !r.Done()) {
            std::fprintf(stderr, "%s\n", CannotOpenMessage(settingsPath, r.reason).c_str());
            return 2;
        }
        if (const std::string err = ApplySettingsOverrides(settings, bytes); !err.empty()) {
            std::fprintf(stderr, "tonmark-tool export: settings: %s\n", err.c_str());
            return 2;
        }
    }

    AudiogramExport data;
    ClearAudiogram(data.Record); // a fresh record, as after New
    if (const int st = LoadAudiogram(positional[0], settings, data.Record, data.Personal))
        return st;
    if (!calibrationPath.empty()) {
        CalibrationTable table{};
        CalibrationInfo info;
        if (const FileResult r = ReadCal(calibrationPath, table, info); !r.Done()) {
            std::fprintf(stderr, "%s\n", ReadFailureMessage(r, kMsgNotCalibration).c_str());
            return r.failure == FileFailure::CannotOpen ? 2 : 1;
        }
        data.Calibration =
            CalibrationDescription{info.Person,  info.Headphones,      info.Soundcard,
                                   info.Comment, info.CalibrationDate, info.CalibrationTime};
    }
    const ExportOptions options{PersonalFieldChoice::FromSettings(settings),
                                settings.MinReversals.Integer()};

    const std::string& out = positional[1];
    if (out == "-") {
        const std::string bytes = EncodeExport(*format, data, options);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return 0; // a failed standard output is the caller's CheckedOutput
    }
    if (const FileResult r = WriteExport(out, *format, data, options); !r.Done()) {
        std::fprintf(stderr, "%s\n", FailureWithReason(kMsgSaveError, r).c_str());
        return 1;
    }
    return 0;
}

} // namespace tonmark::tool
