// The trip report's road in the real client against our real server seeded
// with the demo: the object's row is double-clicked, its three days are
// downloaded and the report is drawn; what it shows is held against the
// demo generator's history of that object, and its exports and print are
// read back with LibreOffice and pdftotext.

#include "core/records/DemoHistory.h"
#include "core/texts/uLabels.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"
#include "server/seed/DemoSeed.h"
#include "server/store/StoreFactory.h"
#include "tests/support/lib/ClientRoad.h"
#include "tests/support/lib/LibreOffice.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// The object whose report is opened, and the one that gets a single record.
constexpr int kReportIndex = 0;
constexpr int kOneRecordIndex = 1;
// A place's box is left or reached within this of the generator's ignition record.
constexpr std::int64_t kPlaceSeconds = 5 * 60;
// The table starts one event before the departure: a thermometer record at most this earlier.
constexpr std::int64_t kFirstRowSeconds = 10 * 60;
// The exit codes of app/shell/TestHooks.h.
constexpr int kNoReportExitCode = 4;

// A time as the report writes it: a date-time text (with or without seconds)
// or a number of days since 1899-12-30.
struct TShownTime {
    TDateTime time = 0;
    bool seconds = true;
};
std::optional<TShownTime> ReadShownTime(const QString& text)
{
    const QString t = text.trimmed();
    double days = 0;
    if (TryStrToFloat(t, days))
        return TShownTime{days, true};
    const struct {
        const char* format;
        bool seconds;
    } formats[] = {{"dd.MM.yyyy HH:mm:ss", true}, {"yyyy-MM-dd HH:mm:ss", true}, {"yyyy-MM-ddTHH:mm:ss", true},
                   {"dd.MM.yyyy H:mm:ss", true},  {"dd.MM.yy HH:mm:ss", true},   {"dd.MM.yyyy HH:mm", false},
                   {"dd.MM.yyyy H:mm", false},    {"yyyy-MM-dd HH:mm", false}};
    for (const auto& f : formats) {
        const QDateTime parsed = QDateTime::fromString(t, QString::fromLatin1(f.format));
        if (parsed.isValid())
            return TShownTime{QDateTimeToDateTime(parsed), f.seconds};
    }
    return std::nullopt;
}

bool SameShownTime(const TShownTime& shown, TDateTime time)
{
    const std::int64_t apart = SecondsBetween(shown.time, time);
    return shown.seconds ? apart == 0 : apart < 60 && DateOf(shown.time) == DateOf(time);
}

std::optional<double> ReadNumber(const QString& text)
{
    double value = 0;
    if (!TryStrToFloat(text.trimmed(), value))
        return std::nullopt;
    return value;
}

// A TSV text with a header line: its rows by field name.
struct TTsv {
    QStringList fields;
    QList<QStringList> rows;
    int Column(const char* field) const { return static_cast<int>(fields.indexOf(QLatin1String(field))); }
};
TTsv ReadTsv(const QString& text)
{
    TTsv tsv;
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return tsv;
    tsv.fields = lines.takeFirst().split(u'\t');
    for (const QString& line : lines)
        tsv.rows.append(line.split(u'\t'));
    return tsv;
}

// One row of the sensor table as numbers.
struct TSensorRow {
    TShownTime added;
    double chamber1 = 0, chamber2 = 0;
};

// The generator's readings listed as the report's compressed view lists
// them: a reading only when it differs from the one before.
QList<TDemoThermometerReading> Compressed(const QList<TDemoThermometerReading>& readings, bool twoChambers)
{
    QList<TDemoThermometerReading> out;
    for (const TDemoThermometerReading& r : readings) {
        if (!out.isEmpty() && out.last().chamber1 == r.chamber1 && (!twoChambers || out.last().chamber2 == r.chamber2))
            continue;
        out.append(r);
    }
    return out;
}

