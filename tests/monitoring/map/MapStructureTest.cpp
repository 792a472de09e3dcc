/*
 * Tests the catalogue that walks a root folder of map sets on a background reader and publishes
 * one part per set. Each test builds folders with MapSetFixture, calls init (checked to return 1
 * once a part is found, -1 when none can be, -2 when its waits run out), then ReadAll for the
 * whole scan, and inspects maps(), readerErrors() and the debug logs. FakeClockWaiter replaces the
 * waiting so the limits can be counted without sleeping. A reader folder hook, called on the
 * reader for each folder, lets a test hold, count or fail the reader at a chosen point.
 */
#include "monitoring/map/uMapStructure.h"

#include "monitoring/map/MapSetTexts.h"

#include "tests/support/lib/MapSetFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// A waiter that does not wait out its periods: each wait moves a clock of
// its own by its period, so the limits are reached at once. Its first wait
// can be held until the reader has got somewhere (the lock let go meanwhile,
// as a real wait does).
class FakeClockWaiter : public TMapWaiter {
public:
    // The condition variable and predicate are ignored, so no call ends early: each one counts as
    // a full period, which makes the number of waits before a limit exact.
    void wait(std::condition_variable&, std::unique_lock<std::mutex>& lock, std::chrono::milliseconds period,
              const std::function<bool()>&) override
    {
        // Only the first wait is held, and only when a future was given; the mutex is released
        // meanwhile so another thread needing it is not blocked for the whole hold.
        if (waits == 0 && firstWaitUntil.valid()) {
            lock.unlock();
            firstWaitUntil.wait();
            lock.lock();
        }
        // Each call adds its own period, e.g. 51 calls of 200 ms give 10200 ms.
        elapsed += period;
        ++waits;
    }
    std::chrono::milliseconds elapsed{0};
    int waits = 0;
    // Left default (not valid), no wait is held; once its promise is set, later held waits pass at
    // once.
    std::shared_future<void> firstWaitUntil;
};

// A catalogue whose reader starts at once.
std::unique_ptr<TMapStructure> Catalogue()
{
    auto ms = std::make_unique<TMapStructure>();
    ms->setReaderStartDelay(0ms);
    return ms;
}

// Keeps the order of maps(), which the tests use to check walk order and publication order.
QStringList Titles(TMapStructure& ms)
{
    QStringList titles;
    for (const auto& part : ms.maps())
        titles << part->title;
    return titles;
}

// Two images in a row from the top-left corner 43/23, each one degree square: the second spans
// longitude 24 to 25 and latitude 43 to 42, and the grid is 2 by 1.
TEST(MapCatalogue, CalibratedSetReadsEachImagesCorners)
{
    MapSetFixture sets;
    sets.PutCalibratedRow(QStringLiteral("city"), {QStringLiteral("title=City"), QStringLiteral("scale=5000")},
                          {{QStringLiteral("a.jpg.j"), Qt::red}, {QStringLiteral("b.jpg.j"), Qt::blue}},
                          MapCorner{43, 23});
    auto ms = Catalogue();
    ASSERT_EQ(ms->init(sets.Root(), false), 1);
    ASSERT_EQ(ms->ReadAll(false), 1);
    ASSERT_EQ(ms->maps().size(), 1u);
    const TMapPart& part = *ms->maps()[0];
    EXPECT_EQ(part.title, QStringLiteral("City"));
    EXPECT_EQ(part.scale, 5000);
    EXPECT_EQ(part.zoomLevel, 0);
    EXPECT_EQ(part.maxX, 2);
    EXPECT_EQ(part.maxY, 1);
    EXPECT_FALSE(part.canbechanged);
    ASSERT_EQ(part.count(), 2);
    // Names are listed with a ".j" suffix; the image path is the name with that suffix removed.
    EXPECT_EQ(part.files[0]->filen, sets.PathOf(QStringLiteral("city/a.jpg")));
    EXPECT_EQ(part.files[1]->filen, sets.PathOf(QStringLiteral("city/b.jpg")));
    const TMapRect& b = part.files[1]->rect;
    EXPECT_EQ(b.tl_lat, 43);
    EXPECT_EQ(b.tl_lon, 24);
    EXPECT_EQ(b.tr_lon, 25);
    EXPECT_EQ(b.bl_lat, 42);
    EXPECT_EQ(b.br_lat, 42);
    EXPECT_EQ(b.br_lon, 25);
    EXPECT_EQ(ms->root_folder, sets.Root());
}

