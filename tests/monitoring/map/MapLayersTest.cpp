/*
 * Exercises the layered object list that paints map objects and routes mouse events to them.
 * SpyObject records each event it gets in a shared log and answers with preset flags, and the
 * fixture adds spies to named layers, paints them into an image and waits for deferred deletions.
 * A full paint pass asks each object haveToPaint and builds visibleObjects in layer order. Later
 * passes replay that list until resetVisibleObjects is called, and events are dispatched over the
 * same list. The tests also cover deleting objects from inside a handler and by name, and painting
 * real captioned objects at their pixel.
 */
#include "monitoring/map/uMapLayers.h"

#include "tests/support/lib/MapObjectFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <functional>

namespace {

// An object that records what reaches it and answers as told.
class SpyObject : public TMapObject {
public:
    // The log is held by reference, so the list it points at must outlive every spy that writes to
    // it.
    SpyObject(QString name, QStringList& log)
        : TMapObject(nullptr, true)
        , name_(std::move(name))
        , log_(log)
    {
    }

    // Counting the calls lets the tests tell a full pass, which asks each object, from a cached
    // pass, which does not.
    bool haveToPaint() override
    {
        ++haveToPaintCalls;
        return wantsPaint;
    }
    void Paint() override
    {
        ++paints;
        // Keeps the painter that was current during Paint, so a test can compare it with ca after
        // the pass has ended.
        paintedWith = ca;
    }
    // Each handler logs "name event", runs onEvent and returns its preset answer; the three click
    // handlers all share clickAnswer.
    bool MouseDown(Qt::MouseButton, int, int) override { return Event(QStringLiteral("down"), downAnswer); }
    bool MouseUp(Qt::MouseButton, int, int) override { return Event(QStringLiteral("up"), upAnswer); }
    bool MouseMove(Qt::KeyboardModifiers, int, int) override { return Event(QStringLiteral("move"), moveAnswer); }
    bool MouseLeftClick(int, int) override { return Event(QStringLiteral("left"), clickAnswer); }
    bool MouseRightClick(int, int) override { return Event(QStringLiteral("right"), clickAnswer); }
    bool MouseDoubleClick(int, int) override { return Event(QStringLiteral("double"), clickAnswer); }
    // Answers without logging, so MouseStop leaves the event log untouched.
    bool Inside(int, int) override { return insideAnswer; }

    bool wantsPaint = true;
    bool downAnswer = false, upAnswer = false, moveAnswer = false, clickAnswer = false, insideAnswer = false;
    int haveToPaintCalls = 0;
    int paints = 0;
    QPainter* paintedWith = nullptr;
    // Optional hook, run after the event is logged, that lets a test delete objects while dispatch
    // is still going through the list.
    std::function<void()> onEvent;

private:
    // The log entry is written before onEvent runs, so an object that deletes itself still shows
    // its own event.
    bool Event(const QString& what, bool answer)
    {
        log_ << name_ + u' ' + what;
        if (onEvent)
            onEvent();
        return answer;
    }

    QString name_;
    QStringList& log_;
};

class MapLayers : public ::testing::Test {
protected:
    // The returned raw pointer is owned by the layer; it stays readable after DeleteObject only
    // until DrainRemoved lets the layers destroy removed objects.
    SpyObject* Add(TMapObjectsLayer* layer, const QString& name)
    {
        auto obj = std::make_unique<SpyObject>(name, log);
        SpyObject* raw = obj.get();
        layer->AddObject(name, std::move(obj));
        return raw;
    }
    // Paints at offset 0,0 with scale 1, default rectangles and a default paint method; a non-null
    // picture is what makes a pass run at all.
    void Paint() { layers.Paint(&image, 0, 0, 1, RoundMapRect(), RoundMapRect(), {}); }
    // Deleted objects wait in a removed list until queued events are processed, so this pumps the
    // event loop up to 100 times until that list is empty.
    void DrainRemoved()
    {
        for (int i = 0; i < 100 && layers.removedCount() > 0; ++i)
            QCoreApplication::processEvents();
    }

