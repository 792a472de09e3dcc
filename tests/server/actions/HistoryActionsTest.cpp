/*
 * Drives the server's history actions end to end on a fresh copy of the demo store seeded at a
 * fixed moment, posting scrambled client queries through the request handler exactly as the client
 * sends them. Replies are compared with the records the demo generator makes for the same plan and
 * period, so the expectations never read the store. The checks cover the one-line shape joined by
 * "||" with its start-fuel trailer, streamed replies that resume after the sink pauses them,
 * refusals of bad periods and foreign objects, and the route list read back field by field. The
 * last tests feed THistoryReplyWriter records made on demand to check piece sizes, line-break
 * replacement and a sink that stops.
 */
#include "server/actions/HistoryActions.h"

#include "core/base/String_Routines.h"
#include "core/cipher/RequestCodec.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/RecordParts.h"
#include "tests/server/ServerTestData.h"
#include "tests/server/actions/ActionsTestData.h"
#include "platform/Numbers.h"
#include "server/seed/DemoSeed.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The login and client parameters that every posted query ends with, so each request runs as the
// demo account; the avoid_cache value is percent-encoded so its blank and colons do not split the
// query.
const QString kDemoClientTail = QStringLiteral(
    "&username=demo&password=demo&user_agent=HALVETORN1&lang=bg&app_ver=6.98/150527-KD4&app=halvetorn"
    "&text_only=yes&avoid_cache=12.12.2026%2016%3A20%3A00");
// The client caches every reply but serves only cached texts this long or longer.
constexpr qsizetype kCacheServedLength = 200;

// A dt value for the history actions: two moments joined by a TAB, start first; the refusal cases
// build malformed periods by hand instead.
QString Period(TDateTime from, TDateTime to)
{
    return Moment(from) + u'\t' + Moment(to);
}

// The record's own time, from its date and time parts.
TDateTime RecordTime(const QString& record)
{
    // QStringList::value returns an empty string for a missing index, so a record too short for
    // the date or time parts yields an empty part rather than an out-of-range read.
    const QStringList parts = record.split(u'\t');
    return DateTimeFromYymmddHhmmss(parts.value(rp_Date), parts.value(rp_Time), true);
}

// The demo account on a fresh store, seeded at a fixed "now", and another
// account with an object of its own.
class HistoryActionsTest : public testing::Test {
protected:
    // Copies the demo seed made for now_ into this test's database, then adds account 9 holding
    // kForeignTruck with one record a minute before now_, so the refusals of another account's
    // object meet a real, stored object.
    void SetUp() override
    {
        ASSERT_TRUE(CopyDemoSeed(now_, db_.Path()));
        auto store = db_.Open();
        TAdminAccount other = TestAdmin(9, QStringLiteral("other"), QStringLiteral("other"));
        ASSERT_TRUE(store->SaveAdmin(other));
        store->SaveObject(TestObject(kForeignTruck, QStringLiteral("Чужд камион")));
        store->SetAdminObjects(other.id, {kForeignTruck});
        // The record's time is used both as the row's time and inside the record text, so the two
        // agree.
        store->AddDeviceRecords(kForeignTruck, {{IncSecond(now_, -60), FullRecordBuilder().Time(IncSecond(now_, -60)).Text()}});
    }

    // The body is "m:" followed by the scrambled query; the client tail is appended before
    // scrambling, so the credentials travel scrambled too.
    THttpReply Post(const QString& query)
    {
        THttpRequest r;
        r.method = QStringLiteral("POST");
        r.target = QStringLiteral("/script.php");
        r.body = (QStringLiteral("m:") + ScrambleRequestQuery(query + kDemoClientTail)).toUtf8();
        return handler_.Handle(r);
    }
    // Refusals are answered with status 200 as well; they are told apart by their body. WholeBody
    // drains the reply, streamed or not, into one array.
    QString Action(const QString& action, const QString& params)
    {
        const THttpReply reply = Post(QStringLiteral("action=") + action + u'&' + params);
        EXPECT_EQ(reply.status, 200);
        return QString::fromUtf8(WholeBody(reply));
    }
    // The records the seed wrote for the truck within the period.
    QStringList SeededRecords(TDateTime from, TDateTime to) const
    {
        // Regenerates the history from the same plan the seed used (the first demo vehicle, index
        // 0, now_), so the expected records are the generator's own texts; both period bounds are
        // inclusive.
        const TDemoHistory h = MakeDemoHistory(DemoHistoryPlanOf(DemoFleet().first(), 0, now_));
        QStringList records;
        for (const TDemoHistoryRecord& r : h.records)
            if (r.time >= from && r.time <= to)
                records.append(r.text);
        return records;
    }

