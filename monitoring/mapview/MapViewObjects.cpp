// The map view's objects: adding them to their layers, removing them (each
// object asked first whether it may go, protected ones kept unless they
// must), finding them by layer and name, and their menus and property
// dialogs, which a host may answer through the view's hooks. The objects
// themselves and their layers are the map engine's (monitoring/map/).

#include "monitoring/mapview/uMapView.h"

#include "monitoring/mapview/MapViewMouse.h"
#include "monitoring/map/uUserMapObjects.h"

#include <QMenu>

#include <algorithm>

// --- objects ------------------------------------------------------------------

TMapObject* TMapView::AddObject(const QString& layer, const QString& name, std::unique_ptr<TMapObject> obj)
{
    // A null object adds nothing, fires no event and answers null.
    if (!obj)
        return nullptr;
    // The name is set on the object before the layer takes it; an unknown layer is created.
    obj->obj_name = name;
    TMapObjectsLayer* l = obj_layers.Find(layer);
    if (l == nullptr)
        l = obj_layers.AddLayer(layer);
    TMapObject* added = l->AddObject(name, std::move(obj));
    // Rebuilt so that the new object can be shown at once.
    obj_layers.resetVisibleObjects();
    if (events.OnAddObject)
        events.OnAddObject(added);
    AskRepaint();
    return added;
}

void TMapView::OnDeleteObject(const QString& layer, const QString& name, TMapObject* ob, bool& canDelete)
{
    Q_UNUSED(layer);
    Q_UNUSED(name);
    // The default rule lets only objects marked can_be_removed go; the layer and name are not
    // looked at.
    canDelete = ob != nullptr && ob->can_be_removed;
}

void TMapView::DeleteObjectByIndex(int la, int ob, bool have_to_reset, bool must_remove)
{
    // Indices out of range do nothing.
    if (la < 0 || la >= obj_layers.count())
        return;
    TMapObjectsLayer* l = obj_layers.layer(la);
    if (ob < 0 || ob >= l->count())
        return;
    TMapObject* o = l->object(ob);
    bool canDelete = false;
    OnDeleteObject(obj_layers.name(la), l->name(ob), o, canDelete);
    // must_remove overrides a refusal; without it a protected object stays and no event fires.
    if (!canDelete && !must_remove)
        return;
    // The event handler and ForgetObject run while the object is still alive, so the mouse drops
    // any drag, measuring or drawing pointer to it before it goes.
    if (events.OnRemoveObject)
        events.OnRemoveObject(o);
    ForgetObject(o);
    // Removed now, destroyed once the event loop is back: the caller may be
    // the object's own handler.
    obj_layers.DeleteObject(o);
    if (have_to_reset)
        obj_layers.resetVisibleObjects();
    AskRepaint();
}

void TMapView::ForgetObject(const TMapObject* o)
{
    if (mouse_ != nullptr)
        mouse_->ForgetObject(o);
}

void TMapView::DeleteObjectByObject(TMapObject* obj)
{
    try {
        // Every layer is checked, each with at most one index; protected objects stay, and
        // exceptions end the search silently.
        for (int la = 0; la < obj_layers.count(); ++la) {
            const int ob = obj_layers.layer(la)->IndexOfObject(obj);
            if (ob >= 0)
                DeleteObjectByIndex(la, ob, true, false);
        }
    } catch (...) {
    }
}

void TMapView::DeleteObjectByName(const QString& layer, const QString& name)
{
    try {
        for (int la = 0; la < obj_layers.count(); ++la) {
            // An empty layer name searches every layer.
            if (!layer.isEmpty() && obj_layers.name(la) != layer)
                continue;
            const int ob = obj_layers.layer(la)->IndexOf(name);
            if (ob >= 0)
                DeleteObjectByIndex(la, ob, true, false);
        }
    } catch (...) {
    }
}