// Only corners and a file list: the span 23 to 25 is split evenly, so a.jpg covers 23 to 24 and
// b.jpg 24 to 25, both from 43 down to 42. init alone is enough here; no ReadAll is needed.
TEST(MapCatalogue, CornerSetIsSharedOutWithoutReadingCalibrationFiles)
{
    MapSetFixture sets;
    sets.PutDescription(QStringLiteral("c"), {QStringLiteral("title=City"), QStringLiteral("tl=43/23"),
                                              QStringLiteral("br=42/25"), QStringLiteral("files=a.jpg.j,b.jpg.j")});
    // A calibration file that would move the first image if it were read.
    sets.PutCalibration(QStringLiteral("c"), QStringLiteral("a.jpg.j"),
                        CalibrationLines(QStringLiteral("decimal"), {10, 10}, {9, 11}));
    auto ms = Catalogue();
    ASSERT_EQ(ms->init(sets.Root(), false), 1);
    ASSERT_EQ(ms->maps().size(), 1u);
    const TMapPart& part = *ms->maps()[0];
    // Sets placed from corners are marked changeable and carry kNoZoom, unlike calibrated ones
    // (false and zoom 0).
    EXPECT_TRUE(part.canbechanged);
    EXPECT_EQ(part.zoomLevel, kNoZoom);
    ASSERT_EQ(part.count(), 2);
    EXPECT_EQ(part.files[0]->rect.tl_lat, 43);
    EXPECT_EQ(part.files[0]->rect.tl_lon, 23);
    EXPECT_EQ(part.files[0]->rect.br_lon, 24);
    EXPECT_EQ(part.files[1]->rect.tl_lon, 24);
    EXPECT_EQ(part.files[1]->rect.br_lon, 25);
    EXPECT_EQ(part.files[1]->rect.br_lat, 42);
}

