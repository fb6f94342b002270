#include "storage/audiogram_export_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <array>
#include <cmath>

#include "core/atomic_file.h"

namespace tonmark {

namespace {

std::string IntList(const int32_t* v, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i)
        s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
}

std::string Member(std::string_view name, const std::string& value, bool last = false) {
    return "  " + JsonQuoted(name) + ": " + value + (last ? "\n" : ",\n");
}

const char* const kCalibrationNames[6] = {"Person",  "Headphones",      "Soundcard",
                                          "Comment", "CalibrationDate", "CalibrationTime"};

std::string* CalibrationField(CalibrationDescription& c, int i) {
    std::string* fields[6] = {&c.Person,  &c.Headphones,      &c.Soundcard,
                              &c.Comment, &c.CalibrationDate, &c.CalibrationTime};
    return fields[i];
}

} // namespace

std::string EncodeJson(const AudiogramExport& data, const ExportOptions& options) {
    const PatientFile& rec = data.Record;
    const PersonalData& p = data.Personal;
    std::string out = "{\n";
    out += Member("Format", JsonQuoted(kJsonFormatName));
    out += Member("FormatVersion", std::to_string(kJsonFormatVersion));
    out += Member("TestDateStamp", JsonQuoted(rec.TestDateStamp));
    out += Member("TestTimeStamp", JsonQuoted(rec.TestTimeStamp));
    out += Member("LastName", JsonQuoted(p.LastName));
    out += Member("FirstName", JsonQuoted(p.FirstName));
    out += Member("ReferenceNumber", JsonQuoted(p.ReferenceNumber));
    out += Member("Organisation", JsonQuoted(p.Organisation));
    out += Member("DateOfBirth", p.DateOfBirth ? JsonQuoted(IsoDate(*p.DateOfBirth)) : "null");
    out += Member("Comment", JsonQuoted(p.Comment));
    std::string cal = "null";
    if (data.Calibration) {
        CalibrationDescription c = *data.Calibration;
        cal = "{";
        for (int i = 0; i < 6; ++i)
            cal += (i ? ", " : "") + JsonQuoted(kCalibrationNames[i]) + ": " +
                   JsonQuoted(*CalibrationField(c, i));
        cal += "}";
    }
    out += Member("Calibration", cal);
    out += Member("CatchTrials", IntList(data.Catch.trials.data(), kEars));
    out += Member("FalseAlarms", IntList(data.Catch.falseAlarms.data(), kEars));
    const auto grade = ReliabilityGradeText(data);
    out += Member("ReliabilityGrade", grade ? JsonQuoted(*grade) : "null");
    std::string reverse = "[";
    for (int ear = 0; ear < kEars; ++ear) {
        reverse += ear ? ",\n    [" : "\n    [";
        for (int row = 0; row < kRows; ++row)
            reverse += (row ? ",\n     " : "") + IntList(rec.Reverse[ear][row], kRowLength);
        reverse += "]";
    }
    out += Member("Reverse", reverse + "\n  ]");
    out += Member("Threshold", "[" + IntList(rec.Threshold[0], kRows) + ",\n    " +
                                   IntList(rec.Threshold[1], kRows) + "]");
    std::string slotList = "[";
    bool first = true;
    for (const SlotSummary& s : SummariseSlots(rec, options.MinReversals)) {
        slotList += first ? "\n    {" : ",\n    {";
        first = false;
        slotList += "\"Ear\": " + std::string(s.Ear == 0 ? "\"left\"" : "\"right\"");
        slotList += ", \"Slot\": " + std::to_string(s.Slot);
        slotList += ", \"Frequency\": " + std::to_string(s.Frequency);
        slotList += ", \"Repeat\": " + std::string(s.Repeat ? "true" : "false");
        slotList += ", \"Method\": " + JsonQuoted(MethodName(s.Method));
        slotList += ", \"Threshold\": " + (s.Threshold ? std::to_string(*s.Threshold) : "null");
        slotList += ", \"Count\": " + std::to_string(s.Count);
        slotList +=
            ", \"Entries\": " + IntList(s.Entries.data(), static_cast<int>(s.Entries.size()));
        slotList += ", \"Spread\": " + (s.Spread ? std::to_string(*s.Spread) : "null");
        slotList +=
            ", \"RetestRecommended\": " + std::string(s.RetestRecommended ? "true" : "false");
        slotList += "}";
    }
    out += Member("Slots", slotList + "\n  ]", true);
    return out + "}\n";
}

namespace {

bool Int32(const QJsonValue& v, int32_t& out) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    out = static_cast<int32_t>(d);
    return true;
}

