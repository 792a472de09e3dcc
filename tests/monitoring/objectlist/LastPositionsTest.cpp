// An object's last positions: the server's reply read into the record the
// objects cache keeps, and the loads that fetch it on worker threads.
#include "monitoring/objectlist/Last100Reply.h"
#include "monitoring/objectlist/OtherThreads.h"

#include "platform/TDateTime.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ActionResponder.h"
#include "tests/support/lib/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A generous limit for loads that run on worker threads and make a local server round trip.
constexpr int kPositionsWaitMs = 20000;

// One expected position: its time and coordinates.
struct TPosition {
    TDateTime time;
    double lat;
    double lon;
};

// Date and time are six digits each; latitude and longitude are degrees followed by minutes. So
// 4241.123 is 42 + 41.123 / 60 = 42.68538, and 02319.567 is 23 + 19.567 / 60 = 23.32612.
const QString kRecord = QStringLiteral("240115,134501,4241.123,02319.567");
const TPosition kRecordPosition{EncodeDateTime(2024, 1, 15, 13, 45, 1), 42.68538, 23.32612};
// One minute later and 0.1 minute further on each axis: 42 + 41.223 / 60 = 42.68705 and 23 +
// 19.667 / 60 = 23.32778.
const QString kLaterRecord = QStringLiteral("240115,134601,4241.223,02319.667");
const TPosition kLaterPosition{EncodeDateTime(2024, 1, 15, 13, 46, 1), 42.68705, 23.32778};

// The count is asserted first, so the loop never indexes past the stored records.
void ExpectPositions(const TUser100Coord& data, const std::vector<TPosition>& expected)
{
    ASSERT_EQ(data.count, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "position " << i);
        EXPECT_DOUBLE_EQ(data.added_DT[i], expected[i].time);
        EXPECT_DOUBLE_EQ(data.coordinates[i].latuide, expected[i].lat);
        EXPECT_DOUBLE_EQ(data.coordinates[i].longtuide, expected[i].lon);
    }
}

}  // namespace

