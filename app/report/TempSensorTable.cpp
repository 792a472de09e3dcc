/*
 * Builds the report's thermometer table in two stages. GatherTempSensorRows walks a span of
 * history events and collects rows, extremes, footers and interval marks without touching a table.
 * FillTempSensorTable then defines the fields and appends those rows, and FilltemSensorData runs
 * both at once. The Field enum must follow the order in which DefineTempSensorFields appends its
 * definitions, since rows are written by field position. Reading cells are shown through
 * ReadingText, while the stored values keep full precision.
 */
#include "app/report/TempSensorTable.h"

#include "app/report/TripReportTexts.h"
#include "core/base/String_Routines.h"
#include "platform/DelphiFormat.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kReadingDecimals = 1;
// The readings' display format ends in three blanks, which keep the numbers
// off the grid's right edge.
const QString kReadingTail = QStringLiteral("   ");
const QString kLatLonFormat = QStringLiteral("%.4f / %.4f");

// Positions of the fields as defined: with four thermometers fSensor1 is 4, fLatLon 8 and fAvg 9.
enum Field { fIndex, fAdded, fLat, fLon, fSensor1, fLatLon = fSensor1 + kTermoSensorsMax, fAvg };

QString ReadingText(const TFieldValue& value)
{
    // A null cell shows as empty text instead of a number.
    if (value.IsNull())
        return QString();
    return FloatToStrF(value.AsFloat(), kReadingDecimals) + kReadingTail;
}

int ThermometerCount(const TUserInfo& userInfo)
{
    // Capped at kTermoSensorsMax so the fixed arrays are never indexed past their end; a count of
    // zero or below yields no rows.
    return std::min<int>(userInfo.termoSensorsCount, kTermoSensorsMax);
}

// Whether a record's readings are those of the record before, as the
// compressed view compares them: every thermometer's reading at full
// precision (a reading that is no number equals another such).
bool SameReadings(const THistoryEvent& event, const THistoryEvent& before, int count)
{
    for (int j = 0; j < count; ++j) {
        const double a = event.termometer[static_cast<size_t>(j)];
        const double b = before.termometer[static_cast<size_t>(j)];
        if (!(a == b || (std::isnan(a) && std::isnan(b))))
            return false;
    }
    return true;
}

TTempSensorRow GatherRow(int index, const THistoryEvent& event, int count,
                         std::array<TTempSensorExtremes, kTermoSensorsMax>& extremes)
{
    TTempSensorRow row;
    row.index = index;
    row.added = event.addedDT;
    row.lat = event.r_lat;
    row.lon = event.r_lon;
    row.latLon = Format(kLatLonFormat, {event.r_lat, event.r_lon});
    double sum = 0;
    for (int j = 0; j < count; ++j) {
        const double reading = event.termometer[static_cast<size_t>(j)];
        row.readings[static_cast<size_t>(j)] = reading;
        // A reading that is no number makes the sum, and so the row's average, no number, and it
        // never becomes an extreme, since both comparisons are false.
        sum += reading;
        TTempSensorExtremes& e = extremes[static_cast<size_t>(j)];
        // Strict comparisons: a later equal reading keeps the first one's index.
        if (reading > e.maxValue) {
            e.maxValue = reading;
            e.maxIndex = index;
        }
        if (reading < e.minValue) {
            e.minValue = reading;
            e.minIndex = index;
        }
    }
    // count is at least 1 here, as rows are only gathered when the object has a thermometer.
    row.average = sum / count;
    return row;
}

void AppendRow(MemTable& table, const TTempSensorRow& row, int count)
{
    table.Append();
    table.Fields(fIndex).SetAsInteger(row.index);
    table.Fields(fAdded).SetAsDateTime(row.added);
    table.Fields(fLat).SetAsFloat(row.lat);
    table.Fields(fLon).SetAsFloat(row.lon);
    table.Fields(fLatLon).SetAsString(row.latLon);
    for (int j = 0; j < count; ++j)
        table.Fields(fSensor1 + j).SetAsFloat(row.readings[static_cast<size_t>(j)]);
    table.Fields(fAvg).SetAsFloat(row.average);
    table.Post();
}

void AddMark(const TBulkEventsStructure& bulk, int index, const QString& label,
             std::vector<TIntervalMark>& marks)
{
    // A mark is dropped when its event index lies outside bss.
    if (index >= 0 && static_cast<size_t>(index) < bulk.bss.size())
        marks.push_back({bulk.bss[static_cast<size_t>(index)].CarEvents.addedDT, label});
}

}  // namespace

QString TempSensorExtremesText(const TTempSensorExtremes& e)
{
    QString text;
    if (e.minIndex != -1)
        text = FloatToStr(e.minValue);
    if (e.maxIndex != -1)
        text = JoinWithSeparator(text, FloatToStr(e.maxValue), QStringLiteral(" / "));
    return text;
}

