// The results window and printing through Qt's printer into PDF files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <fstream>
#include <optional>

#include "core/comparison.h"
#include "core/errors.h"
#include "support/temp_folder.h"
#include "ui/chart/gdi_canvas.h"
#include "ui/help/help_viewer.h"
#include "ui/printing/printing.h"
#include "ui/windows/results_window.h"
#include "ui_fixture.h"

namespace tonmark::test {
namespace {

namespace fs = std::filesystem;

// Answers the printer setup by printing into a PDF file.
class PdfPrinterSetup final : public PrinterSetup {
  public:
    // Where Setup sends the printout; the tests change it between prints so that each printout
    // lands in a file of its own.
    std::string path;
    // What Setup returns. False acts as a cancelled printer dialog, and
    // CancelledOrFailingPrintsChangeNothing expects no file to appear then.
    bool accept = true;
    // Counts the calls and is never reset, so PrintsTheMainWindowOnWhiteAndRestoresIt sees 1 after
    // its first print and 2 after its second: one setup per Print1Click.
    int shown = 0;
    // The format, file name and orientation are set whatever the answer; only the return value
    // decides whether anything is printed.
    bool Setup(QPrinter& printer, QWidget*) override {
        ++shown;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        printer.setPageOrientation(QPageLayout::Portrait);
        return accept;
    }
};

// A PDF's first page as an image, through pdftoppm.
QImage RenderPdf(const std::string& pdf) {
    // A base name: with -singlefile, pdftoppm adds ".png" itself, which is why the image is read
    // from png + ".png". Only the first page is rendered, at 150 dpi.
    const std::string png = pdf + "-page";
    const std::string cmd = "pdftoppm -png -r 150 -singlefile '" + pdf + "' '" + png + "'";
    // A non-zero exit, whether the tool fails or the PDF is missing, gives a null image; every
    // caller checks the result with isNull.
    if (std::system(cmd.c_str()) != 0)
        return {};
    QImage image(QString::fromStdString(png + ".png"));
    // The image is already decoded into memory, so the temporary PNG can go at once and repeated
    // renders leave no files behind.
    std::remove((png + ".png").c_str());
    return image;
}

// Counts pixels whose summed absolute RGB difference from c is at most tolerance, so anti-aliased
// shades near c also count. Example with the default 40: pixel (140,120,128) against grey
// (128,128,128) differs by 12+8+0=20 and is counted.
int CountColour(const QImage& img, QColor c, int tolerance = 40) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // The comparison yields a bool, added as 0 or 1.
            n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                     std::abs(p.blue() - c.blue()) <=
                 tolerance;
        }
    return n;
}

// A fixture with a results window whose print callback goes through the main window's PrintWindow,
// a PDF printer setup, and a filled, valid audiogram for a named subject.
class Results : public UiFixture {
  protected:
    Results() {
        // Start comes before the windows are built: the results window is made with program and
        // *main.
        Start();
        results = std::make_unique<TfrmResults>(program, *main,
                                                [this](QWidget& w) { main->PrintWindow(w); });
        main->SetResultsWindow(results.get());
        main->SetPrinterSetup(&printers);
        PatientFile& rec = program.state.Record;
        // Indexed by slot - 1. Per the tests, slot 10 (left) is 6000 Hz and slot 2 (right) is 250
        // Hz; these are the two unmeasured values.
        const int32_t left[11] = {10, 15, 20, 20, 15, 20, 25, 30, 35, NotMeasured, 40};
        const int32_t right[11] = {10, NotMeasured, 15, 20, 15, 25, 20, 30, 30, 40, 45};
        for (int slot = 1; slot <= 11; ++slot) {
            rec.Threshold[0][slot - 1] = left[slot - 1];
            rec.Threshold[1][slot - 1] = right[slot - 1];
            for (int ear = 0; ear < 2; ++ear) {
                rec.Count(ear, slot) = 6;
                rec.Spread(ear, slot) = 5;
            }
        }
        // The only flaws in an otherwise even record: a spread of 15 at right slot 9 (4000 Hz) and
        // only 4 reversals at left slot 2 (250 Hz). ShowsTheTableAndTheStatistics expects these
        // two in the retest line.
        rec.Spread(1, 9) = 15;
        rec.Count(0, 2) = 4;
        rec.TestDateStamp = "09-12-2026";
        rec.TestTimeStamp = "10h30";
        program.state.AudiogramValid = true;
        main->txtFirstName->setText("Ann");
        main->txtLastName->setText("Smith");
        main->dtpDOB->setDate(QDate(1980, 5, 17));
        main->pbxAudiogramPaint();
        // dir belongs to the fixture; every print of a test goes here unless the test changes the
        // path.
        printers.path = (dir / "print.pdf").string();
    }
    // Destroys the results window in the destructor body, before any member or base part of the
    // fixture goes.
    ~Results() override { results.reset(); }

