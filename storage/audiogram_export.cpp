#include "storage/audiogram_export.h"

#include <QString>
#include <cstdio>

#include "core/ascending_search.h"
#include "core/atomic_file.h"
#include "core/results.h"
#include "storage/audiogram_export_csv.h"
#include "storage/audiogram_export_fhir.h"
#include "storage/audiogram_export_json.h"

namespace tonmark {

std::string_view MethodName(TestProcedure method) {
    return method == TestProcedure::Ascending ? "ascending" : "staircase";
}

std::optional<TestProcedure> MethodFromName(std::string_view name) {
    if (name == "staircase")
        return TestProcedure::Staircase;
    if (name == "ascending")
        return TestProcedure::Ascending;
    return std::nullopt;
}

std::string_view MethodDescription(TestProcedure method) {
    if (method == TestProcedure::Ascending)
        return "Pure-tone audiometry through headphones, ascending method: down 10 dB after a "
               "response, up 5 dB after none; the threshold is the lowest level answered on at "
               "least half of its ascending presentations";
    return "Pure-tone audiometry through headphones, adaptive up-down staircase: the threshold is "
           "the mean of the levels at which the staircase turned";
}

PersonalFieldChoice PersonalFieldChoice::FromSettings(const Settings& s) {
    return {s.IncludeLastName, s.IncludeFirstName, s.IncludeReference, s.IncludeDepartment,
            s.IncludeDateOfBirth};
}

std::vector<SlotSummary> SummariseSlots(const PatientFile& rec, int minReversals) {
    const SlotFrequencyTable freqs = InitialSlotFrequency();
    std::vector<SlotSummary> out;
    for (int ear = 0; ear < kEars; ++ear)
        for (int slot = 1; slot <= kRows; ++slot) {
            SlotSummary s;
            s.Ear = ear;
            s.Slot = slot;
            s.Frequency = freqs[slot];
            s.Repeat = slot == 12;
            if (IsAscendingResult(rec, ear, slot))
                s.Method = TestProcedure::Ascending;
            const int32_t t = rec.Threshold[ear][slot - 1];
            if (t < NotMeasured)
                s.Threshold = t;
            s.Count = rec.Count(ear, slot);
            const int used = UsableCount(s.Count);
            for (int k = 1; k <= used; ++k)
                s.Entries.push_back(rec.Reverse[ear][slot - 1][k]);
            // The spread of a slot without entries is left over from an
            // earlier test and means nothing.
            if (used > 0)
                s.Spread = rec.Spread(ear, slot);
            s.RetestRecommended = SlotNeedsRetest(rec, ear, slot, minReversals);
            out.push_back(std::move(s));
        }
    return out;
}

std::optional<std::string> ReliabilityGradeText(const AudiogramExport& data) {
    const ReliabilityGrade grade = GradeReliability(data.Record, data.Catch);
    if (grade == ReliabilityGrade::NotGraded)
        return std::nullopt;
    return GradeName(grade);
}

bool IsCalendarDate(const CalendarDate& d) {
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1)
        return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return d.day <= kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
}

namespace {

// A run of 1..maxDigits decimal digits at pos; advances pos.
std::optional<int> Digits(std::string_view s, size_t& pos, size_t minDigits, size_t maxDigits) {
    size_t n = 0;
    int value = 0;
    while (pos + n < s.size() && n < maxDigits && s[pos + n] >= '0' && s[pos + n] <= '9')
        value = value * 10 + (s[pos + n++] - '0');
    if (n < minDigits)
        return std::nullopt;
    pos += n;
    return value;
}

bool Take(std::string_view s, size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

std::optional<CalendarDate> StampDate(std::string_view s) {
    size_t pos = 0;
    const auto day = Digits(s, pos, 1, 2);
    if (!day || !Take(s, pos, '-'))
        return std::nullopt;
    const auto month = Digits(s, pos, 1, 2);
    if (!month || !Take(s, pos, '-'))
        return std::nullopt;
    const auto year = Digits(s, pos, 4, 4);
    if (!year || pos != s.size())
        return std::nullopt;
    const CalendarDate d{*year, *month, *day};
    return IsCalendarDate(d) ? std::optional(d) : std::nullopt;
}

std::optional<ClockTime> StampTime(std::string_view s) {
    size_t pos = 0;
    const auto hour = Digits(s, pos, 1, 2);
    if (!hour || *hour > 23)
        return std::nullopt;
    std::optional<int> minute, second = 0;
    if (Take(s, pos, 'h')) {
        minute = Digits(s, pos, 1, 2);
    } else if (Take(s, pos, ':')) {
        minute = Digits(s, pos, 2, 2);
        if (minute && Take(s, pos, ':'))
            second = Digits(s, pos, 2, 2);
    }
    if (!minute || !second || pos != s.size() || *minute > 59 || *second > 59)
        return std::nullopt;
    return ClockTime{*hour, *minute, *second};
}

std::string JsonQuoted(std::string_view text) {
    // Through QString so that bytes that are not UTF-8 cannot make the
    // document unreadable.
    const QByteArray utf8 =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    std::string out = "\"";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

std::optional<ExportFormat> ExportFormatFromName(std::string_view name) {
    if (name == "fhir")
        return ExportFormat::Fhir;
    if (name == "csv")
        return ExportFormat::Csv;
    if (name == "json")
        return ExportFormat::Json;
    return std::nullopt;
}

std::string EncodeExport(ExportFormat format, const AudiogramExport& data,
                         const ExportOptions& options) {
    switch (format) {
    case ExportFormat::Fhir:
        return EncodeFhirBundle(data, options);
    case ExportFormat::Csv:
        return EncodeCsv(data, options);
    case ExportFormat::Json:
        break;
    }
    return EncodeJson(data, options);
}

FileResult WriteExport(const std::string& fileName, ExportFormat format,
                       const AudiogramExport& data, const ExportOptions& options) {
    return WriteFileAtomically(fileName, EncodeExport(format, data, options));
}

} // namespace tonmark
