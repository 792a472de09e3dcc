#include "tests/core/history/HistoryInterpretationHarness.h"
#include "tests/support/core/CarEventDump.h"

#include "core/base/Geo.h"
#include "core/history/PackedEvents.h"
#include "core/history/RecordReadAhead.h"
#include "core/records/DeviceRecordParser.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace {

using namespace history_test;

// Lines a history may hold besides good records: rejected ones (too few
// parts, an impossible speed), a blank one and one of other text.
const QStringList kOddLines = {
    QStringLiteral("GPS*80\t01\t00"),
    QString(),
    QStringLiteral("not a record at all"),
    Record(5).Speed(900).Text(),
};

// A fixture drive of `records` records with packed lines, and every 37th
// line followed by one of the odd lines, so that a record's neighbour in the
// text is not always its previous event.
QStringList MixedHistory(int records)
{
    THistoryFixtureOptions o;
    o.records = records;
    o.packedEvery = 5;
    o.trailingPacked = true;
    o.packedWithoutCount = true;
    o.withoutFixFirst = 3;
    o.temperatureGaps = true;
    const QStringList fixture = MakeHistoryFixture(o).lines;
    QStringList lines;
    for (qsizetype i = 0; i < fixture.size(); ++i) {
        lines << fixture[i];
        if (i % 37 == 36)
            lines << kOddLines[(i / 37) % kOddLines.size()];
    }
    return lines;
}

// The profile packed lines are read with.
const TUserInfo& ReadProfile()
{
    static const TUserInfo profile = Profile();
    return profile;
}

std::uint64_t DoubleBits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// What a direct read of `line` gives, field for field; the distance, which
// depends on the record read before, is checked apart.
void ExpectSameOwnParts(const TFullRecordOwnParts& got, const QString& line)
{
    TFullRecordOwnParts want;
    ReadFullRecordOwnParts(line, want);
    ASSERT_EQ(got.count, want.count);
    for (size_t k = 0; k < got.parts.size(); ++k) {
        EXPECT_EQ(got.parts[k], want.parts[k]) << "part " << k;
    }
    if (want.count < rp_ExtensionFlags)
        return;
    EXPECT_EQ(got.firstOf2000, want.firstOf2000);
    EXPECT_EQ(DoubleBits(got.moment), DoubleBits(want.moment));
    EXPECT_EQ(got.reason, want.reason);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.gpsStatus, want.gpsStatus);
    EXPECT_EQ(got.added, want.added);
    EXPECT_EQ(got.addedSql, want.addedSql);
    EXPECT_EQ(got.utc, want.utc);
    EXPECT_EQ(got.lon, want.lon);
    EXPECT_EQ(got.lat, want.lat);
    EXPECT_EQ(got.speed, want.speed);
    EXPECT_EQ(got.course, want.course);
    EXPECT_EQ(DoubleBits(got.r_lon), DoubleBits(want.r_lon));
    EXPECT_EQ(DoubleBits(got.r_lat), DoubleBits(want.r_lat));
    EXPECT_EQ(DoubleBits(got.speedNumber), DoubleBits(want.speedNumber));
    EXPECT_EQ(DoubleBits(got.courseNumber), DoubleBits(want.courseNumber));
}

// Takes every record of `lines` in order, as the interpretation does, and
// compares it with a direct read; the distance from the record before (when
// both have a position) must be the one DistanceKm gives.
void ExpectEveryRecordAsReadDirectly(TRecordReadAhead& ahead, const QStringList& lines, qsizetype first = 0)
{
    std::optional<TFullRecordOwnParts> before;
    for (qsizetype i = first; i < lines.size(); ++i) {
        if (IsPackedLine(lines[i]))
            continue;
        SCOPED_TRACE(i);
        const TFullRecordOwnParts& own = ahead.Take(i);
        ExpectSameOwnParts(own, lines[i]);
        if (before && before->r_lat != 0 && before->r_lon != 0 && own.r_lat != 0 && own.r_lon != 0) {
            EXPECT_EQ(DoubleBits(own.KmFrom(before->r_lat, before->r_lon)),
                      DoubleBits(DistanceKm(before->r_lat, before->r_lon, own.r_lat, own.r_lon)));
        }
        // Another position than the one before is measured afresh.
        EXPECT_EQ(DoubleBits(own.KmFrom(42.5, 23.5)), DoubleBits(DistanceKm(42.5, 23.5, own.r_lat, own.r_lon)));
        before = own;
    }
}

