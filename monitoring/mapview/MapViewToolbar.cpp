/*
 * Builds the view's toolbar and the control panel under it, and ties their controls to the view's
 * scale, transparency, measuring and drawing modes. The free functions at the top hold the
 * arithmetic the handlers use: the mapping between slider positions and scales, the target and
 * step count of each zoom button's animation, the transparency slider's steps and the left edge of
 * the next tool button. CreateToolBar makes every button, slider and panel and connects them.
 * ApplyButtons, SetAlpha, SetAutoHideToolbar and EnableZoomButtons check for a missing toolbar or
 * null control first, so they can run before it. Each tool button carries its left edge in a
 * widget property, which later buttons and the measuring panel's position read back.
 */
#include "monitoring/mapview/MapViewToolbar.h"

#include "monitoring/map/MapPictures.h"
#include "monitoring/mapview/uMapView.h"
#include "platform/Numbers.h"

#include "monitoring/mapview/LegendWnd.h"
#include "monitoring/mapview/MapObjectDialogs.h"
#include "monitoring/mapview/MapPanels.h"
#include "monitoring/mapview/MapViewMouse.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// The property that holds the left edge CreateToolButton gave a button.
constexpr char kLeftProperty[] = "halvetornToolLeft";

// The scale of a slider position is (kScaleSliderSum - position) / 10.
constexpr int kScaleSliderSum = 45;
// The "1:1" button first animates past 1 from the side the scale is on.
constexpr double kOneToOneBelow = 1.1;
// Above 1 the scale first animates down to 0.9, at or below 1 up to 1.1, and ZoomOneToOne then
// sets exactly 1, so the last move always comes from the near side.
constexpr double kOneToOneAbove = 0.9;

QString TwoDecimals(double value)
{
    // Scales are compared through this text, so two values that print the same at two decimals
    // count as equal.
    return FloatToStrF(value, 2);
}

}  // namespace

double ScaleOfSliderPosition(int position)
{
    // Example: position 35 gives (45 - 35) / 10 = 1.0, position 5 gives 4.0; a larger position is
    // a smaller scale.
    return (kScaleSliderSum - position) / 10.0;
}

int SliderPositionOfScale(double scale)
{
    // The inverse of ScaleOfSliderPosition after rounding to tenths: scale 1.04 gives 10 and
    // position 35, scale 2.5 gives 25 and position 20.
    return kScaleSliderSum - RoundToInt(scale * 10);
}

bool ScaleDiffersFrom(double scale, double limit)
{
    return TwoDecimals(scale) != TwoDecimals(limit);
}

bool PlusAnimation(double scale, TScaleAnimation* out)
{
    // False when the scale already equals the maximum to two decimals; *out is then left as it
    // was, and the callers do not read it.
    if (!ScaleDiffersFrom(scale, TMapView::kMaxScale))
        return false;
    *out = {std::min(scale * 2, TMapView::kMaxScale), kZoomStepsShort};
    return true;
}

bool MinusAnimation(double scale, TScaleAnimation* out)
{
    if (!ScaleDiffersFrom(scale, TMapView::kMinScale))
        return false;
    *out = {TMapView::kMinScale, kZoomStepsShort};
    return true;
}

bool MaxAnimation(double scale, TScaleAnimation* out)
{
    if (!ScaleDiffersFrom(scale, TMapView::kMaxScale))
        return false;
    *out = {TMapView::kMaxScale, kZoomStepsLong};
    return true;
}

bool MinAnimation(double scale, TScaleAnimation* out)
{
    if (!ScaleDiffersFrom(scale, TMapView::kMinScale))
        return false;
    *out = {TMapView::kMinScale, kZoomStepsLong};
    return true;
}

TScaleAnimation OneToOneAnimation(double scale)
{
    return {scale <= 1 ? kOneToOneBelow : kOneToOneAbove, kZoomStepsLong};
}

int AlphaSliderAfterPlus(int position)
{
    // Plus lowers the slider position, and since FAlpha is kAlphaSliderMax minus the position, it
    // raises FAlpha by kAlphaStep; the clamp keeps the result inside 0..kAlphaSliderMax.
    return std::clamp(position - kAlphaStep, 0, kAlphaSliderMax);
}