QString Normalised(const QString& text)
{
    return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

QString FullPrecision(double value)
{
    return QString::number(value, 'g', 15);
}

class ReportRoad : public ClientRoad {
protected:
    void PrepareDatabase() override
    {
        // The histories are written afresh at a moment the test knows, so the
        // generator's history is known to the second.
        const TDateTime now = Now();
        seededAt_ = IncSecond(DateOf(now), SecondsBetween(DateOf(now), now) / 60 * 60);
        const QList<TDemoVehicle> fleet = DemoFleet();
        vehicle_ = fleet.at(kReportIndex);
        truth_ = MakeDemoHistory(DemoHistoryPlanOf(vehicle_, kReportIndex, seededAt_));
        const TDemoHistory other =
            MakeDemoHistory(DemoHistoryPlanOf(fleet.at(kOneRecordIndex), kOneRecordIndex, seededAt_));
        std::unique_ptr<IServerStore> store = OpenServerStore(server_.Database(), TStoreOpening::Existing);
        store->InTransaction([&] {
            QList<TStoredDeviceRecord> records;
            for (const TDemoHistoryRecord& r : truth_.records)
                records.append({r.time, r.text});
            store->RemoveDeviceRecords(vehicle_.id);
            store->AddDeviceRecords(vehicle_.id, records);
            // The other object keeps only its last record.
            store->RemoveDeviceRecords(fleet.at(kOneRecordIndex).id);
            store->AddDeviceRecords(fleet.at(kOneRecordIndex).id,
                                    {{other.records.last().time, other.records.last().text}});
        });
    }

    QList<QPair<QString, QString>> ReportHooks(std::int64_t objectId) const
    {
        return {{QStringLiteral("HALVETORN_TEST_AUTOLOGIN"), QStringLiteral("1")},
                {QStringLiteral("HALVETORN_TEST_DUMP"), Path("dump")},
                {QStringLiteral("HALVETORN_TEST_REPORT"), IntToStr(objectId)},
                {QStringLiteral("HALVETORN_TEST_QUIT_AFTER"), QStringLiteral("report")}};
    }

    // Opens the report of the object under test with more hooks; the run must end well.
    void RunReport(QList<QPair<QString, QString>> more = {})
    {
        QList<QPair<QString, QString>> hooks = ReportHooks(vehicle_.id);
        hooks += more;
        const TClientRun run = RunClient({QStringLiteral("-Udemo"), QStringLiteral("-Pdemo")}, hooks);
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_EQ(DialogLog(), QString());
    }

    // The sensor table the report showed, as numbers.
    QList<TSensorRow> SensorRows()
    {
        const TTsv tsv = ReadTsv(QString::fromUtf8(ReadAll(Path("dump/sensors.tsv"))));
        const int added = tsv.Column("added");
        const int sensor1 = tsv.Column("sensor1");
        const int sensor2 = tsv.Column("sensor2");
        QList<TSensorRow> rows;
        if (added < 0 || sensor1 < 0 || (TwoChambers() && sensor2 < 0)) {
            ADD_FAILURE() << "sensors.tsv lacks added, sensor1 or sensor2: " << tsv.fields.join(u',').toStdString();
            return rows;
        }
        for (const QStringList& cells : tsv.rows) {
            const auto time = ReadShownTime(cells.value(added));
            const auto c1 = ReadNumber(cells.value(sensor1));
            const auto c2 = TwoChambers() ? ReadNumber(cells.value(sensor2)) : std::optional<double>(0);
            if (!time || !c1 || !c2) {
                ADD_FAILURE() << "unreadable sensor row: " << cells.join(u'|').toStdString();
                continue;
            }
            rows.append({*time, *c1, *c2});
        }
        return rows;
    }

    // The departure and arrival marks of the temperature chart.
    std::optional<std::pair<TDateTime, TDateTime>> IntervalMarks()
    {
        const TTsv tsv = ReadTsv(QString::fromUtf8(ReadAll(Path("dump/charts.tsv"))));
        const int series = tsv.Column("series");
        const int x = tsv.Column("x");
        QList<TDateTime> marks;
        for (const QStringList& cells : tsv.rows) {
            if (cells.value(series) != QLatin1String("tp1"))
                continue;
            if (const auto t = ReadShownTime(cells.value(x)))
                marks.append(t->time);
        }
        if (series < 0 || x < 0 || marks.size() != 2) {
            ADD_FAILURE() << "charts.tsv holds no two interval marks (series tp1): "
                          << tsv.fields.join(u',').toStdString();
            return std::nullopt;
        }
        return std::make_pair(marks[0], marks[1]);
    }

    bool TwoChambers() const { return vehicle_.thermometers.contains(u'|'); }

    TDateTime seededAt_ = 0;
    TDemoVehicle vehicle_;
    TDemoHistory truth_;
};

}  // namespace

