#include "app/forms/uProgressForm.h"

#include "app/forms/uAboutForm.h"
#include "app/forms/uDefForm.h"
#include "core/dialogs/GuardedDialogFlag.h"
#include "platform/ProcessWide.h"
#include "platform/widgets/FlatProgressBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>
#include <utility>

TProgressForm* ProgressForm = ProcessWide(ProgressForm, nullptr);

namespace {

constexpr int kClientWidth = 371;
constexpr int kClientHeight = 58;
constexpr int kBarWidth = 357;
constexpr int kBarHeight = 15;
constexpr int kRefocusIntervalMs = 10;
// A pass over a history reports far more steps than anyone sees: the bar
// repaints, and input goes through, about 25 times a second at most.
constexpr qint64 kBarRepaintMs = 40;

int ClampToInt(qint64 value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

TProgressForm::TProgressForm(TSplashOf splash) : QWidget(nullptr), splash_(std::move(splash))
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kClientWidth, kClientHeight);
    // Closing it never ends the run, even while the main window is hidden.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 4, 7, 5);
    layout->setSpacing(3);
    MessageTextPanel = new QFrame(this);
    MessageTextPanel->setObjectName(QStringLiteral("MessageTextPanel"));
    auto* panelLayout = new QVBoxLayout(MessageTextPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    MessageText = new QLabel(MessageTextPanel);
    MessageText->setObjectName(QStringLiteral("MessageText"));
    MessageText->setAlignment(Qt::AlignCenter);
    MessageText->setWordWrap(true);
    panelLayout->addWidget(MessageText);
    layout->addWidget(MessageTextPanel, 1);
    ProgressBar = new FlatProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setFixedSize(kBarWidth, kBarHeight);
    ProgressBar->setTextVisible(false);
    layout->addWidget(ProgressBar, 0, Qt::AlignHCenter);

    ActiveTimer = new QTimer(this);
    ActiveTimer->setInterval(kRefocusIntervalMs);
    connect(ActiveTimer, &QTimer::timeout, this, &TProgressForm::ActiveTimerTimer);

    DefForm = new TDefForm(this, QStringLiteral("TProgressForm"));
    DefForm->FormCreate();
    setWindowTitle(QString());
    SetGlobalProgress(this);
}

TProgressForm::~TProgressForm()
{
    if (GlobalProgress() == this)
        SetGlobalProgress(nullptr);
}

void TProgressForm::ShowMessageMy(const QString& msg, int min, int max, bool ontop)
{
    if (TAboutForm* splash = splash_ ? splash_() : nullptr) {
        try {
            splash->infoLBL->setText(msg);
            splash->infoLBL->setVisible(true);
            QCoreApplication::processEvents();
        } catch (...) {
            // The status line is a courtesy; nothing is reported.
        }
        return;
    }
    show();
    Fontop = ontop;
    if (max <= min) {
        ProgressBar->hide();
    } else {
        ProgressBar->reset();
        ProgressBar->setVisible(true);
        ProgressBar->setRange(min, max);
        ProgressBar->reset();
    }
    MessageText->setText(msg);
    MessageText->setVisible(true);
    barShown_.invalidate();
    BringToFront();
    QCoreApplication::processEvents();
}

void TProgressForm::UpdateProgress(int value)
{
    try {
        if (barShown_.isValid() && !barShown_.hasExpired(kBarRepaintMs)) {
            // Kept without painting now; it shows when events next go through.
            ProgressBar->setUpdatesEnabled(false);
            ProgressBar->setValue(value);
            ProgressBar->setUpdatesEnabled(true);
            return;
        }
        barShown_.start();
        ProgressBar->setValue(value);
        ProgressBar->repaint();
        BringToFront();
        QCoreApplication::processEvents();
        TakeFocus();
    } catch (...) {
        // Errors while moving the bar are ignored.
    }
}

void TProgressForm::Finish()
{
    close();
}

void TProgressForm::RealFinish()
{
    close();
}

void TProgressForm::HTTP_OnWorkBegin(qint64 workCountMax)
{
    ProgressBar->setMaximum(ClampToInt(workCountMax));
}

void TProgressForm::HTTP_OnWork(qint64 workCount)
{
    UpdateProgress(ClampToInt(workCount));
}

void TProgressForm::showEvent(QShowEvent* event)
{
    CenterOnScreen(this);
    ActiveTimer->start();
    QWidget::showEvent(event);
}

void TProgressForm::hideEvent(QHideEvent* event)
{
    ActiveTimer->stop();
    QWidget::hideEvent(event);
}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    if (TAboutForm* splash = splash_ ? splash_() : nullptr)
        splash->infoLBL->clear();
    // Closing only hides: the one progress window lives for the whole run.
    event->accept();
}

void TProgressForm::BringToFront()
{
    raise();
}

void TProgressForm::TakeFocus()
{
    activateWindow();
}

void TProgressForm::ActiveTimerTimer()
{
    // A guarded dialog, or any other modal window (the shell's own windows
    // show unguarded message boxes), keeps the focus it has.
    if (ModalDialogShowing || QApplication::activeModalWidget() || !isVisible() || isActiveWindow())
        return;
    BringToFront();
    QCoreApplication::processEvents();
    TakeFocus();
}
