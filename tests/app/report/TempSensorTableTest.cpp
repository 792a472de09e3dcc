/*
 * Tests the routine that turns an event history into a temperature table. A helper builds a trip
 * of timestamped records with thermometer readings. FilltemSensorData then fills a fresh MemTable
 * for an event-number range, a thermometer count, the place settings and a compressed flag. The
 * tests check which history records become rows, read back through the "index" field, and the
 * values, display texts and column titles of those rows. They also check the per-thermometer
 * extremes, the footer texts and the interval marks that SetIntervalMarks puts on a chart strip.
 */
#include "app/report/TempSensorTable.h"

#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One record of the built history; thermometers decides whether the record is flagged as generated
// by the thermometers, which is what makes it eligible for a row.
struct Reading {
    bool thermometers;  // the record carries thermometer readings
    // t1 and t2 become the first two thermometer values of the record.
    double t1, t2;
};

// Every record gets the same position, so the row test can compare lat, lon and the "42.6520 /
// 23.3260" text exactly.
constexpr double kLat = 42.652;
constexpr double kLon = 23.326;

// Record i is stamped 10:00 plus 5 * i minutes on one day, e.g. index 2 gives 10:10, so a mark's
// time identifies the record it came from.
TDateTime ReadingTime(int index)
{
    return EncodeDateTime(2024, 5, 13, 10, 5 * index, 0, 0);
}

// Event 0 lies before the trip's first record (y1 - 1 = 1), event 7 is its
// last event number (y2 = 7), past the last listed record (y2 - 1 = 6).
const std::vector<Reading> kTrip = {
    {true, 1.0, 2.0},      // 0
    {true, 4.5, -18.25},   // 1: first listed
    {false, 9.0, 9.0},     // 2: no thermometer readings
    {true, 4.5, -18.25},   // 3: as 1
    {true, 6.0, -18.25},   // 4: highest of thermometer 1
    {true, 6.0, -20.5},    // 5: as high again; lowest of thermometer 2
    {true, 3.0, -17.0},    // 6: last listed
    {true, 100.0, 100.0},  // 7
};
// Passed as the first and last event numbers; the marks stand at the times of records kY1 and kY2
// (10:10 and 10:35).
constexpr int kY1 = 2;
constexpr int kY2 = 7;

// Position in bss equals the index the table lists, because records are pushed in reading order
// starting at 0.
TBulkEventsStructure TableHistory(const std::vector<Reading>& readings)
{
    TBulkEventsStructure bulk;
    int i = 0;
    for (const Reading& r : readings) {
        TBulkSubStructure e;
        e.CarEvents.addedDT = ReadingTime(i);
        // Only flagged records get the thermometer origin, yet every record still carries values,
        // so record 2's 9.0 readings must never appear.
        if (r.thermometers)
            e.CarEvents.generated_by.Include(evr_mk2_TERMOSENSORS);
        // The third and fourth readings are fixed at 55 and 66; with two thermometers configured
        // they must stay out of sensor3, sensor4 and the extremes.
        e.CarEvents.termometer = {r.t1, r.t2, 55.0, 66.0};
        e.CarEvents.r_lat = kLat;
        e.CarEvents.r_lon = kLon;
        bulk.bss.push_back(e);
        ++i;
    }
    return bulk;
}

TBulkEventsStructure TripHistory()
{
    return TableHistory(kTrip);
}

// Sets the configured thermometer count and captions for the first count sensors; the captions
// become column titles, and unconfigured sensors are titled "-3-" and "-4-" by the table.
TUserInfo Thermometers(int count)
{
    TUserInfo ui;
    ui.termoSensorsCount = static_cast<std::uint8_t>(count);
    const char* captions[] = {"Камера 1", "Камера 2", "Камера 3", "Камера 4"};
    for (int j = 0; j < count; ++j)
        ui.termoSensor[static_cast<size_t>(j)].caption = QString::fromUtf8(captions[j]);
    return ui;
}

