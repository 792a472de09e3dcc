#pragma once
// The map view's toolbar buttons a host may show, and how a toolbar button
// behaves: what the view (monitoring/mapview/uMapView.h) is set up with. The toolbar's
// rules are in monitoring/mapview/MapViewToolbar.h.

#include <QFlags>

#include <cstdint>

// The buttons a host may show on the toolbar. The legend button follows the
// current map's legend instead of mb_Legend.
enum TAMapButton : std::uint16_t {
    mb_SetupBtn = 1 << 0,
    mb_Zoom = 1 << 1,
    mb_Trash = 1 << 2,
    mb_Distance = 1 << 3,
    mb_ZoomIn = 1 << 4,
    mb_ZoomOut = 1 << 5,
    mb_ZoomMax = 1 << 6,
    mb_ZoomMin = 1 << 7,
    mb_Legend = 1 << 8,
    mb_AddObject = 1 << 9,
};
Q_DECLARE_FLAGS(TMapButtons, TAMapButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMapButtons)

// What a new view shows: the clean-up and the measuring button.
inline constexpr TMapButtons kDefaultMapButtons = TMapButtons(mb_Trash) | mb_Distance;

// How a toolbar button behaves.
enum class TToolButtonStyle { tbsButton, tbsCheck, tbsSeparator };