int AlphaSliderAfterMinus(int position)
{
    return std::clamp(position + kAlphaStep, 0, kAlphaSliderMax);
}

int NextToolButtonLeft(int lft, bool hasButtons, int lastLeft)
{
    // An explicit left edge is kept; -1 asks for the next place: 0 for the first button, else the
    // last button's edge plus kToolButtonSpacing.
    if (lft != -1)
        return lft;
    return hasButtons ? lastLeft + kToolButtonSpacing : 0;
}

// --- the view's toolbar ---------------------------------------------------------

QToolButton* TMapView::CreateToolButton(const QString& Capt, TToolButtonStyle sty, std::function<void()> ev, bool dn,
                                        int lft)
{
    // Scans the toolbar's widgets in action order; the last button that has the left property
    // decides where the new one goes.
    int lastLeft = 0;
    bool hasButtons = false;
    if (toolBar) {
        for (QAction* action : toolBar->actions()) {
            const QWidget* w = toolBar->widgetForAction(action);
            if (const auto* b = qobject_cast<const QToolButton*>(w); b != nullptr && b->property(kLeftProperty).isValid()) {
                lastLeft = b->property(kLeftProperty).toInt();
                hasButtons = true;
            }
        }
    }
    auto* button = new QToolButton();
    button->setText(Capt);
    button->setToolTip(Capt);
    button->setAutoRaise(false);
    button->setCursor(Qt::PointingHandCursor);
    // Only the check style is checkable, so `dn` is ignored for plain buttons.
    button->setCheckable(sty == TToolButtonStyle::tbsCheck);
    if (button->isCheckable())
        button->setChecked(dn);
    button->setProperty(kLeftProperty, NextToolButtonLeft(lft, hasButtons, lastLeft));
    // An empty handler connects nothing; a set one is copied into the connection and lives as long
    // as the button.
    if (ev)
        connect(button, &QToolButton::clicked, this, [ev] { ev(); });
    return button;
}

int TMapView::ToolButtonLeft(const QToolButton* button)
{
    // A button that never got the property reads as 0, since an invalid QVariant converts to 0.
    return button != nullptr ? button->property(kLeftProperty).toInt() : -1;
}

QToolButton* TMapView::AddMapToolButton(const QString& text, int resource, bool down, std::function<void()> handler,
                                        TToolButtonStyle style)
{
    // Resource -1 means no picture, and the button is then left without an icon.
    return AddMapToolButton(text, resource == -1 ? QImage() : MapToolPicture(resource), down, std::move(handler),
                            style);
}

QToolButton* TMapView::AddMapToolButton(const QString& text, const QImage& picture, bool down,
                                        std::function<void()> handler, TToolButtonStyle style)
{
    if (!toolBar)
        return nullptr;
    // A separator has no widget, so there is no button to return.
    if (style == TToolButtonStyle::tbsSeparator) {
        toolBar->addSeparator();
        return nullptr;
    }
    QToolButton* button = CreateToolButton(text, style, std::move(handler), down, -1);
    if (!picture.isNull())
        button->setIcon(QIcon(QPixmap::fromImage(picture)));
    button->setIconSize(QSize(kToolPictureSide, kToolPictureSide));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedWidth(kMapToolButtonWidth);
    toolBar->addWidget(button);
    return button;
}

void TMapView::ShowToolButton(QToolButton* button, bool shown)
{
    if (button == nullptr || !toolBar)
        return;
    // A widget on a QToolBar is shown and hidden through its action; a button that is not on this
    // toolbar is left as it is.
    for (QAction* action : toolBar->actions())
        if (toolBar->widgetForAction(action) == button) {
            action->setVisible(shown);
            return;
        }
}

