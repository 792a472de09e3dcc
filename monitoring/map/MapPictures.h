#pragma once
// The map view's pictures, drawn at run time: the toolbar's buttons by their
// resource numbers, and the two pictures a tile folder shows in place of a
// tile ("na.png": not available, "loading.png": being fetched).

#include <QImage>

// Toolbar pictures are squares of this side.
constexpr int kToolPictureSide = 24;

// The toolbar's pictures (24 x 24, transparent ground, ARGB32 premultiplied):
// 1000 setup, 1001 zoom mode, 1003 zoom in, 1004 zoom out, 1005 most
// detailed, 1006 coarsest, 1007 measuring, 1008 drawing, 1009 clean-up and
// legend. Any other number gives a null picture.
QImage MapToolPicture(int resource);

// 256 x 256 pictures of a tile that is not available and of one being
// fetched; opaque, so the map under them does not show through.
QImage TileNotAvailablePicture();
QImage TileLoadingPicture();
