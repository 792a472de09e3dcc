#pragma once
// The demo fleet's route as the tests of the trip report use it: the route
// "База" with a point object around the depot ("Склад") and one around the
// shop ("Магазин"), reaching 0.01° of latitude and 0.0136° of longitude
// either side of their centres, the administrator's departure and arrival
// places that name them, and the two chambers' thermometer codes.

#include <QString>

namespace demo_trip {

constexpr double kDepotLat = 42.652, kDepotLon = 23.326;
constexpr double kShopLat = 42.15, kShopLon = 24.75;
constexpr double kPlaceHalfLat = 0.01, kPlaceHalfLon = 0.0136;
inline const QString kRouteList = QStringLiteral(
    "1\t2\tБаза\t0\t200\t0::11|PNT|42.652|23.326|0.0136|0.01|Склад|0|200|0\t"
    "12|PNT|42.15|24.75|0.0136|0.01|Магазин|0|200|0\r\n");
inline const QString kDepot = QStringLiteral("База|Склад");
inline const QString kShop = QStringLiteral("База|Магазин");
constexpr int kThermometer1 = 0x1A05;
constexpr int kThermometer2 = 0x3C05;

}  // namespace demo_trip
