#pragma once
// The visited-objects report: for one object and a period, which objects of
// its routes' schedule it visited and which it missed, once for the whole
// period (two lists grouped by route) and once per day (a grid grouped by
// weekday: visited on schedule, missed, visited outside the schedule). The
// debug page shows the two server tables as loaded, for the logins that
// support the service. Language files know the window as "TVisNonVisTracks".
//
// A window on top of the others; closing it (Esc or "Затвори") destroys it.
// FillData asks the server on the GUI thread and blocks it while it waits.

#include "monitoring/visited/VisitedObjects.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QDate;
class QDateEdit;
class QGroupBox;
class QMenu;
class QPushButton;
class QSplitter;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTreeView;
class TActM;
class TDefForm;
class TMyTrackChecker;

// The logins that see the debug page.
inline const QStringList kVisitedDebugLogins = {QStringLiteral("admin"), QStringLiteral("zelk")};

// The report's server requests; the period texts go URL-encoded.
QString TrackHistoryRequest(int userID, const QDate& start, const QDate& end);
QString ScheduleObjectsRequest(int userID);

// The header printed above the day grid: the caption, CR, "от dd-mm-yyyy до dd-mm-yyyy".
QString VisitedReportHeader(const QString& caption, const QDate& start, const QDate& end);

class TVisNonVisTracks : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 769;
    static constexpr int kHeight = 495;
    static constexpr int kDayColumnWidth = 152;
    static constexpr int kDateColumnWidth = 123;
    // The report name the day grid's print properties are stored under.
    static inline const QString kReportName = QStringLiteral("uVisNonVisTracks");
    // The map layer the report's objects would be shown in.
    static inline const QString kObjectsLayerName = QStringLiteral("$$$vis_invis_routes");
    // Where a row of the two lists keeps its point's route title (the
    // object title is the row's text; a group row has neither).
    static constexpr int kRouteTitleRole = Qt::UserRole + 1;
    static constexpr int kObjectTitleRole = Qt::UserRole + 2;

    // `actions`: the action module that prints, saves and opens the day grid;
    // null means the run's (ActM), or one of the window's own when the run has none.
    explicit TVisNonVisTracks(TActM* actions = nullptr, QWidget* parent = nullptr);
    ~TVisNonVisTracks() override;

    // Loads the period of StartDate..EndDate for `userID` from the server and
    // builds the report. When a reply is the failure reply or the server's
    // refusal, the user is told (with the refusal's own text) and every table
    // stays empty: false. The progress window shows while the server is asked.
    // Called again while it waits for the server, it does nothing (false),
    // and the window does not close until it is done.
    bool FillData();

    // The point name ("route|object") of the list's current row, which "Покажи
    // върху картата" would hand to the map; empty for a group row or no row.
    // This program has no map to show it on, so nothing else happens.
    QString showObjectOnMap(QTreeView* list);

    // The report last built.
    const TVisitedReport& Report() const { return report_; }
    const std::vector<TVisit>& Visits() const { return visits_; }
    const std::vector<TScheduleObject>& Schedule() const { return schedule_; }
    // The object's routes as the route checker reads them; null before a report.
    const TMyTrackChecker* TrackChecker() const { return TrackChecker_.get(); }

    void btnPrintClick();
    void btnSaveClick();
    void btnOpenExcelClick();
    // The action module the buttons use.
    TActM* Actions();

    // The object the report is of.
    int userID() const { return FuserID; }
    void setUserID(int id) { FuserID = id; }
    // The period FillData loads, as shown in the two date boxes.
    void SetPeriod(const QDate& first, const QDate& last);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Clear();
    void ShowReport();
    void UpdateOutputButtons();
    void UpdateMapAction(QTreeView* list, QAction* action);
    void ShowListMenu(QTreeView* list, QMenu* menu, const QPoint& at);

    QStandardItemModel* visitedModel_;
    QStandardItemModel* nonVisitedModel_;
    QStandardItemModel* dayModel_;
    QStandardItemModel* dayTableModel_;
    QStandardItemModel* scheduleModel_;
    QStandardItemModel* visitsModel_;
    TVisitedReport report_;
    std::vector<TVisit> visits_;
    std::vector<TScheduleObject> schedule_;
    std::unique_ptr<TMyTrackChecker> TrackChecker_;
    QPointer<TActM> actions_;
    bool busy_ = false;

    int FuserID = 0;
    QString objectsLayerName = kObjectsLayerName;

    // The controls, by the names language files know them by; tests reach
    // them by these names too.
    QDateEdit* StartDate;
    QDateEdit* EndDate;
    QPushButton* btnShowData;
    QPushButton* btnPrint;
    QPushButton* btnSave;
    QPushButton* btnOpenExcel;
    QPushButton* BitBtn3;
    QTabWidget* PageControl;
    QWidget* pgPeriod;
    QWidget* pgByDays;
    QWidget* dbgPage;
    QSplitter* LSplitter;
    QGroupBox* VisitedListPanel;
    QGroupBox* NonVisitedListPanel;
    QTreeView* VisitedGrid;
    QTreeView* NonVisitedGrid;
    QMenu* VisRouteMenu;
    QMenu* NotVisRouteMenu;
    QAction* N1;
    QAction* N2;
    // The day grid: group rows of weekday names over the days' rows.
    QTreeView* VisInvisGrid;
    // The day table as one plain grid, never shown: what is printed, saved
    // and opened in the spreadsheet program, the day in its first column.
    QTableView* VisInvisTable;
    QTableView* DBGridEh1;  // the schedule as loaded
    QTableView* DBGridEh2;  // the visits as loaded
    QPushButton* Button1;
    TDefForm* DefForm;
};
