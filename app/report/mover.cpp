#include "app/report/mover.h"

#include "core/ui/FeCapPnl.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Which edges of the control a node moves, and the cursor it shows.
struct TNodeEdges {
    bool left;
    bool top;
    bool right;
    bool bottom;
    Qt::CursorShape cursor;
};

constexpr std::array<TNodeEdges, TMover::kNodeCount> kNodeEdges{{
    {true, true, false, false, Qt::SizeFDiagCursor},
    {false, true, false, false, Qt::SizeVerCursor},
    {false, true, true, false, Qt::SizeBDiagCursor},
    {false, false, true, false, Qt::SizeHorCursor},
    {false, false, true, true, Qt::SizeFDiagCursor},
    {false, false, false, true, Qt::SizeVerCursor},
    {true, false, false, true, Qt::SizeBDiagCursor},
    {true, false, false, false, Qt::SizeHorCursor},
}};

// The node strips' colour: dark blue.
constexpr QRgb kNodeColor = 0x000080;
// The handle strips span the parent but for one pixel on either side.
constexpr int kNodeSideGap = 1;
// Reference points sit this far inside the control's right and lower edges
// and its middle lines.
constexpr int kNodeOffset = 5;

bool IsMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// Gives a control new bounds the way its parent holds it: a layout keeps the
// place and takes the height; a free control takes all four.
void SetControlBounds(QWidget* control, const QRect& bounds)
{
    if (ControllingLayout(control))
        SetControlHeight(control, bounds.height());
    else
        control->setGeometry(bounds);
}

}  // namespace

TMover::TMover(QObject* owner) : QObject(owner)
{
    CreateNodes();
}

TMover::~TMover()
{
    SetEnabled(false);
    RestoreCursor();
    for (QPointer<QFrame>& node : FNodes)
        delete node.data();  // nodes put on a parent that went first are gone already
}

void TMover::CreateNodes()
{
    for (int i = 0; i < kNodeCount; ++i) {
        auto* node = new QFrame;
        node->setObjectName(QStringLiteral("Node%1").arg(i));
        node->setFixedSize(kNodeWidth, kNodeHeight);
        node->setFrameStyle(QFrame::Panel | QFrame::Raised);
        node->setLineWidth(1);
        node->setAutoFillBackground(true);
        QPalette pal = node->palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(kNodeColor));
        node->setPalette(pal);
        node->setCursor(kNodeEdges[i].cursor);
        node->hide();
        node->installEventFilter(this);
        FNodes[i] = node;
    }
}

QFrame* TMover::Node(int index) const
{
    return index >= 0 && index < kNodeCount ? FNodes[index].data() : nullptr;
}

void TMover::Add(QWidget* control)
{
    if (!control)
        return;
    FMovableControls.append(control);
    if (FEnabled)
        Install(control);
}

void TMover::Clear()
{
    if (FEnabled) {
        for (const QPointer<QWidget>& control : FMovableControls)
            Uninstall(control);
    }
    FMovableControls.clear();
}

void TMover::Install(QWidget* control)
{
    if (control)
        control->installEventFilter(this);
}

void TMover::Uninstall(QWidget* control)
{
    if (control)
        control->removeEventFilter(this);
}

void TMover::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    for (const QPointer<QWidget>& control : FMovableControls) {
        if (value)
            Install(control);
        else
            Uninstall(control);
    }
    if (!value) {
        FInReposition = false;
        FNodePositioning = false;
        RestoreCursor();
    }
    ShowNodes();
}

void TMover::ShowNodes()
{
    for (int i = 0; i < kNodeCount; ++i) {
        QFrame* node = FNodes[i];
        // A node without a parent would show as a window of its own.
        if (node)
            node->setVisible(i == kBottomNode && node->parentWidget());
    }
}

void TMover::PositionNodes(QWidget* aroundControl)
{
    FCurrentNodeControl = nullptr;
    if (!aroundControl || !aroundControl->parentWidget())
        return;
    QWidget* parent = aroundControl->parentWidget();
    const QRect g = aroundControl->geometry();
    const int cx = g.x() + g.width() / 2 - kNodeOffset;
    const int r = g.x() + g.width() - kNodeOffset;
    const int cy = g.y() + g.height() / 2 - kNodeOffset;
    const int b = g.y() + g.height() - kNodeOffset;
    const std::array<QPoint, kNodeCount> reference{{
        {g.x(), g.y()}, {cx, g.y()}, {r, g.y()}, {r, cy}, {r, b}, {cx, b}, {g.x(), b}, {g.x(), cy},
    }};
    for (int i = 0; i < kNodeCount; ++i) {
        QFrame* node = FNodes[i];
        if (!node)
            continue;
        if (node->parentWidget() != parent) {
            node->setParent(parent);
            node->hide();
        }
        const int width = qMax(0, parent->width() - 2 * kNodeSideGap);
        node->setFixedSize(width, kNodeHeight);
        node->move(kNodeSideGap, reference[i].y());
        node->raise();
    }
    FCurrentNodeControl = aroundControl;
    ShowNodes();
}