    PdfPrinterSetup printers;
    std::unique_ptr<TfrmResults> results;
};

TEST_F(Results, ShowsTheTableAndTheStatistics) {
    main->ViewResults1->setEnabled(true);
    main->ViewResults1Click();
    // While the results window is open, the main window is disabled; OK enables it again, as
    // checked at the end.
    EXPECT_FALSE(main->isEnabled());
    ASSERT_TRUE(results->isVisible());
    // 6000 Hz left unmeasured: no row, although the right ear has a value;
    // 250 Hz right unmeasured: 1000 in its column.
    const auto rows = results->TableRows();
    // Eleven slots less the 6000 Hz row dropped for its unmeasured left value: 10 rows. Row 1 is
    // 250 Hz: left 15, right unmeasured shown as 1000.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[1], (std::array<int32_t, 3>{250, 15, 1000}));
    for (const auto& r : rows)
        EXPECT_NE(r[0], 6000);
    EXPECT_EQ(results->NameLabel->text(),
              "Ann Smith " + QLocale::system().toString(QDate(1980, 5, 17), QLocale::ShortFormat));
    EXPECT_EQ(results->TestDateTimeLabel->text(), main->lblDateTime->text());
    // Unmeasured 6000 Hz left: no category.
    EXPECT_EQ(results->Category->text(), "Category cannot be calculated");
    // The count of 4 at 250 Hz left falls below 6 reversals and enters the retest line; at 4 it no
    // longer does. The spread of 15 at 4000 Hz right stays in both cases.
    program.settings.MinReversals.SetText("6");
    results->FormActivate();
    EXPECT_EQ(results->DodgyResults->text(), "Retest recommended for: 250Hz (L); 4000Hz (R); ");
    program.settings.MinReversals.SetText("4");
    results->FormActivate();
    EXPECT_EQ(results->DodgyResults->text(), "Retest recommended for: 4000Hz (R); ");
    EXPECT_EQ(results->retestdev->text(), "");

    // Index 9 is slot 10, 6000 Hz. Once it is measured, the category can be calculated.
    program.state.Record.Threshold[0][9] = 35; // 6000 Hz left measured now
    results->FormActivate();
    EXPECT_EQ(results->Category->text(), "Subject Category: 4"); // 46 years, high sums 100
    results->HelpButton1->click();
    EXPECT_EQ(dialogs.helpTopics.back(), 24);
    results->OK->click();
    EXPECT_FALSE(results->isVisible());
    EXPECT_TRUE(main->isEnabled());
}

TEST_F(Results, ShowsTheReliabilityGradeWithTheFalseAlarmsOfTheCatchTrials) {
    // Index 11 is past the eleven slots the fixture fills; per the test's comments, it holds the
    // repeat at 1 kHz that the grade needs.
    program.state.Record.Threshold[0][11] = NotMeasured; // no repeat at 1 kHz
    main->ViewResults1->setEnabled(true);
    main->ViewResults1Click();
    EXPECT_EQ(results->Reliability->text(), "Reliability: Not graded");
    program.state.Record.Threshold[0][11] = 20; // 1 kHz left 15, its repeat 20
    results->FormActivate();
    EXPECT_EQ(results->Reliability->text(), "Reliability: Good");
    // The percentages follow from 1 of 8 and 3 of 8: 12.5 % and 37.5 %, shown rounded as 13 % and
    // 38 %.
    program.state.Catch = {{8, 8}, {1, 3}};
    results->FormActivate();
    EXPECT_EQ(results->Reliability->text(),
              "Reliability: Poor; false alarms: left 13 %, right 38 %");
    results->OK->click();
}

