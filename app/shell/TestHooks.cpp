#include "app/shell/TestHooks.h"

#include "app/report/PlayDataHistoryUnit.h"
#include "app/shell/MainUnit.h"
#include "platform/MemTable.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int kPollMs = 100;
// Time for the grid to lay out its new rows before the picture is taken.
constexpr int kDumpDelayMs = 200;
constexpr int kScreenshotDelayMs = 1500;
const QLatin1StringView kQuitAfterLoaded{"loaded"};
const QLatin1StringView kQuitAfterReport{"report"};

void Note(const QString& text)
{
    std::fprintf(stderr, "halvetorn: test hook: %s\n", qUtf8Printable(text));
}

// One value of a dump line: no TAB or line break inside.
QString DumpValue(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return out;
}

void Press(QWidget* dialog, const char* button)
{
    if (auto* b = dialog->findChild<QAbstractButton*>(QLatin1String(button)); b && b->isEnabled())
        b->click();
}

// Presses the buttons of the modal dialogs the start-up shows, as a user
// would, polling for them because their loops run inside the start-up.
class TDialogPresser : public QObject {
public:
    TDialogPresser(QObject* parent, bool login, QString retryPassword, bool update)
        : QObject(parent), login_(login), retryPassword_(std::move(retryPassword)), update_(update)
    {
        auto* timer = new QTimer(this);
        timer->setInterval(kPollMs);
        connect(timer, &QTimer::timeout, this, &TDialogPresser::Poll);
        timer->start();
    }

private:
    void Poll()
    {
        // A press runs requests that let events through: no second press then.
        if (busy_)
            return;
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        busy_ = true;
        if (login_ && modal->objectName() == QLatin1String("LoginForm") && modal != loginPressed_) {
            loginPressed_ = modal;
            Press(modal, "LogBtn");
            if (modal && modal->isVisible() && !retryPassword_.isEmpty()) {
                if (auto* password = modal->findChild<QLineEdit*>(QStringLiteral("password")))
                    password->setText(retryPassword_);
                retryPassword_.clear();
                Press(modal, "LogBtn");
            }
        } else if (update_ && modal->objectName() == QLatin1String("SoftwareUpdater")) {
            const auto* steps = modal->findChild<QStackedWidget*>(QStringLiteral("StepControl"));
            const QString page = steps && steps->currentWidget() ? steps->currentWidget()->objectName() : QString();
            if (page == QLatin1String("InfoTab"))
                Press(modal, "UpdateButton");
            else if (page == QLatin1String("FinishedPage"))
                Press(modal, "StartApp");
        }
        busy_ = false;
    }

    bool login_;
    QString retryPassword_;
    bool update_;
    bool busy_ = false;
    QPointer<QWidget> loginPressed_;
};

std::int64_t Microseconds(const timeval& t)
{
    constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
    return static_cast<std::int64_t>(t.tv_sec) * kMicrosecondsPerSecond + t.tv_usec;
}

// This process's CPU times and peak resident set size so far, one
// "name value" line each.
QString UsageText()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return QStringLiteral("user_us ") + IntToStr(Microseconds(usage.ru_utime)) +
           QStringLiteral("\nsystem_us ") + IntToStr(Microseconds(usage.ru_stime)) +
           QStringLiteral("\npeak_rss_kib ") + IntToStr(usage.ru_maxrss) + u'\n';
}

void WriteDump(TMainForm& form, const QString& folder, bool quit)
{
    // Taken first, so the figures hold the road to the shown list and not
    // the writing of the dump.
    const QString usage = UsageText();
    QDir().mkpath(folder);
    QString error;
    if (!WriteFileAtomically(QDir(folder).filePath(QStringLiteral("usage.txt")), usage.toUtf8(),
                             kPrivateFilePermissions, &error))
        Note(QStringLiteral("cannot write usage.txt: ") + error);
    const bool listed = WriteFileAtomically(QDir(folder).filePath(QStringLiteral("objects.tsv")),
                                            ObjectListDumpText(form).toUtf8(), kPrivateFilePermissions, &error);
    if (!listed)
        Note(QStringLiteral("cannot write objects.tsv: ") + error);
    const bool pictured = form.grab().save(QDir(folder).filePath(QStringLiteral("main.png")));
    if (!pictured)
        Note(QStringLiteral("cannot write main.png"));
    if (quit)
        QCoreApplication::exit(listed && pictured ? 0 : 1);
}

