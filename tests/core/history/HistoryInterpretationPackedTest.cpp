// Packed lines: their reader, and the track points they add to an
// interpreted history.
#include "tests/core/history/HistoryInterpretationHarness.h"

#include "core/history/PackedEvents.h"
#include "core/records/DeviceRecordParser.h"

#include <gtest/gtest.h>

namespace {

using namespace history_test;

// The cases read the text as a two's-complement 16-bit count of millionths of a degree. "0064" is
// 100, so 0.0001; "FFFF" is -1, so -0.000001; "7FFF" and "8000" are the two ends of the range;
// "1FFFF" keeps only its low 16 bits, FFFF. The empty text, non-hex text and the text marked
// unreadable all give 0.
TEST(HexDeltaToDegrees, ReadsSigned16BitMillionths)
{
    struct Case {
        const char* text;
        double degrees;
    };
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"0064", 0.0001},
        {"FFFF", -0.000001},
        {"7FFF", 0.032767},
        {"8000", -0.032768},
        {"1FFFF", -0.000001},  // low 16 bits
        {"xyz", 0},
        {"123456789", 0},  // unreadable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The comparison uses EXPECT_EQ with no tolerance, so the conversion must give the very
        // double each literal denotes.
        EXPECT_EQ(HexDeltaToDegrees(QString::fromLatin1(c.text)), c.degrees);
    }
}

// A usable previous event at 42.7 N 23.4 E driving 36 km/h at 90 degrees.
TCarEvent Previous(const TUserInfo& profile)
{
    TCarEvent result;
    TCarEvent previous;
    // The parser also leaves the parsed record in its last argument. That argument, not result, is
    // returned, because packed lines are read against the previous event, and each packed point
    // takes its speed 36 and course 90.
    ParseRecordByType(1, profile, Record(0).Position(42.7, 23.4).Speed(36).Course(90).Text(),
                      result, true, previous);
    return previous;
}

TEST(ParsePackedEvents, MakesEventsAtBaseMinusDelta)
{
    const TUserInfo profile = Profile();  // a packed point every 2 s
    const TCarEvent previous = Previous(profile);
    // Point 3 turns against point 2 and is skipped; point 4 follows point 2.
    const QString line = PackedLineBuilder(At(4), 42.70100, 23.40200)
                             .Delta(1, -100, -200)
                             .Delta(2, -300, -400)
                             .Delta(3, 500, -600)
                             .Delta(4, -700, -800)
                             .Text();
    TCarEvents5 packed;
    ParsePackedEvents(line, previous, packed, 9, profile);
    // The count is 4: the base and points 1, 2 and 4. Point 3 is dropped, so the count can be
    // lower than the number of pairs on the line.
    ASSERT_EQ(packed.count, 4);
    struct Expected {
        double lat, lon;
        int seconds;
        TLogReason reason;
        const char* compSTR;
    };
    // A point's time is the base's 4 s plus 2 s per point number: point 1 is at 6 s and point 4 at
    // 12 s. Its delta is shown as 16-bit hex, so -100 is "FF9C" (65536 - 100 = 65436), and its
    // latitude is 42.70100 - (-100 / 1e6) = 42.70110.
    const Expected expected[] = {
        {42.70100, 23.40200, 4, evr_CompressedBEG, ""},
        {42.70100 + 0.000100, 23.40200 + 0.000200, 6, evr_Compressed, "FF9C FF38"},
        {42.70100 + 0.000300, 23.40200 + 0.000400, 8, evr_Compressed, "FED4 FE70"},
        {42.70100 + 0.000700, 23.40200 + 0.000800, 12, evr_Compressed, "FD44 FCE0"},
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const TCarEvent& e = packed.events[static_cast<size_t>(k)];
        const Expected& x = expected[k];
        // Exactly base - delta / 1e6, as the record's degrees are subtracted.
        EXPECT_EQ(e.r_lat,
                  42.70100 - HexDeltaToDegrees(QString::fromLatin1(x.compSTR).section(' ', 0, 0)));
        EXPECT_NEAR(e.r_lat, x.lat, 1e-12);
        EXPECT_NEAR(e.r_lon, x.lon, 1e-12);
        EXPECT_EQ(MilliSecondsBetween(e.addedDT, At(x.seconds)), 0);
        // Every point keeps the timer reason and adds its own: CompressedBEG for the base and
        // Compressed for the others.
        EXPECT_EQ(e.generated_by, (TSetLogreason{evr_Timer, x.reason}));
        EXPECT_EQ(e.compSTR(), QString::fromLatin1(x.compSTR));
        // This is the line index passed as the fourth argument to ParsePackedEvents.
        EXPECT_EQ(e.string_index, 9);
        EXPECT_EQ(e.r_speed, 36);
        EXPECT_EQ(e.r_direction, 90);
        // The text latitude is made from the numeric one, so the two cannot disagree.
        EXPECT_EQ(e.gps.lat, FloatToStr(e.r_lat));
    }
    // The added text is day-month-year with seconds, taken from each point's own time.
    EXPECT_EQ(packed.events[0].added, QStringLiteral("06-05-2024 10:00:04"));
    EXPECT_EQ(packed.events[3].added, QStringLiteral("06-05-2024 10:00:12"));
}