    // Declared before layers so that the layers, and the spies that refer to this log, are
    // destroyed first.
    QStringList log;
    TMapLayersList layers;
    QImage image = Picture(100, 100);
};

TEST_F(MapLayers, FullPassListsWhatItDrewInLayerOrder)
{
    TMapObjectsLayer* below = layers.AddLayer(QStringLiteral("below"));
    TMapObjectsLayer* above = layers.AddLayer(QStringLiteral("above"));
    SpyObject* a = Add(below, QStringLiteral("a"));
    SpyObject* skipped = Add(below, QStringLiteral("skipped"));
    SpyObject* b = Add(above, QStringLiteral("b"));
    // skipped answers false from haveToPaint, so the pass must leave it out of visibleObjects and
    // never paint it.
    skipped->wantsPaint = false;
    Paint();
    // The list runs lower layer first, so with two layers the expected order is a, then b.
    EXPECT_EQ(layers.visibleObjects.objects(), (std::vector<TMapObject*>{a, b}));
    EXPECT_EQ(a->paints, 1);
    EXPECT_EQ(skipped->paints, 0);
    EXPECT_NE(a->paintedWith, nullptr);
    // The painter is only set for the length of the pass: a had one while painting, and ca is null
    // again afterwards.
    EXPECT_EQ(a->ca, nullptr) << "the pass's painter is gone after the pass";
    EXPECT_EQ(skipped->ca, nullptr);
    // Duplicate names are kept; lookups find the first.
    SpyObject* again = Add(below, QStringLiteral("a"));
    EXPECT_EQ(below->Find(QStringLiteral("a")), a);
    // The count of 3 shows that adding a second "a" keeps both objects rather than replacing the
    // first one.
    EXPECT_EQ(below->count(), 3);
    EXPECT_NE(again, a);
}

TEST_F(MapLayers, CachedPassRepaintsWithoutAskingHaveToPaint)
{
    TMapObjectsLayer* layer = layers.AddLayer(QStringLiteral("l"));
    SpyObject* a = Add(layer, QStringLiteral("a"));
    SpyObject* b = Add(layer, QStringLiteral("b"));
    b->wantsPaint = false;
    Paint();
    // The first pass asks every object; a answers true and is painted.
    EXPECT_EQ(a->haveToPaintCalls, 1);
    Paint();
    Paint();
    // Two more passes replay the cached list: a is painted each time (3 in all) but is not asked
    // again, and b, never in the list, stays at 0.
    EXPECT_EQ(a->haveToPaintCalls, 1);
    EXPECT_EQ(a->paints, 3);
    EXPECT_EQ(b->paints, 0) << "only what the full pass drew";
    // Clearing the cache forces the next pass to ask again, so b, now willing, is drawn and the
    // list grows to 2.
    layers.resetVisibleObjects();
    b->wantsPaint = true;
    Paint();
    EXPECT_EQ(a->haveToPaintCalls, 2);
    EXPECT_EQ(b->paints, 1);
    EXPECT_EQ(layers.visibleObjects.count(), 2);
    // With a null picture nothing is painted and a's count stays at 4.
    layers.Paint(nullptr, 0, 0, 1, RoundMapRect(), RoundMapRect(), {});
    EXPECT_EQ(a->paints, 4) << "no picture, no pass";
}

TEST_F(MapLayers, HiddenLayerIsNotPaintedAndGetsNoEvents)
{
    TMapObjectsLayer* shown = layers.AddLayer(QStringLiteral("shown"));
    TMapObjectsLayer* hidden = layers.AddLayer(QStringLiteral("hidden"));
    SpyObject* a = Add(shown, QStringLiteral("a"));
    SpyObject* h = Add(hidden, QStringLiteral("h"));
    // Objects in a hidden layer are left out of the full pass, so h's true click answer can never
    // be reached.
    hidden->visible = false;
    h->clickAnswer = true;
    Paint();
    EXPECT_EQ(h->paints, 0);
    EXPECT_EQ(layers.visibleObjects.objects(), (std::vector<TMapObject*>{a}));
    // Only a is asked and it answers false, so the click reports false even though h would have
    // answered true.
    EXPECT_FALSE(layers.MouseLeftClick(5, 5));
    layers.MouseDown(Qt::LeftButton, 5, 5);
    EXPECT_EQ(log, (QStringList{QStringLiteral("a left"), QStringLiteral("a down")}));
    // The flag takes effect at the next full pass.
    hidden->visible = true;
    Paint();
    EXPECT_EQ(h->paints, 0);
    // Once the cache is cleared, the next pass includes the now visible layer and h is painted.
    layers.resetVisibleObjects();
    Paint();
    EXPECT_EQ(h->paints, 1);
}

TEST_F(MapLayers, TopmostObjectServesAClickAndTheOthersAreNotAsked)
{
    TMapObjectsLayer* layer = layers.AddLayer(QStringLiteral("l"));
    SpyObject* first = Add(layer, QStringLiteral("first"));
    SpyObject* last = Add(layer, QStringLiteral("last"));
    // Both objects answer true, so only the object asked first gets the click.
    first->clickAnswer = true;
    last->clickAnswer = true;
    Paint();
    struct Case {
        const char* name;
        std::function<bool()> click;
        const char* event;
    };
    const Case cases[] = {
        {"left", [&] { return layers.MouseLeftClick(1, 1); }, "last left"},
        {"right", [&] { return layers.MouseRightClick(1, 1); }, "last right"},
        {"double", [&] { return layers.MouseDoubleClick(1, 1); }, "last double"},
    };
    // For every click kind only "last" is logged: dispatch starts at the most recently drawn
    // object and stops at the first true answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_TRUE(c.click());
        EXPECT_EQ(log, QStringList{QString::fromLatin1(c.event)});
    }
    // With last answering false, dispatch falls through to first, which answers true; both are
    // logged, last first.
    last->clickAnswer = false;
    log.clear();
    EXPECT_TRUE(layers.MouseLeftClick(1, 1));
    EXPECT_EQ(log, (QStringList{QStringLiteral("last left"), QStringLiteral("first left")}));
    first->clickAnswer = false;
    // With every answer false the click reports false.
    EXPECT_FALSE(layers.MouseLeftClick(1, 1)) << "nobody answered";
}

