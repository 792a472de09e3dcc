#pragma once
// A map view for tests of the map engine: records every call the objects make
// on their view and answers menus and property dialogs from a script.
// Header-only: only the map suites include it.

#include "monitoring/map/uMapViewInterface.h"
#include "platform/Numbers.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class FakeMapView : public TMapViewInterface {
public:
    struct MenuCall {
        TMapMenuModel menu;
        QPoint at;
    };
    struct DialogCall {
        TObjectDialogKind kind;
        TObjectProperties shown;  // the values the dialog was filled with
    };
    // A scripted dialog answer: Cancel, or OK with the values to hand back.
    struct DialogAnswer {
        bool ok = false;
        std::optional<TObjectProperties> values;  // none: OK keeps what was shown
    };

    // What the next menus answer, in order; an empty script answers -1 (none chosen).
    std::deque<int> menuChoices;
    // What the next dialogs answer, in order; an empty script answers Cancel.
    std::deque<DialogAnswer> dialogAnswers;
    // Runs at every onIdle (may throw, to test the idle handler).
    std::function<void()> onIdleHook;

    std::vector<MenuCall> menuCalls;
    std::vector<DialogCall> dialogCalls;
    // Every other call, as "name(arguments)" texts in order.
    QStringList calls;
    std::vector<TMapObject*> deletedObjects;
    std::vector<TMapObject*> changedObjects;
    int idleCount = 0;

    int PopupObjectMenu(const TMapMenuModel& menu, QPoint at) override
    {
        menuCalls.push_back({menu, at});
        if (menuChoices.empty())
            return -1;
        const int choice = menuChoices.front();
        menuChoices.pop_front();
        return choice;
    }

    bool EditObjectProperties(TObjectDialogKind kind, TObjectProperties& values) override
    {
        dialogCalls.push_back({kind, values});
        if (dialogAnswers.empty())
            return false;
        const DialogAnswer answer = dialogAnswers.front();
        dialogAnswers.pop_front();
        if (answer.ok && answer.values)
            values = *answer.values;
        return answer.ok;
    }

    void DeleteObjectByObject(TMapObject* obj) override
    {
        deletedObjects.push_back(obj);
        calls << QStringLiteral("DeleteObjectByObject");
    }
    void DeleteObjectByName(const QString& layer, const QString& name) override
    {
        calls << QStringLiteral("DeleteObjectByName(%1,%2)").arg(layer, name);
    }
    void DeleteObjects(const QString& layer, bool must_delete) override
    {
        calls << QStringLiteral("DeleteObjects(%1,%2)").arg(layer, IntToStr(must_delete ? 1 : 0));
    }
    void OnObjectChange(TMapObject* obj) override
    {
        changedObjects.push_back(obj);
        calls << QStringLiteral("OnObjectChange");
    }
    void zoomInMap(const TMapPoint& mp) override { Zoom(QStringLiteral("zoomInMap"), mp); }
    void zoomOutMap(const TMapPoint& mp) override { Zoom(QStringLiteral("zoomOutMap"), mp); }
    void zoomMaxMap(const TMapPoint& mp) override { Zoom(QStringLiteral("zoomMaxMap"), mp); }
    void zoomMinMap(const TMapPoint& mp) override { Zoom(QStringLiteral("zoomMinMap"), mp); }
    void zoomMaxFitMap(const TMapPoint& mp) override { Zoom(QStringLiteral("zoomMaxFitMap"), mp); }
    void zoomMinFitMap(const TMapPoint& mp) override { Zoom(QStringLiteral("zoomMinFitMap"), mp); }
    void onIdle() override
    {
        ++idleCount;
        if (onIdleHook)
            onIdleHook();
    }

private:
    void Zoom(const QString& name, const TMapPoint& mp)
    {
        calls << name + QLatin1Char('(') + FloatToStrF(mp.latuide, 5) + QLatin1Char(',') + FloatToStrF(mp.longtuide, 5)
                     + QLatin1Char(')');
    }
};
