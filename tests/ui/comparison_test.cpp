// An earlier audiogram beside the current one (the chart, the results
// window's change column, File > Compare With... and the command line), and
// File > Export... through the scripted file dialog.
#include <QApplication>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include "core/atomic_file.h"
#include "core/comparison.h"
#include "storage/audiogram_export.h"
#include "storage/audiogram_export_json.h"
#include "storage/audiogram_file.h"
#include "storage/file_names.h"
#include "ui/chart/audiogram_chart.h"
#include "ui/chart/gdi_canvas.h"
#include "ui/messages/file_messages.h"
#include "ui/windows/change_column.h"
#include "ui/windows/file_exchange.h"
#include "ui_fixture.h"

namespace tonmark::test {
namespace {

// Halfway to white, the earlier audiogram's shade.
QColor Light(QColor c) {
    return QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2);
}

// Thresholds of slots given as {slot, left, right}; each measured slot has
// six entries so that it is a column of the chart.
PatientFile Audiogram(std::initializer_list<std::array<int32_t, 3>> measured,
                      const std::string& date = "01-02-2026") {
    PatientFile rec;
    ClearAudiogram(rec);
    for (const auto& [slot, left, right] : measured) {
        const int32_t t[2] = {left, right};
        for (int ear = 0; ear < 2; ++ear) {
            if (t[ear] >= NotMeasured)
                continue;
            int32_t* row = rec.Reverse[ear][slot - 1];
            row[0] = 6;
            for (int k = 1; k <= 6; ++k)
                row[k] = t[ear];
            row[kSpreadIndex] = 0;
            rec.Threshold[ear][slot - 1] = t[ear];
        }
    }
    rec.TestDateStamp = date;
    rec.TestTimeStamp = "10h5";
    return rec;
}

// Now measured at 1000, 2000 and 4000 Hz: three columns per panel, centres
// x 72, 175, 278 (left) and 392, 495, 598 (right) in a 657 x 301 box.
class ComparisonChart : public ::testing::Test {
  protected:
    ComparisonChart() {
        ApplyDefaultGraphColours(settings);
        settings.ShowReversalGraph = false;
        settings.MarkSuspiciousResults = false;
        earlier.Record = Audiogram({{3, 0, 0}, {5, 50, NotMeasured}, {7, 60, 20}}, "01-02-2025");
        earlier.TestDate = "01-02-2025";
    }
    void Paint(const EarlierAudiogram* with) {
        PaintAudiogram(chart, strip, ChartInputs{now, true, freqs, settings, with});
    }
    QColor At(int x, int y) const { return chart.pixelColor(x, y); }
    QColor Colour(int index) const { return ColourFromStored(settings.GraphColour(index)); }
    int Count(QColor c, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += At(x, y) == c;
        return n;
    }

