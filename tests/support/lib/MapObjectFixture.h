#pragma once
// What the map-object suites share: a picture to paint on, one paint pass of
// an object, a map rectangle with round numbers, and a fake view that also
// owns layers (removing through it removes from them) and answers the menu's
// zoom questions. Header-only: only the map suites include it.

#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uMapObjects.h"
#include "monitoring/map/uAMap.h"
#include "monitoring/map/uMapRect.h"
#include "monitoring/map/uMapStructure.h"
#include "tests/support/lib/FakeMapView.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <memory>

// 1000 x 800 pixels over latitudes 43..42 and longitudes 23..24: (42.5, 23.5)
// is the pixel (500, 400).
inline TMapRect RoundMapRect()
{
    return TMapRect(43, 23, 43, 24, 42, 23, 42, 24, 1000, 800);
}

inline QImage Picture(int width, int height, QColor fill = Qt::white)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// One pass of one object over `image`, as a layer runs it.
inline void PaintOnce(TMapObject& obj, QImage& image, const TMapRect& rect = RoundMapRect(), double scale = 1,
                      int mapX = 0, int mapY = 0, TPaintMethod method = {})
{
    QPainter painter(&image);
    obj.SetPaint(&painter, mapX, mapY, scale, rect, rect, method);
    obj.Paint();
    obj.ca = nullptr;
}

// A catalogue without parts that answers the zoom lookups as told.
class ZoomingCatalogue : public TMapStructure {
public:
    bool zoomIn = false;
    bool zoomOut = false;

    std::shared_ptr<TAMap> getZoomInMap(double, double) override { return Answer(zoomIn); }
    std::shared_ptr<TAMap> getZoomOutMap(double, double) override { return Answer(zoomOut); }

private:
    static std::shared_ptr<TAMap> Answer(bool there)
    {
        return there ? std::make_shared<TAMap>(QStringLiteral("map.jpg"), RoundMapRect()) : nullptr;
    }
};

// A fake view with layers and a catalogue: removing through it removes from
// the layers.
class LayeredFakeView : public FakeMapView {
public:
    LayeredFakeView() { ms = &catalogue; }
    ~LayeredFakeView() override { ms = nullptr; }

    TMapLayersList layers;
    ZoomingCatalogue catalogue;

    void DeleteObjectByObject(TMapObject* obj) override
    {
        FakeMapView::DeleteObjectByObject(obj);
        layers.DeleteObject(obj);
    }
};
