// Map-object texts from anywhere (stored layers, the server): every class
// name through the factory, the object read from the text, its menu section,
// written back and read again, its KML (which must stay well-formed XML),
// and the object painted and hit-tested on a small picture. A track gets the
// points the text's polygon fields hold.
#include "FuzzSupport.h"
#include "MapFuzzSupport.h"

#include "monitoring/map/MapObjectFactory.h"
#include "monitoring/map/uMapLabels.h"
#include "monitoring/map/uMapObjectText.h"
#include "monitoring/map/uMapViewInterface.h"
#include "monitoring/map/uMultiMapObjects.h"
#include "monitoring/map/uUserMapObjects.h"

#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>

#include <memory>

namespace {

const char* const kClassNames[] = {
    "TMapObject",          "TLabeledMapObject",   "TMultiMapObject", "TDistanceMapObject", "TUserObjects",
    "TUserPointMapObject", "TUserRegionMapObject", "TUserLineObject", "TUserRectObject",    "TUserCarObject",
};
constexpr std::size_t kClassCount = std::size(kClassNames);
// Points a track takes from a text at most.
constexpr int kMostTrackPoints = 2000;

void CheckKml(const QString& kml)
{
    QXmlStreamReader xml(QStringLiteral("<Placemark>") + kml + QStringLiteral("</Placemark>"));
    while (!xml.atEnd())
        xml.readNext();
    FuzzCheck(!xml.hasError());
}

void PaintAndTouch(TMapObject& object, std::uint8_t flags)
{
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const TMapRect rect = PictureRect();
    TPaintMethod method;
    method.main_flash = (flags & 0x10) != 0;
    method.ten_counter = flags;
    const double scale = (flags & 0x20) != 0 ? 2.5 : 1.0;
    for (int pass = 0; pass < 2; ++pass) {
        object.SetPaint(&painter, (flags & 0x40) != 0 ? -40 : 0, 0, scale, rect, rect, method);
        if (object.haveToPaint())
            object.Paint();
    }
    object.MouseMove(Qt::NoModifier, 50, 50);
    object.Inside(60, 40);
    object.MouseDown(Qt::LeftButton, 30, 30);
    object.MouseMove(Qt::NoModifier, 35, 20);
    object.MouseUp(Qt::LeftButton, 35, 20);
    object.MouseRightClick(20, 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static QuietView view;
    view.currentMapRect = PictureRect();
    const std::uint8_t flags = data[1];
    const QString text = FuzzText(data + 2, size - 2, (flags & 0x01) != 0);

    // The class the first byte names, or the one the text names.
    const QString className = (flags & 0x02) != 0 ? ObjectTextField(text, QStringLiteral("type"))
                                                  : QString::fromLatin1(kClassNames[data[0] % kClassCount]);
    std::unique_ptr<TMapObject> object = CreateMapObjectByType(className, &view);

    TMapMenuModel menu;
    TextToMenu(text, menu);
    FuzzCheck(menu.items.size() <= std::size_t(kMaxMenuIndex) + 1);
    CheckKml(KmlLookAt(MapPoint(StrToFloatDef(ObjectTextField(text, QStringLiteral("coord.lat")), 0), 0)));
    if (!object)
        return 0;
    FuzzCheck(object->ClassName() == className);

    object->InitFromString(view.map_labels, text);
    if (auto* region = dynamic_cast<TUserRegionMapObject*>(object.get()))
        FuzzCheck(region->objectsCount() <= text.count(u'|'));
    if (auto* track = dynamic_cast<TMultiMapObject*>(object.get())) {
        // The points of the text's polygon fields, as a track or an area.
        TUserRegionMapObject polygon(&view, true);
        polygon.InitFromString(view.map_labels, text);
        for (int i = 0; i < polygon.objectsCount() && i < kMostTrackPoints; ++i) {
            auto painter = std::make_unique<TGPSPObject>();
            painter->size = i % 7;
            painter->visible = i % 5 != 3;
            painter->fgColor = TColor(i % 3) * 0x7F;
            track->AddPoint(std::move(painter), polygon.point(i).coord);
        }
        track->mode = (flags & 0x04) != 0 ? TDistanceMode::dmPolygon : TDistanceMode::dmLine;
        track->must_paint_all = (flags & 0x08) != 0;
        track->animated = true;
        track->points_distance = data[0] % 40;
        track->selected_pnt = track->objectsCount() / 2;
    }

    const QString written = object->toString(true);
    std::unique_ptr<TMapObject> again = CreateMapObjectByType(ObjectTextField(written, QStringLiteral("type")), &view);
    FuzzCheck(again != nullptr && again->ClassName() == className);
    again->InitFromString(view.map_labels, written);
    again->toString(false);

    CheckKml(object->toKML(QString()));
    CheckKml(object->toKML(text));
    CheckKml(again->toKML(QString()));

    if ((flags & 0x80) != 0)
        PaintAndTouch(*object, flags);
    return 0;
}