    // Every seeded record and every expected period derives from this one moment, so results do
    // not depend on the clock.
    const TDateTime now_ = EncodeDateTime(2026, 12, 12, 16, 20, 0);
    TTestDatabase db_;
    // Each pooled store opens its own connection to the same database file.
    TStorePool stores_{[this]() -> std::unique_ptr<IServerStore> { return db_.Open(); }};
    TCredentialCache credentials_;
    // Declared after stores_ and credentials_ because members are built in declaration order and
    // the handler keeps both.
    TRequestHandler handler_{stores_, credentials_};
};

}  // namespace

// Each history action answers the truck's records of the period in time
// order, as one line of records separated by "||" with the start-fuel trailer.
TEST_F(HistoryActionsTest, EachHistoryActionAnswersThePeriodsRecordsAsOneLineWithTheTrailer)
{
    const TDateTime from = EncodeDateTime(2026, 12, 9, 18, 0, 0);  // as the trip report asks
    // Twenty minutes past now_ reaches beyond the last seeded record, so this end bound cuts
    // nothing off.
    const TDateTime to = IncSecond(now_, 1200);
    // One whole day, inclusive up to its last second.
    const TDateTime dayFrom = EncodeDateTime(2026, 12, 11, 0, 0, 0);
    const TDateTime dayTo = EncodeDateTime(2026, 12, 11, 23, 59, 59);
    const QString truck = IntToStr(kTruck);
    struct Case {
        const char* what;
        QString action;
        QString params;
        TDateTime from, to;
    };
    // get_bulk_data takes either one id value carrying id, start and end separated by TABs, or id
    // and dt apart; the wo_filter=1 cases must answer the same records as the filtered ones.
    const Case cases[] = {
        {"trip report", QStringLiteral("ab_get_gprs_and_pb_sources"),
         QStringLiteral("user_id=") + truck + QStringLiteral("&dt=") + Period(from, to), from, to},
        {"path book", QStringLiteral("ab_get_pb_sources"),
         QStringLiteral("user_id=") + truck + QStringLiteral("&dt=") + Period(from, to), from, to},
        {"gprs, unfiltered", QStringLiteral("ab_get_gprs_sources"),
         QStringLiteral("user_id=") + truck + QStringLiteral("&wo_filter=1&dt=") + Period(from, to), from, to},
        {"gprs, one day", QStringLiteral("ab_get_gprs_sources"),
         QStringLiteral("user_id=") + truck + QStringLiteral("&dt=") + Period(dayFrom, dayTo), dayFrom, dayTo},
        {"bulk, one value", QStringLiteral("get_bulk_data"),
         QStringLiteral("id=") + truck + u'\t' + Period(dayFrom, dayTo) + QStringLiteral("&wo_filter=1"), dayFrom,
         dayTo},
        {"bulk, id and dt", QStringLiteral("get_bulk_data"),
         QStringLiteral("id=") + truck + QStringLiteral("&dt=") + Period(from, to), from, to},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString reply = Action(c.action, c.params);
        // No CR and no LF anywhere: the whole history, however long, is a single line.
        EXPECT_FALSE(reply.contains(u'\r'));
        EXPECT_FALSE(reply.contains(u'\n'));
        // The last "||" piece is the trailer; every piece before it is one record.
        QStringList lines = reply.split(QStringLiteral("||"));
        const QString trailer = lines.takeLast();
        const QStringList want = SeededRecords(c.from, c.to);
        // More than a hundred expected records keeps the comparison from passing on a near-empty
        // period.
        ASSERT_GT(want.size(), 100);
        EXPECT_EQ(lines.size(), want.size());
        EXPECT_EQ(lines, want);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_GE(RecordTime(lines.first()), c.from);
        EXPECT_LE(RecordTime(lines.last()), c.to);
        // The first record is a parked one with a fuel reading: its litres.
        ASSERT_TRUE(trailer.startsWith(QLatin1String(kStartFuelKey))) << trailer.toStdString();
        EXPECT_FALSE(trailer.contains(u'\t'));
        // A trailer without a number after '=' parses to -1 and fails the check above 100.
        const double startFuel = StrToFloatDef(trailer.section(u'=', 1), -1);
        EXPECT_GT(startFuel, 100);
        EXPECT_LT(startFuel, kDemoTankLitres);
    }
    // The whole three days: the trailer holds the generator's start fuel.
    const TDemoHistory h = MakeDemoHistory(DemoHistoryPlanOf(DemoFleet().first(), 0, now_));
    // Three days up to now_ cover the whole seeded history.
    const QString all = Action(QStringLiteral("ab_get_gprs_and_pb_sources"),
                               QStringLiteral("user_id=") + truck + QStringLiteral("&dt=") +
                                   Period(IncDay(now_, -3), now_));
    EXPECT_EQ(StrToFloatDef(all.section(QStringLiteral("||"), -1).section(u'=', 1), -1), h.startFuel);
    // n records and the trailer are joined by n separators, so the count of "||" equals the number
    // of generated records.
    EXPECT_EQ(all.count(QStringLiteral("||")), h.records.size());
}

