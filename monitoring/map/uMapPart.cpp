/*
 * Bounds-checked lookup of one image in a map set's grid.
 */
#include "monitoring/map/uMapPart.h"

std::shared_ptr<TAMap> TMapPart::getMap(int i) const
{
    if (i < 0 || i >= count())
        return nullptr;
    return files[std::size_t(i)];
}
