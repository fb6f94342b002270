#include "ui/windows/calibration_by_measurement.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QSignalBlocker>
#include <cmath>

#include "ui/run/looping_tone.h"
#include "ui/widgets/fit_to_text.h"
#include "ui/windows/owner_window.h"

namespace tonmark {

namespace {

constexpr const char* kMeasureDirections =
    "Put the headphone on the artificial ear or coupler of the sound level meter. For each "
    "frequency play the tone and type the meter's reading in dB SPL.";
constexpr const char* kCheckDirections =
    "Each tone plays at the nominal level through the calibration in use. Type the meter's "
    "reading in dB SPL; readings beyond the tolerance are marked.";

// A number as the user types it: in the system's notation ("65,5" where the
// comma is the decimal sign) or with a point; none for anything else.
std::optional<double> Number(const QString& typed) {
    const QString text = typed.trimmed();
    bool ok = false;
    double v = QLocale::system().toDouble(text, &ok);
    if (!ok)
        v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> Number(const QTableWidgetItem* item) {
    if (!item)
        return std::nullopt;
    return Number(item->text());
}

constexpr const char* kMsgNominalNotANumber =
    "The nominal level must be a number of dB HL, for example 70.";

QString Text(std::optional<double> v) {
    return v ? QString::number(*v, 'f', 1) : QString();
}

} // namespace

TfrmMeasuredCal::TfrmMeasuredCal(Program& program, OwnerWindow& owner,
                                 std::function<void()> finished, QWidget* parent)
    : QDialog(parent), p_(program), owner_(owner), finished_(std::move(finished)) {
    Directions = new QLabel(this);
    Directions->setGeometry(12, 8, 456, 48);
    Directions->setWordWrap(true);
    Model = new QComboBox(this);
    Model->setGeometry(12, 62, 300, 24);
    for (const HeadphoneReference& r : HeadphoneReferences())
        Model->addItem(QString::fromUtf8(r.name.data(), static_cast<int>(r.name.size())));
    Ear = new QComboBox(this);
    Ear->setGeometry(320, 62, 148, 24);
    Ear->addItems({QStringLiteral("Left Ear"), QStringLiteral("Right Ear")});
    auto* nominalCaption = new QLabel(QStringLiteral("Nominal level (dB HL)"), this);
    nominalCaption->setGeometry(12, 94, 150, 22);
    Nominal = new QLineEdit(QStringLiteral("70"), this);
    Nominal->setGeometry(166, 94, 50, 22);
    Rows = new QTableWidget(kTestFrequencyCount, ColCount, this);
    Rows->setGeometry(12, 124, 456, 300);
    Rows->setHorizontalHeaderLabels({QStringLiteral("Hz"), QStringLiteral("RETSPL (dB SPL)"),
                                     QStringLiteral("Reading (dB SPL)"),
                                     QStringLiteral("Deviation (dB)")});
    Rows->verticalHeader()->hide();
    Rows->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Rows->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < kTestFrequencyCount; ++row)
        for (int col = 0; col < ColCount; ++col) {
            auto* item = new QTableWidgetItem;
            if (col == ColHz || col == ColDeviation)
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (col == ColHz)
                item->setText(QString::number(kTestFrequencies[static_cast<size_t>(row)]));
            Rows->setItem(row, col, item);
        }
    lblStatus = new QLabel(this);
    lblStatus->setGeometry(12, 428, 456, 20);
    Play = new QPushButton(QStringLiteral("Play"), this);
    Play->setGeometry(12, 452, 90, 28);
    Play->setToolTip(QStringLiteral("Plays the selected frequency's tone, or stops it"));
    Finish = new QPushButton(QStringLiteral("Finish"), this);
    Finish->setGeometry(282, 452, 90, 28);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setGeometry(378, 452, 90, 28);
    setFixedSize(480, 492);

    connect(Model, &QComboBox::currentIndexChanged, this, [this] { ModelChange(); });
    connect(Ear, &QComboBox::currentIndexChanged, this, [this] { EarChange(); });
    connect(Rows, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_)
            RowChanged(item->row());
    });
    connect(Rows, &QTableWidget::currentCellChanged, this, [this] {
        if (ToneOn())
            ToneOff(); // the tone belongs to the row it was started on
    });
    connect(Nominal, &QLineEdit::textChanged, this, [this] {
        // Every deviation is against the nominal level.
        for (int row = 0; row < kTestFrequencyCount; ++row)
            if (Rows->item(row, ColDeviation))
                RowChanged(row);
    });
    connect(Play, &QPushButton::clicked, this, [this] { PlayClick(); });
    connect(Finish, &QPushButton::clicked, this, [this] { FinishClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { close(); });
    tone_ = new LoopingTone(program, this);
    tone_->onStopped = [this] { ToneOff(); };
    FitToText(*this);
}

bool TfrmMeasuredCal::ToneOn() const {
    return tone_->Sounding();
}