// A slow client pauses a streamed reply: its writer is stopped by the sink at
// every piece and called again, and must go on from its place.
TEST_F(HistoryActionsTest, AStreamedReplyStoppedAtEveryPieceComesWholeAndOnce)
{
    // A long streamed history and the object list, so pausing is checked on more than one writer.
    const QString history = QStringLiteral("action=ab_get_gprs_and_pb_sources&user_id=") + IntToStr(kTruck) +
                            QStringLiteral("&dt=") + Period(IncDay(now_, -3), now_);
    const QString objects = QStringLiteral("action=ab_get_users&orderby=model&fields=id,uid,model,reg_number");
    for (const QString& query : {history, objects}) {
        SCOPED_TRACE(query.toStdString());
        // The reference body, read without pauses.
        const QByteArray whole = WholeBody(Post(query));
        // A fresh reply, because a writer that has run to its end cannot be run again.
        const THttpReply reply = Post(query);
        ASSERT_TRUE(reply.bodyWriter);
        QByteArray paused;
        bool ended = false;
        // Each call's sink takes one piece and returns false, so the writer stops after every
        // piece and must go on from its place at the next call. The bound of one call per byte
        // plus one stops the loop if the writer never reports an end.
        for (int call = 0; !ended && call <= whole.size(); ++call)
            ended = reply.bodyWriter([&paused](const char* data, std::size_t size) {
                paused.append(data, static_cast<qsizetype>(size));
                return false;
            });
        EXPECT_TRUE(ended);
        EXPECT_FALSE(whole.isEmpty());
        // Equality proves that no piece was lost or sent twice across the pauses.
        EXPECT_TRUE(paused == whole);
    }
}

TEST_F(HistoryActionsTest, APeriodWithoutRecordsAnswersTheTrailerAlone)
{
    // Eight days back lies before the three seeded days, so the reply is the trailer with zero
    // fuel.
    const TDateTime from = IncDay(now_, -8);
    EXPECT_EQ(Action(QStringLiteral("ab_get_pb_sources"),
                     QStringLiteral("user_id=1001&dt=") + Period(from, IncDay(from, 1))),
              QStringLiteral("start_fuel=0"));
}

