/*
 * Builds the web-tile source's controls on the map view: a zoom panel that registers itself as the
 * source's slider and passes slider changes back to it, and three map-style buttons whose pictures
 * TileStylePicture draws. AddTileMapControls decides where the style buttons go. On a TMapView
 * with a toolbar they go onto the toolbar, together with hooks that let the source read and move
 * the view. On any other widget they sit in a TTileStyleButtons widget beside the panel. Either
 * way a click calls the source's ChangeMapStyle, and the source's mapStyleChanged signal rechecks
 * the buttons, so they show the source's style rather than the last click.
 */
#include "monitoring/mapview/TileMapControls.h"

#include "monitoring/mapview/MapViewToolbar.h"
#include "monitoring/map/MapPictures.h"
#include "monitoring/map/uMapViewInterface.h"
#include "monitoring/mapview/uMapView.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The panel's colour: red EE, green ED, blue F3.
const QColor kPanelColour(0xEE, 0xED, 0xF3);
// The style buttons are as wide as the view's other map buttons.
constexpr int kStyleButtonWidth = 32;
// Horizontal gap in pixels between the style buttons' right edge and the zoom panel's left edge.
constexpr int kStyleButtonsGap = 4;

const TMapTexts& TextsOf(const TGoogleMapStructure& source)
{
    static const TMapTexts defaults;
    // With no view, the labels come from one static default-constructed set, so the returned
    // reference stays valid after the call.
    return source.mapView ? source.mapView->map_labels : defaults;
}

}  // namespace

QPixmap TileStylePicture(int id, int side)
{
    QPixmap picture(side, side);
    // The picture starts fully transparent, so an unknown id gives a blank square and the corners
    // outside the drawn sheet stay see-through.
    picture.fill(Qt::transparent);
    if (id != 1011 && id != 1012 && id != 1014)
        return picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    // Every style draws on the same sheet, inset 8% on each side; at the default side of 24 it
    // runs from 1.92 to 22.08 pixels.
    const QRectF sheet(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    switch (id) {
    case 1011: {
        // A road map: pale ground, a blue river, a yellow road.
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(QColor(242, 239, 233));
        p.drawRect(sheet);
        p.setPen(QPen(QColor(110, 160, 230), s * 0.1));
        p.drawLine(QPointF(s * 0.1, s * 0.3), QPointF(s * 0.9, s * 0.55));
        p.setPen(QPen(QColor(240, 190, 40), s * 0.14));
        p.drawLine(QPointF(s * 0.35, s * 0.1), QPointF(s * 0.6, s * 0.9));
        break;
    }
    case 1012: {
        // A satellite view: dark green and brown fields.
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(52, 92, 48));
        p.drawRect(sheet);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 104, 64));
        p.drawRect(QRectF(s * 0.5, s * 0.12, s * 0.38, s * 0.36));
        p.setBrush(QColor(84, 130, 70));
        p.drawRect(QRectF(s * 0.12, s * 0.55, s * 0.4, s * 0.33));
        break;
    }
    // Other ids returned early, so only 1014 reaches this case.
    default: {
        // OpenStreetMap: a white sheet with green park and grey streets.
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(Qt::white);
        p.drawRect(sheet);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 220, 160));
        p.drawEllipse(QRectF(s * 0.5, s * 0.5, s * 0.34, s * 0.34));
        p.setPen(QPen(QColor(150, 150, 150), s * 0.08));
        p.drawLine(QPointF(s * 0.1, s * 0.35), QPointF(s * 0.9, s * 0.35));
        p.drawLine(QPointF(s * 0.4, s * 0.1), QPointF(s * 0.4, s * 0.9));
        break;
    }
    }
    return picture;
}

