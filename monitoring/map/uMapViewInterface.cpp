/*
 * Provides the view's default callbacks, which do nothing, and the idle handler that serves
 * registered views. A view and its handler point at each other. addMap sets the view's
 * idleHandler_, and removeMap clears it once no entry of that view remains. Each destructor
 * unhooks the other side. WantIdle arms the handler's zero-interval single-shot timer, whose
 * timeout runs Idle: each view still listed then gets onIdle.
 */
#include "monitoring/map/uMapViewInterface.h"

#include "platform/Clock.h"
#include "platform/DelphiFormat.h"

#include <algorithm>

TMapViewInterface::TMapViewInterface() = default;

TMapViewInterface::~TMapViewInterface()
{
    // A view that goes away while registered must not be served again.
    if (idleHandler_ != nullptr)
        idleHandler_->removeMap(this);
}

// The object operations and zoom steps below ignore their arguments; a view that needs them
// overrides them.
void TMapViewInterface::DeleteObjectByObject(TMapObject* obj)
{
    Q_UNUSED(obj);
}

void TMapViewInterface::DeleteObjectByName(const QString& layer, const QString& name)
{
    Q_UNUSED(layer);
    Q_UNUSED(name);
}

void TMapViewInterface::DeleteObjects(const QString& layer, bool must_delete)
{
    Q_UNUSED(layer);
    Q_UNUSED(must_delete);
}

void TMapViewInterface::OnObjectChange(TMapObject* obj)
{
    Q_UNUSED(obj);
}

void TMapViewInterface::zoomInMap(const TMapPoint& mp)
{
    Q_UNUSED(mp);
}

void TMapViewInterface::zoomOutMap(const TMapPoint& mp)
{
    Q_UNUSED(mp);
}

void TMapViewInterface::zoomMaxMap(const TMapPoint& mp)
{
    Q_UNUSED(mp);
}

void TMapViewInterface::zoomMinMap(const TMapPoint& mp)
{
    Q_UNUSED(mp);
}

void TMapViewInterface::zoomMaxFitMap(const TMapPoint& mp)
{
    Q_UNUSED(mp);
}

void TMapViewInterface::zoomMinFitMap(const TMapPoint& mp)
{
    Q_UNUSED(mp);
}

void TMapViewInterface::onIdle() {}

void TMapViewInterface::WantIdle()
{
    if (idleHandler_ != nullptr)
        idleHandler_->RequestIdle();
}

TMainIdleHandler::TMainIdleHandler()
{
    // With a single shot and a zero interval, the timeout comes once the event loop is free, and
    // every request made before then shares that one pass.
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Idle(); });
}

TMainIdleHandler::~TMainIdleHandler()
{
    for (Entry& entry : myObjects)
        if (entry.view->idleHandler_ == this)
            entry.view->idleHandler_ = nullptr;
}

void TMainIdleHandler::addMap(TMapViewInterface* m)
{
    if (m == nullptr)
        return;
    // A view belongs to one handler at a time, so one registered elsewhere leaves that handler
    // before joining this one.
    if (m->idleHandler_ != nullptr && m->idleHandler_ != this)
        m->idleHandler_->removeMap(m);
    static const TDateNames names;
    myObjects.push_back({FormatDateTime(QStringLiteral("hh:nn:ss"), Now(), names), m});
    m->idleHandler_ = this;
}

void TMainIdleHandler::removeMap(TMapViewInterface* m)
{
    const auto it = std::find_if(myObjects.begin(), myObjects.end(),
                                 [m](const Entry& entry) { return entry.view == m; });
    if (it == myObjects.end())
        return;
    myObjects.erase(it);
    // Adding a view to the same handler twice lists it twice; it keeps its handler pointer while
    // any entry of it is left.
    const bool stillListed = std::any_of(myObjects.begin(), myObjects.end(),
                                         [m](const Entry& entry) { return entry.view == m; });
    if (!stillListed && m->idleHandler_ == this)
        m->idleHandler_ = nullptr;
}

void TMainIdleHandler::Idle()
{
    // A view may leave (or destroy itself) while served: serve a copy of the
    // list and skip views that are gone by their turn.
    std::vector<TMapViewInterface*> views;
    views.reserve(myObjects.size());
    for (const Entry& entry : myObjects)
        views.push_back(entry.view);
    for (TMapViewInterface* view : views) {
        const bool listed = std::any_of(myObjects.begin(), myObjects.end(),
                                        [view](const Entry& entry) { return entry.view == view; });
        if (!listed)
            continue;
        try {
            view->onIdle();
        } catch (...) {
            // One view's failure does not keep the others from their repaint.
        }
    }
}

void TMainIdleHandler::RequestIdle()
{
    // A single-shot timer is stopped before its timeout runs, so a request made during Idle arms a
    // further pass.
    if (!timer_.isActive())
        timer_.start();
}