// A bad period, a missing object and another account's object are refused
// with one short line without TAB, which the client never takes for a history.
TEST_F(HistoryActionsTest, BadPeriodsAndObjectsAreRefused)
{
    // A start before the seeded history: these cases are refused on their form, not for lacking
    // records.
    const TDateTime from = EncodeDateTime(2026, 12, 1, 0, 0, 0);
    struct Case {
        const char* what;
        QString action;
        QString params;
        QString mustContain;
    };
    const QString sources = QStringLiteral("ab_get_gprs_and_pb_sources");
    // The limit is eight days inclusive, so one second more is refused; a date without a time and
    // a day that does not exist are malformed periods; object 0 counts as no object; a refusal for
    // a foreign or unknown object names the id asked for.
    const Case cases[] = {
        {"eight days and a second", sources,
         QStringLiteral("user_id=1001&dt=") + Period(from, IncSecond(IncDay(from, 8), 1)), QStringLiteral("8 days")},
        {"end before start", sources, QStringLiteral("user_id=1001&dt=") + Period(from, IncSecond(from, -1)),
         QStringLiteral("ends before")},
        {"no end", sources, QStringLiteral("user_id=1001&dt=") + Moment(from), QStringLiteral("period")},
        {"a date only", sources, QStringLiteral("user_id=1001&dt=2026-12-01\t2026-12-02"), QStringLiteral("period")},
        {"no such day", sources, QStringLiteral("user_id=1001&dt=2026-02-30 10:00:00\t2026-03-01 10:00:00"),
         QStringLiteral("period")},
        {"words", QStringLiteral("get_bulk_data"), QStringLiteral("id=1001\tyesterday\ttoday"), QStringLiteral("period")},
        {"no period", QStringLiteral("ab_get_pb_sources"), QStringLiteral("user_id=1001"), QStringLiteral("period")},
        {"no object", sources, QStringLiteral("dt=") + Period(from, IncDay(from, 1)), QStringLiteral("no object")},
        {"object 0", sources, QStringLiteral("user_id=0&dt=") + Period(from, IncDay(from, 1)),
         QStringLiteral("no object")},
        {"another account's object", sources, QStringLiteral("user_id=5001&dt=") + Period(from, IncDay(from, 1)),
         QStringLiteral("5001")},
        {"an object nobody has", QStringLiteral("get_bulk_data"),
         QStringLiteral("id=4242\t") + Period(from, IncDay(from, 1)), QStringLiteral("4242")},
        {"routes of another account's object", QStringLiteral("ab_get_user_tracks"),
         QStringLiteral("speed=yes&user=5001&start=&end="), QStringLiteral("5001")},
        {"routes of no object", QStringLiteral("ab_get_user_tracks"), QStringLiteral("speed=yes&user=&start=&end="),
         QStringLiteral("no object")},
        {"track data of another account's object", QStringLiteral("ab_get_users_track_data"),
         QStringLiteral("id=5001&addwhere=message_statistic%3D1"), QStringLiteral("5001")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString reply = Action(c.action, c.params);
        // The refusal shape: it starts with "Refused:" and holds neither a TAB nor "||", so
        // nothing reads it as records.
        EXPECT_TRUE(reply.startsWith(QLatin1String("Refused:"))) << reply.toStdString();
        EXPECT_TRUE(reply.contains(c.mustContain)) << reply.toStdString();
        EXPECT_FALSE(reply.contains(u'\t'));
        EXPECT_FALSE(reply.contains(QStringLiteral("||")));
        // Shorter than kCacheServedLength, so the client, which serves only cached texts that long
        // or longer, never serves a refusal from its cache.
        EXPECT_LT(reply.size(), kCacheServedLength);
    }
    // Exactly eight days is a period.
    EXPECT_FALSE(Action(sources, QStringLiteral("user_id=1001&dt=") + Period(IncDay(now_, -8), now_))
                     .startsWith(QLatin1String("Refused")));
}

// The route list read back field by field: one line for the route "База"
// whose two point objects hold the places the demo trips start and end at.
TEST_F(HistoryActionsTest, TheDemoRouteListsItsPlacesAsPointObjectsAroundTheTripsEnds)
{
    // Empty start and end ask for the object's routes.
    const QString reply =
        Action(QStringLiteral("ab_get_user_tracks"), QStringLiteral("speed=yes&user=1001&start=&end="));
    // Routes are separated by CRLF; the demo object has exactly one.
    const QStringList lines = reply.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 1) << reply.toStdString();
    // "::" parts the route's own fields from its items.
    const qsizetype mark = lines[0].indexOf(QStringLiteral("::"));
    ASSERT_GT(mark, 0);
    EXPECT_EQ(lines[0].left(mark).split(u'\t'),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("База"), QStringLiteral("0"),
                           QStringLiteral("200"), QStringLiteral("0")}));
    // The items after the mark are TAB-separated point objects, two for this route.
    const QStringList items = lines[0].mid(mark + 2).split(u'\t');
    ASSERT_EQ(items.size(), 2);

    // A point object: pnt_id|PNT|cLat|cLon|rLat|rLon|title|min|max|alert. Its
    // box spans rLat along the longitude and rLon along the latitude.
    struct TPoint {
        double lat, lon, halfLon, halfLat;
        QString title;
        // The comparisons are strict, so a position exactly on the box's edge lies outside it.
        bool Holds(double latitude, double longitude) const
        {
            return std::abs(longitude - lon) < halfLon && std::abs(latitude - lat) < halfLat;
        }
    };
    QList<TPoint> points;
    for (const QString& item : items) {
        const QStringList f = item.split(u'|');
        ASSERT_EQ(f.size(), 10) << item.toStdString();
        EXPECT_EQ(f[1], QStringLiteral("PNT"));
        // Field 4 goes into halfLon and field 5 into halfLat, following the crossed layout
        // described above; an unparsable field reads as 0 and makes the box hold nothing.
        points.append({StrToFloatDef(f[2], 0), StrToFloatDef(f[3], 0), StrToFloatDef(f[4], 0),
                       StrToFloatDef(f[5], 0), f[6]});
    }
    // The first item's id field is 11.
    EXPECT_EQ(items[0].section(u'|', 0, 0), QStringLiteral("11"));
    EXPECT_EQ(points[0].title, QStringLiteral("Склад"));
    EXPECT_EQ(points[1].title, QStringLiteral("Магазин"));
    // The login's departure and arrival places name these objects.
    const TDemoPlace depot = DemoDepot();
    const TDemoPlace shop = DemoShop();
    // The point centres are the demo depot's and shop's own coordinates.
    EXPECT_EQ(points[0].lat, depot.latitude);
    EXPECT_EQ(points[1].lon, shop.longitude);

    // The first trip leaves the depot's box and ends in the shop's.
    const TDemoHistory h = MakeDemoHistory(DemoHistoryPlanOf(DemoFleet().first(), 0, now_));
    TCarEvent previous;
    for (const TDemoHistoryRecord& r : h.records) {
        // Only three records matter: the departure of the first trip, its arrival, and the
        // departure of the second trip; the last two must lie in the shop's box.
        if (r.time != h.trips[0].start && r.time != h.trips[0].end && r.time != h.trips[1].start)
            continue;
        TCarEvent e;
        // The position checked is the parsed r_lat and r_lon of each record.
        ASSERT_TRUE(ParseCarEventRecord(r.text, TUserInfo(), previous, true, e));
        if (r.time == h.trips[0].start) {
            EXPECT_TRUE(points[0].Holds(e.r_lat, e.r_lon));
            EXPECT_FALSE(points[1].Holds(e.r_lat, e.r_lon));
        } else {
            EXPECT_TRUE(points[1].Holds(e.r_lat, e.r_lon));
            EXPECT_FALSE(points[0].Holds(e.r_lat, e.r_lon));
        }
    }
    // The object's routes hold for all time: a period changes nothing.
    EXPECT_EQ(Action(QStringLiteral("ab_get_user_tracks"),
                     QStringLiteral("speed=yes&user=1001&start=2026-12-01%2000%3A00%3A00&end=2026-12-02%2000%3A00%3A00")),
              reply);
}

