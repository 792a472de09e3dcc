#pragma once
// Map objects made from the class name a stored object text carries ("type=").

#include <QString>

#include <memory>

class TMapObject;
class TMapViewInterface;

// A new object of a stored class name, with `view` and flstate true: the base
// and labelled objects, tracks and areas, the measuring line and the
// user-drawn shapes. None for any other name (letter case counts), so a
// vehicle ("TUserCarObject") or a damaged name never makes an object.
std::unique_ptr<TMapObject> CreateMapObjectByType(const QString& className, TMapViewInterface* view);