void TMapView::CreateToolBar()
{
    QWidget* host = parentWidget();
    // The toolbar belongs to the view's parent when there is one, so it can take a place in the
    // parent's layout.
    toolBar = new QToolBar(host != nullptr ? host : this);
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(kToolPictureSide, kToolPictureSide));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setCursor(Qt::PointingHandCursor);
    // Above the view in the parent's vertical layout; else over the view's
    // top edge. A toolbar without a parent would be a window of its own.
    bool inLayout = false;
    if (host != nullptr) {
        if (auto* box = qobject_cast<QBoxLayout*>(host->layout());
            box != nullptr && box->direction() == QBoxLayout::TopToBottom) {
            const int index = box->indexOf(this);
            if (index >= 0) {
                box->insertWidget(index, toolBar);
                inLayout = true;
            }
        }
    }
    // Remembers for PlaceToolBar whether it has to lay the toolbar over the view itself; inside
    // the layout the layout places it.
    toolBar->setProperty("halvetornOverView", !inLayout);

    struct TButtonRow {
        QToolButton** field;
        const char* name;
        QString caption;
        TToolButtonStyle style;
        bool down;
        int resource;
        std::function<void()> click;
    };
    const TMapTexts& t = map_labels;
    // Each row names the view field that receives the button; the separator row has no field and
    // is skipped before that assignment.
    const TButtonRow rows[] = {
        {&setupBTN, "setupBTN", t.label_SetupButton, TToolButtonStyle::tbsCheck, false, 1000,
         [this] {
             if (ControlPanel != nullptr)
                 ControlPanel->setVisible(setupBTN->isChecked());
         }},
        {&ZoomModeBTN, "ZoomModeBTN", t.label_ZoomButton, TToolButtonStyle::tbsCheck,
         (map_mode & kMapModeZoom) != 0, 1001,
         [this] {
             // Only the zoom bit of map_mode changes; the measuring and drawing bits stay as they
             // are.
             if (ZoomModeBTN->isChecked())
                 map_mode |= kMapModeZoom;
             else
                 map_mode &= std::uint8_t(~kMapModeZoom);
         }},
        {&DistanceModeBTN, "DistanceModeBTN", t.label_DistanceEvents, TToolButtonStyle::tbsCheck,
         (map_mode & kMapModeMeasure) != 0, 1007, [this] { DistanceModeClick(true); }},
        {&DrawBTN, "DrawBTN", t.label_Draw, TToolButtonStyle::tbsCheck,
         (map_mode & kMapModeDraw) != 0, 1008, [this] { DrawModeClick(true); }},
        {&removeEventsBTN, "removeEventsBTN", t.label_RemoveEvents, TToolButtonStyle::tbsButton,
         false, 1009, [this] { DeleteObjects(QString(), false); }},
        {nullptr, "", QStringLiteral("|"), TToolButtonStyle::tbsSeparator, false, -1, {}},
        {&ZoomInBTN, "ZoomInBTN", t.label_ZoomInMap, TToolButtonStyle::tbsButton, false, 1003,
         [this] { zoomInMap(centerPos); }},
        {&ZoomOutBTN, "ZoomOutBTN", t.label_ZoomOutMap, TToolButtonStyle::tbsButton, false, 1004,
         [this] { zoomOutMap(centerPos); }},
        {&ZoomBestBTN, "ZoomBestBTN", t.label_ZoomBest, TToolButtonStyle::tbsButton, false, 1005,
         [this] { zoomMaxMap(centerPos); }},
        {&ZoomWorstBTN, "ZoomWorstBTN", t.label_ZoomWorst, TToolButtonStyle::tbsButton, false, 1006,
         [this] { zoomMinMap(centerPos); }},
        {&LegendBtn, "LegendBtn", t.label_Details, TToolButtonStyle::tbsButton, false, 1009,
         [this] { ShowLegend(); }},
    };
    for (const TButtonRow& row : rows) {
        if (row.style == TToolButtonStyle::tbsSeparator) {
            toolBar->addSeparator();
            continue;
        }
        QToolButton* button = CreateToolButton(row.caption, row.style, row.click, row.down, -1);
        button->setObjectName(QLatin1String(row.name));
        // A picture that cannot be made leaves an empty one.
        QImage picture = MapToolPicture(row.resource);
        if (picture.isNull()) {
            picture = QImage(kToolPictureSide, kToolPictureSide, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
        }
        button->setIcon(QIcon(QPixmap::fromImage(picture)));
        button->setIconSize(QSize(kToolPictureSide, kToolPictureSide));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolBar->addWidget(button);
        *row.field = button;
    }
    // ApplyButtons needs every button created; the legend button stays hidden until
    // NotifyMapChange finds a legend.
    ApplyButtons();
    ShowLegendButton(false);

    // The control panel, hidden until the setup button is down.
    ControlPanel = new QFrame(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    // Fixed pixel geometry in view coordinates; the two panels and their small buttons below are
    // placed the same way.
    ControlPanel->setGeometry(6, 50, 99, 207);
    ControlPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ControlPanel->setAutoFillBackground(true);
    ControlPanel->setBackgroundRole(QPalette::Button);
    ControlPanel->hide();
    const auto smallButton = [](QWidget* parent, const char* name, const QString& caption, int left,
                                int top) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, top, 22, 17);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    ZoomPanel = new QFrame(ControlPanel);
    ZoomPanel->setGeometry(6, 6, 43, 195);
    ZoomLBL = new QLabel(QStringLiteral("Zoom"), ZoomPanel);
    ZoomLBL->setGeometry(6, 2, 27, 13);
    zoom100BTN = smallButton(ZoomPanel, "zoom100BTN", QStringLiteral("1:1"), 9, 20);
    zoomMaxBTN = smallButton(ZoomPanel, "zoomMaxBTN", QStringLiteral("max"), 9, 36);
    zoomPlusBTN = smallButton(ZoomPanel, "zoomPlusBTN", QStringLiteral("+"), 9, 52);
    zoomMinusBTN = smallButton(ZoomPanel, "zoomMinusBTN", QStringLiteral("-"), 9, 154);
    zoomMinBTN = smallButton(ZoomPanel, "zoomMinBTN", QStringLiteral("min"), 9, 170);
    TrackBar = new QSlider(Qt::Vertical, ZoomPanel);
    TrackBar->setGeometry(4, 70, 29, 87);
    // The slider's positions stand for scales through ScaleOfSliderPosition.
    TrackBar->setRange(kScaleSliderMin, kScaleSliderMax);
    // The lowest position (the largest scale) at the top.
    TrackBar->setInvertedAppearance(true);
    TrackBar->setInvertedControls(true);
    TrackBar->setTickPosition(QSlider::TicksBothSides);
    TrackBar->setTickInterval(3);
    TrackBar->setFocusPolicy(Qt::NoFocus);
    TrackBar->setValue(SliderPositionOfScale(Scale));
    // Connected only after the first setValue, so setting the initial position does not call
    // SetScale.
    connect(TrackBar, &QSlider::valueChanged, this, [this](int position) { ScaleSliderChanged(position); });
    connect(zoom100BTN, &QPushButton::clicked, this, [this] { ZoomOneToOne(); });
    connect(zoomMaxBTN, &QPushButton::clicked, this, [this] { ZoomMaxClick(); });
    connect(zoomPlusBTN, &QPushButton::clicked, this, [this] { ZoomPlusClick(); });
    connect(zoomMinusBTN, &QPushButton::clicked, this, [this] { ZoomMinusClick(); });
    connect(zoomMinBTN, &QPushButton::clicked, this, [this] { ZoomMinClick(); });

    AlphaPanel = new QFrame(ControlPanel);
    AlphaPanel->setGeometry(50, 6, 43, 195);
    TranspLabel = new QLabel(QStringLiteral("Transp"), AlphaPanel);
    TranspLabel->setGeometry(4, 2, 33, 13);
    AlphaTrackBar = new QSlider(Qt::Vertical, AlphaPanel);
    AlphaTrackBar->setGeometry(6, 38, 29, 133);
    AlphaTrackBar->setRange(0, kAlphaSliderMax);
    AlphaTrackBar->setInvertedAppearance(true);
    AlphaTrackBar->setInvertedControls(true);
    AlphaTrackBar->setTickPosition(QSlider::TicksBothSides);
    AlphaTrackBar->setTickInterval(12);
    AlphaTrackBar->setFocusPolicy(Qt::NoFocus);
    // The slider holds the inverse of FAlpha: position = kAlphaSliderMax - FAlpha.
    AlphaTrackBar->setValue(kAlphaSliderMax - FAlpha);
    TarnspPlusBtn = smallButton(AlphaPanel, "TarnspPlusBtn", QStringLiteral("+"), 11, 20);
    TransMinusBtn = smallButton(AlphaPanel, "TransMinusBtn", QStringLiteral("-"), 11, 170);
    connect(AlphaTrackBar, &QSlider::valueChanged, this, [this](int position) { AlphaSliderChanged(position); });
    connect(TarnspPlusBtn, &QPushButton::clicked, this, [this] { AlphaPlusClick(); });
    connect(TransMinusBtn, &QPushButton::clicked, this, [this] { AlphaMinusClick(); });

    // The drawing and measuring panels over the view, below the toolbar.
    const int barHeight = toolBar->sizeHint().height();
    DrawPanel = new TDrawPanel(this, this);
    DrawPanel->move(45, barHeight - 8);
    DrawPanel->hide();
    // The drawing panel's tool choice goes straight to the mouse state, so mouse_ must exist
    // before the panel reports a change.
    DrawPanel->OnDrawModeChange = [this](TAMapDrawMode mode) { mouse_->SetDrawMode(mode); };
    // After the import every mode bit is cleared (map_mode 0), the cursor is reset and the Draw
    // button released.
    DrawPanel->OnImportGPX = [this](const QString& fileName) {
        ImportGPX(fileName, kDrawLayer);
        map_mode = 0;
        unsetCursor();
        if (DrawBTN != nullptr)
            DrawBTN->setChecked(false);
    };
    DistancePanel = new TDistancePanel(this, this);
    // Uses the left edge stored by CreateToolButton, not the button's actual geometry.
    DistancePanel->move(ToolButtonLeft(DistanceModeBTN), barHeight);
    DistancePanel->hide();
    DistancePanel->OnDistanceModeChange = [this](TDistancePanel* panel) {
        SetDistanceMode(panel->DistanceMode());
    };
    DistancePanel->OnNewDistanceObject = [this](TDistancePanel*) { StartDistanceObject(); };

    if (FAutoHideToolbar)
        toolBar->hide();
    else
        toolBar->show();
    PlaceToolBar();
}

