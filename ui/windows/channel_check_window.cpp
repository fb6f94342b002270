#include "ui/windows/channel_check_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/run/calibrated_tone.h"
#include "ui/windows/owner_window.h"

namespace tonmark {

namespace {

constexpr const char* kDirections =
    "Put the headphones on: the side marked L (often blue) on the left ear, R (often red) on "
    "the right ear. A tone of 1000 Hz at 40 dB HL plays in the left ear only, then in the right "
    "ear only; after each, answer where it was heard.";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A button of the layout never narrower than its longest caption with a
// margin on each side, whatever the style's own idea of a margin at large
// fonts.
void RoomFor(QPushButton* b, const QString& longest) {
    const QFontMetrics fm(b->font());
    b->setMinimumWidth(fm.horizontalAdvance(longest) + 2 * fm.averageCharWidth() + 8);
}

} // namespace

TfrmChannelCheck::TfrmChannelCheck(Program& program, OwnerWindow& owner, QWidget* parent)
    : QDialog(parent), p_(program), owner_(owner) {
    setWindowTitle(QStringLiteral("Channel Check"));
    auto* layout = new QVBoxLayout(this);
    Directions = new QLabel(QString::fromUtf8(kDirections));
    Directions->setWordWrap(true);
    layout->addWidget(Directions);
    lblStep = new QLabel;
    lblStep->setWordWrap(true);
    QFont bold = lblStep->font();
    bold.setBold(true);
    lblStep->setFont(bold);
    layout->addWidget(lblStep);
    Play = new QPushButton(QStringLiteral("Play Tone"));
    auto* playRow = new QHBoxLayout;
    playRow->addWidget(Play);
    playRow->addStretch();
    layout->addLayout(playRow);

    auto* answers = new QGroupBox(QStringLiteral(" Heard in "));
    auto* grid = new QGridLayout(answers);
    HeardLeft = new QPushButton(QStringLiteral("Left Ear"));
    HeardRight = new QPushButton(QStringLiteral("Right Ear"));
    HeardBoth = new QPushButton(QStringLiteral("Both Ears"));
    HeardNowhere = new QPushButton(QStringLiteral("Not Heard"));
    grid->addWidget(HeardLeft, 0, 0);
    grid->addWidget(HeardRight, 0, 1);
    grid->addWidget(HeardBoth, 0, 2);
    grid->addWidget(HeardNowhere, 0, 3);
    layout->addWidget(answers);

    lblVerdict = new QLabel;
    lblVerdict->setWordWrap(true);
    lblVerdict->setMinimumHeight(3 * fontMetrics().height());
    layout->addWidget(lblVerdict);

    CheckAgain = new QPushButton(QStringLiteral("Check Again"));
    StartTest = new QPushButton(QStringLiteral("Start Test"));
    CloseButton = new QPushButton(QStringLiteral("Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckAgain);
    buttons->addStretch();
    buttons->addWidget(StartTest);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
    // The window takes the size its texts need, and grows with the verdict.
    Directions->setMinimumWidth(460);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    RoomFor(Play, QStringLiteral("Play Again"));
    for (QPushButton* b :
         {HeardLeft, HeardRight, HeardBoth, HeardNowhere, CheckAgain, StartTest, CloseButton})
        RoomFor(b, b->text() == QStringLiteral("Close") ? QStringLiteral("Cancel") : b->text());

    connect(Play, &QPushButton::clicked, this, [this] { PlayClick(); });
    const std::pair<QPushButton*, HeardIn> answerButtons[] = {{HeardLeft, HeardIn::Left},
                                                              {HeardRight, HeardIn::Right},
                                                              {HeardBoth, HeardIn::Both},
                                                              {HeardNowhere, HeardIn::Nowhere}};
    for (const auto& [button, where] : answerButtons)
        connect(button, &QPushButton::clicked, this, [this, where = where] { AnswerClick(where); });
    connect(CheckAgain, &QPushButton::clicked, this, [this] { CheckAgainClick(); });
    connect(StartTest, &QPushButton::clicked, this, [this] { StartTestClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { close(); });
    tone_ = new CalibratedTone(program, this);
    tone_->onEnded = [this](const SoundStatus& status) { ToneEnded(status); };
    ShowState();
}

void TfrmChannelCheck::Open() {
    Begin(false, {});
}

void TfrmChannelCheck::OpenBeforeTest(std::function<void()> startTest) {
    Begin(true, std::move(startTest));
}

void TfrmChannelCheck::Begin(bool beforeTest, std::function<void()> startTest) {
    beforeTest_ = beforeTest;
    startTest_ = std::move(startTest);
    show();
    raise();
    activateWindow();
}

bool TfrmChannelCheck::ToneOn() const {
    return tone_->Playing();
}

void TfrmChannelCheck::ShowState() {
    const std::optional<int> ear = check_.CurrentEar();
    const bool playing = tone_->Playing();
    if (ear)
        lblStep->setText(Q(ChannelStepText(*ear, playing   ? StepPhase::Playing
                                                 : played_ ? StepPhase::Answer
                                                           : StepPhase::Ready)));
    else
        lblStep->clear();
    lblVerdict->setText(check_.Done() ? Q(check_.VerdictText()) : QString());
    Play->setText(played_ ? QStringLiteral("Play Again") : QStringLiteral("Play Tone"));
    Play->setEnabled(ear && !playing);
    for (QPushButton* b : {HeardLeft, HeardRight, HeardBoth, HeardNowhere})
        b->setEnabled(ear && played_ && !playing);
    CheckAgain->setEnabled(check_.Done());
    StartTest->setVisible(beforeTest_);
    StartTest->setEnabled(check_.Passed());
    CloseButton->setText(beforeTest_ ? QStringLiteral("Cancel") : QStringLiteral("Close"));
}

void TfrmChannelCheck::PlayClick() {
    const std::optional<int> ear = check_.CurrentEar();
    if (!ear || tone_->Playing())
        return;
    if (tone_->Play(*ear, kChannelCheckHz, kChannelCheckSlot, kChannelCheckLevelHl,
                    kChannelCheckSeconds))
        ShowState();
}

void TfrmChannelCheck::ToneEnded(const SoundStatus& status) {
    if (!status.Ok()) {
        // Without sound there is nothing to answer: the check ends here, and
        // a test waiting for it does not start.
        startTest_ = nullptr;
        if (p_.dialogs)
            p_.dialogs->ShowMessage(status.Message());
        hide();
        return;
    }
    played_ = true;
    ShowState();
}

void TfrmChannelCheck::AnswerClick(HeardIn where) {
    if (!check_.CurrentEar() || !played_ || tone_->Playing())
        return;
    check_.Answer(where);
    played_ = false;
    ShowState();
    // The right ear's tone follows the left ear's answer at once.
    if (!check_.Done())
        PlayClick();
}

void TfrmChannelCheck::CheckAgainClick() {
    tone_->Stop();
    check_.Restart();
    played_ = false;
    ShowState();
}

void TfrmChannelCheck::StartTestClick() {
    if (!beforeTest_ || !check_.Passed())
        return;
    std::function<void()> start = std::move(startTest_);
    startTest_ = nullptr;
    hide();
    if (start)
        start();
}

void TfrmChannelCheck::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    owner_.Widget().setEnabled(false);
    tone_->Stop();
    check_.Restart();
    played_ = false;
    ShowState();
    Play->setFocus();
}

void TfrmChannelCheck::hideEvent(QHideEvent* e) {
    // No tone outlives its window, and a test waits only for a check that
    // ended with Start Test.
    tone_->Stop();
    startTest_ = nullptr;
    owner_.Widget().setEnabled(true);
    owner_.UpdateMenuItems();
    QDialog::hideEvent(e);
}

} // namespace tonmark
