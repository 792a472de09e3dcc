#pragma once
// The collapsible caption panel: a panel with a caption strip at its top and a
// small button at the strip's right end that collapses the panel to the strip
// and expands it again. The trip report, the object list window and the
// dashboard's event table hold their charts, tables and trees in such panels.
//
// Geometry is written as the window descriptions give it: a rectangle is
// (left, top, right, bottom) with the right and bottom edges outside it.
// Children placed by a layout on the panel stay below the strip: the panel's
// contents margins leave the frame and the strip out.

#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <QString>
#include <functional>

class QLayout;

// The spelling with a double n is the one window descriptions store.
enum TFEPannelState { psExpanded, psCollapsed };

// The cut of a panel's bevel.
enum TFEBevelCut { bvNone, bvLowered, bvRaised };

// A rectangle with its right and bottom edges outside it.
struct TFERect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Strictly inside: a point on an edge is outside.
    bool StrictlyContains(const QPoint& p) const;
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const TFERect&) const = default;
};

// The layout that places `control` inside its parent, searched through nested
// layouts; null when the control is placed by its own geometry.
QLayout* ControllingLayout(const QWidget* control);
// Gives a control a new height the way its parent holds it: a control placed
// by a layout gets that height as its fixed height (a layout would undo a
// plain resize), any other control is resized.
void SetControlHeight(QWidget* control, int height);

class TFECustomCaptionPanel : public QWidget {
    Q_OBJECT
    // The caption, under the name the language files translate a widget's text by.
    Q_PROPERTY(QString text READ Caption WRITE SetCaption)

public:
    using TNotifyEvent = std::function<void(TFECustomCaptionPanel* sender)>;

    // The button's looks, as DrawButton takes them.
    static constexpr int kButtonFlat = 0;
    static constexpr int kButtonRaised = 1;
    static constexpr int kButtonPressed = 2;
    static constexpr int kDefaultCaptionHeight = 22;

    explicit TFECustomCaptionPanel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // Horizontal placement of the caption: Qt::AlignLeft, Qt::AlignRight or
    // Qt::AlignHCenter (the default).
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);

    // Height of the caption strip in pixels.
    quint16 CaptionHeight() const { return FCaptionHeight; }
    void SetCaptionHeight(quint16 value);
    // A flat button is framed only while the mouse is over it.
    bool ButtonFlat() const { return FButtonFlat; }
    void SetButtonFlat(bool value);
    bool ButtonVisible() const { return FButtonVisible; }
    void SetButtonVisible(bool value);

    TFEBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TFEBevelCut value);
    TFEBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TFEBevelCut value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);

    // Written without any relayout: neither the height nor the glyph changes
    // until the next Toggle or paint.
    TFEPannelState PanelState() const { return FPanelState; }
    void SetPanelState(TFEPannelState value) { FPanelState = value; }
    // The height an expand restores; the height at the moment of collapsing.
    int DefaultHeight() const { return FDefaultHeight; }
    void SetDefaultHeight(int value) { FDefaultHeight = value; }

    // The button's rectangle as last painted; (-1, -1, -1, -1) while the
    // button is hidden.
    TFERect BtnRect() const { return FBtnRect; }

    // Collapses the panel to its strip (CaptionHeight + 2), remembering the
    // height, or expands it to the remembered height. A remembered height no
    // taller than the collapsed panel (the state was written directly) keeps
    // the current height, so the panel never loses its strip.
    void Toggle();
    // OnBtnClick when set, otherwise Toggle.
    void BtnClick();
    // OnCaptionClick when set, otherwise Toggle. The panel never calls it
    // itself: a click on the strip outside the button is an ordinary click.
    void CaptionClick();

    TNotifyEvent OnBtnClick;
    TNotifyEvent OnCaptionClick;

    // The panel's own handling of its button for a mouse press, move and
    // release at `pos` (the panel's coordinates), without the ordinary click:
    // what stays with the panel while the move-and-resize frame takes over its
    // mouse events. ButtonMouseUp is false when a click handler took the panel
    // away.
    void ButtonMouseDown(const QPoint& pos);
    void ButtonMouseMove(const QPoint& pos);
    bool ButtonMouseUp(const QPoint& pos);

    // The button's picture in a look: the minimise glyph while expanded, the
    // maximise glyph while collapsed, framed raised (1), sunken (2) or not (0).
    QPixmap ButtonPicture(int state) const;

signals:
    // The ordinary click: the left button pressed and released on the panel,
    // on its button as well.
    void clicked();

protected:
    // Shows the button in a look (kButtonFlat, kButtonRaised, kButtonPressed).
    // The look holds until the panel is painted whole after a change of size
    // or of a property, which shows it at rest again.
    virtual void DrawButton(int state);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int RestLook() const { return FButtonFlat ? kButtonFlat : kButtonRaised; }
    // The strip inside its frame, and the button's rectangle, for the current size.
    void ComputeGeometry(TFERect& strip, TFERect& button) const;
    void AdjustClientRect();
    void Relook();

    quint16 FCaptionHeight = kDefaultCaptionHeight;
    TFERect FBtnRect{-1, -1, -1, -1};
    bool FButtonFlat = true;
    bool FMouseInControl = false;
    bool FMouseDown = false;
    bool FButtonVisible = true;
    int FDefaultHeight = 0;
    TFEPannelState FPanelState = psExpanded;

    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    TFEBevelCut bevelOuter_ = bvLowered;
    TFEBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    int buttonLook_ = kButtonFlat;  // the look the button is painted in
    bool clickPending_ = false;      // the left button went down on the panel
};

// The panel as window descriptions place it; all behaviour is in the base.
class TFECaptionPanel : public TFECustomCaptionPanel {
    Q_OBJECT
public:
    using TFECustomCaptionPanel::TFECustomCaptionPanel;
};
