#include "ui/windows/program_windows.h"

#include "ui/messages/error_handler.h"

namespace tonmark {

namespace {

// Calibration > Calibration by Measurement... and Check Levels, after the
// calibration by ear's items; a check needs a calibration in use.
void AddMeasurementItems(TfrmMain& m, TfrmMeasuredCal& window, Program& program) {
    const auto open = [&window](TfrmMeasuredCal::Mode mode) {
        window.WindowMode = mode;
        window.show();
        window.raise();
        window.activateWindow();
    };
    QAction* measure =
        m.mnuCalibration->addAction(QStringLiteral("Calibration by &Measurement..."));
    QObject::connect(measure, &QAction::triggered, &window,
                     [open] { open(TfrmMeasuredCal::Mode::Measure); });
    QAction* check = m.mnuCalibration->addAction(QStringLiteral("Check &Levels"));
    QObject::connect(check, &QAction::triggered, &window,
                     [open] { open(TfrmMeasuredCal::Mode::Check); });
    QObject::connect(m.mnuCalibration, &QMenu::aboutToShow, &window,
                     [check, &program] { check->setEnabled(program.state.CalibrationLoaded); });
}

} // namespace

ProgramWindows::ProgramWindows(Program& program, HelpViewer* help,
                               const std::vector<std::string>& args,
                               const std::function<void(TfrmMain&)>& mainCreated) {
    main = std::make_unique<TfrmMain>(program, help);
    TfrmMain& m = *main;
    if (mainCreated)
        mainCreated(m);
    m.show();
    program.errors.Guarded([&] { m.FormCreate(args); });

    settings = std::make_unique<TfrmSettings>(program, m);
    m.SetSettingsDialog(settings.get());
    program.errors.Guarded([&] { settings->FormCreate(); });

    about = std::make_unique<AboutBox>([&program](int context) {
        if (program.dialogs)
            program.dialogs->ShowHelpTopic(context);
    });
    about->onHide = [&m] { m.setEnabled(true); };
    m.showAbout = [&m, box = about.get()] {
        m.setEnabled(false);
        box->show();
    };
    test = std::make_unique<TfrmTest>(program);
    m.SetTestWindow(test.get());
    calibrationInfo = std::make_unique<TfrmCalibrationInfo>(program, m);
    m.SetCalibrationInfo(calibrationInfo.get());
    program.errors.Guarded([&] { calibrationInfo->FormCreate(); });
    results = std::make_unique<TfrmResults>(program, m, [&m](QWidget& w) { m.PrintWindow(w); });
    m.SetResultsWindow(results.get());
    bioCal = std::make_unique<TfrmBioCal>(program, m, [&m] { m.ShowNewCalibration(); });
    m.SetCalibrationByEar(bioCal.get());
    measuredCal = std::make_unique<TfrmMeasuredCal>(program, m, [&m] { m.ShowNewCalibration(); });
    AddMeasurementItems(m, *measuredCal, program);
    compatibility = std::make_unique<TfrmCompatibilityTest>(program, m);
    m.SetCompatibilityTest(compatibility.get());
    channelCheck = std::make_unique<TfrmChannelCheck>(program, m);
    m.SetChannelCheck(channelCheck.get());
    printerSetup = std::make_unique<QtPrinterSetup>();
    m.SetPrinterSetup(printerSetup.get());
    // The start-up may have loaded a calibration after the main window set
    // its menus.
    m.UpdateMenuItems();
}

ProgramWindows::~ProgramWindows() = default;

} // namespace tonmark