TTileZoomPanel::TTileZoomPanel(TGoogleMapStructure& source, QWidget* view)
    : QFrame(view), source_(&source)
{
    setFrameShape(QFrame::NoFrame);
    // Filling with the panel colour makes the frame opaque over the map beneath it.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kPanelColour);
    setPalette(palette);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    const TMapTexts& texts = TextsOf(source);
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    plusButton = new QPushButton(QStringLiteral("+"), this);
    plusButton->setFixedHeight(kButtonHeight);
    plusButton->setCursor(Qt::PointingHandCursor);
    plusButton->setToolTip(texts.label_ZoomInMap);
    minusButton = new QPushButton(QStringLiteral("-"), this);
    minusButton->setFixedHeight(kButtonHeight);
    minusButton->setCursor(Qt::PointingHandCursor);
    minusButton->setToolTip(texts.label_ZoomOutMap);
    TrackBar = new TPTrackBar(this);
    TrackBar->SetOrientation(TPTrackBarOrientation::toVertical);
    TrackBar->setFocusPolicy(Qt::StrongFocus);
    TrackBar->ClickFocus = true;
    TrackBar->setCursor(Qt::PointingHandCursor);
    TrackBar->SetPosHighlight(false);
    TrackBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(plusButton);
    // Stretch 1 gives the slider all the height the two 22 px buttons leave: 144 - 44 = 100 px.
    layout->addWidget(TrackBar, 1);
    layout->addWidget(minusButton);

    connect(plusButton, &QPushButton::clicked, this, [this] { Step(+1); });
    connect(minusButton, &QPushButton::clicked, this, [this] { Step(-1); });
    // Changes reach the source only while attached_ is set, so after attachChangeHandler(false)
    // the track bar's changes are not passed back to the source. A destroyed source has left
    // source_ null and gets nothing.
    connect(TrackBar, &TPTrackBar::OnChange, this, [this] {
        if (attached_ && source_)
            source_->sliderChanged();
    });

    resize(kWidth, kHeight);
    // Watching the view's resize events keeps the panel anchored; without a view the panel stays
    // where it was first placed.
    if (view)
        view->installEventFilter(this);
    PlaceOnView();
    // From here on the source drives this panel through the TTileZoomSlider calls.
    source.setSlider(this);
}

TTileZoomPanel::~TTileZoomPanel()
{
    // The registration is cleared only if it still points here, so a newer panel the source has
    // taken since is left alone.
    if (source_ && source_->slider() == this)
        source_->setSlider(nullptr);
}

void TTileZoomPanel::Step(int delta)
{
    // The plus button gives +1 and the minus button -1, both applied to the slider's current
    // position.
    TrackBar->SetPosition(TrackBar->Position() + delta);
    // Focus moves to a visible slider, so the next key input goes to it.
    if (TrackBar->isVisible())
        TrackBar->setFocus();
}

void TTileZoomPanel::PlaceOnView()
{
    // x is the view's width less 30. In a view 800 wide the panel sits at x 770 and, being 20
    // wide, ends 10 pixels from the right edge.
    if (parentWidget())
        move(parentWidget()->width() - kRightOffset, kTop);
}

bool TTileZoomPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Anchored to the view's top and right edges.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        PlaceOnView();
    // The event is passed on, never swallowed, so the view still gets its resize.
    return QFrame::eventFilter(watched, event);
}

TTileStyleButtons::TTileStyleButtons(TGoogleMapStructure& source, QWidget* parent)
    : QWidget(parent), source_(&source)
{
    const TMapTexts& texts = TextsOf(source);
    auto layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto group = new QButtonGroup(this);
    // Exclusive: checking one button unchecks the other two.
    group->setExclusive(true);
    // make captures the layout and group by reference and is called only below, while both exist.
    // A click asks the source for the style, and the mapStyleChanged connection then rechecks the
    // buttons from the source's current style.
    auto make = [&](const QString& caption, int picture, TGMapStyle style) {
        auto button = new QToolButton(this);
        button->setCheckable(true);
        button->setToolTip(caption);
        button->setIcon(QIcon(TileStylePicture(picture)));
        button->setFixedWidth(kStyleButtonWidth);
        group->addButton(button);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, style] {
            if (source_)
                source_->ChangeMapStyle(style);
        });
        return button;
    };
    ms_BTN_MAP = make(texts.label_map_MAP, 1011, TGMapStyle::gms_Map);
    ms_BTN_SAT = make(texts.label_map_SAT, 1012, TGMapStyle::gms_Hybrid);
    ms_BTN_OPS = make(texts.label_map_OPS, 1014, TGMapStyle::gms_OpenStreet);
    connect(&source, &TGoogleMapStructure::mapStyleChanged, this, &TTileStyleButtons::ShowStyle);
    // Shows the source's current style at once, before any change signal arrives.
    ShowStyle();
}

void TTileStyleButtons::ShowStyle()
{
    // Once the source is destroyed, the buttons stay as they are.
    if (!source_)
        return;
    const TGMapStyle style = source_->mapStyle();
    ms_BTN_MAP->setChecked(style == TGMapStyle::gms_Map);
    ms_BTN_SAT->setChecked(style == TGMapStyle::gms_Hybrid);
    ms_BTN_OPS->setChecked(style == TGMapStyle::gms_OpenStreet);
}

