#pragma once
// Fanning out the captions of map objects that lie close together, so that a
// crowd of objects at one place shows every caption.

#include <QString>

#include <vector>

class TLabeledMapObject;
class TMapLayersList;

// For every coordinate not met before (compared as the texts of its numbers),
// each object within 0.5 degrees of it on both axes (strictly) takes the next
// angle a, 0.25 radians apart, on a fan of radius R = 80 + 6 * round(|2 - a|):
// its caption offset becomes (round(sin a * R), round(cos a * R)), a negative
// component made half as large again. Later coordinates redo their
// neighbours.
void ReorderObjects_Circle(const std::vector<TLabeledMapObject*>& tempObjects);
// The captioned objects of the named layer, or of every layer in order for an
// empty name, through ReorderObjects_Circle.
void ReorderObjects(const TMapLayersList& layers, const QString& layer);