void DefineTempSensorFields(MemTable& table, const TUserInfo& userInfo)
{
    const int count = ThermometerCount(userInfo);
    QList<TFieldDef> defs{
        {QStringLiteral("index"), TFieldType::Integer},
        {QStringLiteral("added"), TFieldType::DateTime, 0, QStringLiteral("Време")},
        {QStringLiteral("lat"), TFieldType::Float},
        {QStringLiteral("lon"), TFieldType::Float},
    };
    for (int j = 0; j < kTermoSensorsMax; ++j) {
        // Columns past the object's thermometers still exist, captioned "-3-" and "-4-" for an
        // object with two.
        const QString caption = j < count ? userInfo.termoSensor[static_cast<size_t>(j)].caption
                                          : u'-' + IntToStr(j + 1) + u'-';
        defs.append({QStringLiteral("sensor") + IntToStr(j + 1), TFieldType::Float, 0, caption});
    }
    defs.append({QStringLiteral("latlon"), TFieldType::String, 0, QStringLiteral("GPS")});
    defs.append({QStringLiteral("Avg"), TFieldType::Float, 0, QStringLiteral("Осреднена")});
    table.DefineFields(defs);
    // Only the four reading columns and Avg get the one-decimal display; the other fields show as
    // the table formats them.
    for (int f = fSensor1; f < fSensor1 + kTermoSensorsMax; ++f)
        table.Fields(f).SetOnGetText(ReadingText);
    table.Fields(fAvg).SetOnGetText(ReadingText);
}

TTempSensorFill FilltemSensorData(MemTable& table, const TBulkEventsStructure& bulk,
                                  const TUserInfo& userInfo, const TAdminOptions& admin, int y1,
                                  int y2, bool compressed)
{
    return FillTempSensorTable(table, userInfo,
                               GatherTempSensorRows(bulk, userInfo, admin, y1, y2, compressed));
}

TTempSensorRows GatherTempSensorRows(const TBulkEventsStructure& bulk, const TUserInfo& userInfo,
                                     const TAdminOptions& admin, int y1, int y2, bool compressed)
{
    TTempSensorRows gathered;
    const int count = ThermometerCount(userInfo);
    gathered.thermometers = std::max(count, 0);
    TTempSensorFill& fill = gathered.fill;
    if (count >= 1) {
        // Event numbers are 1-based: y1 = 1 and y2 = 3 over ten events read bss indexes 0 .. 2; a
        // y2 past the history is cut to its last event.
        const int first = std::max(y1 - 1, 0);
        const int events = static_cast<int>(std::min<size_t>(bulk.bss.size(), INT_MAX));
        const int last = std::min(y2, events) - 1;
        const THistoryEvent* previous = nullptr;  // the trip's previous reading
        for (int i = first; i <= last; ++i) {
            const THistoryEvent& event = bulk.bss[static_cast<size_t>(i)].CarEvents;
            if (!event.generated_by.Has(evr_mk2_TERMOSENSORS))
                continue;
            // previous moves on at every thermometer record, listed or not, so readings 5, 5, 6 in
            // the compressed view give rows for the first and third.
            if (!compressed || previous == nullptr || !SameReadings(event, *previous, count))
                gathered.rows.push_back(GatherRow(i, event, count, fill.extremes));
            previous = &event;
        }
        // The marks take the times of bss[y1] and bss[y2].
        AddMark(bulk, y1, PlaceDisplayName(admin.adminOBJ1), fill.marks);
        AddMark(bulk, y2, PlaceDisplayName(admin.adminOBJ2), fill.marks);
        // Footers are written only for the object's thermometers; the rest stay empty.
        for (int j = 0; j < count; ++j)
            fill.footers[static_cast<size_t>(j)] =
                TempSensorExtremesText(fill.extremes[static_cast<size_t>(j)]);
    }
    return gathered;
}

TTempSensorFill FillTempSensorTable(MemTable& table, const TUserInfo& userInfo,
                                    const TTempSensorRows& rows)
{
    table.DisableControls();
    DefineTempSensorFields(table, userInfo);
    // The row count is clamped to INT_MAX for the table's int size.
    table.ReserveRecords(static_cast<int>(std::min<size_t>(rows.rows.size(), INT_MAX)));
    for (const TTempSensorRow& row : rows.rows)
        AppendRow(table, row, rows.thermometers);
    // Leaves the table on its first row before controls are enabled again.
    table.First();
    table.EnableControls();
    return rows.fill;
}

void SetIntervalMarks(TChartSeries& strip, const std::vector<TIntervalMark>& marks)
{
    // Old marks are cleared first, so repeated passes do not stack points.
    strip.Clear();
    for (const TIntervalMark& m : marks)
        strip.AddXY(m.time, 0, m.label);
}