TEST_F(MapLayers, DownUpAndMoveReachEveryObjectAndAnswerTheLastTrue)
{
    TMapObjectsLayer* layer = layers.AddLayer(QStringLiteral("l"));
    SpyObject* a = Add(layer, QStringLiteral("a"));
    SpyObject* b = Add(layer, QStringLiteral("b"));
    SpyObject* c = Add(layer, QStringLiteral("c"));
    Paint();
    a->downAnswer = true;
    b->downAnswer = true;
    // Down reaches all three objects in list order; the result is the last object that answered
    // true, so b wins over a.
    EXPECT_EQ(layers.MouseDown(Qt::LeftButton, 1, 1), b);
    c->upAnswer = true;
    EXPECT_EQ(layers.MouseUp(Qt::LeftButton, 1, 1), c);
    // Move reaches every object too, and with no true answer it returns null.
    EXPECT_EQ(layers.MouseMove(Qt::NoModifier, 1, 1), nullptr);
    EXPECT_EQ(log, (QStringList{QStringLiteral("a down"), QStringLiteral("b down"), QStringLiteral("c down"),
                                QStringLiteral("a up"), QStringLiteral("b up"), QStringLiteral("c up"),
                                QStringLiteral("a move"), QStringLiteral("b move"), QStringLiteral("c move")}));
    // MouseStop sets each object's mouse_here to its own Inside answer, clearing a's stale true
    // and setting b's, and here returns null.
    b->insideAnswer = true;
    a->mouse_here = true;
    EXPECT_EQ(layers.MouseStop(1, 1), nullptr);
    EXPECT_FALSE(a->mouse_here);
    EXPECT_TRUE(b->mouse_here);
}

TEST_F(MapLayers, ObjectDeletedByAHandlerIsNeitherAskedNorPaintedAgain)
{
    TMapObjectsLayer* layer = layers.AddLayer(QStringLiteral("l"));
    SpyObject* a = Add(layer, QStringLiteral("a"));
    SpyObject* b = Add(layer, QStringLiteral("b"));
    SpyObject* c = Add(layer, QStringLiteral("c"));
    Paint();
    // a removes b and then itself while the event runs through the list.
    a->onEvent = [&] {
        layers.DeleteObject(b);
        layers.DeleteObject(a);
    };
    c->downAnswer = true;
    // a deletes b and then itself while down is dispatched; b is skipped and c still gets the
    // event and answers it.
    EXPECT_EQ(layers.MouseDown(Qt::LeftButton, 1, 1), c);
    EXPECT_EQ(log, (QStringList{QStringLiteral("a down"), QStringLiteral("c down")}));
    EXPECT_EQ(layers.visibleObjects.objects(), (std::vector<TMapObject*>{c}));
    EXPECT_EQ(layer->count(), 1);
    // The deleted objects leave the layer and the cached list at once, but are held as removed
    // until the event loop runs.
    EXPECT_EQ(layers.removedCount(), 2);
    Paint();
    // c has been painted twice: once in the first pass and once from the cache, which now holds
    // only c.
    EXPECT_EQ(c->paints, 2);
    DrainRemoved();
    EXPECT_EQ(layers.removedCount(), 0);

    // A click handler that removes its own object, then the next paints.
    c->clickAnswer = true;
    // An object that removes itself inside its own click handler still makes the click report true
    // and leaves the cached list empty.
    c->onEvent = [&] { layers.DeleteObject(c); };
    EXPECT_TRUE(layers.MouseLeftClick(1, 1));
    EXPECT_TRUE(layers.visibleObjects.isEmpty());
    DrainRemoved();
    Paint();
    EXPECT_EQ(layer->count(), 0);
}

