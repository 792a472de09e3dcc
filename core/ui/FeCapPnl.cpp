/*
 * Paints and drives the collapsible panel. ComputeGeometry derives the strip and button rectangles
 * from the size, bevels, border and caption height; Relook, run by the constructor, by resizes and
 * by the frame and button setters, stores the button rectangle, resets its look and sets the
 * contents margins. paintEvent shrinks one rectangle through the same frame layers before drawing
 * the strip, button and caption. The mouse handlers track the button through FMouseDown and
 * FMouseInControl, call BtnClick on a release over it and emit clicked for a left press and
 * release inside the panel.
 */
#include "core/ui/FeCapPnl.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// The strip's frame and the gap around the button, in pixels.
constexpr int kStripFrameWidth = 1;
constexpr int kButtonInset = 2;        // from the strip's top and bottom
constexpr int kButtonRightGap = 4;     // from the strip's right end
constexpr int kCaptionButtonGap = 2;   // between the caption and the button
constexpr int kCaptionRightGap = 2;    // the caption's right end without a button
// The collapsed panel is the strip and the panel's own frame around it.
constexpr int kCollapsedExtra = 2;

// A 3-D frame `width` pixels wide along the inside of r, which it shrinks:
// top and left in `topLeft`, right and bottom in `bottomRight`, the two
// corners they share in `bottomRight`.
void Frame3D(QPainter& p, TFERect& r, const QColor& topLeft, const QColor& bottomRight, int width)
{
    // Each ring shrinks r by 1 on every side; e.g. r (0,0,10,10), width 1: top row x 0..8 and left
    // column y 0..8 in topLeft, right column and bottom row in full in bottomRight, leaving r
    // (1,1,9,9).
    for (int i = 0; i < width && r.Width() > 0 && r.Height() > 0; ++i) {
        p.fillRect(QRect(r.left, r.top, r.Width() - 1, 1), topLeft);
        p.fillRect(QRect(r.left, r.top, 1, r.Height() - 1), topLeft);
        p.fillRect(QRect(r.right - 1, r.top, 1, r.Height()), bottomRight);
        p.fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), bottomRight);
        ++r.left;
        ++r.top;
        --r.right;
        --r.bottom;
    }
}

void Shrink(TFERect& r, int by)
{
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
}

int BevelSize(TFEBevelCut cut, int width)
{
    return cut == bvNone ? 0 : width;
}

void DrawBevel(QPainter& p, TFERect& r, TFEBevelCut cut, int width, const QPalette& pal)
{
    if (cut == bvNone)
        return;
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    if (cut == bvRaised)
        Frame3D(p, r, light, dark, width);
    else
        Frame3D(p, r, dark, light, width);
}

bool LayoutHolds(QLayout* layout, const QWidget* control, QLayout*& holder)
{
    // Depth-first through nested layouts; holder gets the layout whose own item is the control.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == control) {
            holder = layout;
            return true;
        }
        if (item->layout() && LayoutHolds(item->layout(), control, holder))
            return true;
    }
    return false;
}

// The caption-button glyphs, drawn by hand so every theme shows the same:
// minimise is a bar at the foot of the glyph box, maximise a window outline
// with a thick title edge.
void DrawGlyph(QPainter& p, const QRect& inner, bool maximise, const QColor& ink)
{
    // E.g. inner (1,1,14,14): area (2,2,12,12), margin 3, box (5,5,6,6); a box under 2 pixels
    // draws nothing.
    const QRect area = inner.adjusted(1, 1, -1, -1);
    const int margin = area.width() / 4;
    const QRect box = area.adjusted(margin, margin, -margin, -margin);
    if (box.width() < 2 || box.height() < 2)
        return;
    if (!maximise) {
        p.fillRect(QRect(box.left(), box.bottom() - 1, box.width(), 2), ink);
        return;
    }
    p.fillRect(QRect(box.left(), box.top(), box.width(), 2), ink);
    p.fillRect(QRect(box.left(), box.top(), 1, box.height()), ink);
    // QRect::right() and bottom() are the last pixel inside, so these edges fall within the box.
    p.fillRect(QRect(box.right(), box.top(), 1, box.height()), ink);
    p.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), ink);
}

}  // namespace

bool TFERect::StrictlyContains(const QPoint& p) const
{
    return p.x() > left && p.x() < right && p.y() > top && p.y() < bottom;
}

QLayout* ControllingLayout(const QWidget* control)
{
    // A null control, a parentless one or a parent without a layout gives null; only the parent's
    // layout tree is searched.
    const QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent || !parent->layout())
        return nullptr;
    QLayout* holder = nullptr;
    return LayoutHolds(parent->layout(), control, holder) ? holder : nullptr;
}

void SetControlHeight(QWidget* control, int height)
{
    if (ControllingLayout(control))
        control->setFixedHeight(height);
    else
        control->resize(control->width(), height);
}