const CalibrationEntry& TfrmMeasuredCal::Entry(int ear, int slot) const {
    return WindowMode == Mode::Check ? p_.calibration[ear][slot] : p_.bioCalTable[ear][slot];
}

std::optional<double> TfrmMeasuredCal::NominalLevel() const {
    // Never a silent default: a calibration computed against a level other
    // than the one the meter's tone played at would be off by the difference.
    return Number(Nominal->text());
}

void TfrmMeasuredCal::FormActivate() {
    const bool check = WindowMode == Mode::Check;
    setWindowTitle(check ? QStringLiteral("Check Levels")
                         : QStringLiteral("Calibration by Measurement"));
    Directions->setText(QString::fromUtf8(check ? kCheckDirections : kMeasureDirections));
    Finish->setVisible(!check);
    Nominal->setText(QStringLiteral("70"));
    retspl_ = {};
    reading_ = {};
    lblStatus->clear();
    if (OutputLevelControl* levels = p_.outputLevels.get())
        if (const SoundStatus prepared = levels->PrepareSoundCard(); !prepared.Ok() && p_.dialogs)
            p_.dialogs->ShowMessage(prepared.Message());
    if (!check) {
        // The volume settings the tones play at, stored with the new
        // calibration: those of the calibration in use, or the controls' tops.
        int32_t wave = 0, master = 0;
        if (p_.outputLevels) {
            const SliderScale w = p_.outputLevels->Scale(Slider::Wave);
            const SliderScale m = p_.outputLevels->Scale(Slider::Master);
            wave = w.adjustable ? w.steps : 0;
            master = m.adjustable ? m.steps : 0;
        }
        for (int ear = 0; ear < kEars; ++ear)
            for (int slot = 1; slot <= kTestFrequencyCount; ++slot) {
                const CalibrationEntry& in = p_.calibration[ear][slot];
                p_.bioCalTable[ear][slot] =
                    p_.state.CalibrationLoaded
                        ? CalibrationEntry{in.WaveVolume, in.MasterVolume, in.GainVolume, 0,
                                           in.LevelCorrection}
                        : CalibrationEntry{wave, master, 0, 0, 0.0};
            }
    }
    ear_ = 0;
    {
        const QSignalBlocker b1(Ear), b2(Model);
        Ear->setCurrentIndex(0);
        // A check starts from the headphone named in the calibration.
        int model = Model->count() - 1;
        for (int i = 0; i < Model->count(); ++i)
            if (check && Model->itemText(i).toStdString() == p_.calibrationInfo.Headphones)
                model = i;
        Model->setCurrentIndex(check ? model : 0);
    }
    ModelChange();
    Rows->setCurrentCell(0, ColReading);
}

void TfrmMeasuredCal::ModelChange() {
    const auto refs = HeadphoneReferences();
    const auto index = static_cast<size_t>(std::max(Model->currentIndex(), 0));
    if (index >= refs.size())
        return;
    for (auto& ear : retspl_)
        for (int i = 0; i < kTestFrequencyCount; ++i)
            ear[static_cast<size_t>(i)] = refs[index].retspl[static_cast<size_t>(i)];
    ShowEar();
}

void TfrmMeasuredCal::EarChange() {
    if (ToneOn())
        ToneOff();
    KeepEar();
    ear_ = std::clamp(Ear->currentIndex(), 0, kEars - 1);
    ShowEar();
}

void TfrmMeasuredCal::KeepEar() {
    for (int row = 0; row < kTestFrequencyCount; ++row) {
        retspl_[ear_][static_cast<size_t>(row)] = Number(Rows->item(row, ColRetspl));
        reading_[ear_][static_cast<size_t>(row)] = Number(Rows->item(row, ColReading));
    }
}

void TfrmMeasuredCal::ShowEar() {
    filling_ = true;
    for (int row = 0; row < kTestFrequencyCount; ++row) {
        Rows->item(row, ColRetspl)->setText(Text(retspl_[ear_][static_cast<size_t>(row)]));
        Rows->item(row, ColReading)
            ->setText(reading_[ear_][static_cast<size_t>(row)]
                          ? QString::number(*reading_[ear_][static_cast<size_t>(row)])
                          : QString());
    }
    filling_ = false;
    for (int row = 0; row < kTestFrequencyCount; ++row)
        RowChanged(row);
}

std::optional<double> TfrmMeasuredCal::Deviation(int ear, int slot) const {
    const auto i = static_cast<size_t>(slot - 1);
    const std::optional<double> r =
        ear == ear_ ? Number(Rows->item(slot - 1, ColRetspl)) : retspl_[ear][i];
    const std::optional<double> m =
        ear == ear_ ? Number(Rows->item(slot - 1, ColReading)) : reading_[ear][i];
    const std::optional<double> nominal = NominalLevel();
    if (!r || !m || !nominal)
        return std::nullopt;
    return LevelDeviation(*nominal, *m, *r);
}