// Writes one file of a dump whole; false, with a note naming it, when it cannot.
bool WriteDumpFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QString error;
    if (WriteFileAtomically(QDir(folder).filePath(name), bytes, kPrivateFilePermissions, &error))
        return true;
    Note(QStringLiteral("cannot write ") + name + QStringLiteral(": ") + error);
    return false;
}

QByteArray PngOf(QWidget& widget)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return widget.grab().save(&buffer, "PNG") ? bytes : QByteArray();
}

// What the report hooks were asked for.
struct TReportHooks {
    int objectId = 0;
    QString dump;
    QString exportFile;
    QString pdfFile;
    bool quit = false;

    void End(int exitCode) const
    {
        if (quit)
            QCoreApplication::exit(exitCode);
    }

    // Makes the object's row current and double-clicks it as a user would.
    void Open(TMainForm& form) const
    {
        QTableView* grid = form.ListGrid();
        const QAbstractItemModel* shown = grid->model();
        const MemTable& listed = form.ListedObjects();
        const TField* id = listed.FindField(QStringLiteral("id"));
        for (int row = 0; id && row < shown->rowCount(); ++row) {
            const QModelIndex index = shown->index(row, 0);
            const int record = form.ListedRecordAt(row);
            if (listed.Value(record, id->Index()).AsInteger() != objectId)
                continue;
            grid->setCurrentIndex(index);
            grid->scrollTo(index);
            const QPointF at = grid->visualRect(index).center();
            QWidget* viewport = grid->viewport();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                const bool down = type != QEvent::MouseButtonRelease;
                QMouseEvent click(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                                  down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(viewport, &click);
            }
            return;
        }
        Note(QStringLiteral("object ") + IntToStr(objectId) + QStringLiteral(" is not in the list"));
        End(kObjectNotListedExitCode);
    }

    // The report is shown: the dump, the export and the print.
    void Shown(TDataHistoryForm& report) const
    {
        bool written = true;
        if (!dump.isEmpty()) {
            QDir().mkpath(dump);
            written &= WriteDumpFile(dump, QStringLiteral("report-usage.txt"), UsageText().toUtf8());
            written &= WriteDumpFile(dump, QStringLiteral("sensors.tsv"), report.SensorTableTsv().toUtf8());
            written &= WriteDumpFile(dump, QStringLiteral("charts.tsv"), report.ChartSeriesTsv().toUtf8());
            const QByteArray png = PngOf(report);
            written &= !png.isEmpty() && WriteDumpFile(dump, QStringLiteral("report.png"), png);
        }
        QString error;
        if (!exportFile.isEmpty() && !report.ExportSensorTable(exportFile, &error)) {
            Note(QStringLiteral("cannot export the sensor table to ") + exportFile + QStringLiteral(": ") + error);
            written = false;
        }
        if (!pdfFile.isEmpty() && !report.PrintSensorTableToPdf(pdfFile, &error)) {
            Note(QStringLiteral("cannot print the sensor table to ") + pdfFile + QStringLiteral(": ") + error);
            written = false;
        }
        End(written ? 0 : 1);
    }

    // The hand-over ended: how many report windows the work area holds once
    // the freed ones are gone.
    void HandedOver(TMainForm& form, QWidget* window) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto left =
            form.WorkArea()->findChildren<TDataHistoryForm*>(Qt::FindDirectChildrenOnly);
        if (!dump.isEmpty()) {
            QDir().mkpath(dump);
            WriteDumpFile(dump, QStringLiteral("windows.txt"),
                          (QStringLiteral("report_windows ") + IntToStr(left.size()) + u'\n').toUtf8());
        }
        if (!window) {
            Note(QStringLiteral("the trip report gave no window"));
            End(kNoReportExitCode);
        }
    }
};