TEST_F(HistoryActionsTest, LookingAtTrackDataIsNotedAndAnsweredDone)
{
    EXPECT_EQ(Action(QStringLiteral("ab_get_users_track_data"), QStringLiteral("id=1001&addwhere=message_statistic%3D1")),
              QStringLiteral("Done."));
    // Reads the store's file directly: one track_views row, for the demo admin and the truck.
    TSqliteDb raw(db_.Path());
    TSqliteStatement views(raw, "SELECT admin_id, object_id FROM track_views");
    ASSERT_TRUE(views.Step());
    EXPECT_EQ(views.Integer(0), kDemoAdminId);
    EXPECT_EQ(views.Integer(1), kTruck);
    EXPECT_FALSE(views.Step());
}

namespace {

// Records made up as they are asked for, never held.
class TMadeRecords : public IDeviceRecordRows {
public:
    // Makes count records on demand, each with the same text and a fixed time, and keeps none of
    // them.
    TMadeRecords(int count, QString text) : count_(count), text_(text.toUtf8()) {}
    bool Next(QByteArray& time, QByteArray& text) override
    {
        // A count of zero makes no record at all.
        if (made_ == count_)
            return false;
        ++made_;
        time = QByteArrayLiteral("2026-12-12 10:00:00");
        text = text_;
        return true;
    }

private:
    int count_;
    int made_ = 0;
    QByteArray text_;
};

// Statistics over the pieces the writer hands its sink.
struct TPieces {
    qsizetype count = 0;
    qsizetype largest = 0;
    qsizetype total = 0;
    QByteArray tail;  // the last piece
};

// Runs a writer over made records to its end with a sink that accepts every piece; the writer
// returns true when it finished.
TPieces WriteHistory(int records, const QString& record)
{
    TPieces pieces;
    THistoryReplyWriter writer(std::make_unique<TMadeRecords>(records, record), QString());
    EXPECT_TRUE(writer.Write([&](const char* data, std::size_t size) {
        ++pieces.count;
        pieces.largest = std::max(pieces.largest, static_cast<qsizetype>(size));
        pieces.total += static_cast<qsizetype>(size);
        // Overwritten at every piece, so after the run it holds the last one.
        pieces.tail = QByteArray(data, static_cast<qsizetype>(size));
        return true;
    }));
    return pieces;
}

}  // namespace