void TMapView::PlaceToolBar()
{
    // A toolbar placed in the parent's layout is left to that layout.
    if (!toolBar || !toolBar->property("halvetornOverView").toBool())
        return;
    const int h = toolBar->sizeHint().height();
    // As the view's child it spans the view's top from (0, 0); as the parent's child it sits at
    // the view's position in the parent's coordinates.
    if (toolBar->parentWidget() == this)
        toolBar->setGeometry(0, 0, width(), h);
    else
        toolBar->setGeometry(x(), y(), width(), h);
    toolBar->raise();
}

void TMapView::ApplyButtons()
{
    // The legend button is not in this table; ShowLegendButton alone shows and hides it.
    const std::pair<QToolButton*, TAMapButton> table[] = {
        {setupBTN, mb_SetupBtn},       {ZoomModeBTN, mb_Zoom},     {DistanceModeBTN, mb_Distance},
        {DrawBTN, mb_AddObject},       {removeEventsBTN, mb_Trash}, {ZoomInBTN, mb_ZoomIn},
        {ZoomOutBTN, mb_ZoomOut},      {ZoomBestBTN, mb_ZoomMax},  {ZoomWorstBTN, mb_ZoomMin},
    };
    for (const auto& [button, flag] : table)
        ShowToolButton(button, FButtons.testFlag(flag));
}