// The same title, scale and corner are written in four text forms; every form must read to
// identical values. With corner 23.25 and size 1.0 the right edge is 24.25.
TEST(MapCatalogue, TextFilesInEveryEncodingAndLineEnd)
{
    const QString title = QStringLiteral("Карта на София");
    struct Case {
        const char* name;
        MapTextForm form;
    };
    const Case cases[] = {
        {"UTF-8", {}},
        {"UTF-8 with BOM and CR LF", {MapTextForm::Utf8Bom, true, true}},
        {"UTF-16LE with BOM, no final line end", {MapTextForm::Utf16LeBom, false, false}},
        {"Windows-1251 with CR LF, no final line end", {MapTextForm::Windows1251, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapSetFixture sets;
        sets.PutCalibratedRow(QStringLiteral("s"), {QStringLiteral("title=") + title, QStringLiteral("scale=2500")},
                              {{QStringLiteral("a.png.j"), Qt::green}}, MapCorner{42.5, 23.25}, 1.0, c.form);
        auto ms = Catalogue();
        ASSERT_EQ(ms->init(sets.Root(), false), 1);
        const TMapPart& part = *ms->maps()[0];
        EXPECT_EQ(part.title, title);
        EXPECT_EQ(part.scale, 2500);
        ASSERT_EQ(part.count(), 1);
        EXPECT_EQ(part.files[0]->filen, sets.PathOf(QStringLiteral("s/a.png")));
        EXPECT_EQ(part.files[0]->rect.tl_lat, 42.5);
        EXPECT_EQ(part.files[0]->rect.br_lon, 24.25);
    }
}

// Expected order: root first, each folder before its subfolders, siblings in case-insensitive name
// order with "A" ahead of "a" and "b" ahead of "B2". Folders holding no set, such as empty/deeper
// or a/x, add no part.
TEST(MapCatalogue, FoldersAreWalkedDepthFirstInNameOrder)
{
    MapSetFixture sets;
    for (const char* folder : {"", "b", "a", "A", "A/sub", "B2", "a/x/y"})
        sets.PutDescription(QString::fromLatin1(folder),
                            {QStringLiteral("title=") + (*folder ? QString::fromLatin1(folder) : QStringLiteral("root")),
                             QStringLiteral("tl=1/1"), QStringLiteral("br=0/2"), QStringLiteral("files=i.png.j")});
    sets.Folder(QStringLiteral("empty/deeper"));
    auto ms = Catalogue();
    ASSERT_EQ(ms->init(sets.Root(), false), 1);
    ASSERT_EQ(ms->ReadAll(false), 1);
    EXPECT_EQ(Titles(*ms), (QStringList{"root", "A", "A/sub", "a", "a/x/y", "b", "B2"}));
}

// The description is named MAP.J, and its list uses a backslash and upper case where the files on
// disk are lower case; the paths handed out are the ones on disk.
TEST(MapCatalogue, NamesAreFoundInAnyLetterCaseAndWithEitherSeparator)
{
    MapSetFixture sets;
    sets.PutText(QStringLiteral("set/MAP.J"), {QStringLiteral("title=T"), QStringLiteral("files=Sub\\A.JPG.j,sub/b.png.j"),
                                               QStringLiteral("legend=./doc\\legend.html")});
    sets.PutCalibration(QStringLiteral("set/sub"), QStringLiteral("a.jpg.j"),
                        CalibrationLines(QStringLiteral("decimal"), {43, 23}, {42, 24}));
    sets.PutImage(QStringLiteral("set/sub/a.jpg"), Qt::red);
    sets.PutCalibration(QStringLiteral("set/sub"), QStringLiteral("b.png.j"),
                        CalibrationLines(std::nullopt, {43.30, 24}, {42, 25}));
    auto ms = Catalogue();
    ASSERT_EQ(ms->init(sets.Root(), false), 1);
    const TMapPart& part = *ms->maps()[0];
    ASSERT_EQ(part.count(), 2);
    EXPECT_EQ(part.files[0]->filen, sets.PathOf(QStringLiteral("set/sub/a.jpg")));
    EXPECT_EQ(part.files[0]->rect.tl_lat, 43);
    EXPECT_EQ(part.files[1]->filen, sets.PathOf(QStringLiteral("set/sub/b.png")));
    // No system line: degrees and minutes.
    EXPECT_NEAR(part.files[1]->rect.tl_lat, 43.5, 1e-9);
    // "./doc\legend.html" is resolved against the set's folder.
    EXPECT_EQ(part.legend, sets.PathOf(QStringLiteral("set/doc/legend.html")));
    // The image path handed out loads.
    const std::optional<QImage> image = ms->LoadImage(part.files[0]->filen);
    ASSERT_TRUE(image && !image->isNull());
}

// up leads back to the root and again to a; the walk still reports A once and ends.
TEST(MapCatalogue, LinkLoopsEndTheWalk)
{
    MapSetFixture sets;
    sets.PutDescription(QStringLiteral("a"), {QStringLiteral("title=A"), QStringLiteral("files=i.png.j")});
    sets.Folder(QStringLiteral("a/b"));
    ASSERT_TRUE(QFile::link(sets.Root(), sets.PathOf(QStringLiteral("a/b/up"))));
    ASSERT_TRUE(QFile::link(sets.PathOf(QStringLiteral("a")), sets.PathOf(QStringLiteral("again"))));
    auto ms = Catalogue();
    ASSERT_EQ(ms->init(sets.Root(), false), 1);
    ASSERT_EQ(ms->ReadAll(false), 1);
    EXPECT_EQ(Titles(*ms), QStringList{"A"});
}

// The loop appends "d/" per level, so with a limit of 3 sets sit in d/d/d (read) and d/d/d/d (left
// out).
TEST(MapCatalogue, FoldersDeeperThanTheLimitAreLeftOutAndSaidSo)
{
    // A set in every folder of a chain one level deeper than the limit: the
    // set at the limit is read, the one below it is not, and the reader says
    // which folder it left out.
    MapSetFixture sets;
    QString folder;
    // The loop runs one level past the limit; sets are placed only from the limit level on.
    for (int depth = 1; depth <= kMaxMapFolderDepth + 1; ++depth) {
        folder += QStringLiteral("d/");
        if (depth >= kMaxMapFolderDepth)
            sets.PutDescription(folder.chopped(1), {QStringLiteral("title=") + QString::number(depth),
                                                    QStringLiteral("tl=1/1"), QStringLiteral("br=0/2"),
                                                    QStringLiteral("files=i.png.j")});
    }
    auto ms = Catalogue();
    ASSERT_EQ(ms->init(sets.Root(), false), 1);
    ASSERT_EQ(ms->ReadAll(false), 1);
    EXPECT_EQ(Titles(*ms), QStringList{QString::number(kMaxMapFolderDepth)});
    const QStringList errors = ms->readerErrors();
    ASSERT_EQ(errors.size(), 1);
    // The error names the limit and ends with the left-out folder's full path.
    EXPECT_TRUE(errors[0].contains(QString::number(kMaxMapFolderDepth)));
    EXPECT_TRUE(errors[0].endsWith(sets.PathOf(folder.chopped(1))));
}

// A tree with no set and a missing root both give -1 from init and ReadAll.
TEST(MapCatalogue, FirstPartWaitAnswers)
{
    MapSetFixture sets;
    sets.Folder(QStringLiteral("no/sets/here"));
    auto ms = Catalogue();
    EXPECT_EQ(ms->init(sets.Root(), false), -1);
    EXPECT_EQ(ms->ReadAll(false), -1);
    EXPECT_EQ(ms->init(sets.PathOf(QStringLiteral("missing")), false), -1);

    // A set read after the waits ran out: 51 waits of 200 ms, and the reader
    // is told to stop, which it does before its next folder.
    sets.PutDescription(QStringLiteral("late"), {QStringLiteral("title=Late"), QStringLiteral("files=i.png.j")});
    // Setup: the held first wait lets the reader reach its first folder, where the hook blocks on
    // diskReady, so no part can come while the fake clock runs.
    auto clock = std::make_shared<FakeClockWaiter>();
    std::promise<void> slowDisk;
    std::shared_future<void> diskReady = slowDisk.get_future().share();
    std::promise<void> readerAtDisk;
    clock->firstWaitUntil = readerAtDisk.get_future().share();
    auto slow = Catalogue();
    slow->setWaiter(clock);
    bool first = true;
    slow->setReaderFolderHook([&first, &readerAtDisk, diskReady](const QString&) {
        if (std::exchange(first, false))
            readerAtDisk.set_value();
        diskReady.wait();
    });
    // init gives up after 51 waits of 200 ms (10200 ms) and returns -2.
    EXPECT_EQ(slow->init(sets.Root(), false), -2);
    EXPECT_EQ(clock->waits, 51);
    EXPECT_EQ(clock->elapsed, 10200ms);

    // The whole scan: 301 waits of 100 ms (the reader still at its disk).
    clock->waits = 0;
    clock->elapsed = 0ms;
    // firstWaitUntil is already satisfied, so none of these waits is held; ReadAll uses 100 ms
    // periods, 301 of them (30100 ms).
    EXPECT_EQ(slow->ReadAll(false), -2);
    EXPECT_EQ(clock->waits, 301);
    EXPECT_EQ(clock->elapsed, 30100ms);

    // Releasing the disk lets the stopped reader end; with the fake waiter removed ReadAll waits
    // for real and finds no part, because the stop came before the set folder.
    slowDisk.set_value();
    slow->setWaiter(nullptr);
    EXPECT_EQ(slow->ReadAll(false), -1);
    EXPECT_TRUE(slow->maps().empty());
}

// The hook throws at the first folder; both calls still return -1 instead of hanging, and the
// exception text is kept as the single reader error.
TEST(MapCatalogue, FailingReaderStillFinishes)
{
    MapSetFixture sets;
    sets.PutDescription(QStringLiteral("s"), {QStringLiteral("title=S"), QStringLiteral("files=i.png.j")});
    auto ms = Catalogue();
    auto clock = std::make_shared<FakeClockWaiter>();
    ms->setReaderFolderHook([](const QString&) { throw std::runtime_error("disk gone"); });
    EXPECT_EQ(ms->init(sets.Root(), false), -1);
    EXPECT_EQ(ms->ReadAll(false), -1);
    ASSERT_EQ(ms->readerErrors().size(), 1);
    EXPECT_TRUE(ms->readerErrors()[0].contains(QStringLiteral("disk gone")));
}

// With debug on, the main log replaces any earlier contents and records each description read, the
// corners used, the parts read and line-numbered parse problems; the second log lists every image
// path, one per line.
TEST(MapCatalogue, DebugLogsGoBesideTheSettingsAndTheirFailuresDoNotStopTheScan)
{
    MapSetFixture sets;
    sets.PutDescription(QStringLiteral("grid"), {QStringLiteral("title=G"), QStringLiteral("tl=43/23"),
                                                 QStringLiteral("br=42/25"), QStringLiteral("files=a.jpg.j,b.jpg.j")});
    sets.PutCalibratedRow(QStringLiteral("cal"), {QStringLiteral("title=C"), QStringLiteral("scale=x")},
                          {{QStringLiteral("a.png.j"), Qt::red}}, MapCorner{43, 23});
    ScratchFolder data;
    const QString stem = data.PathOf(QStringLiteral("halvetorn"));
    data.Put(QStringLiteral("halvetorn.maplog"), "previous run\n");
    auto ms = Catalogue();
    ms->setLogStem(stem);
    ASSERT_EQ(ms->init(sets.Root(), true), 1);
    ASSERT_EQ(ms->ReadAll(true), 1);
    // A bad scale is only logged: it adds no reader error and does not stop the scan.
    EXPECT_TRUE(ms->readerErrors().isEmpty()) << ms->readerErrors().join('\n').toStdString();
    const QString mainLog = QString::fromUtf8(*ScratchFolder::Contents(stem + ".maplog"));
    EXPECT_FALSE(mainLog.contains(QStringLiteral("previous run")));
    EXPECT_TRUE(mainLog.contains(QStringLiteral("   [reading] ") + sets.PathOf(QStringLiteral("grid/map.j"))));
    EXPECT_TRUE(mainLog.contains(QStringLiteral("     [create parts] -> 43/23, 42/25")));
    EXPECT_TRUE(mainLog.contains(QStringLiteral("     [read parts]")));
    EXPECT_TRUE(mainLog.contains(QStringLiteral("line 2: scale \"x\" is no whole number")));
    EXPECT_EQ(QString::fromUtf8(*ScratchFolder::Contents(stem + ".map.maplog")),
              sets.PathOf(QStringLiteral("grid/a.jpg")) + '\n' + sets.PathOf(QStringLiteral("grid/b.jpg")) + '\n');

    // Without debug nothing is written.
    ScratchFolder quiet;
    auto plain = Catalogue();
    plain->setLogStem(quiet.PathOf(QStringLiteral("halvetorn")));
    ASSERT_EQ(plain->init(sets.Root(), false), 1);
    ASSERT_EQ(plain->ReadAll(false), 1);
    EXPECT_TRUE(quiet.Entries().isEmpty());

    // A stem in a folder that does not exist: both sets are read anyway.
    auto failing = Catalogue();
    const QString lost = data.PathOf(QStringLiteral("gone/halvetorn"));
    failing->setLogStem(lost);
    ASSERT_EQ(failing->init(sets.Root(), true), 1);
    ASSERT_EQ(failing->ReadAll(true), 1);
    EXPECT_EQ(failing->maps().size(), 2u);
    const QStringList errors = failing->readerErrors();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.join('\n').contains(lost + ".maplog"));
    EXPECT_TRUE(errors.join('\n').contains(lost + ".map.maplog"));
}

// Sets enough for the reader to be mid-scan when the test acts.
void PutManySets(MapSetFixture& sets, const QString& prefix, int count)
{
    // Three-digit numbers keep name order equal to number order, e.g. s007 before s010.
    for (int i = 0; i < count; ++i)
        sets.PutDescription(prefix + QString::asprintf("%03d", i),
                            {QStringLiteral("title=") + prefix + QString::asprintf("%03d", i), QStringLiteral("tl=1/1"),
                             QStringLiteral("br=0/2"), QStringLiteral("files=a.png.j,b.png.j|c.png.j,d.png.j")});
}

// A full walk would call the hook 151 times (the root plus 150 set folders); destroying the
// catalogue while the reader is held at its fifth folder must stop it short of that. Three rounds
// repeat the race.
TEST(MapCatalogue, DestroyedMidScanStopsItsReader)
{
    MapSetFixture sets;
    PutManySets(sets, QStringLiteral("s"), 150);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The reader waits at its fifth folder until the catalogue is going.
        std::promise<void> going;
        std::shared_future<void> goingSeen = going.get_future().share();
        std::atomic<int> folders{0};
        auto ms = Catalogue();
        ms->setReaderFolderHook([&folders, goingSeen](const QString&) {
            if (++folders == 5)
                goingSeen.wait();
        });
        ASSERT_EQ(ms->init(sets.Root(), false), 1);
        // init has already returned with a part, so the catalogue is destroyed mid-scan.
        going.set_value();
        ms.reset();
        EXPECT_LT(folders.load(), 151);
        // Deliveries queued for the catalogue went with it.
        QCoreApplication::processEvents();
    }
}

