// Layer texts from anywhere (the server, a host): records read into a view's
// layers, which must hold exactly what the reader reports, survive being
// written and read again with the same layers, names and classes, and paint.
#include "FuzzSupport.h"
#include "MapFuzzSupport.h"

#include "monitoring/map/LayerObjectsText.h"
#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uMapViewInterface.h"

#include <QImage>

namespace {

// Layer name, object name and class of every object, in order.
QStringList Contents(const TMapLayersList& layers)
{
    QStringList out;
    for (int l = 0; l < layers.count(); ++l)
        for (int o = 0; o < layers.layer(l)->count(); ++o)
            out << layers.name(l) + QLatin1Char('/') + layers.layer(l)->name(o) + QLatin1Char('/')
                       + layers.layer(l)->object(o)->ClassName();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static QuietView view;
    view.currentMapRect = PictureRect();
    const std::uint8_t flags = data[0];
    const QString text = FuzzText(data + 1, size - 1, (flags & 0x01) != 0);
    const QString layer = (flags & 0x02) != 0 ? QStringLiteral("Given") : QString();

    TMapLayersList layers;
    const bool added = StringToLayerObjects(layers, &view, layer, text, (flags & 0x04) != 0);
    const QStringList contents = Contents(layers);
    FuzzCheck(added == !contents.isEmpty());
    for (int l = 0; l < layers.count(); ++l) {
        FuzzCheck(!layers.name(l).isEmpty());
        FuzzCheck(layer.isEmpty() || layers.name(l) == layer);
    }

    // Each layer written and read again under its own name.
    TMapLayersList again;
    for (int l = 0; l < layers.count(); ++l)
        StringToLayerObjects(again, &view, QString(), LayerObjectsToString(layers, layers.name(l)), false);
    FuzzCheck(Contents(again) == contents);

    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    const TMapRect rect = PictureRect();
    layers.Paint(&picture, 0, 0, (flags & 0x08) != 0 ? 2.5 : 1.0, rect, rect, TPaintMethod());
    layers.MouseLeftClick(40, 40);
    layers.DeleteObjects(layers.count() > 0 ? layers.name(0) : QString());
    layers.DestroyRemoved();
    return 0;
}