void TMapView::SetButtons(TMapButtons b)
{
    FButtons = b;
    ApplyButtons();
}

void TMapView::SetAutoHideToolbar(bool hide)
{
    FAutoHideToolbar = hide;
    // Before the toolbar exists the flag waits for CreateToolBar.
    if (toolBar)
        toolBar->setVisible(!hide);
}

void TMapView::SetAlpha(quint8 a)
{
    FAlpha = a;
    // Blocked so that moving the slider does not run AlphaSliderChanged again; FAlpha is already
    // set.
    if (AlphaTrackBar != nullptr) {
        const QSignalBlocker quiet(AlphaTrackBar);
        AlphaTrackBar->setValue(kAlphaSliderMax - a);
    }
}

void TMapView::EnableZoomButtons()
{
    if (ms == nullptr || ZoomInBTN == nullptr)
        return;
    try {
        // A more detailed map enables both the in and best buttons, a less detailed one the out
        // and worst buttons.
        const bool in = ms->isThereZoomInMap(centerPos.latuide, centerPos.longtuide);
        const bool out = ms->isThereZoomOutMap(centerPos.latuide, centerPos.longtuide);
        ZoomInBTN->setEnabled(in);
        ZoomBestBTN->setEnabled(in);
        ZoomOutBTN->setEnabled(out);
        ZoomWorstBTN->setEnabled(out);
    } catch (...) {
        // The buttons keep their states.
    }
}