TEST_F(MapLayers, LayersAndObjectsGoByName)
{
    TMapObjectsLayer* one = layers.AddLayer(QStringLiteral("one"));
    layers.AddLayer(QStringLiteral("two"));
    SpyObject* a = Add(one, QStringLiteral("a"));
    Add(one, QStringLiteral("b"));
    Paint();
    // Layers are indexed in the order they were added, so "two" is at 1.
    EXPECT_EQ(layers.IndexOf(QStringLiteral("two")), 1);
    // Deleting by layer and object name also removes the object from the cached list.
    layers.DeleteObjectByName(QStringLiteral("one"), QStringLiteral("b"));
    EXPECT_EQ(one->count(), 1);
    EXPECT_EQ(layers.visibleObjects.objects(), (std::vector<TMapObject*>{a}));
    layers.DeleteObjects(QStringLiteral("one"));
    EXPECT_EQ(one->count(), 0);
    EXPECT_TRUE(layers.visibleObjects.isEmpty());
    layers.DeleteLayer(QStringLiteral("one"));
    EXPECT_EQ(layers.count(), 1);
    EXPECT_EQ(layers.Find(QStringLiteral("one")), nullptr);
    // An unknown layer name is ignored and leaves nothing waiting to be destroyed.
    layers.DeleteObjectByName(QStringLiteral("none"), QStringLiteral("a"));
    DrainRemoved();
    EXPECT_EQ(layers.removedCount(), 0);
}

TEST_F(MapLayers, RealObjectsPaintThroughThePassAndStayPlaced)
{
    // 1000 x 800 picture: the captioned object at its pixel, then a cached
    // flashing pass over the same list.
    QImage picture = Picture(1000, 800);
    TMapObjectsLayer* layer = layers.AddLayer(QStringLiteral("objects"));
    auto obj = std::make_unique<TLabeledMapObject>(nullptr, true);
    // On the default map rectangle this coordinate falls on the centre pixel 500,400 of the 1000 x
    // 800 picture, as the checks below expect.
    obj->SetCoord(MapPoint(42.5, 23.5));
    obj->SetCaption(QStringLiteral("Car"));
    obj->SetColor(255, 255);
    TLabeledMapObject* raw = obj.get();
    layer->AddObject(QStringLiteral("car"), std::move(obj));
    layers.Paint(&picture, 0, 0, 1, RoundMapRect(), RoundMapRect(), {});
    EXPECT_EQ(picture.pixel(500, 400), qRgb(255, 0, 0));
    // lastXY keeps the pixel the object was last drawn at.
    EXPECT_EQ(raw->lastXY(), QPoint(500, 400));
    // With main_flash set, a flashing object is left out of the picture, so the centre stays
    // white.
    TPaintMethod hidden;
    hidden.main_flash = true;
    QImage flashed = Picture(1000, 800);
    layers.Paint(&flashed, 0, 0, 1, RoundMapRect(), RoundMapRect(), hidden);
    EXPECT_EQ(flashed.pixel(500, 400), qRgb(255, 255, 255)) << "a flashing glyph hides";
    raw->flashing = false;
    // Once flashing is off, the object is drawn even under main_flash; this pass also runs from
    // the cached list.
    layers.Paint(&flashed, 0, 0, 1, RoundMapRect(), RoundMapRect(), hidden);
    EXPECT_EQ(flashed.pixel(500, 400), qRgb(255, 0, 0)) << "a steady one does not";
}

}  // namespace
