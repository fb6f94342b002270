#include "storage/audiogram_export_fhir.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>
#include <cstdio>
#include <cstdlib>

#include "core/results.h"
#include "storage/audiogram_export_json.h"

namespace tonmark {

namespace {

struct LoincRow {
    int32_t frequency;
    const char* left;
    const char* right;
};

// LOINC "Hearing threshold Ear - left/right --<f> Hz", members of the panel
// 89015-2 "Pure tone threshold audiometry panel". LOINC has no such code for
// 125 Hz.
constexpr LoincRow kLoinc[] = {
    {250, "91375-6", "91374-9"},  {500, "89024-4", "89025-1"},  {750, "91379-8", "91378-0"},
    {1000, "89016-0", "89017-8"}, {1500, "91373-1", "91372-3"}, {2000, "89018-6", "89019-4"},
    {3000, "89020-2", "89021-0"}, {4000, "89022-8", "89023-6"}, {6000, "89026-9", "89027-7"},
    {8000, "89028-5", "89029-3"},
};

const char* const kEarName[2] = {"left", "right"};
// SNOMED CT body structures.
const char* const kEarSnomed[2] = {"89644007", "25577004"};
const char* const kEarSnomedName[2] = {"Left ear structure", "Right ear structure"};

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A FHIR string is never empty and holds no white space other than blanks,
// tabs and line breaks; it is trimmed. Other white space (no-break spaces,
// form feeds, ...) becomes a blank. Empty texts are left out.
std::optional<QString> FhirText(std::string_view text) {
    QString s = Q(text);
    for (QChar& c : s)
        if (c.isSpace() && c != u'\t' && c != u'\n' && c != u'\r')
            c = u' ';
    // U+FEFF is white space to the schema's pattern, not to Qt.
    s.replace(QChar(0xFEFF), u' ');
    s = s.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

QJsonObject Coding(const char* system, const QString& code, const QString& display) {
    return QJsonObject{{"system", system}, {"code", code}, {"display", display}};
}

QJsonObject Ucum(double value, const char* unit) {
    return QJsonObject{
        {"value", value}, {"unit", unit}, {"system", "http://unitsofmeasure.org"}, {"code", unit}};
}

QJsonObject TextConcept(const QString& text) {
    return QJsonObject{{"text", text}};
}

// The test's moment as a FHIR dateTime: with the time, in the zone the
// computer keeps for that date; a date alone when the time does not read.
std::optional<QString> Effective(const PatientFile& rec) {
    const auto d = StampDate(rec.TestDateStamp);
    if (!d)
        return std::nullopt;
    const QDate date(d->year, d->month, d->day);
    const auto t = StampTime(rec.TestTimeStamp);
    if (!t)
        return date.toString(Qt::ISODate);
    const QDateTime local(date, QTime(t->hour, t->minute, t->second), QTimeZone::systemTimeZone());
    const int offset = local.offsetFromUtc(); // seconds
    const int minutes = std::abs(offset) / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return date.toString(Qt::ISODate) +
           QString::asprintf("T%02d:%02d:%02d", t->hour, t->minute, t->second) +
           QLatin1String(zone);
}

QString Urn(const QUuid& id) {
    return "urn:uuid:" + id.toString(QUuid::WithoutBraces);
}

std::optional<QString> CalibrationNote(const std::optional<CalibrationDescription>& c) {
    if (!c)
        return std::nullopt;
    QStringList parts;
    const auto add = [&parts](const char* label, const std::string& v) {
        if (auto t = FhirText(v))
            parts << QLatin1String(label) + *t;
    };
    add("Sound card: ", c->Soundcard);
    add("Headphones: ", c->Headphones);
    add("Calibrated on: ", c->CalibrationDate);
    add("Calibration time: ", c->CalibrationTime);
    add("Calibrated by: ", c->Person);
    add("Calibration comment: ", c->Comment);
    if (parts.isEmpty())
        return std::nullopt;
    return "Calibration. " + parts.join("; ");
}

QJsonObject Patient(const PersonalData& p, const PersonalFieldChoice& choice) {
    QJsonObject patient{{"resourceType", "Patient"}};
    QJsonObject name;
    if (choice.LastName)
        if (auto t = FhirText(p.LastName))
            name["family"] = *t;
    if (choice.FirstName)
        if (auto t = FhirText(p.FirstName))
            name["given"] = QJsonArray{*t};
    if (!name.isEmpty())
        patient["name"] = QJsonArray{name};
    if (choice.ReferenceNumber)
        if (auto t = FhirText(p.ReferenceNumber))
            patient["identifier"] =
                QJsonArray{QJsonObject{{"type", TextConcept("Reference number")}, {"value", *t}}};
    if (choice.DateOfBirth && p.DateOfBirth && IsCalendarDate(*p.DateOfBirth))
        patient["birthDate"] = Q(IsoDate(*p.DateOfBirth));
    if (choice.Organisation)
        if (auto t = FhirText(p.Organisation))
            patient["managingOrganization"] = QJsonObject{{"display", *t}};
    return patient;
}

// JSON text with "resourceType" first in every resource, as FHIR readers
// expect it; the other members in name order.
void Write(const QJsonValue& v, std::string& out, int depth) {
    const std::string indent(2 * (depth + 1), ' '), close(2 * depth, ' ');
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        QStringList keys = o.keys();
        if (keys.removeOne(QStringLiteral("resourceType")))
            keys.prepend(QStringLiteral("resourceType"));
        out += "{";
        for (qsizetype i = 0; i < keys.size(); ++i) {
            out += (i ? ",\n" : "\n") + indent + JsonQuoted(keys[i].toStdString()) + ": ";
            Write(o.value(keys[i]), out, depth + 1);
        }
        out += keys.isEmpty() ? "}" : "\n" + close + "}";
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        out += "[";
        for (qsizetype i = 0; i < a.size(); ++i) {
            out += (i ? ",\n" : "\n") + indent;
            Write(a.at(i), out, depth + 1);
        }
        out += a.isEmpty() ? "]" : "\n" + close + "]";
    } else if (v.isString()) {
        out += JsonQuoted(v.toString().toStdString());
    } else if (v.isDouble()) {
        // Every number here is a whole number of dB, Hz or turning points.
        out += std::to_string(static_cast<int64_t>(v.toDouble()));
    } else if (v.isBool()) {
        out += v.toBool() ? "true" : "false";
    } else {
        out += "null";
    }
}

} // namespace

std::optional<std::string_view> LoincThresholdCode(int ear, int32_t frequency) {
    for (const LoincRow& row : kLoinc)
        if (row.frequency == frequency)
            return ear == 0 ? row.left : row.right;
    return std::nullopt;
}

std::string EncodeFhirBundle(const AudiogramExport& data, const ExportOptions& options) {
    const PatientFile& rec = data.Record;
    // Ids that stay the same for the same audiogram, so that exporting it
    // twice does not make two patients in a receiving system.
    const std::string name = EncodeJson(data, options);
    const QUuid base = QUuid::createUuidV5(QUuid("6ba7b811-9dad-11d1-80b4-00c04fd430c8"),
                                           QByteArray(name.data(), qsizetype(name.size())));
    const QString patientUrl = Urn(QUuid::createUuidV5(base, QStringLiteral("Patient")));

    QJsonArray entries;
    entries.append(QJsonObject{{"fullUrl", patientUrl},
                               {"resource", Patient(data.Personal, options.PersonalFields)}});

    const std::optional<QString> effective = Effective(rec);
    const std::optional<QString> calibration = CalibrationNote(data.Calibration);
    const std::string repeat = RepeatDifferenceText(rec);
    const std::optional<QString> grade =
        ReliabilityGradeText(data) ? FhirText(*ReliabilityGradeText(data)) : std::nullopt;
    for (const SlotSummary& s : SummariseSlots(rec, options.MinReversals)) {
        // One Observation per ear and frequency: the repeat at 1000 Hz is
        // stated on the first measurement's Observation.
        if (!s.Threshold || s.Repeat)
            continue;
        const QString ear = kEarName[s.Ear];
        const QString hz = QString::number(s.Frequency) + " Hz";
        QJsonObject code{
            {"text", "Pure-tone air-conduction hearing threshold, " + ear + " ear, " + hz}};
        // Without a code of its own (125 Hz) the text alone names it: the
        // panel's code would make a receiving system read the value as a panel.
        if (const auto loinc = LoincThresholdCode(s.Ear, s.Frequency))
            code["coding"] = QJsonArray{Coding("http://loinc.org", Q(*loinc),
                                               "Hearing threshold Ear - " + ear + " --" + hz)};
        QJsonObject obs{
            {"resourceType", "Observation"},
            {"status", "final"},
            {"category",
             QJsonArray{QJsonObject{
                 {"coding",
                  QJsonArray{Coding("http://terminology.hl7.org/CodeSystem/observation-category",
                                    "exam", "Exam")}}}}},
            {"code", code},
            {"subject", QJsonObject{{"reference", patientUrl}}},
            {"valueQuantity", Ucum(*s.Threshold, "dB")},
            {"bodySite",
             QJsonObject{{"coding", QJsonArray{Coding("http://snomed.info/sct", kEarSnomed[s.Ear],
                                                      kEarSnomedName[s.Ear])}}}},
            {"method", TextConcept(Q(MethodDescription(s.Method)))},
        };
        if (effective)
            obs["effectiveDateTime"] = *effective;
        QJsonArray components{
            QJsonObject{{"code", TextConcept("Test frequency")},
                        {"valueQuantity", Ucum(s.Frequency, "Hz")}},
            QJsonObject{{"code", TextConcept("Number of turning points recorded")},
                        {"valueInteger", s.Count}},
            QJsonObject{
                {"code", TextConcept("Accuracy of the turning points")},
                {"valueCodeableConcept",
                 TextConcept(s.RetestRecommended ? "Retest recommended"
                                                 : "Within the variation limits for accuracy")}},
        };
        if (grade)
            components.append(QJsonObject{{"code", TextConcept("Reliability grade of the test")},
                                          {"valueCodeableConcept", TextConcept(*grade)}});
        if (s.Spread)
            components.insert(2, QJsonObject{{"code", TextConcept("Spread of the turning points")},
                                             {"valueQuantity", Ucum(*s.Spread, "dB")}});
        obs["component"] = components;
        QJsonArray notes;
        if (s.Ear == 0 && s.Slot == 5 && !repeat.empty())
            notes.append(QJsonObject{{"text", Q(repeat)}});
        if (calibration)
            notes.append(QJsonObject{{"text", *calibration}});
        if (!notes.isEmpty())
            obs["note"] = notes;
        const QString id = QStringLiteral("Observation-%1-%2").arg(s.Ear).arg(s.Slot);
        entries.append(
            QJsonObject{{"fullUrl", Urn(QUuid::createUuidV5(base, id))}, {"resource", obs}});
    }
    const QJsonObject bundle{
        {"resourceType", "Bundle"}, {"type", "collection"}, {"entry", entries}};
    std::string out;
    Write(bundle, out, 0);
    return out + "\n";
}

} // namespace tonmark
