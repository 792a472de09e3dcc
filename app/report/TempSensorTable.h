#pragma once
// The thermometer readings of a trip as the report's sensor table lists them:
// one row per record that carries thermometer readings, or, in the compressed
// view, only the rows whose readings differ from the row before; the lowest
// and highest reading of each thermometer, the column footers written from
// them, and the marks of the departure and arrival on the interval strip.

#include "core/base/AdminOptions.h"
#include "core/history/BulkEvents.h"
#include "core/records/UserInfo.h"
#include "platform/MemTable.h"
#include "platform/TDateTime.h"
#include "platform/widgets/ChartModel.h"

#include <QString>
#include <array>
#include <vector>

// The lowest and highest reading of one thermometer over the listed rows.
// An index is an event index into bulk.bss; -1 means the thermometer has no
// listed reading, and then its value means nothing.
struct TTempSensorExtremes {
    int maxIndex = -1;
    double maxValue = -99999;
    int minIndex = -1;
    double minValue = 99999;
};

// A labelled point of the interval strip, drawn at height 0.
struct TIntervalMark {
    TDateTime time = 0;
    QString label;
};

// What a fill gives beside the table's rows. Entries beyond the object's
// thermometers keep index -1 and an empty footer.
struct TTempSensorFill {
    std::array<TTempSensorExtremes, kTermoSensorsMax> extremes;
    std::array<QString, kTermoSensorsMax> footers;  // of the columns sensor1 .. sensor4
    // The departure at event y1 and the arrival at event y2; none without thermometers.
    std::vector<TIntervalMark> marks;
};

// The minimum, " / " and the maximum, each written with full precision, of
// those that exist; "" when neither does.
QString TempSensorExtremesText(const TTempSensorExtremes& e);

// Defines the table's fields, emptying it: index, added ("Време"), lat, lon,
// sensor1 .. sensor4 (titled with the thermometers' captions, "-n-" beyond
// them), latlon ("GPS") and Avg ("Осреднена"). Readings and Avg show as
// "0.0   " (one decimal and three blanks); an empty cell shows nothing.
void DefineTempSensorFields(MemTable& table, const TUserInfo& userInfo);

// Fills the table with the readings of a pass over events y1 .. y2 (its
// first and last event numbers): the records y1 - 1 .. y2 - 1 of bulk.bss
// that carry thermometer readings, in the compressed view only those whose
// readings differ from the previous record's. The marks stand at events y1
// and y2, labelled with the shown names of adminOBJ1 and adminOBJ2. An object
// without thermometers gets no rows, extremes, footers or marks. The table
// ends on its first row.
TTempSensorFill FilltemSensorData(MemTable& table, const TBulkEventsStructure& bulk,
                                  const TUserInfo& userInfo, const TAdminOptions& admin, int y1,
                                  int y2, bool compressed);

// FilltemSensorData in two steps: the rows gathered from the history, which
// needs no table and may run on another thread, then the table filled with
// them on the table's own.
struct TTempSensorRow {
    int index = 0;  // the event's index into bulk.bss
    TDateTime added = 0;
    double lat = 0, lon = 0;
    QString latLon;
    std::array<double, kTermoSensorsMax> readings{};
    double average = 0;
};
struct TTempSensorRows {
    int thermometers = 0;  // the readings each row holds
    std::vector<TTempSensorRow> rows;
    TTempSensorFill fill;
};
TTempSensorRows GatherTempSensorRows(const TBulkEventsStructure& bulk, const TUserInfo& userInfo,
                                     const TAdminOptions& admin, int y1, int y2, bool compressed);
TTempSensorFill FillTempSensorTable(MemTable& table, const TUserInfo& userInfo,
                                    const TTempSensorRows& rows);

// Replaces the points of the interval strip's series with the marks.
void SetIntervalMarks(TChartSeries& strip, const std::vector<TIntervalMark>& marks);