void TfrmMeasuredCal::RowChanged(int row) {
    if (row < 0 || row >= kTestFrequencyCount)
        return;
    QTableWidgetItem* cell = Rows->item(row, ColDeviation);
    const std::optional<double> d = Deviation(ear_, row + 1);
    const int32_t hz = kTestFrequencies[static_cast<size_t>(row)];
    filling_ = true;
    if (!d) {
        cell->setText(QString());
        cell->setBackground(QBrush());
    } else {
        QString text = (*d > 0 ? QStringLiteral("+") : QString()) + QString::number(*d, 'f', 1);
        const bool beyond = BeyondTolerance(hz, *d);
        if (WindowMode == Mode::Check && beyond)
            text += QStringLiteral(" !");
        cell->setText(text);
        cell->setBackground(WindowMode == Mode::Check && beyond ? QBrush(Qt::red) : QBrush());
    }
    filling_ = false;
}

void TfrmMeasuredCal::PlayClick() {
    if (ToneOn()) {
        ToneOff();
        return;
    }
    const int row = std::max(Rows->currentRow(), 0);
    const int slot = row + 1;
    const CalibrationEntry& e = Entry(ear_, slot);
    // Beyond full scale the samples clip: the meter would read a distorted
    // tone below the level asked for, and the correction would be wrong.
    const std::optional<double> nominal = NominalLevel();
    if (!nominal) {
        if (p_.dialogs)
            p_.dialogs->ShowMessage(kMsgNominalNotANumber);
        return;
    }
    const double amplitude = TestToneAmplitude(*nominal, e.LevelCorrection);
    if (amplitude > 0) {
        if (p_.dialogs)
            p_.dialogs->ShowMessage("At " + QString::number(*nominal).toStdString() +
                                    " dB HL this tone would go " +
                                    QString::number(amplitude, 'f', 1).toStdString() +
                                    " dB beyond the sound card's full scale. Choose a lower "
                                    "nominal level.");
        return;
    }
    // The volume settings a test puts on the card for this ear and slot.
    if (p_.outputLevels)
        if (const SoundStatus applied =
                p_.outputLevels->ApplyCalibrationLevels(ear_, e.WaveVolume, e.MasterVolume);
            !applied.Ok()) {
            if (p_.dialogs)
                p_.dialogs->ShowMessage(applied.Message());
            return;
        }
    if (!tone_->Start(kTestFrequencies[static_cast<size_t>(row)], amplitude, ear_ == 0 ? 1 : 0,
                      ear_ == 1 ? 1 : 0, LoopingTone::Shape::Steady))
        return;
    Play->setText(QStringLiteral("Stop"));
    lblStatus->setText(QStringLiteral("Playing ") + Rows->item(row, ColHz)->text() + " Hz, " +
                       Ear->currentText());
}

void TfrmMeasuredCal::ToneOff() {
    tone_->Stop();
    Play->setText(QStringLiteral("Play"));
    lblStatus->clear();
}

void TfrmMeasuredCal::FinishClick() {
    if (ToneOn())
        ToneOff();
    KeepEar();
    std::vector<LevelReading> readings;
    const std::optional<double> typedNominal = NominalLevel();
    if (!typedNominal) {
        if (p_.dialogs)
            p_.dialogs->ShowMessage(kMsgNominalNotANumber);
        return;
    }
    const double nominal = *typedNominal;
    for (int ear = 0; ear < kEars; ++ear)
        for (int slot = 1; slot <= kTestFrequencyCount; ++slot) {
            const auto i = static_cast<size_t>(slot - 1);
            if (retspl_[ear][i] && reading_[ear][i])
                readings.push_back({ear, slot, nominal, *reading_[ear][i], *retspl_[ear][i]});
        }
    if (readings.size() < 2u * kTestFrequencyCount) {
        if (p_.dialogs)
            p_.dialogs->ShowMessage("Every frequency of both ears needs a RETSPL and a reading "
                                    "before the calibration can be finished.");
        return;
    }
    ApplyReadings(readings, p_.bioCalTable);
    const QDateTime now = QDateTime::currentDateTime();
    p_.newCalibrationDate =
        QLocale::system().toString(now.date(), QLocale::ShortFormat).toStdString();
    p_.newCalibrationTime =
        QLocale::system().toString(now.time(), QLocale::LongFormat).toStdString();
    p_.newCalibrationPending = true;
    p_.newCalibrationComment = "Calibration by Measurement (" + Model->currentText().toStdString() +
                               ", " + QString::number(nominal).toStdString() + " dB HL)";
    const bool typed = Model->currentIndex() == Model->count() - 1; // "custom"
    p_.newCalibrationHeadphones = typed ? std::string() : Model->currentText().toStdString();
    hide();
    if (finished_)
        finished_();
}

void TfrmMeasuredCal::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    owner_.Widget().setEnabled(false);
    FormActivate();
}

void TfrmMeasuredCal::hideEvent(QHideEvent* e) {
    // No tone outlives its window.
    if (ToneOn())
        ToneOff();
    owner_.Widget().setEnabled(true);
    QDialog::hideEvent(e);
}

} // namespace tonmark