// must_delete takes effect only with a named layer; with an empty one protected objects stay, as
// with the toolbar's trash button.
void TMapView::DeleteObjects(const QString& layer, bool must_delete)
{
    try {
        for (int la = 0; la < obj_layers.count(); ++la) {
            if (!layer.isEmpty() && obj_layers.name(la) != layer)
                continue;
            // From the last object down, so a protected object that stays
            // does not shift the ones still to be asked.
            for (int ob = obj_layers.layer(la)->count() - 1; ob >= 0; --ob)
                DeleteObjectByIndex(la, ob, false, !layer.isEmpty() && must_delete);
        }
    } catch (...) {
    }
    // Rebuilt once here, since the single deletions above were told not to.
    obj_layers.resetVisibleObjects();
}

void TMapView::ClearAllObjects()
{
    for (int la = 0; la < obj_layers.count(); ++la) {
        TMapObjectsLayer* l = obj_layers.layer(la);
        for (int ob = l->count() - 1; ob >= 0; --ob) {
            // Every object is marked removable and removal is forced, so even protected objects
            // go.
            l->object(ob)->can_be_removed = true;
            DeleteObjectByIndex(la, ob, false, true);
        }
    }
    obj_layers.resetVisibleObjects();
}

void TMapView::OnObjectChange(TMapObject* obj)
{
    if (events.OnChangeObject)
        events.OnChangeObject(obj);
    AskRepaint();
}

TMapObject* TMapView::GetObjectByName(const QString& layer, const QString& name) const
{
    // With a layer name only that layer is searched; an empty name searches the layers in order
    // and answers the first match.
    if (!layer.isEmpty()) {
        const TMapObjectsLayer* l = obj_layers.Find(layer);
        return l != nullptr ? l->Find(name) : nullptr;
    }
    for (int la = 0; la < obj_layers.count(); ++la)
        if (TMapObject* o = obj_layers.layer(la)->Find(name))
            return o;
    return nullptr;
}

TMapObject* TMapView::GetFirstObject(const QString& layer) const
{
    // For a named layer with no objects the answer is null; with an empty name it is the first
    // object of the first non-empty layer.
    for (int la = 0; la < obj_layers.count(); ++la) {
        if (!layer.isEmpty() && obj_layers.name(la) != layer)
            continue;
        if (obj_layers.layer(la)->count() > 0)
            return obj_layers.layer(la)->object(0);
        if (!layer.isEmpty())
            return nullptr;
    }
    return nullptr;
}

TMapObjectsLayer* TMapView::GetLayer(const QString& layer) const
{
    return obj_layers.Find(layer);
}

void TMapView::SetLayerCaption(const QString& layer, const QString& newcapt)
{
    if (TMapObjectsLayer* l = obj_layers.Find(layer))
        l->Caption = newcapt;
}

void TMapView::UpdateObject(const QString& layer, const QString& name, TMapObject* obj)
{
    // The arguments are ignored; only the visible objects are rebuilt and the view repainted.
    Q_UNUSED(layer);
    Q_UNUSED(name);
    Q_UNUSED(obj);
    obj_layers.resetVisibleObjects();
    AskRepaint();
}

int TMapView::PopupObjectMenu(const TMapMenuModel& menu, QPoint at)
{
    // A host's hook replaces the built-in menu, and its answer is returned as it is.
    if (events.popupMenuHook)
        return events.popupMenuHook(menu, at);
    QMenu popup(this);
    std::vector<QAction*> actions;
    for (const TMapMenuItem& item : menu.items) {
        // Separators take an entry too, so an action's position matches its index in menu.items.
        QAction* action = item.IsSeparator() ? popup.addSeparator() : popup.addAction(item.caption);
        action->setObjectName(item.action);  // the handler it runs
        action->setEnabled(item.enabled);
        action->setVisible(item.visible);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        actions.push_back(action);
    }
    // Blocks until an item is chosen or the menu is dismissed; the answer is the chosen item's
    // index in menu.items, -1 when none.
    const QAction* chosen = popup.exec(mapToGlobal(at));
    const auto it = std::find(actions.begin(), actions.end(), chosen);
    return chosen != nullptr && it != actions.end() ? int(it - actions.begin()) : -1;
}

bool TMapView::EditObjectProperties(TObjectDialogKind kind, TObjectProperties& values)
{
    // A host's hook replaces the built-in dialog, and its answer is returned as it is.
    if (events.editPropertiesHook)
        return events.editPropertiesHook(kind, values);
    return ShowPropertiesDialog(kind, values);
}