void InstallReportHooks(TMainForm& form, const TReportHooks& hooks)
{
    QObject::connect(&form, &TMainForm::TripReportWindowCreated, &form, [hooks](QWidget* window) {
        auto* report = qobject_cast<TDataHistoryForm*>(window);
        if (!report)
            return;
        auto done = std::make_shared<bool>(false);
        QObject::connect(report, &TDataHistoryForm::reportShown, report, [hooks, report, done] {
            if (*done)
                return;
            *done = true;
            // Time for the shown report to lay itself out before it is pictured.
            QTimer::singleShot(kDumpDelayMs, report, [hooks, report] { hooks.Shown(*report); });
        });
        QObject::connect(report, &TDataHistoryForm::closedWithoutTrip, report, [hooks] {
            Note(QStringLiteral("the trip report found no trip"));
            hooks.End(kReportWithoutTripExitCode);
        });
    });
    // Queued: the freed window goes first, and a nested request loop is over.
    QObject::connect(&form, &TMainForm::TripReportHandedOver, &form,
                     [&form, hooks](QWidget* window) { hooks.HandedOver(form, window); }, Qt::QueuedConnection);
}

}  // namespace

QString ObjectListDumpText(const TMainForm& form)
{
    QString text;
    const QAbstractItemModel* shown = form.ListGrid()->model();
    const MemTable& table = form.ListedObjects();
    const auto value = [&table](int record, const char* field) {
        const TField* f = table.FindField(QLatin1String(field));
        return f ? DumpValue(table.Value(record, f->Index()).AsString()) : QString();
    };
    for (int row = 0; row < shown->rowCount(); ++row) {
        const int record = form.ListedRecordAt(row);
        text += value(record, "id") + u'\t' + value(record, "model") + u'\t' + value(record, "reg_number") + u'\n';
    }
    return text;
}

void InstallStartupDialogHooks(QObject& owner)
{
    const bool login = qEnvironmentVariable("HALVETORN_TEST_AUTOLOGIN") == QLatin1String("1");
    const bool update = qEnvironmentVariable("HALVETORN_TEST_AUTOUPDATE") == QLatin1String("1");
    if (login || update)
        new TDialogPresser(&owner, login, qEnvironmentVariable("HALVETORN_TEST_LOGIN_RETRY"), update);
}

void InstallTestHooks(TMainForm& form)
{
    InstallStartupDialogHooks(form);

    const QString quitAfter = qEnvironmentVariable("HALVETORN_TEST_QUIT_AFTER");
    if (!quitAfter.isEmpty() && quitAfter != kQuitAfterLoaded && quitAfter != kQuitAfterReport)
        Note(QStringLiteral("HALVETORN_TEST_QUIT_AFTER knows only \"loaded\" and \"report\""));
    const bool quit = quitAfter == kQuitAfterLoaded;
    const QString dump = qEnvironmentVariable("HALVETORN_TEST_DUMP");
    TReportHooks report;
    report.objectId = StrToIntDef(qEnvironmentVariable("HALVETORN_TEST_REPORT"), 0);
    report.dump = dump;
    report.exportFile = qEnvironmentVariable("HALVETORN_TEST_REPORT_EXPORT");
    report.pdfFile = qEnvironmentVariable("HALVETORN_TEST_REPORT_PDF");
    report.quit = quitAfter == kQuitAfterReport;
    if (qEnvironmentVariableIsSet("HALVETORN_TEST_REPORT") && report.objectId <= 0)
        Note(QStringLiteral("HALVETORN_TEST_REPORT needs an object id"));
    if (report.objectId > 0)
        InstallReportHooks(form, report);
    if (!dump.isEmpty() || quit || report.objectId > 0) {
        auto done = std::make_shared<bool>(false);
        QObject::connect(&form, &TMainForm::UsersListFilled, &form, [&form, done, dump, quit, report] {
            if (*done)
                return;
            *done = true;
            QTimer::singleShot(kDumpDelayMs, &form, [&form, dump, quit, report] {
                if (!dump.isEmpty())
                    WriteDump(form, dump, quit);
                else if (quit)
                    QCoreApplication::exit(0);
                if (!quit && report.objectId > 0)
                    report.Open(form);
            });
        });
    }

    const QString shot = qEnvironmentVariable("HALVETORN_TEST_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(kScreenshotDelayMs, &form, [&form, shot] {
            const bool saved = form.grab().save(shot);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
}