namespace {

// The source reaches the view through these: its centre, re-centring and
// showing a map.
void ConnectToView(TGoogleMapStructure& source, TMapView& view)
{
    // Through the QPointer the hooks outlive the view: once it is gone, the centre hook returns a
    // default TMapPoint and the other two do nothing.
    QPointer<TMapView> v(&view);
    TTileViewHooks hooks;
    hooks.centre = [v] { return v ? v->CenterPos() : TMapPoint{}; };
    hooks.latLonToCenter = [v](const TMapPoint& mp) {
        if (v)
            v->LatLonToCenter(mp.latuide, mp.longtuide);
    };
    hooks.setMap = [v](const std::shared_ptr<TAMap>& map) {
        if (v)
            v->SetMap(map);
    };
    source.setViewHooks(std::move(hooks));
}

// The style buttons on the view's toolbar, then a separator; each shows
// whether its style is the source's.
void AddStyleToolButtons(TGoogleMapStructure& source, TMapView& view)
{
    // The table holds pointers into the view's labels; they are dereferenced only inside the loop
    // below.
    const TMapTexts& texts = view.map_labels;
    QPointer<TGoogleMapStructure> s(&source);
    const struct {
        const QString* caption;
        int picture;
        TGMapStyle style;
    } rows[] = {
        {&texts.label_map_MAP, 1011, TGMapStyle::gms_Map},
        {&texts.label_map_SAT, 1012, TGMapStyle::gms_Hybrid},
        {&texts.label_map_OPS, 1014, TGMapStyle::gms_OpenStreet},
    };
    for (const auto& row : rows) {
        const TGMapStyle style = row.style;
        // The button starts checked only for the source's current style. Its click handler holds
        // the source through a QPointer and does nothing once the source is gone.
        QToolButton* button = view.AddMapToolButton(
            *row.caption, TileStylePicture(row.picture, kToolPictureSide).toImage(),
            source.mapStyle() == style,
            [s, style] {
                if (s)
                    s->ChangeMapStyle(style);
            },
            TToolButtonStyle::tbsCheck);
        // A row for which the view makes no button gets no signal connection either.
        if (!button)
            continue;
        QPointer<QToolButton> b(button);
        // With the button as context, the connection ends when the button is deleted; the
        // QPointers also guard the source and button inside the call.
        QObject::connect(&source, &TGoogleMapStructure::mapStyleChanged, button, [s, b, style] {
            if (s && b)
                b->setChecked(s->mapStyle() == style);
        });
        // The toolbar buttons get the same names as the TTileStyleButtons members.
        if (style == TGMapStyle::gms_Map)
            button->setObjectName(QStringLiteral("ms_BTN_MAP"));
        else if (style == TGMapStyle::gms_Hybrid)
            button->setObjectName(QStringLiteral("ms_BTN_SAT"));
        else
            button->setObjectName(QStringLiteral("ms_BTN_OPS"));
    }
    // The separator carries a -1 picture id and an empty handler.
    view.AddMapToolButton(QStringLiteral("|"), -1, false, {}, TToolButtonStyle::tbsSeparator);
}

}  // namespace

void AddTileMapControls(TGoogleMapStructure& source)
{
    // A null view, or one that is not a widget, gets no controls.
    auto widget = dynamic_cast<QWidget*>(source.mapView);
    if (!widget)
        return;
    // The panel is a child of the view. TMapView::AddSourceControls records new children and
    // toolbar actions around this call and deletes them when the source is replaced.
    auto panel = new TTileZoomPanel(source, widget);
    panel->show();
    // Only a TMapView with a toolbar gets the view hooks. Any other widget gets the style buttons
    // as a child widget and no hooks.
    if (auto view = qobject_cast<TMapView*>(widget); view && view->controls().toolBar) {
        ConnectToView(source, *view);
        AddStyleToolButtons(source, *view);
        return;
    }
    // A view without a toolbar: the style buttons sit left of the zoom panel.
    auto buttons = new TTileStyleButtons(source, widget);
    buttons->adjustSize();
    // Three buttons 32 wide, with no spacing or margins, make the widget 96 wide. With the panel
    // at x 770, it lands at 770 - 4 - 96 = 670, level with the panel's top.
    buttons->move(panel->x() - kStyleButtonsGap - buttons->width(), TTileZoomPanel::kTop);
    buttons->show();
}