// --- the control panel -------------------------------------------------------------

void TMapView::ScaleSliderChanged(int position)
{
    // The slider zooms about the view's centre pixel, then the visible part is drawn again.
    SetScale(RoundToInt(width() / 2.0), RoundToInt(height() / 2.0), ScaleOfSliderPosition(position));
    redrawVisiblePart(false);
}

void TMapView::ZoomOneToOne()
{
    // Example: at scale 3 the animation runs down to 0.9, and the SetScale below then lands on 1.
    const TScaleAnimation a = OneToOneAnimation(Scale);
    SetAnimationScale(width() / 2, height() / 2, a.target, a.steps);
    SetScale(RoundToInt(width() / 2.0), RoundToInt(height() / 2.0), 1);
    redrawVisiblePart(false);
}

void TMapView::ZoomMaxClick()
{
    TScaleAnimation a;
    if (MaxAnimation(Scale, &a))
        SetAnimationScale(width() / 2, height() / 2, a.target, a.steps);
}

void TMapView::ZoomMinClick()
{
    TScaleAnimation a;
    if (MinAnimation(Scale, &a))
        SetAnimationScale(width() / 2, height() / 2, a.target, a.steps);
}

void TMapView::ZoomPlusClick()
{
    TScaleAnimation a;
    if (PlusAnimation(Scale, &a))
        SetAnimationScale(width() / 2, height() / 2, a.target, a.steps);
}

void TMapView::ZoomMinusClick()
{
    TScaleAnimation a;
    if (MinusAnimation(Scale, &a))
        SetAnimationScale(width() / 2, height() / 2, a.target, a.steps);
}

void TMapView::AlphaPlusClick()
{
    if (AlphaTrackBar != nullptr)
        AlphaTrackBar->setValue(AlphaSliderAfterPlus(AlphaTrackBar->value()));
}

void TMapView::AlphaMinusClick()
{
    if (AlphaTrackBar != nullptr)
        AlphaTrackBar->setValue(AlphaSliderAfterMinus(AlphaTrackBar->value()));
}

void TMapView::AlphaSliderChanged(int position)
{
    // A position outside the slider's range still gives an FAlpha inside 0..kAlphaSliderMax.
    FAlpha = quint8(std::clamp(kAlphaSliderMax - position, 0, kAlphaSliderMax));
}

// --- the legend window and the property dialogs ---------------------------------------

void TMapView::ShowLegend()
{
    // The window last opened may have been closed (and destroyed) already.
    delete LegendWnd.data();
    // Any old window is gone by now; without a map source no new one opens.
    if (ms == nullptr)
        return;
    auto* wnd = new TLegendWnd(this, map_labels);
    // Placed at the view's top right, just below the toolbar.
    wnd->move(width() - wnd->width() - 1, ToolbarHeight() + 1);
    wnd->SetMapTitle(ms->CurrentMapTitle);
    wnd->LoadLegend(ms->CurrentMapLegend);
    wnd->show();
    wnd->raise();
    LegendWnd = wnd;
}

TLegendWnd* TMapView::legendWindow() const
{
    return LegendWnd.data();
}

void TMapView::LoadLegendIntoWindow(const QString& legend)
{
    // Does nothing while no legend window is open.
    if (LegendWnd) {
        if (ms != nullptr)
            LegendWnd->SetMapTitle(ms->CurrentMapTitle);
        LegendWnd->LoadLegend(legend);
    }
}

bool TMapView::ShowPropertiesDialog(TObjectDialogKind kind, TObjectProperties& values)
{
    return EditMapObjectProperties(this, map_labels, kind, values);
}