TEST(Last100Reply, UsableRecordsAreStoredInTheOrderReceived)
{
    const struct {
        const char* name;
        QString reply;
        std::vector<TPosition> positions;
        QString problem;  // why the first record left out was
    } cases[] = {
        {"an empty reply", QString(), {}, QString()},
        {"one record with its separator", kRecord + u'|', {kRecordPosition}, QString()},
        {"the last record without its separator", kRecord, {kRecordPosition}, QString()},
        {"a line end after the last record",
         kRecord + QStringLiteral("\r\n"),
         {kRecordPosition},
         QString()},
        {"blanks around the values",
         QStringLiteral(" 240115 , 134501 ,4241.123 , 02319.567 |"),
         {kRecordPosition},
         QString()},
        {"the order of the reply is kept",
         kLaterRecord + u'|' + kRecord + u'|',
         {kLaterPosition, kRecordPosition},
         QString()},
        {"south and west",
         QStringLiteral("240115,134501,-4241.123,-02319.567"),
         {{kRecordPosition.time, -42.68538, -23.32612}},
         QString()},
        // The length of the text picks the degree digits: nine characters are
        // three of them, as in device records, whatever the minutes' decimals.
        {"four minute decimals",
         QStringLiteral("240115,134501,4241.1234,02319.567"),
         {{kRecordPosition.time, 424.18723, 23.32612}},
         QString()},
        {"values past the fourth are ignored",
         kRecord + QStringLiteral(",55,x|"),
         {kRecordPosition},
         QString()},
        {"the failure reply",
         QStringLiteral("-error-"),
         {},
         QStringLiteral("record 1: the date is not six digits")},
        {"a refusal",
         QStringLiteral("Access denied"),
         {},
         QStringLiteral("record 1: the date is not six digits")},
        {"nothing readable",
         QStringLiteral("zz,zz,abc,def"),
         {},
         QStringLiteral("record 1: the date is not six digits")},
        {"a five-digit time",
         QStringLiteral("240115,13450,4241.123,02319.567"),
         {},
         QStringLiteral("record 1: the time is not six digits")},
        {"a latitude with a letter",
         QStringLiteral("240115,134501,42x1.123,02319.567"),
         {},
         QStringLiteral("record 1: the latitude is not a number")},
        {"a latitude with two points",
         QStringLiteral("240115,134501,4241.1.23,02319.567"),
         {},
         QStringLiteral("record 1: the latitude is not a number")},
        {"no longitude",
         QStringLiteral("240115,134501,4241.123"),
         {},
         QStringLiteral("record 1: the longitude is not a number")},
        {"a bad and an empty record among good ones",
         kRecord + QStringLiteral("|240115,134501,,|") + u'|' + kLaterRecord,
         {kRecordPosition, kLaterPosition},
         QStringLiteral("record 2: the latitude is not a number")},
    };
    // problem starts as stale so each case shows the parser overwrites it. It is cleared when no
    // record is left out; otherwise it holds the 1-based index of the first record left out and
    // the reason. A trailing separator or line end leaves no problem. Usable records after a bad
    // one are still kept. A failure reply or refusal is read as a record whose date fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString problem = QStringLiteral("stale");
        ExpectPositions(ParseLast100Reply(c.reply, &problem), c.positions);
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(Last100Reply, OnlyTheFirst51RecordsAreStored)
{
    QString reply;
    // Sixty records with times 13:00:00 to 13:00:59 and latitude minutes 41.100 to 41.159, so each
    // record's index can be read back from its values.
    for (int i = 0; i < 60; ++i)
        reply += QStringLiteral("240115,1300%1,4241.%2,02319.567|")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(100 + i);
    const TUser100Coord data = ParseLast100Reply(reply);
    // Storage stops at kUser100CoordSize; index 50 holds 4241.150, which is 42 + 41.15 / 60 =
    // 42.68583, at 13:00:50.
    ASSERT_EQ(data.count, kUser100CoordSize);
    // The first and the 51st record: "4241.100" and "4241.150".
    EXPECT_DOUBLE_EQ(data.added_DT[0], EncodeDateTime(2024, 1, 15, 13, 0, 0));
    EXPECT_DOUBLE_EQ(data.coordinates[0].latuide, 42.685);
    EXPECT_DOUBLE_EQ(data.added_DT[50], EncodeDateTime(2024, 1, 15, 13, 0, 50));
    EXPECT_DOUBLE_EQ(data.coordinates[50].latuide, 42.68583);
}

TEST(Last100Reply, TheRequestAsksForFiftyPositionsOfOneUid)
{
    // The uid is percent-encoded, so & and = become %26 and %3D and cannot add a second count
    // parameter.
    EXPECT_EQ(Last100Request(QStringLiteral("862170011")),
              QStringLiteral("?action=gprs_get_last_100&uid=862170011&count=50"));
    // A character that would end the parameter stays inside it.
    EXPECT_EQ(Last100Request(QStringLiteral("86&count=1")),
              QStringLiteral("?action=gprs_get_last_100&uid=86%26count%3D1&count=50"));
}

namespace {

// A window that takes the positions a load delivers; a delivery after it died
// would write into freed memory, which the address sanitizer reports.
class TPositionsReceiver : public QObject {
public:
    // The callback writes into this object; Start is also given the object itself, and a later
    // test shows nothing is delivered once it is destroyed.
    TUser100CoordLoads::TDone Done()
    {
        return [this](const QString& uid, const TUser100Coord& data) {
            deliveredUid = uid;
            positions = data;
            ++deliveries;
        };
    }

    QString deliveredUid;
    TUser100Coord positions;
    int deliveries = 0;
};

class LastPositionsLoad : public testing::Test {
protected:
    void UseServer(int port)
    {
        RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("secret"),
                                      QStringLiteral("bg")};
        ScopedProcessState::UseServer(QStringLiteral("http"), port);
    }

    ScopedProcessState state_;
};

}  // namespace

