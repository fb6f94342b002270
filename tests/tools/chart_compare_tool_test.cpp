// tonmark-tool chart --compare: the earlier audiogram's thresholds in the
// picture, in a lighter shade at the current columns, with its date's legend.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>

#include "storage/audiogram_file.h"
#include "support/temp_folder.h"
#include "tool_run.h"

namespace tonmark::test {
namespace {

// One slot measured with six entries at each given threshold.
std::string WriteAudiogram(const std::string& path, int slot, int32_t left, int32_t right,
                           const std::string& date) {
    PatientFile rec;
    ClearAudiogram(rec);
    const int32_t t[2] = {left, right};
    for (int ear = 0; ear < 2; ++ear) {
        int32_t* row = rec.Reverse[ear][slot - 1];
        row[0] = 6;
        for (int k = 1; k <= 6; ++k)
            row[k] = t[ear];
        rec.Threshold[ear][slot - 1] = t[ear];
    }
    rec.TestDateStamp = date;
    EXPECT_TRUE(
        WriteFile(path, rec, PersonalData{}, DateContext{ShortDateFormat::System(), 2026}).Done());
    return path;
}

TEST(ChartCompare, EarlierThresholdsAreDrawnLighterAtTheirLevels) {
    TempFolder temp{"chart-compare"};
    const auto path = [&](const char* name) { return (temp.Path() / name).string(); };
    // 1000 Hz now 30 / 40 dB HL, earlier 50 / 20: one column per panel,
    // centres x 175 and 495; y(50) = 211, y(20) = 110, y(30) = 144.
    const std::string now = WriteAudiogram(path("now.aud"), 5, 30, 40, "01-02-2026");
    const std::string old = WriteAudiogram(path("old.aud"), 5, 50, 20, "03-02-2025");
    ASSERT_EQ(RunTool("chart " + now + " " + path("plain.png")).status, 0);
    const auto compared = RunTool("chart --compare " + old + " " + now + " " + path("both.png"));
    ASSERT_EQ(compared.status, 0) << compared.err;
    const QImage plain(QString::fromStdString(path("plain.png")));
    const QImage both(QString::fromStdString(path("both.png")));
    ASSERT_EQ(both.size(), QSize(657, 301));
    const QColor blue(0, 0, 255), red(255, 0, 0), olive(0x80, 0x80, 0);
    const QColor lightBlue(127, 127, 255), lightRed(255, 127, 127);
    for (const auto& [x, y] :
         {std::pair{175 - 3, 211 - 3}, {175 + 2, 211 + 2}, {175 + 2, 211 - 3}}) {
        EXPECT_EQ(both.pixelColor(x, y), lightBlue) << x << "," << y;
        EXPECT_EQ(plain.pixelColor(x, y), olive) << x << "," << y;
    }
    EXPECT_EQ(both.pixelColor(495 - 3, 110), lightRed);
    EXPECT_EQ(both.pixelColor(495, 110 + 2), lightRed);
    EXPECT_EQ(both.pixelColor(495, 110), olive) << "the circle is filled";
    EXPECT_EQ(both.pixelColor(175 - 3, 144 - 3), blue) << "the current threshold as before";
    EXPECT_EQ(plain.pixelColor(175 - 3, 144 - 3), blue);
    // The legend in the right panel's top row.
    int legend = 0;
    for (int y = 13; y <= 32; ++y)
        for (int x = 452; x <= 645; ++x)
            legend += both.pixelColor(x, y) != plain.pixelColor(x, y);
    EXPECT_GT(legend, 20);

    // An earlier file that is not an audiogram is refused with the file message.
    const auto bad = RunTool("chart --compare " + now + ".missing " + now + " " + path("x.png"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("Cannot open file"), std::string::npos) << bad.err;
}

} // namespace
} // namespace tonmark::test