// Departure and arrival in route|object form; the marks are labelled with the part after the bar,
// "Склад" and "Магазин".
TAdminOptions Places()
{
    TAdminOptions admin;
    admin.adminOBJ1 = QStringLiteral("База|Склад");
    admin.adminOBJ2 = QStringLiteral("База|Магазин");
    return admin;
}

// Reads the "index" field of every row in table order, giving the history positions that were
// listed; the field must exist, since its lookup result is dereferenced.
std::vector<int> ListedIndexes(const MemTable& table)
{
    std::vector<int> indexes;
    const int field = table.FindField(QStringLiteral("index"))->Index();
    for (int r = 0; r < table.RecordCount(); ++r)
        indexes.push_back(table.Value(r, field).AsInteger());
    return indexes;
}

// Returns the field's display text rather than its stored value, which exposes the one-decimal
// format with trailing blanks.
QString Shown(const MemTable& table, int record, const char* field)
{
    const TField* f = table.FindField(QString::fromUtf8(field));
    return f->DisplayText(table.Value(record, f->Index()));
}

}  // namespace

TEST(TempSensorTable, ListsTheTripsRecordsWithReadings)
{
    // Each case gives the range, the view, the expected listed records and the expected number of
    // marks.
    struct Case {
        const char* name;
        bool compressed;
        int y1, y2;
        std::vector<int> indexes;
        size_t marks;
    } cases[] = {
        {"full view", false, kY1, kY2, {1, 3, 4, 5, 6}, 2},
        {"compressed: a repeat of the previous readings is left out",
         true,
         kY1,
         kY2,
         {1, 4, 5, 6},
         2},
        {"last event number past the history", false, kY1, 20, {1, 3, 4, 5, 6, 7}, 1},
        {"first event number 0", false, 0, 3, {0, 1}, 2},
        {"empty pass", false, 5, 4, {}, 2},
    };
    // The history is built once and shared; each case fills a fresh table.
    const TBulkEventsStructure bulk = TripHistory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable table;
        const TTempSensorFill fill =
            FilltemSensorData(table, bulk, Thermometers(2), Places(), c.y1, c.y2, c.compressed);
        EXPECT_EQ(ListedIndexes(table), c.indexes);
        EXPECT_EQ(fill.marks.size(), c.marks);
        // After filling, the table's controls are enabled again and the cursor is on the first
        // row, or -1 when no row was listed.
        EXPECT_FALSE(table.ControlsDisabled());
        EXPECT_EQ(table.RecIndex(), c.indexes.empty() ? -1 : 0);
    }
}

TEST(TempSensorTable, CompressedViewComparesReadingsInFullPrecision)
{
    // The last reading differs from the one before past fifteen digits.
    const TBulkEventsStructure bulk = TableHistory({{true, 4.5, 1},
                                               {true, 4.5000000001, 1},
                                               {true, 4.5000000001, 1},
                                               {true, 4.5, 1.25},
                                               {true, std::nextafter(4.5, 5.0), 1.25}});
    MemTable table;
    FilltemSensorData(table, bulk, Thermometers(2), Places(), 1, 5, true);
    // Record 1 differs from 0 by 1e-10 and record 4 from 3 by one ulp, yet both are listed, so
    // readings are compared exactly; only record 2, a true repeat of 1, is dropped.
    EXPECT_EQ(ListedIndexes(table), (std::vector<int>{0, 1, 3, 4}));
}