TEST_F(ReportRoad, ADoubleClickShowsTheGeneratorsTripAndItsThermometerReadings)
{
    RunReport();
    const TDemoTrip& trip = truth_.trips.first();
    const auto marks = IntervalMarks();
    ASSERT_TRUE(marks);
    const auto [begin, end] = *marks;
    // The departure is the last event inside the depot's box, the arrival the
    // first inside the shop's, each within minutes of the generator's ignition records.
    EXPECT_GE(begin, trip.start);
    EXPECT_LE(SecondsBetween(begin, trip.start), kPlaceSeconds);
    EXPECT_LE(end, trip.end);
    EXPECT_LE(SecondsBetween(end, trip.end), kPlaceSeconds);

    const QList<TSensorRow> rows = SensorRows();
    ASSERT_FALSE(rows.isEmpty());
    // The first row is the first thermometer record from the one before the
    // departure mark on: the trackers send one every few minutes, so it may
    // lie on either side of the mark.
    EXPECT_LE(SecondsBetween(rows.first().added.time, begin), kFirstRowSeconds);
    // The rows are the generator's readings from the first row to the
    // arrival, each listed when it differs from the one before.
    QList<TDemoThermometerReading> during;
    for (const TDemoThermometerReading& r : truth_.thermometers)
        if (r.time < end && (r.time > rows.first().added.time || SameShownTime(rows.first().added, r.time)))
            during.append(r);
    const QList<TDemoThermometerReading> expected = Compressed(during, TwoChambers());
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameShownTime(rows[i].added, expected[i].time));
        EXPECT_EQ(rows[i].chamber1, expected[i].chamber1);
        if (TwoChambers()) {
            EXPECT_EQ(rows[i].chamber2, expected[i].chamber2);
        }
    }

    EXPECT_TRUE(ReadAll(Path("dump/report.png")).startsWith("\x89PNG\r\n"));
    EXPECT_EQ(ReadAll(Path("dump/windows.txt")), QByteArray("report_windows 1\n"));
    const QString usage = QString::fromUtf8(ReadAll(Path("dump/report-usage.txt")));
    const QRegularExpressionMatch peak =
        QRegularExpression(QStringLiteral("peak_rss_kib (\\d+)")).match(usage);
    ASSERT_TRUE(peak.hasMatch()) << usage.toStdString();
    std::printf("the client's peak RSS with the report open: %lld KiB\n",
                static_cast<long long>(StrToInt64Def(peak.captured(1), 0)));
}

