#pragma once
// The web-tile source's controls on the map view: a narrow panel with "+",
// the vertical zoom slider and "-" at the view's top-right corner, and the
// map-style buttons (map, satellite, OpenStreetMap; the relief style has
// none) with their pictures drawn at run time.

#include "monitoring/mapview/PTrackBar.h"
#include "monitoring/map/uGoogleMapStructure.h"

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QPushButton;
class QButtonGroup;

// The style buttons' pictures: 1011 the road map, 1012 the satellite view,
// 1014 OpenStreetMap; `side` pixels square. Another id gives an empty picture.
QPixmap TileStylePicture(int id, int side = 24);

// The zoom panel: it is the slider the source drives.
class TTileZoomPanel : public QFrame, public TTileZoomSlider {
    Q_OBJECT

public:
    // Panel geometry on the view: 30 px from its right edge, 10 from its top.
    static constexpr int kRightOffset = 30;
    static constexpr int kTop = 10;
    static constexpr int kWidth = 20;
    static constexpr int kHeight = 144;
    static constexpr int kButtonHeight = 22;

    TTileZoomPanel(TGoogleMapStructure& source, QWidget* view);
    ~TTileZoomPanel() override;

    void attachChangeHandler(bool attached) override { attached_ = attached; }
    void SetMin(int value) override { TrackBar->SetMin(value); }
    void SetMax(int value) override { TrackBar->SetMax(value); }
    void SetPosition(int value) override { TrackBar->SetPosition(value); }
    int Position() const override { return TrackBar->Position(); }

    QPushButton* plusButton = nullptr;
    QPushButton* minusButton = nullptr;
    TPTrackBar* TrackBar = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Step(int delta);
    void PlaceOnView();

    QPointer<TGoogleMapStructure> source_;
    bool attached_ = true;
};

// The style buttons: checkable, one down, the source's style followed.
class TTileStyleButtons : public QWidget {
    Q_OBJECT

public:
    TTileStyleButtons(TGoogleMapStructure& source, QWidget* parent);

    QToolButton* ms_BTN_MAP = nullptr;
    QToolButton* ms_BTN_SAT = nullptr;
    QToolButton* ms_BTN_OPS = nullptr;

private:
    void ShowStyle();

    QPointer<TGoogleMapStructure> source_;
};

// What the source's AddMapControls runs: the zoom panel on the view (the
// source's mapView, which must be a widget). On a map view with a toolbar it
// also puts the style buttons and a separator on the toolbar and ties the
// source to the view (its centre, re-centring, showing a map); on another
// widget the style buttons sit left of the panel.
void AddTileMapControls(TGoogleMapStructure& source);