bool TMover::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsMouseEvent(event->type())) {
        // The handle stays at the lower edge of a control that changes its
        // size or place meanwhile (a caption panel collapsing, its layout).
        const QEvent::Type type = event->type();
        if (FEnabled && watched == FCurrentNodeControl.data() && (type == QEvent::Resize || type == QEvent::Move))
            PositionNodes(FCurrentNodeControl);
        return QObject::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    for (int i = 0; i < kNodeCount; ++i) {
        if (watched != FNodes[i].data())
            continue;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            NodeMouseDown(mouse);
            break;
        case QEvent::MouseMove:
            NodeMouseMove(i, mouse);
            break;
        case QEvent::MouseButtonRelease:
            NodeMouseUp();
            break;
        default:
            break;
        }
        return true;
    }
    auto* control = qobject_cast<QWidget*>(watched);
    if (!FEnabled || !control)
        return QObject::eventFilter(watched, event);
    // A caption panel's button is the panel's own, not one of its mouse
    // handlers: it keeps collapsing and expanding the panel.
    auto* panel = qobject_cast<TFECustomCaptionPanel*>(control);
    const QPoint pos = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        ControlMouseDown(control, mouse);
        if (panel)
            panel->ButtonMouseDown(pos);
        break;
    case QEvent::MouseMove:
        if (panel)
            panel->ButtonMouseMove(pos);
        ControlMouseMove(control, mouse);
        break;
    case QEvent::MouseButtonRelease:
        if (panel)
            panel->ButtonMouseUp(pos);  // its click may collapse the panel, the drag ends all the same
        ControlMouseUp();
        break;
    default:
        break;
    }
    return true;  // the control's own mouse handling rests while the mover is on
}

void TMover::OverrideCursor(Qt::CursorShape shape)
{
    if (cursorOverridden_) {
        QGuiApplication::changeOverrideCursor(shape);
    } else {
        QGuiApplication::setOverrideCursor(shape);
        cursorOverridden_ = true;
    }
}

void TMover::RestoreCursor()
{
    if (cursorOverridden_) {
        QGuiApplication::restoreOverrideCursor();
        cursorOverridden_ = false;
    }
}

void TMover::ControlMouseDown(QWidget* sender, QMouseEvent* event)
{
    // Qt's grab keeps the drag's moves and release with the pressed control.
    FInReposition = true;
    oldPos = event->globalPosition().toPoint();
    PositionNodes(sender);
}

void TMover::ControlMouseMove(QWidget* sender, QMouseEvent* event)
{
    if (!FInReposition)
        return;
    const QPoint p = event->globalPosition().toPoint();
    OverrideCursor(Qt::SizeAllCursor);
    const QPoint delta = p - oldPos;
    if (!ControllingLayout(sender))
        sender->move(sender->pos() + delta);
    oldPos = p;
    PositionNodes(sender);
}

void TMover::ControlMouseUp()
{
    RestoreCursor();
    FInReposition = false;
}

void TMover::NodeMouseDown(QMouseEvent* event)
{
    if (!FEnabled)
        return;
    FNodePositioning = true;
    oldPos = event->globalPosition().toPoint();
}

void TMover::NodeMouseMove(int node, QMouseEvent* event)
{
    if (!FNodePositioning)
        return;
    const QPoint p = event->globalPosition().toPoint();
    OverrideCursor(Qt::SizeFDiagCursor);
    QWidget* control = FCurrentNodeControl;
    if (control && control->parentWidget()) {
        const QPoint m = control->parentWidget()->mapFromGlobal(p);
        const QRect g = control->geometry();
        int left = g.x();
        int top = g.y();
        int right = g.x() + g.width();
        int bottom = g.y() + g.height();
        const TNodeEdges& edges = kNodeEdges[node];
        if (edges.left)
            left = m.x();
        if (edges.right)
            right = m.x();
        if (edges.top)
            top = m.y();
        if (edges.bottom)
            bottom = m.y();
        if (bottom - top > kMinHeight)
            SetControlBounds(control, QRect(left, top, right - left, bottom - top));
    }
    if (QFrame* moved = FNodes[node])
        moved->move(moved->pos() + (p - oldPos));
    oldPos = p;
    PositionNodes(control);
}

void TMover::NodeMouseUp()
{
    if (!FNodePositioning)
        return;
    RestoreCursor();
    FNodePositioning = false;
}