TEST(TempSensorTable, ExtremesKeepTheFirstIndexAndMakeTheFooters)
{
    const TBulkEventsStructure bulk = TripHistory();
    // Both views give the same extremes because compression removes only record 3, which is
    // neither a highest nor a lowest.
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        MemTable table;
        const TTempSensorFill fill =
            FilltemSensorData(table, bulk, Thermometers(2), Places(), kY1, kY2, compressed);
        // Thermometer 1 over rows 1, 3, 4, 5, 6 reads 4.5, 4.5, 6, 6, 3: the maximum 6 ties at 4
        // and 5 and keeps the first index 4.
        EXPECT_EQ(fill.extremes[0].maxIndex, 4);
        EXPECT_EQ(fill.extremes[0].maxValue, 6.0);
        EXPECT_EQ(fill.extremes[0].minIndex, 6);
        EXPECT_EQ(fill.extremes[0].minValue, 3.0);
        // Thermometer 2 reads -18.25, -18.25, -18.25, -20.5, -17, giving maximum -17 at 6 and
        // minimum -20.5 at 5.
        EXPECT_EQ(fill.extremes[1].maxIndex, 6);
        EXPECT_EQ(fill.extremes[1].maxValue, -17.0);
        EXPECT_EQ(fill.extremes[1].minIndex, 5);
        EXPECT_EQ(fill.extremes[1].minValue, -20.5);
        // Unconfigured thermometers report index -1 for no extreme.
        EXPECT_EQ(fill.extremes[2].maxIndex, -1);
        EXPECT_EQ(fill.extremes[3].minIndex, -1);
        // Footers read "minimum / maximum" in shortest form (-17, not -17.0) and stay empty for
        // thermometers without extremes.
        EXPECT_EQ(fill.footers,
                  (std::array<QString, 4>{QStringLiteral("3 / 6"), QStringLiteral("-20.5 / -17"),
                                          QString(), QString()}));
    }
}

TEST(TempSensorTable, RowHoldsTheRecordAndShowsOneDecimal)
{
    const TBulkEventsStructure bulk = TripHistory();
    MemTable table;
    FilltemSensorData(table, bulk, Thermometers(2), Places(), kY1, kY2, false);
    // Guards First() and the field reads below against an empty table.
    ASSERT_GE(table.RecordCount(), 1);
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("index")).AsInteger(), 1);
    EXPECT_EQ(table.FieldByName(QStringLiteral("added")).AsDateTime(), ReadingTime(1));
    EXPECT_EQ(table.FieldByName(QStringLiteral("lat")).AsFloat(), kLat);
    EXPECT_EQ(table.FieldByName(QStringLiteral("lon")).AsFloat(), kLon);
    EXPECT_EQ(table.FieldByName(QStringLiteral("latlon")).AsString(),
              QStringLiteral("42.6520 / 23.3260"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("sensor1")).AsFloat(), 4.5);
    EXPECT_EQ(table.FieldByName(QStringLiteral("sensor2")).AsFloat(), -18.25);
    EXPECT_TRUE(table.FieldByName(QStringLiteral("sensor3")).IsNull());
    // The average covers only configured thermometers: (4.5 + -18.25) / 2 = -6.875; sensor3's 55
    // is left out and stored as null.
    EXPECT_EQ(table.FieldByName(QStringLiteral("Avg")).AsFloat(), -6.875);

    struct Case {
        const char* field;
        const char* shown;
    } cases[] = {
        {"sensor1", "4.5   "}, {"sensor2", "-18.3   "}, {"sensor3", ""},
        {"sensor4", ""},       {"Avg", "-6.9   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Shown(table, 0, c.field), QString::fromUtf8(c.shown));
    }
}