    Settings settings;
    PatientFile now = Audiogram({{5, 30, 40}, {7, 30, 40}, {9, 30, 40}});
    EarlierAudiogram earlier;
    SlotFrequencyTable freqs = InitialSlotFrequency();
    QImage chart{657, 301, QImage::Format_RGB32};
    QImage strip{657, 19, QImage::Format_RGB32};
};

TEST_F(ComparisonChart, EarlierThresholdsStandInTheCurrentColumnsInALighterShade) {
    Paint(&earlier);
    const QColor left = Light(Colour(5)), right = Light(Colour(6));
    // 1000 Hz left 50 dB HL: y(50) = 210.67 -> 211, in the first column (the
    // earlier 500 Hz has no column now and moves nothing).
    EXPECT_EQ(At(72 - 3, 211 - 3), left);
    EXPECT_EQ(At(72 + 2, 211 + 2), left);
    EXPECT_EQ(At(72 + 2, 211 - 3), left);
    // Joined to 2000 Hz at 60 dB HL (y 244): the line passes x 123 near y 227.
    EXPECT_GT(Count(left, 123, 224, 123, 231), 0);
    EXPECT_EQ(At(175 - 3, 244 - 3), left);
    // Right 20 dB HL at 2000 Hz (y 110), a circle filled with the background.
    EXPECT_EQ(At(495 - 3, 110), right);
    EXPECT_EQ(At(495, 110 - 3), right);
    EXPECT_EQ(At(495 - 1, 110 - 1), Colour(3));
    // Nothing where the earlier audiogram has no threshold (4000 Hz).
    EXPECT_EQ(Count(left, 250, 11, 305, 277), 0);
    // The current thresholds keep their own colours over it.
    EXPECT_EQ(At(72 - 3, 144 - 3), Colour(5));
    EXPECT_EQ(At(392 - 3, 177), Colour(6));
    EXPECT_EQ(At(120, 144), Colour(5)) << "the current line stays whole";
}

TEST_F(ComparisonChart, LegendGivesTheEarlierDateAndGoesWithTheComparison) {
    const auto legendInk = [this] {
        int n = 0;
        for (int y = 13; y <= 32; ++y)
            for (int x = 452; x <= 645; ++x) {
                const QColor c = At(x, y);
                n += c != Colour(3) && c != Colour(2);
            }
        return n;
    };
    Paint(nullptr);
    const QImage without = chart.copy();
    EXPECT_EQ(legendInk(), 0);
    Paint(&earlier);
    EXPECT_GT(legendInk(), 20) << "the date's text";
    EXPECT_GT(Count(Light(Colour(5)), 452, 13, 645, 32), 0) << "the earlier cross";
    EXPECT_GT(Count(Light(Colour(6)), 452, 13, 645, 32), 0) << "the earlier circle";
    // Another date, another legend.
    const QImage first = chart.copy();
    earlier.TestDate = "28-11-2019";
    Paint(&earlier);
    EXPECT_NE(chart.copy(452, 13, 194, 20), first.copy(452, 13, 194, 20));
    // Without the comparison the chart is again what it was.
    Paint(nullptr);
    EXPECT_EQ(chart, without);
}

TEST(ComparisonChanges, ChangesAreMarkedFromTenDecibelsEitherWay) {
    struct Case {
        int32_t now, before;
        const char* text;
    };
    const Case cases[] = {
        {30, 30, "0"},         {35, 30, "+5"},        {39, 30, "+9"},     {40, 30, "+10 *"},
        {21, 30, "-9"},        {20, 30, "-10 *"},     {-10, 45, "-55 *"}, {70, 0, "+70 *"},
        {NotMeasured, 30, ""}, {30, NotMeasured, ""}, {1200, 30, ""},
    };
    PatientFile now, before;
    ClearAudiogram(now);
    ClearAudiogram(before);
    std::vector<std::array<std::string, 2>> expected;
    int slot = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        now.Threshold[1][slot - 1] = c.now;
        before.Threshold[1][slot - 1] = c.before;
        EXPECT_EQ(ChangeText(ThresholdChange(now, before, 1, slot)), c.text);
        // In the column: the left ear sets the rows, the right ear's change
        // stands beside it.
        now.Threshold[0][slot - 1] = 25;
        before.Threshold[0][slot - 1] = 15;
        expected.push_back({"+10 *", c.text});
        ++slot;
    }
    EXPECT_EQ(ChangeRows(now, EarlierAudiogram{before, ""}), expected);
    // A row exists only where the left ear was measured now, as in the table.
    now.Threshold[0][0] = NotMeasured;
    expected.erase(expected.begin());
    EXPECT_EQ(ChangeRows(now, EarlierAudiogram{before, ""}), expected);
    // Far-out values from files neither overflow nor go unmarked.
    now.Threshold[0][1] = INT32_MIN;
    before.Threshold[0][1] = 999;
    EXPECT_EQ(ChangeText(ThresholdChange(now, before, 0, 2)), "-1073741824 *");
}

TEST(CompareCommandLine, OnlyAnAudiogramBeforeTheOptionStartsAComparison) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args, own;
        std::string earlier;
    };
    const Case cases[] = {
        {{"new.aud", "--compare", "old.aud"}, {"new.aud"}, "old.aud"},
        {{"my", "new.Aud", "--compare", "old", "one.aud"}, {"my", "new.Aud"}, "old one.aud"},
        {{"a.cal", "--compare", "old.aud"}, {"a.cal", "--compare", "old.aud"}, ""},
        {{"new.aud", "--compare"}, {"new.aud", "--compare"}, ""},
        {{"--compare", "old.aud"}, {"--compare", "old.aud"}, ""},
        {{"new.aud"}, {"new.aud"}, ""},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        const CompareCommandLine line = SplitCompareOption(c.args);
        EXPECT_EQ(line.own, c.own) << BuildCommandLineText(c.args);
        EXPECT_EQ(line.earlier, c.earlier) << BuildCommandLineText(c.args);
    }
}