// Takes every line of `lines` in order, as the interpretation does: each
// packed line gives what ReadPackedLine gives, each record its own parts.
void ExpectEveryLineAsReadDirectly(TRecordReadAhead& ahead, const QStringList& lines, const TUserInfo& profile)
{
    int packedLines = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const TLineAhead& read = ahead.TakeLine(i);
        if (!IsPackedLine(lines[i])) {
            ASSERT_TRUE(std::holds_alternative<TFullRecordOwnParts>(read));
            ExpectSameOwnParts(std::get<TFullRecordOwnParts>(read), lines[i]);
            continue;
        }
        ++packedLines;
        ASSERT_TRUE(std::holds_alternative<TPackedLineAhead>(read));
        const TPackedLineAhead& got = std::get<TPackedLineAhead>(read);
        TPackedLine want;
        ASSERT_EQ(got.read, ReadPackedLine(lines[i], profile, want));
        if (got.read != TPackedResult::Read)
            continue;
        EXPECT_EQ(DoubleBits(got.line.lat), DoubleBits(want.lat));
        EXPECT_EQ(DoubleBits(got.line.lon), DoubleBits(want.lon));
        EXPECT_EQ(got.line.count, want.count);
        ASSERT_EQ(got.line.stored, want.stored);
        for (int k = 0; k < want.stored; ++k) {
            const TPackedPoint& g = got.line.points[static_cast<size_t>(k)];
            const TPackedPoint& w = want.points[static_cast<size_t>(k)];
            EXPECT_EQ(g.reasons, w.reasons);
            EXPECT_EQ(DoubleBits(g.time), DoubleBits(w.time));
            EXPECT_EQ(DoubleBits(g.dlat), DoubleBits(w.dlat));
            EXPECT_EQ(DoubleBits(g.dlon), DoubleBits(w.dlon));
            EXPECT_EQ(g.latText, w.latText);
            EXPECT_EQ(g.lonText, w.lonText);
        }
    }
    EXPECT_GT(packedLines, 0);
}

TEST(RecordReadAhead, GivesEveryLineAsADirectReadDoes)
{
    const TUserInfo profile = Profile();
    for (const int helpers : {0, 3}) {
        SCOPED_TRACE(helpers);
        const QStringList lines = MixedHistory(3000);
        TRecordReadAhead ahead(lines, profile, helpers);
        ExpectEveryLineAsReadDirectly(ahead, lines, profile);
    }
}

TEST(RecordReadAhead, GivesEveryRecordAsADirectReadDoes)
{
    // Sizes around the block of 128 lines and the blocks read before the
    // helpers begin; no helpers, and more helpers than blocks.
    struct Case {
        int records;
        int helpers;
    };
    const Case cases[] = {{0, 3}, {1, 0}, {100, 3}, {127, 0}, {128, 2}, {1100, 0}, {1100, 1}, {3000, 3},
                          {3000, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, " << c.helpers << " helpers");
        const QStringList lines = MixedHistory(c.records);
        TRecordReadAhead ahead(lines, ReadProfile(), c.helpers);
        ExpectEveryRecordAsReadDirectly(ahead, lines);
    }
}

TEST(RecordReadAhead, BlocksOfPackedLinesOnlyAreSkipped)
{
    // Three blocks of packed lines between records: the records after them
    // are still given, and the blocks nobody takes are freed at the end.
    const QString packed = MakeHistoryFixture([] {
                               THistoryFixtureOptions o;
                               o.records = 2;
                               o.packedEvery = 1;
                               return o;
                           }())
                               .lines[1];
    ASSERT_TRUE(IsPackedLine(packed));
    QStringList lines = MixedHistory(1200);
    QStringList packedRun;
    for (int i = 0; i < 3 * 128; ++i)
        packedRun << packed;
    lines = lines.mid(0, 1300) + packedRun + lines.mid(1300);
    TRecordReadAhead ahead(lines, ReadProfile(), 3);
    ExpectEveryRecordAsReadDirectly(ahead, lines);
}

TEST(RecordReadAhead, LinesOfBlocksTheHelpersAreStillReadingAreGivenAsWell)
{
    // Taking lines at once from the first block the helpers read meets
    // blocks they have begun and not finished: those lines are read by the
    // taker, and the blocks are freed once the helpers are done with them.
    const QStringList lines = MixedHistory(20000);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        TRecordReadAhead ahead(lines, ReadProfile(), 3);
        // One record of every block, as fast as they come.
        std::vector<std::pair<qsizetype, TFullRecordOwnParts>> taken;
        for (qsizetype block = 8; block * 128 < lines.size(); ++block) {
            qsizetype i = block * 128;
            while (i < lines.size() && IsPackedLine(lines[i]))
                ++i;
            if (i < lines.size())
                taken.emplace_back(i, ahead.Take(i));
        }
        for (const auto& [i, own] : taken) {
            SCOPED_TRACE(i);
            ExpectSameOwnParts(own, lines[i]);
        }
    }
}

