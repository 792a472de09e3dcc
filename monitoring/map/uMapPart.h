#pragma once
// One map set (one zoom level or scale): its images in the order of its grid
// and what its description file says about it.

#include "monitoring/map/uAMap.h"

#include <QString>

#include <memory>
#include <vector>

class TMapPart {
public:
    // The set's zoom level; -999 when its description gives neither zoom nor
    // scale (interpolated sets), 0 for calibrated sets.
    int zoomLevel = 0;
    // The images, row after row. Shared: a view may keep the image it shows
    // while the catalogue is rebuilt.
    std::vector<std::shared_ptr<TAMap>> files;
    // The map's scale denominator (5000 for 1:5000); 0 when not given.
    int scale = 0;
    QString title;
    QString legend;
    QString provider;
    // Grid columns (entries of the first row) and rows.
    int maxX = 0;
    int maxY = 0;
    // The rectangles were interpolated from the set's outer corners.
    bool canbechanged = false;

    void addMap(std::shared_ptr<TAMap> map) { files.push_back(std::move(map)); }
    // Image i (0-based), or none outside the list.
    std::shared_ptr<TAMap> getMap(int i) const;
    int count() const { return int(files.size()); }
};