TEST_F(Results, SaysHowManyPulsesTheOutputBrokeUntilTheRecordIsReplaced) {
    program.state.RepeatedPulses = 3;
    main->ViewResults1->setEnabled(true);
    main->ViewResults1Click();
    EXPECT_EQ(results->retestdev->text(), "3 pulses were played again during this test because "
                                          "the sound output dropped part of them.");
    results->OK->click();
    // A new record clears the count of repeated pulses, so the note is empty after the next
    // activation.
    main->New1Click();
    results->FormActivate();
    EXPECT_EQ(results->retestdev->text(), "");
}

TEST_F(Results, PrintsTheMainWindowOnWhiteAndRestoresIt) {
    program.settings.CalFilename = "/cal/headset.cal";
    const uint32_t chart = program.settings.GraphColour(3);
    QImage pages[2];
    // pages is indexed by the bool: 0 without the calibration line, 1 with it.
    for (bool withCalLine : {false, true}) {
        SCOPED_TRACE(withCalLine);
        program.settings.PrintCalFile = withCalLine;
        main->Print1Click();
        EXPECT_EQ(printers.shown, withCalLine ? 2 : 1);
        pages[withCalLine] = RenderPdf(printers.path);
        ASSERT_FALSE(pages[withCalLine].isNull());
        // Restored: the chart's colour, the window's, the hidden line.
        EXPECT_EQ(program.settings.ChartColour, chart);
        EXPECT_FALSE(main->lblCalFilename->isVisible());
        EXPECT_EQ(main->lblCalFilename->text(), "Calibration Filename: /cal/headset.cal");
    }
    // On white, with the grey grid and the red and blue symbols.
    const QImage& page = pages[0];
    // White must fill more than half of the page's pixels.
    EXPECT_GT(CountColour(page, Qt::white), page.width() * page.height() / 2);
    EXPECT_GT(CountColour(page, QColor(128, 128, 128)), 100);
    int reddish = 0, bluish = 0; // the symbols and their lines, smoothed by the scaling
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // A pixel counts as reddish when its red channel tops both other channels by more than
            // 60, which catches the smoothed shades of the symbols that an exact colour match
            // would miss. Bluish works the same way.
            reddish += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            bluish += c.blue() > c.green() + 60 && c.blue() > c.red() + 60;
        }
    EXPECT_GT(reddish, 100);
    EXPECT_GT(bluish, 100);
    // The calibration line is there only when asked for.
    EXPECT_NE(pages[0], pages[1]);
}

// Today's age of the calibration says nothing of the audiogram printed: the
// printout is the same with and without it, and the line is back afterwards.
TEST_F(Results, TheCalibrationsAgeStaysOffThePrintout) {
    program.settings.PrintCalFile = true;
    main->Print1Click();
    const QImage without = RenderPdf(printers.path);
    // Makes the calibration-age line visible on the main window, so the second print happens with
    // the label shown. The two renderings must still match pixel for pixel.
    CalibrationMadeToday();
    main->UpdateMenuItems();
    ASSERT_TRUE(main->lblCalibrationAge->isVisible());
    main->Print1Click();
    const QImage with = RenderPdf(printers.path);
    ASSERT_FALSE(with.isNull());
    EXPECT_EQ(with, without);
    EXPECT_TRUE(main->lblCalibrationAge->isVisible());
    EXPECT_EQ(main->lblCalibrationAge->text(), "Calibration in use: made today");
}

TEST_F(Results, CancelledOrFailingPrintsChangeNothing) {
    printers.accept = false;
    main->Print1Click();
    EXPECT_FALSE(fs::exists(printers.path)) << "cancelled: nothing printed";
    printers.accept = true;
    // The folder does not exist, so the print throws; the checks after it show that the colours
    // and the hidden line are restored even on that path.
    printers.path = "/nonexistent-folder/print.pdf";
    program.settings.PrintCalFile = true;
    EXPECT_THROW(main->Print1Click(), TonmarkError);
    EXPECT_EQ(program.settings.ChartColour, program.settings.GraphColour(3));
    EXPECT_EQ(program.settings.MainWindowColour, program.settings.GraphColour(4));
    EXPECT_FALSE(main->lblCalFilename->isVisible());
}