TEST(ParsePackedEvents, CountsAndRejections)
{
    const TUserInfo profile = Profile();
    const TCarEvent previous = Previous(profile);
    TCarEvent notValid;
    notValid.tip = kNotValidTip;
    // A fresh builder is made each time, so one case's deltas or count never leak into the next
    // case.
    const auto line = [] { return PackedLineBuilder(At(4), 42.70100, 23.40200); };
    const QString full =
        line().Delta(1, -1, -1).Delta(2, -2, -2).Delta(3, -3, -3).Delta(4, -4, -4).Text();
    // The full line ends with its count part, so cutting at the last tab drops the count. Cutting
    // once more leaves twelve parts.
    QString withoutCount = full;
    withoutCount.truncate(withoutCount.lastIndexOf(QLatin1Char('\t')));
    QString twelveParts = withoutCount;
    twelveParts.truncate(twelveParts.lastIndexOf(QLatin1Char('\t')));
    QString blanks = full;
    // Each tab becomes three blanks; the "five points" result shows the reader splits on either.
    blanks.replace(QLatin1Char('\t'), QStringLiteral("   "));
    struct Case {
        const char* name;
        QString text;
        TCarEvent previous;
        int count;  // 99: left untouched
    };
    // A count of 5 is the base plus four points. A count of 2 still gives the base and two points.
    // -1 marks a base more than 2 degrees from the previous event (44.8 against 42.7 is 2.1). 99
    // means the reader returned without writing the count.
    const Case cases[] = {
        {"five points", full, previous, 5},
        {"three blanks between parts", blanks, previous, 5},
        {"count 1: the base only", line().Delta(1, -1, -1).Count(1).Text(), previous, 1},
        // Count 2 still reads the first two pairs.
        {"count 2 reads pairs 1 and 2", line().Delta(1, -1, -1).Delta(2, -2, -2).Count(2).Text(),
         previous, 3},
        {"count 3 leaves out pair 3", full.left(full.lastIndexOf('\t')) + "\t3", previous, 3},
        {"count above 5 is 5", full.left(full.lastIndexOf('\t')) + "\t9", previous, 5},
        {"a zero delta drops its point", line().Delta(1, 0, -1).Delta(2, -2, -2).Text(), previous,
         2},
        {"point 4 against point 2", line().Delta(2, -2, -2).Delta(4, 4, -4).Text(), previous, 2},
        {"count 0", line().Count(0).Text(), previous, 0},
        {"without its count part: no points", withoutCount, previous, 0},
        {"twelve parts: untouched", twelveParts, previous, 99},
        {"no valid previous event: untouched", full, notValid, 99},
        {"base more than 2 degrees away", PackedLineBuilder(At(4), 44.8, 23.4).Text(), previous,
         -1},
        {"not a packed line", QStringLiteral("garbage"), previous, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCarEvents5 packed;
        // 99 is set beforehand so a case where the reader never writes the count can be told apart
        // from a count of 0.
        packed.count = 99;
        ParsePackedEvents(c.text, c.previous, packed, 0, profile);
        EXPECT_EQ(packed.count, c.count);
    }
}

// Only "*00" followed directly by a tab character marks a packed line. The literal text "#0x9",
// three blanks, or "*0" before the tab do not.
TEST(IsPackedLine, NeedsStarZeroZeroBeforeATab)
{
    EXPECT_TRUE(IsPackedLine(PackedLineBuilder(At(0), 42.7, 23.4).Text()));
    EXPECT_TRUE(IsPackedLine(u"x*00\ty"));
    EXPECT_FALSE(IsPackedLine(u"x*00#0x9y"));
    EXPECT_FALSE(IsPackedLine(u"x*00   y"));
    EXPECT_FALSE(IsPackedLine(u"x*0\t0"));
}

class PackedHistory : public HistoryTest {};

// Packed points belong to the next accepted event. Records the parser or the interpretation
// rejects don't count, and points after the last event are dropped.
TEST_F(PackedHistory, PackedPointsBelongToTheNextAcceptedEvent)
{
    const TUserInfo profile = Profile();
    const QStringList lines = {
        Record(0).Position(42.7, 23.4).Speed(36).Course(90).Text(),
        PackedLineBuilder(At(2), 42.70100, 23.40200).Delta(1, -100, -200).Text(),
        Record(10).Speed(300).Text(),  // rejected by the parser: too fast
        Record(10).Speed(230).Text(),  // rejected here
        Record(10).Position(42.71, 23.41).Text(),
        // After the last event: its points have no event and are dropped.
        PackedLineBuilder(At(12), 42.71000, 23.41000).Delta(1, -1, -1).Text(),
    };
    const TBulkEventsStructure bulk = Interpret(lines, profile);
    // Two events remain: the record at 0 s and the one at 10 s with its own position. Both faster
    // records are rejected.
    ASSERT_EQ(bulk.bss.size(), 2u);
    // The four track points are event 0, the packed base, its one point, and event 1. The trailing
    // packed line adds nothing.
    ASSERT_EQ(bulk.gps.size(), 4u);
    const TCarCoordinates& base = bulk.gps[1];
    const TCarCoordinates& point = bulk.gps[2];
    for (const TCarCoordinates* p : {&base, &point}) {
        EXPECT_TRUE(p->zipped);
        // ce_index 1 is the accepted event that follows the packed line, not the event the line's
        // speed and course come from.
        EXPECT_EQ(p->ce_index, 1);
        EXPECT_EQ(p->r_speed, 36);  // the previous event's
        EXPECT_EQ(p->r_direction, 90);
    }
    EXPECT_EQ(base.r_lat, 42.70100);
    EXPECT_EQ(base.r_lon, 23.40200);
    // The delta is subtracted, so -100 moves the point north by 0.0001 degrees.
    EXPECT_EQ(point.r_lat, 42.70100 - -100 / 1e6);
    EXPECT_EQ(point.r_lon, 23.40200 - -200 / 1e6);
    EXPECT_FALSE(bulk.gps[0].zipped);
    EXPECT_FALSE(bulk.gps[3].zipped);
    // The ordinary point of the second event carries the same ce_index as the packed points before
    // it.
    EXPECT_EQ(bulk.gps[3].ce_index, 1);
    // Packed points are no events.
    for (const TBulkSubStructure& e : bulk.bss)
        EXPECT_FALSE(e.CarEvents.generated_by.Has(evr_Compressed));
}

// With no previous event to read it against, the packed line is left out and only the record's own
// point remains.
TEST_F(PackedHistory, PackedLineBeforeTheFirstRecordAddsNothing)
{
    const TBulkEventsStructure bulk =
        Interpret({PackedLineBuilder(At(0), 42.7, 23.4).Delta(1, -1, -1).Text(), Record(10).Text()},
                  Profile());
    ASSERT_EQ(bulk.gps.size(), 1u);
    EXPECT_FALSE(bulk.gps[0].zipped);
}

}  // namespace