TEST(TempSensorTable, ColumnsAreTitledByTheThermometers)
{
    MemTable table;
    FilltemSensorData(table, TripHistory(), Thermometers(2), Places(), kY1, kY2, false);
    struct Case {
        const char* field;
        const char* title;
    } cases[] = {
        {"added", "Време"}, {"sensor1", "Камера 1"}, {"sensor2", "Камера 2"}, {"sensor3", "-3-"},
        {"sensor4", "-4-"}, {"latlon", "GPS"},       {"Avg", "Осреднена"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(table.FieldByName(QString::fromUtf8(c.field)).DisplayLabel(),
                  QString::fromUtf8(c.title));
    }
}

TEST(TempSensorTable, OneThermometerAveragesItsOwnReading)
{
    const TBulkEventsStructure bulk = TripHistory();
    MemTable table;
    // Trace: of rows 1, 3, 4, 5, 6 the compressed view drops 3 (t1 4.5 again) and 5 (t1 6 again,
    // only t2 changed), leaving 1, 4, 6.
    const TTempSensorFill fill =
        FilltemSensorData(table, bulk, Thermometers(1), Places(), kY1, kY2, true);
    // With one thermometer the second one's changes do not count as new readings.
    EXPECT_EQ(ListedIndexes(table), (std::vector<int>{1, 4, 6}));
    for (int r = 0; r < table.RecordCount(); ++r) {
        SCOPED_TRACE(r);
        table.SetRecIndex(r);
        EXPECT_EQ(table.FieldByName(QStringLiteral("Avg")).AsFloat(),
                  table.FieldByName(QStringLiteral("sensor1")).AsFloat());
        EXPECT_TRUE(table.FieldByName(QStringLiteral("sensor2")).IsNull());
    }
    // Footer 0 still spans all listed rows (3 / 6); thermometer 2 gets no footer since it is not
    // configured.
    EXPECT_EQ(fill.footers[0], QStringLiteral("3 / 6"));
    EXPECT_EQ(fill.footers[1], QString());
}

TEST(TempSensorTable, WithoutThermometersNothingIsListedOrMarked)
{
    MemTable table;
    const TTempSensorFill fill =
        FilltemSensorData(table, TripHistory(), Thermometers(0), Places(), kY1, kY2, false);
    // With no thermometers configured, neither rows nor marks are made, although records 2 and 7
    // exist for the marks.
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_TRUE(fill.marks.empty());
    for (const TTempSensorExtremes& e : fill.extremes) {
        EXPECT_EQ(e.minIndex, -1);
        EXPECT_EQ(e.maxIndex, -1);
        EXPECT_EQ(TempSensorExtremesText(e), QString());
    }
    for (const QString& footer : fill.footers)
        EXPECT_EQ(footer, QString());
}

TEST(TempSensorTable, ExtremesTextShowsThoseThatExist)
{
    struct Case {
        const char* name;
        TTempSensorExtremes extremes;
        const char* text;
    } cases[] = {
        {"both", {4, 6.5, 2, -3.25}, "-3.25 / 6.5"},
        {"full precision", {1, 4.123456789, 1, 4.123456789}, "4.123456789 / 4.123456789"},
        {"maximum only", {4, 6.5, -1, 0}, "6.5"},
        {"minimum only", {-1, 0, 2, -3.25}, "-3.25"},
        {"neither", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TempSensorExtremesText(c.extremes), QString::fromUtf8(c.text));
    }
}

TEST(TempSensorTable, MarksStandAtTheFirstAndLastEventNumbers)
{
    const TBulkEventsStructure bulk = TripHistory();
    MemTable table;
    const TTempSensorFill fill =
        FilltemSensorData(table, bulk, Thermometers(2), Places(), kY1, kY2, false);
    // Marks are taken from the records at the first and last event numbers, each labelled with the
    // shown name of its place.
    ASSERT_EQ(fill.marks.size(), 2u);
    EXPECT_EQ(fill.marks[0].time, ReadingTime(kY1));
    EXPECT_EQ(fill.marks[0].label, QStringLiteral("Склад"));
    EXPECT_EQ(fill.marks[1].time, ReadingTime(kY2));
    EXPECT_EQ(fill.marks[1].label, QStringLiteral("Магазин"));

    // A refill (the compressed view switched) replaces the marks on the strip.
    TChartSeries strip;
    // Setting the marks twice must leave only two points, so each call replaces the strip's
    // contents rather than appending.
    SetIntervalMarks(strip, fill.marks);
    SetIntervalMarks(strip, fill.marks);
    EXPECT_EQ(strip.xs, (std::vector<double>{ReadingTime(kY1), ReadingTime(kY2)}));
    // Every mark sits at height 0 on the strip.
    EXPECT_EQ(strip.ys, (std::vector<double>{0, 0}));
    EXPECT_EQ(strip.labels, (QStringList{QStringLiteral("Склад"), QStringLiteral("Магазин")}));
}
