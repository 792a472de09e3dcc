// An object's last positions: the server's reply read into the record the
// objects cache keeps.
#include "monitoring/Last100Reply.h"

#include "platform/TDateTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One expected position: its time and coordinates.
struct TPosition {
    // The moment of the position, compared with the parsed record's added_DT by EXPECT_DOUBLE_EQ.
    TDateTime time;
    double lat;
    double lon;
};

// Date yymmdd, time hhmmss, then latitude and longitude as degrees followed by minutes.
const QString kRecord = QStringLiteral("240115,134501,4241.123,02319.567");
// Worked: 42 + 41.123/60 = 42.685383 and 23 + 19.567/60 = 23.326117, rounded to five decimals;
// EXPECT_DOUBLE_EQ allows only a few ULPs, so the parser must round the same way.
const TPosition kRecordPosition{EncodeDateTime(2024, 1, 15, 13, 45, 1), 42.68538, 23.32612};
const QString kLaterRecord = QStringLiteral("240115,134601,4241.223,02319.667");
// One minute after kRecord: 42 + 41.223/60 = 42.68705 and 23 + 19.667/60 = 23.32778.
const TPosition kLaterPosition{EncodeDateTime(2024, 1, 15, 13, 46, 1), 42.68705, 23.32778};

// Checks the record's count, then each stored position in order against the expected list.
void ExpectPositions(const TUser100Coord& data, const std::vector<TPosition>& expected)
{
    // An ASSERT here leaves only this helper, so a wrong count skips the per-position checks and
    // keeps the indexing within expected.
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
    // One reply, the positions it must give and the problem text it must report; an empty problem
    // means every record was kept.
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
    // The reply cases run in turn; each SCOPED_TRACE labels failures with the case's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to a non-empty text, so a case that expects an empty problem shows the parser
        // clears it rather than leaving it alone.
        QString problem = QStringLiteral("stale");
        ExpectPositions(ParseLast100Reply(c.reply, &problem), c.positions);
        // Only the first record left out is named, even when more are skipped, as in the case
        // where record 2 is bad.
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(Last100Reply, OnlyTheFirst51RecordsAreStored)
{
    QString reply;
    // Sixty records whose seconds run 00 to 59 and whose latitude minutes run 41.100 to 41.159, so
    // the index of each stored record can be read back from its values.
    for (int i = 0; i < 60; ++i)
        reply += QStringLiteral("240115,1300%1,4241.%2,02319.567|")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(100 + i);
    // Called without a problem pointer; only the count and the positions are checked.
    const TUser100Coord data = ParseLast100Reply(reply);
    // The nine records past the capacity are dropped rather than replacing earlier ones.
    ASSERT_EQ(data.count, kUser100CoordSize);
    // The first and the 51st record: "4241.100" and "4241.150".
    EXPECT_DOUBLE_EQ(data.added_DT[0], EncodeDateTime(2024, 1, 15, 13, 0, 0));
    // 42 + 41.100/60 = 42.685.
    EXPECT_DOUBLE_EQ(data.coordinates[0].latuide, 42.685);
    EXPECT_DOUBLE_EQ(data.added_DT[50], EncodeDateTime(2024, 1, 15, 13, 0, 50));
    // Record 50's seconds are "50", and 42 + 41.150/60 = 42.685833, rounded to 42.68583.
    EXPECT_DOUBLE_EQ(data.coordinates[50].latuide, 42.68583);
}
