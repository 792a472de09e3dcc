#pragma once
// Drawing in bands of rows. Qt's raster painter hands a figure taller than
// about a hundred rows that is not one plain colour (a half-transparent or
// smoothed line, a gradient) to helper threads, 64 rows each, and waits for
// them: on this kind of machine waking them costs many times the drawing (a
// full work area's grid of thin half-transparent lines: 14 ms at once, under
// 1 ms in bands). Clipped to a band, no figure is taller.
//
// Clipping changes no pixel of a fill, a gradient or a line along the rows
// or the columns: their pixels are the ones drawn at once. A slanted
// smoothed line may differ by a shade where two bands meet, and a wide or
// dashed path is stroked again for every band, which costs more than the
// threads: draw those at once.

#include <QRect>
#include <functional>

class QPainter;

// Rows of one band: no more than the painter keeps to itself.
inline constexpr int kPaintBandRows = 64;

// Calls `draw` once for every band of `area`, from the top, with `painter`
// clipped to the band (within any clip it had); the painter's state is
// restored after each.
void PaintInBands(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& draw);