bool Text(const QJsonObject& o, const char* name, std::string& out) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (!v.isString())
        return false;
    out = v.toString().toStdString();
    return true;
}

// An array of n values, each checked by each.
template <typename Each> bool Array(const QJsonValue& v, qsizetype n, Each each) {
    if (!v.isArray())
        return false;
    const QJsonArray a = v.toArray();
    if (a.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (!each(a.at(i), static_cast<int>(i)))
            return false;
    return true;
}

std::optional<CalendarDate> IsoDateText(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    int v[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f)
        for (size_t i = 0; i < lengths[f]; ++i) {
            const char c = s[starts[f] + i];
            if (c < '0' || c > '9')
                return std::nullopt;
            v[f] = v[f] * 10 + (c - '0');
        }
    const CalendarDate d{v[0], v[1], v[2]};
    return IsCalendarDate(d) ? std::optional(d) : std::nullopt;
}

} // namespace

JsonReadResult DecodeJson(std::string_view bytes, AudiogramExport& out) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return JsonReadResult::NotAudiogram;
    const QJsonObject o = doc.object();
    if (o.value("Format").toString().toStdString() != kJsonFormatName)
        return JsonReadResult::NotAudiogram;
    int32_t version = 0;
    if (!Int32(o.value("FormatVersion"), version) || version != kJsonFormatVersion)
        return JsonReadResult::Damaged;

    AudiogramExport r;
    PatientFile& rec = r.Record;
    PersonalData& p = r.Personal;
    if (!Text(o, "TestDateStamp", rec.TestDateStamp) ||
        !Text(o, "TestTimeStamp", rec.TestTimeStamp) || !Text(o, "LastName", p.LastName) ||
        !Text(o, "FirstName", p.FirstName) || !Text(o, "ReferenceNumber", p.ReferenceNumber) ||
        !Text(o, "Organisation", p.Organisation) || !Text(o, "Comment", p.Comment))
        return JsonReadResult::Damaged;

    const QJsonValue dob = o.value("DateOfBirth");
    if (dob.isString()) {
        p.DateOfBirth = IsoDateText(dob.toString().toStdString());
        if (!p.DateOfBirth)
            return JsonReadResult::Damaged;
    } else if (!dob.isNull()) {
        return JsonReadResult::Damaged;
    }

    const QJsonValue cal = o.value("Calibration");
    if (cal.isObject()) {
        CalibrationDescription c;
        for (int i = 0; i < 6; ++i)
            if (!Text(cal.toObject(), kCalibrationNames[i], *CalibrationField(c, i)))
                return JsonReadResult::Damaged;
        r.Calibration = c;
    } else if (!cal.isNull() && !cal.isUndefined()) {
        return JsonReadResult::Damaged;
    }

    // Absent in a document of a record read from a file that had no tally.
    for (const auto& member : {std::pair{"CatchTrials", &r.Catch.trials},
                               std::pair{"FalseAlarms", &r.Catch.falseAlarms}}) {
        std::array<int32_t, kEars>& counts = *member.second;
        const QJsonValue v = o.value(QLatin1String(member.first));
        if (!v.isUndefined() && !Array(v, kEars, [&counts](const QJsonValue& e, int ear) {
                int32_t& n = counts[static_cast<size_t>(ear)];
                return Int32(e, n) && n >= 0;
            }))
            return JsonReadResult::Damaged;
    }

    const bool reverseRead = Array(o.value("Reverse"), kEars, [&](const QJsonValue& e, int ear) {
        return Array(e, kRows, [&](const QJsonValue& r, int row) {
            return Array(r, kRowLength, [&](const QJsonValue& v, int k) {
                return Int32(v, rec.Reverse[ear][row][k]);
            });
        });
    });
    const bool thresholdRead =
        Array(o.value("Threshold"), kEars, [&](const QJsonValue& e, int ear) {
            return Array(e, kRows, [&](const QJsonValue& v, int row) {
                return Int32(v, rec.Threshold[ear][row]);
            });
        });
    if (!reverseRead || !thresholdRead)
        return JsonReadResult::Damaged;
    out = std::move(r);
    return JsonReadResult::Read;
}

FileResult ReadJsonExport(const std::string& fileName, AudiogramExport& out) {
    std::string bytes;
    if (FileResult r = ReadWholeFile(fileName, bytes); !r.Done())
        return r;
    switch (DecodeJson(bytes, out)) {
    case JsonReadResult::Read:
        return FileResult::Ok();
    case JsonReadResult::NotAudiogram:
        return FileResult::Failed(FileFailure::WrongKind, fileName);
    case JsonReadResult::Damaged:
        break;
    }
    return FileResult::Failed(FileFailure::Damaged, fileName);
}

} // namespace tonmark
