// The Test page's group for how thresholds are measured: the staircase or the
// ascending method with its start level and presentation limit, random
// pauses, catch trials and the channel check before every test.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>

#include "ui/windows/settings_dialog.h"

namespace tonmark {

namespace {

QSpinBox* IntegerBox(int minimum, int maximum) {
    auto* b = new QSpinBox;
    b->setRange(minimum, maximum);
    return b;
}

// Seconds in tenths; the store keeps whole milliseconds.
QDoubleSpinBox* SecondsBox() {
    auto* b = new QDoubleSpinBox;
    b->setRange(0.1, 30.0);
    b->setDecimals(1);
    b->setSingleStep(0.1);
    return b;
}

} // namespace

QWidget* TfrmSettings::BuildMethodGroup() {
    auto* group = new QGroupBox(QStringLiteral(" Method "));
    auto* g = new QGridLayout(group);

    cboProcedure = new QComboBox;
    cboProcedure->setObjectName(QStringLiteral("Procedure"));
    // In TestProcedure's order.
    cboProcedure->addItems({QStringLiteral("Adaptive staircase (default)"),
                            QStringLiteral("Ascending method (down 10 dB, up 5 dB)")});
    g->addWidget(cboProcedure, 0, 0, 1, 4);

    spnAscendingStart = IntegerBox(-10, 100);
    spnAscendingMax = IntegerBox(5, 200);
    g->addWidget(new QLabel(QStringLiteral("Start Level")), 1, 0);
    auto* start = new QHBoxLayout;
    start->addWidget(spnAscendingStart);
    start->addWidget(new QLabel(QStringLiteral("dBHL")));
    g->addLayout(start, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Max. Tones")), 1, 2);
    g->addWidget(spnAscendingMax, 1, 3);

    chkRandomIntervals = new QCheckBox(QStringLiteral("Random gaps"));
    spnPauseMin = SecondsBox();
    spnPauseMax = SecondsBox();
    g->addWidget(chkRandomIntervals, 2, 0);
    auto* pauses = new QHBoxLayout;
    pauses->addWidget(spnPauseMin);
    pauses->addWidget(new QLabel(QStringLiteral("to")));
    pauses->addWidget(spnPauseMax);
    pauses->addWidget(new QLabel(QStringLiteral("s")));
    g->addLayout(pauses, 2, 1, 1, 3);

    chkCatchTrials = new QCheckBox(QStringLiteral("Catch trials"));
    spnCatchOneIn = IntegerBox(2, 100);
    spnCatchOneIn->setPrefix(QStringLiteral("one in "));
    g->addWidget(chkCatchTrials, 3, 0);
    g->addWidget(spnCatchOneIn, 3, 1);

    chkChannelCheck = new QCheckBox(QStringLiteral("Channel check before every test"));
    g->addWidget(chkChannelCheck, 4, 0, 1, 4);

    BindFlag(chkRandomIntervals, &Settings::RandomIntervals);
    BindFlag(chkCatchTrials, &Settings::CatchTrials);
    BindFlag(chkChannelCheck, &Settings::ChannelCheckBeforeTest);

    // Each control edits its field at once, as the page's other controls do;
    // the options of a method off are greyed, not lost.
    const auto follow = [this] {
        const bool ascending = cboProcedure->currentIndex() == 1;
        spnAscendingStart->setEnabled(ascending);
        spnAscendingMax->setEnabled(ascending);
        spnPauseMin->setEnabled(chkRandomIntervals->isChecked());
        spnPauseMax->setEnabled(chkRandomIntervals->isChecked());
        spnCatchOneIn->setEnabled(chkCatchTrials->isChecked());
    };
    connect(cboProcedure, &QComboBox::currentIndexChanged, this, [this, follow](int index) {
        p_.settings.Procedure =
            index == 1 ? ::tonmark::TestProcedure::Ascending : ::tonmark::TestProcedure::Staircase;
        follow();
    });
    connect(spnAscendingStart, &QSpinBox::valueChanged, this,
            [this](int v) { p_.settings.AscendingStartLevel = v; });
    connect(spnAscendingMax, &QSpinBox::valueChanged, this,
            [this](int v) { p_.settings.AscendingMaxPresentations = v; });
    connect(spnCatchOneIn, &QSpinBox::valueChanged, this,
            [this](int v) { p_.settings.CatchTrialOneIn = v; });
    connect(spnPauseMin, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { p_.settings.RandomPauseMin = v; });
    connect(spnPauseMax, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { p_.settings.RandomPauseMax = v; });
    connect(chkRandomIntervals, &QCheckBox::toggled, this, follow);
    connect(chkCatchTrials, &QCheckBox::toggled, this, follow);

    // Shown from the record; the boxes' own signals then write back the same
    // values, but for a stored pause finer than a tenth, which is kept.
    loaders_.push_back([this, follow] {
        const Settings s = p_.settings;
        cboProcedure->setCurrentIndex(s.Procedure == ::tonmark::TestProcedure::Ascending ? 1 : 0);
        spnAscendingStart->setValue(s.AscendingStartLevel);
        spnAscendingMax->setValue(s.AscendingMaxPresentations);
        spnCatchOneIn->setValue(s.CatchTrialOneIn);
        spnPauseMin->setValue(s.RandomPauseMin);
        spnPauseMax->setValue(s.RandomPauseMax);
        p_.settings.RandomPauseMin = s.RandomPauseMin;
        p_.settings.RandomPauseMax = s.RandomPauseMax;
        follow();
    });
    loaders_.back()();
    return group;
}

} // namespace tonmark
