#include "storage/audiogram_export_csv.h"

#include <QString>
#include <cstdio>

namespace tonmark {

namespace {

// RFC 4180: a field holding a comma, a quote or a line break is quoted, and
// its quotes are doubled.
std::string Field(std::string_view text) {
    // Through QString so that the table is UTF-8 whatever the bytes were.
    const QByteArray b =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    const std::string utf8(b.constData(), static_cast<size_t>(b.size()));
    if (utf8.find_first_of(",\"\r\n") == std::string::npos)
        return utf8;
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Number(const std::optional<int32_t>& v) {
    return v ? std::to_string(*v) : std::string();
}

} // namespace

std::string EncodeCsv(const AudiogramExport& data, const ExportOptions& options) {
    const PatientFile& rec = data.Record;
    const PersonalData& p = data.Personal;
    std::string out =
        "ear,frequency_hz,repeat,threshold_db_hl,entries_db_hl,spread_db,count,"
        "retest_recommended,method,last_name,first_name,reference_number,organisation,"
        "date_of_birth,comment,test_date,test_time,test_datetime,reliability_grade\r\n";
    // The same on every row.
    std::string datetime;
    if (const auto d = StampDate(rec.TestDateStamp)) {
        datetime = IsoDate(*d);
        if (const auto t = StampTime(rec.TestTimeStamp)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", t->hour, t->minute, t->second);
            datetime += buf;
        }
    }
    std::string tail;
    for (const std::string* t : {&p.LastName, &p.FirstName, &p.ReferenceNumber, &p.Organisation})
        tail += "," + Field(*t);
    tail += "," + (p.DateOfBirth ? IsoDate(*p.DateOfBirth) : std::string());
    tail += "," + Field(p.Comment);
    tail += "," + Field(rec.TestDateStamp) + "," + Field(rec.TestTimeStamp) + "," + datetime;
    tail += "," + Field(ReliabilityGradeText(data).value_or("")) + "\r\n";

    for (const SlotSummary& s : SummariseSlots(rec, options.MinReversals)) {
        std::string entries;
        for (const int32_t e : s.Entries)
            entries += (entries.empty() ? "" : " ") + std::to_string(e);
        out += s.Ear == 0 ? "left" : "right";
        out += "," + std::to_string(s.Frequency) + "," + (s.Repeat ? "1" : "0");
        out += "," + Number(s.Threshold) + "," + entries + "," + Number(s.Spread);
        out += "," + std::to_string(s.Count) + "," + (s.RetestRecommended ? "1" : "0");
        out += "," + std::string(MethodName(s.Method));
        out += tail;
    }
    return out;
}

} // namespace tonmark