TFECustomCaptionPanel::TFECustomCaptionPanel(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills every pixel, so Qt need not clear the background; tracking delivers moves
    // without a pressed button, for the flat button's hover look.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Sets the button rectangle and the contents margins before the first show.
    Relook();
}

void TFECustomCaptionPanel::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TFECustomCaptionPanel::SetAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped; paintEvent always centres the caption vertically.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void TFECustomCaptionPanel::SetCaptionHeight(quint16 value)
{
    FCaptionHeight = value;
    Relook();
}

void TFECustomCaptionPanel::SetButtonFlat(bool value)
{
    FButtonFlat = value;
    Relook();
}

void TFECustomCaptionPanel::SetButtonVisible(bool value)
{
    FButtonVisible = value;
    Relook();
}

void TFECustomCaptionPanel::SetBevelOuter(TFEBevelCut value)
{
    bevelOuter_ = value;
    Relook();
}

void TFECustomCaptionPanel::SetBevelInner(TFEBevelCut value)
{
    bevelInner_ = value;
    Relook();
}

void TFECustomCaptionPanel::SetBevelWidth(int value)
{
    bevelWidth_ = qMax(0, value);
    Relook();
}

void TFECustomCaptionPanel::SetBorderWidth(int value)
{
    borderWidth_ = qMax(0, value);
    Relook();
}

void TFECustomCaptionPanel::Toggle()
{
    // With the default strip height of 22, a collapsed panel is 24 high.
    const int collapsed = FCaptionHeight + kCollapsedExtra;
    if (FPanelState == psCollapsed) {
        // A height never remembered (0 at start) or too small leaves the height as it is; only the
        // state flips.
        if (FDefaultHeight > collapsed)
            SetControlHeight(this, FDefaultHeight);
        FPanelState = psExpanded;
    } else {
        // Taken before shrinking: the height the next expand restores.
        FDefaultHeight = height();
        SetControlHeight(this, collapsed);
        FPanelState = psCollapsed;
    }
    update();
}

void TFECustomCaptionPanel::BtnClick()
{
    if (OnBtnClick)
        OnBtnClick(this);
    else
        Toggle();
}

void TFECustomCaptionPanel::CaptionClick()
{
    if (OnCaptionClick)
        OnCaptionClick(this);
    else
        Toggle();
}

void TFECustomCaptionPanel::ComputeGeometry(TFERect& strip, TFERect& button) const
{
    // E.g. 200x100, outer bevel lowered at width 1, no border: r (1,1,199,99), strip bottom 23,
    // framed strip (2,2,198,22), button top 4, bottom 20, right 194, left 178, a 16-pixel square.
    TFERect r{0, 0, width(), height()};
    Shrink(r, BevelSize(bevelOuter_, bevelWidth_) + borderWidth_ + BevelSize(bevelInner_, bevelWidth_));
    r.bottom = r.top + FCaptionHeight;
    Shrink(r, kStripFrameWidth);
    strip = r;
    if (FButtonVisible) {
        button.top = r.top + kButtonInset;
        button.bottom = r.bottom - kButtonInset;
        button.right = r.right - kButtonRightGap;
        button.left = button.right - (button.bottom - button.top);
    } else {
        // StrictlyContains needs x > -1 and x < -1, so a hidden button is never hit.
        button = TFERect{-1, -1, -1, -1};
    }
}

void TFECustomCaptionPanel::AdjustClientRect()
{
    const int frame = BevelSize(bevelOuter_, bevelWidth_) + borderWidth_ + BevelSize(bevelInner_, bevelWidth_);
    // The top margin adds the strip, so laid-out children start below it.
    setContentsMargins(frame, frame + FCaptionHeight, frame, frame);
}

void TFECustomCaptionPanel::Relook()
{
    TFERect strip;
    ComputeGeometry(strip, FBtnRect);
    buttonLook_ = RestLook();
    AdjustClientRect();
    update();
}

QPixmap TFECustomCaptionPanel::ButtonPicture(int state) const
{
    // A hidden button has a 0-wide rectangle; the picture stays at least 1x1.
    const int w = qMax(1, FBtnRect.Width());
    const int h = qMax(1, FBtnRect.Height());
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    QPixmap picture(w, h);
    picture.fill(face);
    QPainter p(&picture);
    const QRect inner(1, 1, w - 2, h - 2);
    DrawGlyph(p, inner, FPanelState == psCollapsed, pal.color(QPalette::ButtonText));
    if (inner.isValid()) {
        // A button-face ring along inner's edge; drawRect with this 1-pixel pen covers one pixel
        // beyond the rectangle, hence the -1 adjustment.
        p.setPen(face);
        p.setBrush(Qt::NoBrush);
        p.drawRect(inner.adjusted(0, 0, -1, -1));
    }
    TFERect whole{0, 0, w, h};
    if (state == kButtonRaised)
        Frame3D(p, whole, pal.color(QPalette::Light), pal.color(QPalette::Dark), 1);
    else if (state == kButtonPressed)
        Frame3D(p, whole, pal.color(QPalette::Dark), pal.color(QPalette::Light), 1);
    return picture;
}

