#include "ui/windows/file_exchange.h"

#include <algorithm>
#include <exception>

#include "storage/audiogram_export.h"
#include "storage/audiogram_file.h"
#include "storage/file_names.h"
#include "ui/messages/file_messages.h"

namespace tonmark {

void ExportAudiogram(Program& p, const PersonalData& personal, const DateContext& dates) {
    try {
        const std::string suggested =
            SuggestedFileName(p.settings, personal, p.state.Record, dates);
        const auto choice =
            p.files->SaveFile("Export", kExportFilter, p.defaultFolder, suggested, "json");
        if (!choice)
            return;
        const ExportFormat format = choice->fileType == 2   ? ExportFormat::Csv
                                    : choice->fileType == 3 ? ExportFormat::Json
                                                            : ExportFormat::Fhir;
        AudiogramExport data;
        data.Record = p.state.Record;
        data.Personal = personal;
        data.Catch = p.state.Catch;
        if (p.state.CalibrationLoaded) {
            const CalibrationInfo& c = p.calibrationInfo;
            data.Calibration =
                CalibrationDescription{c.Person,  c.Headphones,      c.Soundcard,
                                       c.Comment, c.CalibrationDate, c.CalibrationTime};
        }
        const ExportOptions options{PersonalFieldChoice::FromSettings(p.settings),
                                    p.settings.MinReversals.Integer()};
        const FileResult written = WriteExport(choice->name, format, data, options);
        if (!written.Done())
            p.dialogs->ShowMessage(FailureWithReason(kMsgSaveError, written));
    } catch (const std::exception&) {
        p.dialogs->ShowMessage(kMsgSaveError);
    }
}

bool ReadEarlierAudiogram(Program& p, const std::string& fileName, const DateContext& dates) {
    EarlierAudiogram earlier;
    ClearAudiogram(earlier.Record); // a fresh record, as after New
    PersonalData personal;
    if (!ReportRead(
            ReadFile(fileName, earlier.Record, personal, dates, p.settings.FirstUsedEntry()),
            kMsgNotAudiogram, *p.dialogs))
        return false;
    earlier.TestDate = earlier.Record.TestDateStamp;
    p.comparison = std::move(earlier);
    return true;
}

CompareCommandLine SplitCompareOption(const std::vector<std::string>& parameters) {
    const auto option = std::find(parameters.begin(), parameters.end(), "--compare");
    if (option != parameters.end() && option + 1 != parameters.end()) {
        std::vector<std::string> own(parameters.begin(), option);
        if (CommandLineNamesAudiogram(BuildCommandLineText(own))) {
            const std::vector<std::string> rest(option + 1, parameters.end());
            return {std::move(own), CommandLineFileName(BuildCommandLineText(rest))};
        }
    }
    return {parameters, {}};
}

} // namespace tonmark
