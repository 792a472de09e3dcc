/*
 * Maps VT310 command codes to command texts through two fixed tables, builds the server request
 * for a text, and sends it through SendUntilAccepted. A reply counts as confirmed only when it
 * contains "Done."; after any other reply the user is asked, Yes or No, whether to send again. The
 * public senders chain these steps in one order: code to text, text to request URL, URL through
 * SendCommand. The visited-objects report is built with a one-week period counted back from
 * today's calendar date, and the opening variant only adds showing it.
 */
#include "monitoring/objectlist/MonitoringServices.h"

#include "app/data/HistoryDownload.h"
#include "app/net/ZelkNetLib.h"
#include "app/state/IProgress.h"
#include "core/texts/uLabels.h"
#include "monitoring/host/ServerRetry.h"
#include "monitoring/visited/uVisNonVisTracks.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"

#include <QDate>

#include <array>

namespace {

// A command code and the text sent for it; within each table the codes are distinct, so the first
// match CommandOf finds is the only one.
struct TCommandCode {
    int code;
    const char* command;
};

constexpr std::array kSmsCommands = {
    TCommandCode{10, "setid"},       TCommandCode{11, "setapn"}, TCommandCode{12, "setserver"},
    TCommandCode{13, "setinterval"}, TCommandCode{14, "gprson"}, TCommandCode{15, "gprsoff"},
};
constexpr std::array kGprsCommands = {
    TCommandCode{1, "factory_def"},  TCommandCode{2, "sleep_time"}, TCommandCode{3, "report_time"},
    TCommandCode{4, "angle_change"}, TCommandCode{5, "heart_beat"}, TCommandCode{6, "gps_reset"},
};

// What a confirmed command's reply holds.
const QString kCommandConfirmed = QStringLiteral("Done.");
// The report's period: from this many days before today to the day before.
constexpr int kReportFirstDay = -7;
constexpr int kReportLastDay = -1;

// Linear search of one table by code; e.g. code 13 in kSmsCommands yields "setinterval", while
// code 7 in kGprsCommands yields nothing.
template <size_t N>
std::optional<QString> CommandOf(const std::array<TCommandCode, N>& table, int code)
{
    for (const TCommandCode& entry : table) {
        if (entry.code == code)
            return QString::fromLatin1(entry.command);
    }
    return std::nullopt;
}

// An unknown code stops here, before any request is built or any progress text is shown. Otherwise
// the URL is built once and reused by every resend.
bool SendCommand(const std::optional<QString>& command, int id,
                 QString (*request)(int id, const QString& command))
{
    if (!command)
        return false;
    const QString url = request(id, *command);
    TServerRetry retry;
    // url and retry are both locals, so the reference this lambda captures is valid only during
    // the SendUntilAccepted call below. The progress closer is scoped to the lambda, so the
    // progress text is shown only while each HTTP call runs.
    retry.send = [&] {
        const TProgressCloser closer(GlobalProgress(), QStringLiteral("Изпращане на командата..."));
        return HttpRequest(url, QString(), QString(), true, false, false);
    };
    // A substring test: a reply counts as confirmed wherever "Done." appears in it, even with
    // other text around it.
    retry.accepted = [](const QString& reply) { return reply.contains(kCommandConfirmed); };
    retry.failureText = ApplicationTexts().label_CommandCannotBeSend_Server();
    retry.buttons = TRetryButtons::YesNo;
    // The question asked after an unconfirmed reply puts that reply into the
    // cannot-complete-the-operation label.
    retry.questionFor = [](const QString& reply) {
        return Format(ApplicationTexts().label_CannotCompleteTheOperation(), {reply});
    };
    return SendUntilAccepted(retry).accepted;
}

// Drops the time of day from a TDateTime, so the report period starts and ends on whole calendar
// dates.
QDate CalendarDateOf(TDateTime value)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    return QDate(year, month, day);
}

}  // namespace

std::optional<QString> VT310SmsCommandText(int code)
{
    return CommandOf(kSmsCommands, code);
}

std::optional<QString> VT310GprsCommandText(int code)
{
    return CommandOf(kGprsCommands, code);
}

// e.g. id 42 and "setid" give "?action=send_sms_to_user&vt310=yes&id=42&sms=setid".
QString VT310SmsCommandRequest(int id, const QString& command)
{
    return QStringLiteral("?action=send_sms_to_user&vt310=yes&id=") + QString::number(id) + QStringLiteral("&sms=") +
           command;
}

// e.g. id 42 and "gps_reset" give "?action=vt_gprs_command&id=42&cmd=gps_reset".
QString VT310GprsCommandRequest(int id, const QString& command)
{
    return QStringLiteral("?action=vt_gprs_command&id=") + QString::number(id) + QStringLiteral("&cmd=") + command;
}

bool SendVT310SmsCommand(int code, int id)
{
    return SendCommand(VT310SmsCommandText(code), id, VT310SmsCommandRequest);
}

bool SendVT310GprsCommand(int code, int id)
{
    return SendCommand(VT310GprsCommandText(code), id, VT310GprsCommandRequest);
}

TVisNonVisTracks* CreateVisitedObjectsReport(int id, const QString& caption, QWidget* owner)
{
    // The report's own period is set after this call, so it replaces whatever default this call
    // sets; for any today T it runs from T-7 to T-1.
    SetHistoryDefaultPeriod();
    auto* report = new TVisNonVisTracks(nullptr, owner);
    report->setWindowTitle(report->windowTitle() + u' ' + caption);
    const QDate today = CalendarDateOf(Now());
    report->SetPeriod(today.addDays(kReportFirstDay), today.addDays(kReportLastDay));
    // The object id is set before FillData, because the fill reads that object's data.
    report->setUserID(id);
    report->FillData();
    return report;
}

TVisNonVisTracks* OpenVisitedObjectsReport(int id, const QString& gsm, const QString& caption,
                                           QWidget* owner)
{
    Q_UNUSED(gsm);
    TVisNonVisTracks* report = CreateVisitedObjectsReport(id, caption, owner);
    report->show();
    return report;
}