void TFECustomCaptionPanel::DrawButton(int state)
{
    if (buttonLook_ == state)
        return;
    buttonLook_ = state;
    if (FButtonVisible)
        update(FBtnRect.ToQRect());
}

void TFECustomCaptionPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor panel = pal.color(QPalette::Window);

    TFERect r{0, 0, width(), height()};
    // Outer bevel, border in the panel colour, inner bevel, each shrinking r in ComputeGeometry's
    // order.
    DrawBevel(p, r, bevelOuter_, bevelWidth_, pal);
    Frame3D(p, r, panel, panel, borderWidth_);
    DrawBevel(p, r, bevelInner_, bevelWidth_, pal);
    p.fillRect(r.ToQRect(), panel);

    r.bottom = r.top + FCaptionHeight;
    p.fillRect(r.ToQRect(), pal.color(QPalette::Button));
    Frame3D(p, r, pal.color(QPalette::Light), pal.color(QPalette::Dark), kStripFrameWidth);

    TFERect strip;
    // Recomputed here so FBtnRect matches the size this paint is for.
    ComputeGeometry(strip, FBtnRect);
    if (FButtonVisible) {
        p.drawPixmap(FBtnRect.left, FBtnRect.top, ButtonPicture(buttonLook_));
        r.right = FBtnRect.left - kCaptionButtonGap;
    } else {
        r.right -= kCaptionRightGap;
    }

    p.setFont(font());
    const int h = QFontMetrics(font()).height();
    // Centres one text line in the strip: strip top 2, bottom 22 and font height 16 give 4 .. 20.
    r.top = (r.top + r.bottom - h) / 2;
    r.bottom = r.top + h;
    // A strip too narrow after the button, or an empty caption, draws no text.
    if (r.Width() <= 0 || caption_.isEmpty())
        return;
    p.setPen(pal.color(QPalette::ButtonText));
    p.setClipRect(r.ToQRect());
    p.drawText(r.ToQRect(), int(alignment_) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs,
               caption_);
}

void TFECustomCaptionPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relook();
}

void TFECustomCaptionPanel::ButtonMouseDown(const QPoint& pos)
{
    // Any mouse button pressed strictly inside the button rectangle presses it; a second press
    // while it is down is ignored.
    if (!FMouseDown && FBtnRect.StrictlyContains(pos)) {
        FMouseDown = true;
        DrawButton(kButtonPressed);
    }
}

void TFECustomCaptionPanel::ButtonMouseMove(const QPoint& pos)
{
    // Hover looks only for a flat button, only while it is not pressed and the mouse is in the
    // panel.
    if (!FMouseDown && FButtonFlat && FMouseInControl)
        DrawButton(FBtnRect.StrictlyContains(pos) ? kButtonRaised : kButtonFlat);
}

bool TFECustomCaptionPanel::ButtonMouseUp(const QPoint& pos)
{
    // No press on the button: nothing to undo, and the caller goes on.
    if (!FMouseDown)
        return true;
    QPointer<TFECustomCaptionPanel> self(this);  // a click handler may close the panel's window
    const bool onButton = FBtnRect.StrictlyContains(pos);
    // A flat button stays raised only if the mouse is still over it; a non-flat one returns to
    // raised.
    if (FButtonFlat)
        DrawButton(FMouseInControl && onButton ? kButtonRaised : kButtonFlat);
    else
        DrawButton(kButtonRaised);
    if (onButton)
        BtnClick();
    if (!self)
        return false;
    FMouseDown = false;
    return true;
}

void TFECustomCaptionPanel::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    event->accept();  // keeps the press, and Qt's grab, with the panel
    const QPoint pos = event->position().toPoint();
    // Only left presses inside the panel arm the ordinary click; a left press on the button arms
    // it as well.
    if (event->button() == Qt::LeftButton && rect().contains(pos))
        clickPending_ = true;
    ButtonMouseDown(pos);
}

void TFECustomCaptionPanel::mouseMoveEvent(QMouseEvent* event)
{
    ButtonMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TFECustomCaptionPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Stops before the base handler or any member touches a deleted panel.
    if (!ButtonMouseUp(pos))
        return;
    QWidget::mouseReleaseEvent(event);
    event->accept();
    if (event->button() == Qt::LeftButton && clickPending_) {
        clickPending_ = false;
        // A release outside the panel cancels the click; the pending flag is cleared either way.
        if (rect().contains(pos))
            emit clicked();
    }
}

void TFECustomCaptionPanel::enterEvent(QEnterEvent* event)
{
    FMouseInControl = true;
    QWidget::enterEvent(event);
}

void TFECustomCaptionPanel::leaveEvent(QEvent* event)
{
    FMouseInControl = false;
    // Leaving drops a flat button's hover look, but a pressed look stays until release.
    if (!FMouseDown && FButtonFlat)
        DrawButton(kButtonFlat);
    QWidget::leaveEvent(event);
}