class Comparing : public UiFixture {
  protected:
    std::string Write(const std::string& name, const PatientFile& rec) {
        const std::string path = (dir / name).string();
        PersonalData pd{"O'Brien, \"Jr\"", "Zoë", "R-1", "Clinic", CalendarDate{1970, 1, 31}, ""};
        EXPECT_TRUE(WriteFile(path, rec, pd, DateContext{ShortDateFormat::System(), 2026}).Done());
        return path;
    }
    void Open(const std::string& path) {
        files.opens.push_back(path);
        main->Open1->trigger();
    }
    void Compare(const std::string& path) {
        files.opens.push_back(path);
        main->CompareWith1->trigger();
    }
    // Pixels of the chart in the earlier audiogram's shade of the left ear.
    int EarlierInk() const {
        const QColor light = Light(ColourFromStored(program.settings.GraphColour(5)));
        const QImage& picture = main->pbxAudiogram->picture;
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                n += picture.pixelColor(x, y) == light;
        return n;
    }
    std::string Slurp(const std::string& path) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes).Done()) << path;
        return bytes;
    }

    std::string newer = Write("new.aud", Audiogram({{5, 30, 40}, {7, 45, 40}}));
    std::string older = Write("old.aud", Audiogram({{5, 20, 40}, {7, 30, 51}}, "03-02-2025"));
};

TEST_F(Comparing, CompareWithLastsUntilNewOrAnotherAudiogramIsOpened) {
    Start();
    main->File1Click();
    EXPECT_FALSE(main->CompareWith1->isEnabled()) << "nothing to compare without an audiogram";
    Open(newer);
    main->File1Click();
    ASSERT_TRUE(main->CompareWith1->isEnabled());
    Compare(older);
    EXPECT_EQ(files.lastFilter, "Audiogram Files|*.aud");
    ASSERT_TRUE(program.comparison);
    EXPECT_EQ(program.comparison->TestDate, "03-02-2025");
    EXPECT_EQ(program.comparison->Record.Threshold[1][6], 51);
    EXPECT_GT(EarlierInk(), 0);
    EXPECT_EQ(main->txtFirstName->text(), "Zoë") << "the earlier file's names stay out";
    EXPECT_EQ(program.state.Record.Threshold[0][4], 30) << "the current record stays";

    // What is not an audiogram is refused as Open refuses it; the comparison stays.
    const std::string bad = (dir / "bad.aud").string();
    ASSERT_TRUE(WriteFileAtomically(bad, "not an audiogram").Done());
    Compare(bad);
    EXPECT_EQ(dialogs.messages.back(), kMsgNotAudiogram);
    ASSERT_TRUE(program.comparison);
    Compare((dir / "gone.aud").string());
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().rfind("Cannot open file \"", 0), 0u) << errors.back();
    EXPECT_TRUE(program.comparison);

    main->New1->trigger();
    EXPECT_FALSE(program.comparison);
    EXPECT_EQ(EarlierInk(), 0);

    Open(newer);
    Compare(older);
    ASSERT_GT(EarlierInk(), 0);
    Open(older);
    EXPECT_FALSE(program.comparison) << "another audiogram ends it";
    EXPECT_EQ(EarlierInk(), 0);
}