TEST_F(LastPositionsLoad, TheRequestCarriesTheUidAndTheLoginAndThePositionsReachTheReceiver)
{
    ActionResponder responder({{kLaterRecord + u'|' + kRecord + u'|'}});
    UseServer(responder.Port());
    TUser100CoordLoads loads;
    TPositionsReceiver receiver;

    loads.Start(QStringLiteral("862170011"), &receiver, receiver.Done());
    // The load took its settings when it started.
    RequestContext.LoginRecord.username = QStringLiteral("someone else");

    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.deliveries > 0; }, kPositionsWaitMs));
    EXPECT_EQ(receiver.deliveredUid, QStringLiteral("862170011"));
    ExpectPositions(receiver.positions, {kLaterPosition, kRecordPosition});
    // Even after the load has ended there is only one delivery.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loads.Running() == 0; }, kPositionsWaitMs));
    EXPECT_EQ(receiver.deliveries, 1);

    const std::vector<TActionRequest> requests = responder.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const TActionRequest& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    // Besides uid and count, the login's name, password and language and the text_only switch go
    // with the request; the name is still demo although it was changed after Start.
    EXPECT_EQ(sent.Action(), QStringLiteral("gprs_get_last_100"));
    EXPECT_EQ(sent.Param(QStringLiteral("uid")), QStringLiteral("862170011"));
    EXPECT_EQ(sent.Param(QStringLiteral("count")), QStringLiteral("50"));
    EXPECT_EQ(sent.Param(QStringLiteral("username")), QStringLiteral("demo"));
    EXPECT_EQ(sent.Param(QStringLiteral("password")), QStringLiteral("secret"));
    EXPECT_EQ(sent.Param(QStringLiteral("lang")), QStringLiteral("bg"));
    EXPECT_EQ(sent.Param(QStringLiteral("text_only")), QStringLiteral("yes"));
}

TEST_F(LastPositionsLoad, AFailedLoadDeliversAnEmptyRecord)
{
    // Both a failure reply and an empty reply end as a delivery with a count of zero.
    for (const QString& reply : {QStringLiteral("-error-"), QString()}) {
        SCOPED_TRACE(reply.toStdString());
        ActionResponder responder({{reply}});
        UseServer(responder.Port());
        TUser100CoordLoads loads;
        TPositionsReceiver receiver;
        // Preset to -1 so an untouched record cannot pass for a delivered empty one.
        receiver.positions.count = -1;

        loads.Start(QStringLiteral("7"), &receiver, receiver.Done());

        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.deliveries > 0; }, kPositionsWaitMs));
        EXPECT_EQ(receiver.positions.count, 0);
    }
}

TEST_F(LastPositionsLoad, ALoadEndingAfterItsReceiverDiedChangesNothing)
{
    ActionResponder responder({{kRecord}});
    UseServer(responder.Port());
    TUser100CoordLoads loads;
    auto receiver = std::make_unique<TPositionsReceiver>();

    loads.Start(QStringLiteral("862170011"), receiver.get(), receiver->Done());
    // Gone before the event loop could deliver anything, however fast the load is.
    receiver.reset();

    // The load ran to its end and was freed; nothing was delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.Running() == 0; }, kPositionsWaitMs));
    // Flushes any delivery already posted toward the freed receiver. A single request shows the
    // load did reach the server.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(responder.Requests().size(), 1u);
}

TEST_F(LastPositionsLoad, ALoadStillWaitingWhenItsOwnerGoesEndsAtOnceAndDeliversNothing)
{
    // A server that holds its answer until it goes.
    LoopbackHttpServer server;
    // The server takes the request but never replies.
    server.Answer(TLoopbackAnswer{.stall = true});
    UseServer(server.Port());
    // No limit ends the wait: a load that did not give up would hold the test
    // until the test runner's own time limit fails it.
    RequestContext.HttpTimeouts = THttpTimeouts{120000, 24 * 3600, 1, 0};
    auto loads = std::make_unique<TUser100CoordLoads>();
    TPositionsReceiver receiver;

    loads->Start(QStringLiteral("862170011"), &receiver, receiver.Done());
    // Waits only until the request has arrived, so the load is blocked on the reply when its owner
    // is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 1; }, kPositionsWaitMs));

    // Destroying the owner must end the blocked load without waiting; posted and pending events
    // then run, so any late delivery would land before the count is checked.
    loads.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.deliveries, 0);
}
