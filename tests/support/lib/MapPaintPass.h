#pragma once
// A paint pass for map-object tests: a white picture and a map rectangle on
// which one pixel is 1/1000 degree of longitude and 1/800 degree of latitude,
// so positions can be written as the pixels they land on.

#include "monitoring/map/MapColors.h"
#include "monitoring/map/uMapObjects.h"
#include "monitoring/map/uMapRect.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>

struct MapPaintPass {
    explicit MapPaintPass(int width = 400, int height = 300)
        : image(width, height, QImage::Format_ARGB32_Premultiplied),
          rect(43, 23, 43, 24, 42, 23, 42, 24, 1000, 800)
    {
        image.fill(Qt::white);
        painter = std::make_unique<QPainter>(&image);
    }

    // The position that lands on pixel (x, y).
    static TMapPoint At(double x, double y) { return MapPoint(43 - y / 800.0, 23 + x / 1000.0); }

    // Hands the object this pass and paints it.
    void Paint(TMapObject& object, double scale = 1)
    {
        object.SetPaint(painter.get(), 0, 0, scale, rect, rect, TPaintMethod{});
        object.Paint();
    }

    // Ends painting so the picture can be read.
    const QImage& Done()
    {
        painter.reset();
        return image;
    }

    QImage image;
    TMapRect rect;
    std::unique_ptr<QPainter> painter;
};

// Every channel within `tolerance` of the colour (alpha ignored).
inline bool NearColor(const QColor& got, const QColor& want, int tolerance = 10)
{
    return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance
        && std::abs(got.blue() - want.blue()) <= tolerance;
}

// The colour drawn over white by `color` at `alpha`.
inline QColor OverWhite(TColor color, int alpha)
{
    const QColor c = TColorToQColor(color);
    const auto mix = [alpha](int v) { return (v * alpha + 255 * (255 - alpha)) / 255; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}
