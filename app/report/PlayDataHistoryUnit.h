#pragma once
// The temperature trip report ("Пътен лист"): for one object and its
// downloaded history it finds the last trip from the administrator's
// departure place to the arrival place and shows the temperatures measured on
// that trip, in charts and a table, with print and export.
//
// Fed by the main window's hand-over: the profile, the kind of history, then
// the history's lines; the window then interprets them and runs its two
// calculation passes (the second 50 ms after the first). While a pass runs the
// window is busy: a close request waits for the pass to end.

#include "core/history/BulkEvents.h"
#include "core/history/HistoryLines.h"
#include "core/records/UserInfo.h"
#include "platform/TDateTime.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCloseEvent;
class QResizeEvent;

class TDataHistoryForm : public QWidget {
    Q_OBJECT
public:
    explicit TDataHistoryForm(QWidget* parent = nullptr);
    ~TDataHistoryForm() override;

    // The object's profile; throws std::exception on a profile the window cannot use.
    void SetUserInfo(const TUserInfo& userInfo);
    // 0 for full records (BULK_DATA0, GPRS_AND_PATHBOOK), 1 for BULK_DATA1,
    // 3 for BULK_DATA3 and GPRS.
    int data_type = 0;
    // The interval the window asks for when it downloads again; 0 keeps its own.
    TDateTime intervalStart = 0;
    TDateTime intervalEnd = 0;
    // The history's lines (the reply split at "||"): device records, then
    // interpretation and the first pass. Throws std::exception on failure.
    // The window lets go of the lines (and the reply text they hold) once
    // it has read them, before its first pass.
    void SetEvents_FromLog(THistoryLines lines, bool dateFiltering);
    void SetEvents_FromData(THistoryLines lines);
    void SetEvents_FromLog(const QStringList& lines, bool dateFiltering);
    void SetEvents_FromData(const QStringList& lines);

    // True while a calculation pass runs.
    bool Busy() const;
    // The trip the first pass found: event indexes, -1 when none.
    int beginInterval() const;
    int endInterval() const;
    // What the window shows, for the test hooks and the benchmark: the sensor
    // table as TSV (a header line of field names, then one line per row as
    // shown), and every chart's series as TSV (chart, series, title, x, y).
    QString SensorTableTsv() const;
    QString ChartSeriesTsv() const;
    // Exports the sensor table without a dialog; the format from the
    // extension (.xls, .txt, .html, .rtf). False with `error` set on failure.
    bool ExportSensorTable(const QString& fileName, QString* error = nullptr);
    // Prints the sensor table into a PDF file through the grid printer.
    bool PrintSensorTableToPdf(const QString& fileName, QString* error = nullptr);

    // The object's caption the chart titles of a saved or copied chart end
    // with; the main window sets it with the profile (UserInfoCaption).
    QString CarCaption;
    // Where the window's requests to our server go: the text after the
    // script's address in, the reply or "-error-" out. Empty: the request layer.
    std::function<QString(const QString& url)> serverRequest;
    // The event the chart cursor stands on.
    int TrackBarPosition() const;

signals:
    // The second pass has drawn the report.
    void reportShown();
    // No trip was found: the message was shown and the window is being deleted.
    void closedWithoutTrip();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};