TEST_F(ReportRoad, TheExportedSensorTableReadsBackAsTheSameCellsInEveryFormat)
{
    const struct {
        const char* file;
        const char* filter;  // LibreOffice's import filter; empty: by the file
    } formats[] = {
        {"export/sensors.xls", ""},
        {"export/sensors.txt", "Text - txt - csv (StarCalc):9,34,76,1,,1033,false,false"},
        {"export/sensors.html", "HTML (StarCalc)"},
        {"export/sensors.rtf", "Rich Text Format (StarCalc)"},
    };
    ASSERT_TRUE(QDir(Path(".")).mkpath(QStringLiteral("export")));
    // One LibreOffice profile for the four read-backs: making it is most of
    // a first conversion's time.
    ScratchFolder scratch;
    std::optional<CsvRows> first;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.file);
        RunReport({{QStringLiteral("HALVETORN_TEST_REPORT_EXPORT"), Path(f.file)}});
        const QList<TSensorRow> rows = SensorRows();
        const std::optional<CsvRows> csv =
            ConvertWithLibreOffice(scratch, Path(f.file), QString::fromLatin1(f.filter));
        ASSERT_TRUE(csv);
        // Every row of the table, in order, with its readings.
        qsizetype at = 0;
        for (const std::vector<CsvField>& line : *csv) {
            if (at >= rows.size())
                break;
            std::vector<double> numbers;
            for (const CsvField& cell : line)
                if (const auto n = ReadNumber(cell.text))
                    numbers.push_back(*n);
            const bool holds = std::find(numbers.begin(), numbers.end(), rows[at].chamber1) != numbers.end() &&
                               (!TwoChambers() ||
                                std::find(numbers.begin(), numbers.end(), rows[at].chamber2) != numbers.end());
            if (holds)
                ++at;
        }
        EXPECT_EQ(at, rows.size()) << "the export lacks sensor rows from row " << at;
        // The four formats hold the same cells.
        if (!first) {
            first = csv;
            continue;
        }
        ASSERT_EQ(csv->size(), first->size());
        for (std::size_t r = 0; r < csv->size(); ++r) {
            ASSERT_EQ((*csv)[r].size(), (*first)[r].size()) << "row " << r;
            for (std::size_t c = 0; c < (*csv)[r].size(); ++c)
                EXPECT_EQ((*csv)[r][c].text.trimmed(), (*first)[r][c].text.trimmed()) << "row " << r << " cell " << c;
        }
    }
}

TEST_F(ReportRoad, ThePrintedSensorTableHoldsTheTitlesAndTheMinimumAndMaximumFooters)
{
    RunReport({{QStringLiteral("HALVETORN_TEST_REPORT_PDF"), Path("dump/sensors.pdf")}});
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Path("dump/sensors.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(kClientStartMs)) << "pdftotext is missing (scripts/deps.sh installs it)";
    ASSERT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    const QString text = Normalised(QString::fromUtf8(pdftotext.readAllStandardOutput()));

    EXPECT_TRUE(text.contains(QStringLiteral("Справка"))) << text.toStdString();
    const QString about = QStringLiteral("за температурния режим на ") + vehicle_.model + u',' + vehicle_.regNumber +
                          QStringLiteral(" за ");
    EXPECT_TRUE(text.contains(Normalised(about))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Час на тръгване от \"Склад\" - "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Час на пристигане в \"Магазин\" - "))) << text.toStdString();

    // Each thermometer's footer: its minimum and maximum over the rows.
    const QList<TSensorRow> rows = SensorRows();
    ASSERT_FALSE(rows.isEmpty());
    for (int chamber = 0; chamber < (TwoChambers() ? 2 : 1); ++chamber) {
        double low = 1e9, high = -1e9;
        for (const TSensorRow& r : rows) {
            const double v = chamber == 0 ? r.chamber1 : r.chamber2;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        const QString footer = FullPrecision(low) + QStringLiteral(" / ") + FullPrecision(high);
        EXPECT_TRUE(text.contains(footer)) << footer.toStdString() << " in " << text.toStdString();
    }
}

TEST_F(ReportRoad, AHistoryOfOneRecordSaysTheLogIsEmptyAndLeavesNoWindow)
{
    const QString empty = ApplicationTexts().label_TheLogIsEmpty();
    AnswerDialogs({QRegularExpression::escape(empty) + QStringLiteral("\tOK")});
    const TClientRun run = RunClient({QStringLiteral("-Udemo"), QStringLiteral("-Pdemo")},
                                     ReportHooks(DemoFleet().at(kOneRecordIndex).id));
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, kNoReportExitCode) << run.output.toStdString();
    EXPECT_EQ(DialogLog(), QStringLiteral("Warning\t") + empty + QStringLiteral("\tOK\tOK\n"));
    EXPECT_EQ(ReadAll(Path("dump/windows.txt")), QByteArray("report_windows 0\n"));
    EXPECT_FALSE(QFile::exists(Path("dump/sensors.tsv")));
}
