#pragma once
// The application's style for a tall scroll bar, drawn in bands of rows.
// The raster painter hands a fill of more than about a hundred rows that is
// not one plain colour (the style's gradients, its half-transparent edges)
// to helper threads, 64 rows each, and waits for them: on this kind of
// machine waking them costs a millisecond and more per scroll bar, many
// times the drawing. Each band is drawn whole into a picture as tall as the
// band, so no fill is taller, and the picture is laid in its place; the
// style draws the bar opaque, so the pixels are the ones it draws at once.
// A painter that scales or turns, or a screen of more than one device pixel
// to a pixel, gets the bar drawn at once.

#include "platform/widgets/PaintInBands.h"

#include <QProxyStyle>

class QScrollBar;

class BandedScrollBarStyle : public QProxyStyle {
public:
    static constexpr int kBandRows = kPaintBandRows;

    BandedScrollBarStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // Gives `bar` a style of this kind, owned by the bar.
    static void Apply(QScrollBar* bar);
};
