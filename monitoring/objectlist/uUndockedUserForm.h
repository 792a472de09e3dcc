#pragma once
// A small picture of one object floating above every window, other
// programs' included, without a frame. The user drags it by its body; while
// its creator lets it follow the mouse (MoveTimer), it stays under the
// cursor and is drawn translucent. Closing it destroys it.

#include <QPoint>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QTimer;
class QToolButton;

class TUndockedUserForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 261;
    static constexpr int kClientHeight = 96;
    static constexpr int kMoveIntervalMs = 10;
    // The opacity while the window follows the mouse, of 255.
    static constexpr int kFollowingAlpha = 120;
    static constexpr int kOpaque = 255;

    explicit TUndockedUserForm(QWidget* parent = nullptr);

    // Starts or stops following the mouse; the window is translucent exactly
    // while it follows.
    void SetFollowing(bool on);
    // One step of MoveTimer: the window goes to the cursor plus (dX, dY); the
    // following stops once no mouse button is held any more.
    void MoveTimerTimer();

    QFrame* MainPanel;
    QLabel* MyIMG;  // the creator sets the picture
    QToolButton* SearchUser;
    QTimer* MoveTimer;
    int dX = 0;  // offset of the window from the cursor while it follows, pixels
    int dY = 0;

    // Where the cursor is, whether a mouse button is held, and the system's
    // window move: the desktop's by default; tests record them.
    std::function<QPoint()> CursorPos;
    std::function<bool()> MouseDragging;
    std::function<bool()> StartSystemMove;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyOpacity();
};
