/*
 * Builds the frameless floating picture window and handles moving it. A left press on the panel or
 * picture starts the system's window move. Separately, MoveTimer polls the cursor every 10 ms
 * while following and stops itself once no button is held. Opacity is recomputed after every
 * start, stop or tick, so it always reflects whether the timer runs. Cursor position, button state
 * and the system move go through the std::function members so they can be replaced.
 */
#include "monitoring/objectlist/uUndockedUserForm.h"

#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Side of the square close button, in pixels.
constexpr int kCloseButtonSize = 14;

}  // namespace

TUndockedUserForm::TUndockedUserForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("UndockedUserForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kClientWidth, kClientHeight);
    QFont verdana(QStringLiteral("Verdana"));
    setFont(verdana);

    MainPanel = new QFrame(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    MainPanel->setFrameShape(QFrame::Panel);
    MainPanel->setFrameShadow(QFrame::Sunken);
    MyIMG = new QLabel(MainPanel);
    MyIMG->setObjectName(QStringLiteral("MyIMG"));
    // The picture is stretched to the label's size whatever its own size.
    MyIMG->setScaledContents(true);
    auto* panelLayout = new QVBoxLayout(MainPanel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->addWidget(MyIMG);

    SearchUser = new QToolButton(MainPanel);
    SearchUser->setObjectName(QStringLiteral("SearchUser"));
    SearchUser->setAutoRaise(true);
    SearchUser->setToolTip(QStringLiteral("Затвори"));
    SearchUser->setText(QStringLiteral("×"));
    // Placed by hand at the top-right corner: x = 261 - 14 - 3 = 244, y = 2. It sits outside the
    // layout, and raise() keeps it above MyIMG, which fills the panel.
    SearchUser->setGeometry(kClientWidth - kCloseButtonSize - 3, 2, kCloseButtonSize,
                            kCloseButtonSize);
    SearchUser->raise();
    // With WA_DeleteOnClose, the close button also destroys the window.
    connect(SearchUser, &QToolButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MainPanel);

    MoveTimer = new QTimer(this);
    MoveTimer->setObjectName(QStringLiteral("MoveTimer"));
    MoveTimer->setInterval(kMoveIntervalMs);
    connect(MoveTimer, &QTimer::timeout, this, &TUndockedUserForm::MoveTimerTimer);

    CursorPos = [] { return QCursor::pos(); };
    MouseDragging = [] { return QGuiApplication::mouseButtons() != Qt::NoButton; };
    StartSystemMove = [this] {
        QWindow* window = windowHandle();
        // false when no native window exists yet or the platform refuses the move.
        return window != nullptr && window->startSystemMove();
    };

    // MyIMG covers nearly all of the panel, so both need the filter for a press anywhere to start
    // a move.
    MainPanel->installEventFilter(this);
    MyIMG->installEventFilter(this);
    // The timer has not started yet, so the window begins fully opaque.
    ApplyOpacity();
}

void TUndockedUserForm::SetFollowing(bool on)
{
    if (on)
        MoveTimer->start();
    else
        MoveTimer->stop();
    // Runs after start or stop, so isActive already reflects the new state.
    ApplyOpacity();
}

void TUndockedUserForm::MoveTimerTimer()
{
    // The move comes before the button check, so the release tick still places the window.
    move(CursorPos() + QPoint(dX, dY));
    // Once stopped here, following stays off until SetFollowing(true) starts it again.
    if (!MouseDragging())
        MoveTimer->stop();
    ApplyOpacity();
}

void TUndockedUserForm::ApplyOpacity()
{
    // 120 / 255 ≈ 0.47 while following; 255 / 255 = 1.0 otherwise.
    setWindowOpacity((MoveTimer->isActive() ? kFollowingAlpha : kOpaque) / double(kOpaque));
}

bool TUndockedUserForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left press is taken; other buttons and events go on to the default handling.
    if ((watched == MainPanel || watched == MyIMG) && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        StartSystemMove();
        // The press is consumed even when StartSystemMove fails.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