// Three days at ten seconds go out in pieces no larger than a day's: the
// writer holds one piece and one record, never the history.
TEST(HistoryReplyWriter, AHistoryGoesOutInPiecesThatDoNotGrowWithIt)
{
    const QString record = FullRecordBuilder().Text();
    // A day of records ten seconds apart: 86400 / 10 = 8640 records.
    const int day = 86400 / 10;
    const TPieces oneDay = WriteHistory(day, record);
    const TPieces threeDays = WriteHistory(3 * day, record);
    // Each record's UTF-8 bytes plus two for the "||" that follows it.
    const qsizetype recordBytes = record.toUtf8().size() + 2;
    // Every record but the last is followed by "||"; the trailer adds its own "||" and sizeof
    // counts the NUL, hence the minus one. For 3 * 8640 = 25920 records of L bytes: 25920 * (L +
    // 2) - 2 + 14.
    EXPECT_EQ(threeDays.total, 3 * day * recordBytes - 2 + qsizetype(sizeof("||start_fuel=0")) - 1);
    // A piece may pass kHistoryPieceBytes by at most one record, the one that filled it.
    EXPECT_LE(threeDays.largest, kHistoryPieceBytes + recordBytes);
    // The largest piece is the same for one day and for three, and the pieces more than double in
    // number: the history goes out in more pieces, not in larger ones.
    EXPECT_EQ(threeDays.largest, oneDay.largest);
    EXPECT_GT(threeDays.count, 2 * oneDay.count);
    EXPECT_TRUE(threeDays.tail.endsWith("||start_fuel=0"));
}

TEST(HistoryReplyWriter, LineBreaksInStoredRecordsNeverBreakTheReplysLine)
{
    // CR and LF each become a blank, so "\r\n" turns into two blanks.
    const TPieces pieces = WriteHistory(3, QStringLiteral("GPS*80\tbroken\r\nrecord"));
    EXPECT_EQ(pieces.tail, QByteArray("GPS*80\tbroken  record||GPS*80\tbroken  record||GPS*80\tbroken  record"
                                      "||start_fuel=0"));
}

TEST(HistoryReplyWriter, EveryLineBreakOfARecordBecomesABlankWhereverItStands)
{
    const struct {
        const char* name;
        QString stored;
        QByteArray sent;
    } cases[] = {
        {"several of each", QStringLiteral("a\nb\nc\rd\re"), "a b c d e"},
        {"at both ends", QStringLiteral("\r\nGPS*80\r\n"), "  GPS*80  "},
        {"nothing but breaks", QStringLiteral("\n\r\n\r"), "    "},
        {"none", QStringLiteral("GPS*80\tplain"), "GPS*80\tplain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two records, so the separator between two replaced records is checked as well.
        const TPieces pieces = WriteHistory(2, c.stored);
        EXPECT_EQ(pieces.tail, c.sent + "||" + c.sent + "||start_fuel=0");
    }
}

TEST(HistoryReplyWriter, ASinkThatStopsStopsTheWriter)
{
    // 20000 records fill several pieces; the sink accepts the first and refuses the second, after
    // which the writer returns false and hands it nothing more.
    THistoryReplyWriter writer(std::make_unique<TMadeRecords>(20000, FullRecordBuilder().Text()), QString());
    int pieces = 0;
    EXPECT_FALSE(writer.Write([&](const char*, std::size_t) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2);
}