TEST_F(Results, PrintsTheResultsWindowWithGreyedButtons) {
    bool okDuringPrint = true, printDuringPrint = true;
    QColor background;
    // The callback runs during the print and sees the window's state there: both buttons disabled
    // and a white background. The checks after the click show that all three are restored.
    TfrmResults window(program, *main, [&](QWidget& w) {
        okDuringPrint = window.OK->isEnabled();
        printDuringPrint = window.PrintButton->isEnabled();
        background = w.palette().window().color();
        main->PrintWindow(w);
    });
    window.show();
    // The results window prints without a dialog, so the test points the printer at its PDF file
    // beforehand.
    printers.Setup(main->Printer(), nullptr);
    window.PrintButton->click();
    EXPECT_FALSE(okDuringPrint);
    EXPECT_FALSE(printDuringPrint);
    EXPECT_EQ(background, QColor(Qt::white));
    EXPECT_TRUE(window.OK->isEnabled());
    EXPECT_TRUE(window.PrintButton->isEnabled());
    EXPECT_NE(window.palette().window().color(), QColor(Qt::white));
    EXPECT_FALSE(RenderPdf(printers.path).isNull());
    window.close();
}

// With an earlier audiogram compared, the main window's printout holds its
// thresholds in the lighter shades and the results window's its marked
// changes, as the screen shows them.
TEST_F(Results, PrintoutsHoldTheComparison) {
    EarlierAudiogram earlier{program.state.Record, "01-02-2025"};
    for (auto& ear : earlier.Record.Threshold)
        for (int32_t& t : ear)
            t = t < NotMeasured ? t + 30 : t; // every change is -30 dB: marked
    // Pixels the comparison changed that lean to one colour (0 red, 2 blue);
    // the scaled print smooths the lines into many shades of it.
    const auto added = [](const QImage& without, const QImage& with, int channel) {
        int n = 0;
        for (int y = 0; y < std::min(with.height(), without.height()); ++y)
            for (int x = 0; x < std::min(with.width(), without.width()); ++x) {
                const QColor c = with.pixelColor(x, y);
                const int v[3] = {c.red(), c.green(), c.blue()};
                n += c != without.pixelColor(x, y) && v[channel] > v[(channel + 1) % 3] + 25 &&
                     v[channel] > v[(channel + 2) % 3] + 25;
            }
        return n;
    };
    main->ViewResults1->setEnabled(true);
    QImage chart[2], table[2];
    for (const bool compared : {false, true}) {
        SCOPED_TRACE(compared);
        // Cleared at the start of each round, so round 0 prints with no comparison and round 1
        // with it.
        program.comparison.reset();
        if (compared)
            program.comparison = earlier;
        main->pbxAudiogramPaint();
        printers.path = (dir / (compared ? "chart-compared.pdf" : "chart.pdf")).string();
        main->Print1Click();
        chart[compared] = RenderPdf(printers.path);
        ASSERT_FALSE(chart[compared].isNull());
        // The results window has to be opened and activated before its print, so that the table
        // shows the current comparison.
        main->ViewResults1Click();
        results->FormActivate();
        QApplication::processEvents();
        printers.path = (dir / (compared ? "table-compared.pdf" : "table.pdf")).string();
        printers.Setup(main->Printer(), nullptr); // a fresh file: no question asked
        results->PrintButton->click();
        results->OK->click();
        table[compared] = RenderPdf(printers.path);
        ASSERT_FALSE(table[compared].isNull());
    }
    // The earlier crosses and circles with their lines, each ear in its colour.
    EXPECT_GT(added(chart[0], chart[1], 2), 300) << "blue, the left ear";
    EXPECT_GT(added(chart[0], chart[1], 0), 300) << "red, the right ear";
    // The marked changes in red.
    EXPECT_GT(added(table[0], table[1], 0), 1000);
}