// The second init starts while the first reader still has most of its 150 sets left.
TEST(MapCatalogue, SecondInitStopsTheFirstReader)
{
    MapSetFixture sets;
    PutManySets(sets, QStringLiteral("first/f"), 150);
    PutManySets(sets, QStringLiteral("second/s"), 5);
    auto ms = Catalogue();
    ASSERT_EQ(ms->init(sets.PathOf(QStringLiteral("first")), false), 1);
    ASSERT_EQ(ms->init(sets.PathOf(QStringLiteral("second")), false), 1);
    ASSERT_EQ(ms->ReadAll(false), 1);
    const QStringList titles = Titles(*ms);
    // What the first reader published before it stopped, in its order, then
    // the whole second scan: no part twice, none of the two interleaved.
    const qsizetype firstCount = titles.size() - 5;
    // At least one part of the first scan is expected, since the first init returned 1.
    ASSERT_GE(firstCount, 1);
    for (qsizetype i = 0; i < firstCount; ++i)
        EXPECT_EQ(titles[i], QStringLiteral("first/f") + QString::asprintf("%03d", int(i)));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(titles[firstCount + i], QStringLiteral("second/s") + QString::asprintf("%03d", i));
}

// QSignalSpy connects directly and counts each emission on the reader; the lambda, connected with
// the catalogue as context, is queued to the catalogue's thread and runs only when events are
// processed.
TEST(MapCatalogue, PartsAddedArrivesOnTheCataloguesThread)
{
    MapSetFixture sets;
    PutManySets(sets, QStringLiteral("s"), 3);
    auto ms = Catalogue();
    int deliveries = 0;
    bool onItsThread = true;
    QObject::connect(ms.get(), &TMapStructure::partsAdded, ms.get(), [&] {
        ++deliveries;
        onItsThread = onItsThread && QThread::currentThread() == ms->thread();
    });
    QSignalSpy added(ms.get(), &TMapStructure::partsAdded);
    ASSERT_EQ(ms->init(sets.Root(), false), 1);
    ASSERT_EQ(ms->ReadAll(false), 1);
    // The reader announced each part before it finished; the deliveries wait
    // for the event loop.
    EXPECT_EQ(added.count(), 3);
    EXPECT_EQ(deliveries, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, 3);
    EXPECT_TRUE(onItsThread);
    EXPECT_EQ(ms->maps().size(), 3u);
}

}  // namespace