TEST_F(Comparing, CommandLineOpensTheNewAndComparesWithTheOld) {
    Start({newer, "--compare", older});
    EXPECT_TRUE(program.state.AudiogramValid);
    EXPECT_EQ(program.commandLineText, newer + " ");
    ASSERT_TRUE(program.comparison);
    EXPECT_EQ(program.comparison->TestDate, "03-02-2025");
    EXPECT_GT(EarlierInk(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Comparing, ResultsWindowGivesTheChangeAndMarksTenDecibels) {
    Start();
    Open(newer);
    Compare(older);
    main->ViewResults1Click();
    TfrmResults& results = *windows->results;
    QApplication::processEvents();
    // 1000 Hz: left 30 after 20, right 40 after 40; 2000 Hz: 45 after 30, 40 after 51.
    EXPECT_EQ(ChangeRows(program.state.Record, *program.comparison),
              (std::vector<std::array<std::string, 2>>{{"+10 *", "0"}, {"+15 *", "-11 *"}}));
    const auto headings = results.Table->findChildren<QLabel*>();
    const auto shown = [&] {
        for (QLabel* l : headings)
            if (l->text() == "Change (dB)")
                return l->isVisible();
        return false;
    };
    EXPECT_TRUE(shown());
    // The marks are red on the window and so on its printout.
    const auto marked = [&] {
        const QImage table = results.Table->grab().toImage();
        int n = 0;
        for (int y = 0; y < table.height(); ++y)
            for (int x = 0; x < table.width(); ++x) {
                const QColor c = table.pixelColor(x, y);
                n += c.red() > 140 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    };
    EXPECT_GT(marked(), 0);
    results.close();
    main->New1->trigger();
    Open(newer);
    main->ViewResults1Click();
    QApplication::processEvents();
    EXPECT_FALSE(shown());
    EXPECT_EQ(marked(), 0);
    results.close();
}

TEST_F(Comparing, ExportWritesEachFormatThroughTheDialog) {
    Start();
    main->File1Click();
    EXPECT_FALSE(main->Export1->isEnabled());
    Open(newer);
    main->File1Click();
    ASSERT_TRUE(main->Export1->isEnabled());
    program.state.CalibrationLoaded = true;
    program.calibrationInfo.Headphones = "HDA \"200\"";
    AudiogramExport data;
    data.Record = program.state.Record;
    data.Personal = main->Personal();
    data.Calibration = CalibrationDescription{"", "HDA \"200\"", "", "", "", ""};
    const ExportOptions options{PersonalFieldChoice::FromSettings(program.settings),
                                program.settings.MinReversals.Integer()};
    const std::pair<int, ExportFormat> types[] = {
        {1, ExportFormat::Fhir}, {2, ExportFormat::Csv}, {3, ExportFormat::Json}};
    for (const auto& [type, format] : types) {
        SCOPED_TRACE(type);
        const std::string out = (dir / ("out" + std::to_string(type))).string();
        files.saves.push_back(FileDialogs::SaveChoice{out, type});
        main->Export1->trigger();
        EXPECT_EQ(files.lastFilter, kExportFilter);
        EXPECT_EQ(Slurp(out), EncodeExport(format, data, options));
    }
    // The JSON document reads back into the record and the names.
    AudiogramExport back;
    ASSERT_TRUE(ReadJsonExport((dir / "out3").string(), back).Done());
    EXPECT_EQ(std::memcmp(back.Record.Threshold, program.state.Record.Threshold,
                          sizeof back.Record.Threshold),
              0);
    EXPECT_EQ(back.Personal.LastName, "O'Brien, \"Jr\"");
    EXPECT_EQ(back.Calibration->Headphones, "HDA \"200\"");
    EXPECT_NE(Slurp((dir / "out1").string()).find("\"Bundle\""), std::string::npos);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
    files.saves.push_back(std::nullopt); // cancelled: nothing written, nothing said
    main->Export1->trigger();
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Comparing, AFailedExportKeepsTheFileThatWasThere) {
    Start();
    Open(newer);
    const std::string out = (dir / "export.json").string();
    ASSERT_TRUE(WriteFileAtomically(out, "the earlier export").Done());
    // A file-size limit far below the export's size; the signal it raises is
    // ignored so that the write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    files.saves.push_back(FileDialogs::SaveChoice{out, 1});
    main->Export1->trigger();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().rfind(std::string(kMsgSaveError) + "\n\"" + out + "\": ", 0),
              0u)
        << dialogs.messages.back();
    EXPECT_NE(dialogs.messages.back().find(std::strerror(EFBIG)), std::string::npos);
    EXPECT_EQ(Slurp(out), "the earlier export");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 4)
        << "settings, the two audiograms and the old export: no temporary file is left";
}

} // namespace
} // namespace tonmark::test