std::string FileBytes(const fs::path& p) {
    // A file that cannot be opened reads as an empty string; the test asserts that the first
    // printout is not empty.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The results window prints without a printer dialog: with "Print to File"
// its print must not replace the main window's printout of a moment ago.
TEST_F(Results, APrintWithoutDialogKeepsTheEarlierPrintout) {
    struct Case {
        const char* what;
        std::optional<std::string> answer; // the file dialog's answer; nullopt = Cancel
        const char* printedTo;             // where the second printout lands, "" = nowhere
    } const cases[] = {
        {"the proposal taken", "print-2.pdf", "print-2.pdf"},
        {"another name typed", "mine.pdf", "mine.pdf"},
        {"cancelled", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The files are removed before each case, so the suggestion is always print-2.pdf:
        // print.pdf exists again once the main window has printed.
        for (const char* name : {"print.pdf", "print-2.pdf", "mine.pdf"})
            fs::remove(dir / name);
        printers.path = (dir / "print.pdf").string();
        main->Print1Click();
        const std::string first = FileBytes(dir / "print.pdf");
        ASSERT_FALSE(first.empty());
        files.saves.clear();
        // Queues the file dialog's answer for the results window's print: a chosen path with 1, or
        // nullopt for Cancel.
        if (c.answer)
            files.saves.push_back(FileDialogs::SaveChoice{(dir / *c.answer).string(), 1});
        else
            files.saves.push_back(std::nullopt);
        results->show();
        results->PrintButton->click();
        results->hide();
        EXPECT_EQ(files.lastSuggested, "print-2.pdf");
        EXPECT_EQ(files.lastFolder, dir.string());
        EXPECT_TRUE(FileBytes(dir / "print.pdf") == first) << "the main window's printout stays";
        if (*c.printedTo) {
            EXPECT_FALSE(RenderPdf((dir / c.printedTo).string()).isNull());
        } else {
            EXPECT_FALSE(fs::exists(dir / "print-2.pdf"));
            // After a cancelled save, the print button is usable again.
            EXPECT_TRUE(results->PrintButton->isEnabled());
        }
    }
}

// The fresh name adds or raises a -N suffix before the extension, past the names already taken.
// a.pdf becomes a-3.pdf because a-2.pdf exists, b-7.pdf becomes b-8.pdf, and a name with no
// extension gets -2 at its end.
TEST(Printing, AFreshFileNameCountsOnPastTakenNames) {
    const TempFolder temp("fresh");
    const fs::path& d = temp.Path();
    for (const char* taken : {"a.pdf", "a-2.pdf", "b-7.pdf", "noext"})
        std::ofstream(d / taken) << "x";
    const struct {
        const char* from;
        const char* fresh;
    } cases[] = {{"a.pdf", "a-3.pdf"}, {"b-7.pdf", "b-8.pdf"}, {"noext", "noext-2"}};
    for (const auto& c : cases)
        EXPECT_EQ(FreshPrintFileName((d / c.from).string()), (d / c.fresh).string()) << c.from;
}

// Width at 96 dpi printed at 600 dpi: 600 / 96 × 600 = 3750 and 400 / 96 × 600 = 2500, which fits
// in 4500 × 6600. 894 / 96 × 600 = 5587.5 is too wide, so the size is scaled to 4500 with the
// aspect ratio kept.
TEST(Printing, PhysicalSizeWhenItFitsElseScaledDown) {
    const QSizeF printable(4500, 6600); // A4 portrait at 600 dpi, less margins
    // 600 x 400 screen pixels at 96 dpi: 6.25 x 4.17 inches, fits.
    const QSizeF small = PrintedSize(QSize(600, 400), {96, 96}, {600, 600}, printable);
    EXPECT_DOUBLE_EQ(small.width(), 3750);
    EXPECT_DOUBLE_EQ(small.height(), 2500);
    // The main window at 894 pixels is 9.3 inches: scaled to the width.
    const QSizeF wide = PrintedSize(QSize(894, 603), {96, 96}, {600, 600}, printable);
    EXPECT_DOUBLE_EQ(wide.width(), 4500);
    EXPECT_NEAR(wide.height() / wide.width(), 603.0 / 894.0, 1e-9);
}

TEST(HelpFolder, BesideTheProgramElseWhereItIsInstalled) {
    const TempFolder temp("help");
    const fs::path root = temp.Path();
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share/tonmark/help");
    // Without bin/help, the installed share/tonmark/help is found from the program's bin folder
    // and returned as a canonical path.
    EXPECT_EQ(HelpFolderBeside(QString::fromStdString((root / "bin").string())).toStdString(),
              fs::canonical(root / "share/tonmark/help").string());
    // Once a help folder exists beside the program, it wins, and it is returned as given, not
    // canonicalised.
    fs::create_directories(root / "bin/help");
    EXPECT_EQ(HelpFolderBeside(QString::fromStdString((root / "bin").string())).toStdString(),
              (root / "bin/help").string());
}

} // namespace
} // namespace tonmark::test
