#pragma once
// The move-and-resize frame: while enabled, dragging one of its controls moves
// the control, and a handle strip across the control's parent at the control's
// lower edge drags that edge. The trip report lets the user set the height of
// its chart panels with it.
//
// While enabled, the mover takes the mouse presses, moves, releases and double
// clicks of its controls (an event filter), so their own click and mouse
// handling rests until it is disabled again; the controls keep their
// handlers, so nothing has to be matched back afterwards. A caption panel's
// collapse button is the panel's own and keeps working, and the handle
// follows the lower edge of a control whose size changes meanwhile.
//
// A control placed by a layout keeps the place the layout gives it (a drag
// does not move it); its height follows the handle as its fixed height.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVector>
#include <array>

class QFrame;
class QMouseEvent;
class QWidget;

class TMover : public QObject {
    Q_OBJECT
public:
    // Eight nodes, one per edge or corner of a control; see kNodeEdges.
    static constexpr int kNodeCount = 8;
    // The node at the control's lower edge: the only one shown.
    static constexpr int kBottomNode = 5;
    static constexpr int kNodeWidth = 50;
    static constexpr int kNodeHeight = 5;
    // A node drag leaves a control this high or lower at its old size.
    static constexpr int kMinHeight = 20;

    explicit TMover(QObject* owner = nullptr);
    ~TMover() override;

    // Appends a control to, or empties, the list of movable controls.
    void Add(QWidget* control);
    void Clear();

    bool Enabled() const { return FEnabled; }
    // Switches the handling on or off; setting the current value changes nothing.
    void SetEnabled(bool value);

    // Places the nodes around a control and makes it the current control:
    // every node is a strip across the control's parent (left 1, the parent's
    // width - 2) at the height of its reference point on the control.
    void PositionNodes(QWidget* aroundControl);

    QFrame* Node(int index) const;
    QWidget* CurrentNodeControl() const { return FCurrentNodeControl; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateNodes();
    void ShowNodes();
    void Install(QWidget* control);
    void Uninstall(QWidget* control);
    void ControlMouseDown(QWidget* sender, QMouseEvent* event);
    void ControlMouseMove(QWidget* sender, QMouseEvent* event);
    void ControlMouseUp();
    void NodeMouseDown(QMouseEvent* event);
    void NodeMouseMove(int node, QMouseEvent* event);
    void NodeMouseUp();
    void OverrideCursor(Qt::CursorShape shape);
    void RestoreCursor();

    bool FInReposition = false;
    bool FNodePositioning = false;
    QPoint oldPos;  // the cursor's last position, global
    std::array<QPointer<QFrame>, kNodeCount> FNodes;
    QPointer<QWidget> FCurrentNodeControl;
    QVector<QPointer<QWidget>> FMovableControls;
    bool FEnabled = false;
    bool cursorOverridden_ = false;
};