TEST(RecordReadAhead, ASecondReadAheadAtTheSameTimeReadsByItself)
{
    const QStringList first = MixedHistory(3000);
    const QStringList second = MixedHistory(2000);
    TRecordReadAhead a(first, ReadProfile(), 3);
    TRecordReadAhead b(second, ReadProfile(), 3);
    ExpectEveryRecordAsReadDirectly(b, second);
    ExpectEveryRecordAsReadDirectly(a, first);
    // The helpers are free again once both are gone.
}

TEST(RecordReadAhead, ARecordCompletedFromItsOwnPartsIsTheOneParsedWhole)
{
    // Records after rejected lines, without a fix, with temperature gaps:
    // the previous event is the last accepted record, not the line before.
    const QStringList lines = MixedHistory(600);
    const TUserInfo profile = Profile();
    TCarEvent previous;
    previous.tip = kNotValidTip;
    // The completion's previous event is kept as the interpretation keeps
    // it, by TakeFullRecordInputs alone: its position texts stay another
    // event's throughout, and must not show in any record.
    TCarEvent kept;
    kept.tip = kNotValidTip;
    kept.gps.lat = QStringLiteral("-1.00000");
    kept.gps.lon = QStringLiteral("-2.00000");
    kept.gps.direction = QStringLiteral("359");
    std::optional<TFullRecordOwnParts> before;
    int accepted = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (IsPackedLine(lines[i]))
            continue;
        SCOPED_TRACE(i);
        TFullRecordOwnParts own;
        ReadFullRecordOwnParts(lines[i], own, before ? &*before : nullptr);
        before = own;
        TCarEvent completed;
        TCarEvent whole;
        const bool ok = ParseFullRecordIntoFresh(own, profile, true, kept, completed);
        ASSERT_EQ(ok, ParseRecordIntoFresh(1, profile, lines[i], true, previous, whole));
        if (!ok)
            continue;
        ++accepted;
        ASSERT_EQ(CarEventLine(completed), CarEventLine(whole));
        TakeParserInputs(previous, whole);
        TakeFullRecordInputs(kept, completed);
    }
    EXPECT_GT(accepted, 590);
}

class RecordReadAheadInterpretation : public HistoryTest {};

// A standing vehicle repeats its position: its events keep one copy of each
// position text per block of lines read together, not one per event.
TEST_F(RecordReadAheadInterpretation, AStandingVehicleKeepsItsPositionTextsOnce)
{
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << Record(i * 60).Position(42.6959, 23.3232).Course(123).Speed(0).Text();
    THelperJob::SetMaxHelpers(0);
    const TBulkEventsStructure bulk = Interpret(lines, Profile());

    ASSERT_EQ(bulk.bss.size(), 1000u);
    std::set<const QChar*> lat, lon, course;
    for (const TBulkSubStructure& e : bulk.bss) {
        lat.insert(e.CarEvents.gps.lat.constData());
        lon.insert(e.CarEvents.gps.lon.constData());
        course.insert(e.CarEvents.gps.direction.constData());
    }
    EXPECT_EQ(bulk.bss.front().CarEvents.gps.lat, QStringLiteral("42.69590"));
    EXPECT_LE(lat.size(), 8u);
    EXPECT_LE(lon.size(), 8u);
    EXPECT_LE(course.size(), 8u);
}

TEST_F(RecordReadAheadInterpretation, WithHelpersEqualsTheOneWithout)
{
    const QStringList lines = MixedHistory(4000);
    const TUserInfo profile = Profile();
    FixInvalidGpsCoordinates = true;
    THelperJob::SetMaxHelpers(0);
    const TBulkEventsStructure alone = Interpret(lines, profile);
    THelperJob::SetMaxHelpers(3);
    const TBulkEventsStructure helped = Interpret(lines, profile);

    ASSERT_GT(alone.bss.size(), 3900u);
    ASSERT_EQ(helped.bss.size(), alone.bss.size());
    for (size_t i = 0; i < alone.bss.size(); ++i) {
        SCOPED_TRACE(i);
        const TBulkSubStructure& a = alone.bss[i];
        const TBulkSubStructure& h = helped.bss[i];
        ASSERT_EQ(CarEventLine(h.CarEvents.ToCarEvent()), CarEventLine(a.CarEvents.ToCarEvent()));
        ASSERT_EQ(h.EngineStatus, a.EngineStatus);
        ASSERT_EQ(h.Dig1Status, a.Dig1Status);
        ASSERT_EQ(h.ArmStatus, a.ArmStatus);
        ASSERT_EQ(h.TamperStat, a.TamperStat);
    }
    ASSERT_EQ(helped.gps.size(), alone.gps.size());
    for (size_t i = 0; i < alone.gps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(helped.gps[i].ce_index, alone.gps[i].ce_index);
        EXPECT_EQ(DoubleBits(helped.gps[i].r_lat), DoubleBits(alone.gps[i].r_lat));
        EXPECT_EQ(DoubleBits(helped.gps[i].r_lon), DoubleBits(alone.gps[i].r_lon));
    }
}

}  // namespace
