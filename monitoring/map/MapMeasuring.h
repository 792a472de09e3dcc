#pragma once
// Measuring lengths and areas on the map: the measuring objects the user
// clicks point by point in the layer "$$$_distance", their totals and the
// texts the measuring panel shows.

#include "core/base/Colors.h"
#include "core/base/Geo.h"
#include "monitoring/map/LayerObjectsText.h"
#include "monitoring/map/uMultiMapObjects.h"

#include <QString>

#include <functional>

class TMapLayersList;
class TMapViewInterface;

// The area unit chosen on the measuring panel: square kilometres and metres,
// the hectare family, or none (no area text at all).
enum class TAreaUnit { meKM, meHe, meDk };

inline constexpr QStringView kMeasuringLayer = u"$$$_distance";
inline constexpr QStringView kMeasuringObjectPrefix = u"$$$_distanceOBJ";

// Colours of measuring objects (0x00BBGGRR): the current one and its points,
// and the others.
constexpr TColor kDistanceCurrentFill = 0x00A0A0FF;
constexpr TColor kDistanceCurrentEdge = 0x000080E0;
constexpr TColor kDistanceOtherFill = 0x00A0FFA0;
constexpr TColor kDistanceOtherEdge = 0x0000E080;
// The painter of a clicked point.
constexpr int kDistancePointSize = 3;

// The text of a length (value in km) or of an area (value in thousands of
// square metres), two decimals with ".": a length above 1000 m in "km", else
// in "m"; an area by `measure`: above 1000 m² in "km²", else "m²"; or above
// 10000 m² "ha", above 1000 m² "da", above 100 m² "a", else "ca". Thresholds
// are strict. With meDk an area has no text and `current` comes back as it
// is; a length ignores the unit.
QString FormatDistanceArea(bool isArea, double value, TAreaUnit measure, const QString& current = QString());

// The measuring of one view: its measuring objects, the current one, its
// number and the panel's texts.
class TMapMeasuring {
public:
    TMapMeasuring(TMapLayersList& layers, TMapViewInterface* view);
    TMapMeasuring(const TMapMeasuring&) = delete;
    TMapMeasuring& operator=(const TMapMeasuring&) = delete;

    // A new current object: one with at most one point is taken out and its
    // number used again, else the number rises. The object is protected, in
    // the current colours and the current mode.
    void StartDistanceObject();
    // Appends a point to the current object (none: nothing).
    void AddDistancePoint(const TMapPoint& p);
    // The lengths and areas of every measuring object: each object's last
    // point shows its length, its caption its area; the panel's texts the
    // totals. Nothing without a current object or without the layer.
    void UpdateDistanceTotals();
    // Switching measuring off: the objects numbered 0..counter are removed,
    // the counter becomes 0 and no object is current.
    void StopMeasuring();
    // Stores the mode; with a current object every measuring object takes
    // it and the totals are renewed.
    void SetDistanceMode(TDistanceMode mode);
    TDistanceMode DistanceMode() const { return mode_; }

    // The current object, none when it has gone (deleted by anyone).
    TDistanceMapObject* Current() const;
    // Makes an object of the measuring layer the current one (none: no
    // current object).
    void SetCurrent(TDistanceMapObject* obj) { current_ = obj; }
    int distanceObjCounter = 1;
    // The panel's unit and texts; OnTotals fires when the texts were renewed.
    TAreaUnit measure = TAreaUnit::meKM;
    QString distanceText;
    QString areaText;
    std::function<void()> OnTotals;
    // Where new objects go (the view's AddObject); straight into the layers
    // without one.
    TAddMapObject add;

private:
    TMapLayersList& layers_;
    TMapViewInterface* view_;
    TDistanceMapObject* current_ = nullptr;
    TDistanceMode mode_ = TDistanceMode::dmLine;
};
