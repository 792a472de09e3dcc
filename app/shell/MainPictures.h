#pragma once
// The main window's pictures, drawn at run time: the magnifier beside the
// search box, the work area's background and the truck in its middle.

#include <QPixmap>
#include <QSize>

// A magnifier of the given side length, navy like the search text.
QPixmap SearchPicture(int side);

// The work area's ground: a pale map grid with a few roads.
QPixmap WorkAreaPicture(QSize size);

// A refrigerated truck seen from the side, `width` wide.
QPixmap TruckPicture(int width);
