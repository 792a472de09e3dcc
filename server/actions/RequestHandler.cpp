#include "server/actions/RequestHandler.h"

#include "core/base/LoginReply.h"
#include "core/base/ReplyTable.h"
#include "platform/Clock.h"
#include "server/actions/HistoryActions.h"
#include "server/actions/MonitoringActions.h"
#include "platform/Numbers.h"

#include <QHash>
#include <QScopeGuard>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

const QString kActionKey = QStringLiteral("action");
const QString kActionLogin = QStringLiteral("login");
const QString kActionUsers = QStringLiteral("ab_get_users");
const QString kActionCategories = QStringLiteral("ab_get_category");
const QString kActionOnlineAdmins = QStringLiteral("am_get_online_admins");
const QString kActionSaveReportProperties = QStringLiteral("ab_save_report_properties");
const QString kActionReportProperties = QStringLiteral("ab_get_report_properties");
const QString kDone = QStringLiteral("Done.");
// The hidden page of server functions: a plain GET that nothing reads.
const QString kActionFunctionsShell = QStringLiteral("ab_functions_shell");
// The software updater's list; a plain GET like the files it names.
const QString kActionUpdateFiles = QStringLiteral("files");

// Longest piece of a client's text repeated in a refusal.
constexpr qsizetype kMaxEchoedLength = 80;

bool IsServedAction(const QString& action)
{
    return action == kActionLogin || action == kActionUsers || action == kActionCategories ||
           action == kActionOnlineAdmins || action == kActionFunctionsShell ||
           action == kActionSaveReportProperties || action == kActionReportProperties || IsHistoryAction(action) ||
           IsMonitoringAction(action);
}

// A client's text as a refusal may repeat it: one line, no TAB, not too long.
QString Echo(const QString& text)
{
    QString out = text.left(kMaxEchoedLength);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return out;
}

THttpReply TextReply(const QString& text, int status = 200)
{
    THttpReply reply;
    reply.status = status;
    reply.body = text.toUtf8();
    return reply;
}

THttpReply HtmlReply(const QString& text)
{
    THttpReply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Halvetorn"
                                "</title></head><body><p>%1</p></body></html>\n")
                     .arg(text.toHtmlEscaped())
                     .toUtf8();
    return reply;
}

TLoginReplyFields LoginFields(const TAdminAccount& a)
{
    auto has = [&](std::uint32_t right) { return (a.rights & right) != 0; };
    TLoginReplyFields f;
    f.aid = IntToStr(a.id);
    f.name = a.name;
    f.type = IntToStr(a.type);
    f.can_request_history = has(AdminRight::RequestHistory);
    f.can_remove_user = has(AdminRight::RemoveUser);
    f.can_edit_user = has(AdminRight::EditUser);
    f.can_add_user = has(AdminRight::AddUser);
    f.can_add_admins = has(AdminRight::AddAdmins);
    f.can_upload_file = has(AdminRight::UploadFile);
    f.can_edit_event = has(AdminRight::EditEvent);
    f.can_remove_event = has(AdminRight::RemoveEvent);
    f.can_edit_log_profile = has(AdminRight::EditLogProfile);
    f.can_precalc_pathbook = has(AdminRight::PrecalcPathbook);
    f.can_edit_phones_sms = has(AdminRight::EditPhonesSms);
    f.hidden_functions = has(AdminRight::HiddenFunctions);
    f.limited = a.limited;
    f.limitedText = a.limitedText;
    f.only_gprs_view = has(AdminRight::OnlyGprsView);
    f.can_edit_user_view = has(AdminRight::EditUserView);
    f.can_send_sms = has(AdminRight::SendSms);
    f.departurePlace = a.departPlace;
    f.arrivalPlace = a.arrivePlace;
    f.can_view_facturi = has(AdminRight::ViewFacturi);
    f.can_gprs_manipulate = has(AdminRight::GprsManipulate);
    f.can_upload_grp_fuel = has(AdminRight::UploadGrpFuel);
    f.only_visited_objects = has(AdminRight::OnlyVisitedObjects);
    f.can_edit_fuel = has(AdminRight::EditFuel);
    f.rightsText = a.rightsText;
    return f;
}

// A streamed table's body is handed to the HTTP library in pieces of about
// this many UTF-16 units of text (up to three bytes each once sent).
constexpr qsizetype kTableChunkUnits = 32 * 1024;

// What a table reply reads while its body is sent, after Handle returned: the
// borrowed store stays borrowed until the last row is written. The rows are
// declared after the lease, so they end before the store goes back.
struct TStreamedTable {
    TStorePool::Lease store;
    std::unique_ptr<IStoreRows> rows;
    TReplyTableWriter writer;
    QStringList row;
};

// The rows in the client's column order, written row by row while they are
// sent. A failure before the first row is answered whole, like any other; one
// after it cuts the reply short.
THttpReply TableReply(TStorePool::Lease& store, std::unique_ptr<IStoreRows> rows,
                      const QStringList& requested)
{
    TReplyTableWriter writer(requested, rows->Columns());
    QStringList first;
    if (!rows->Next(first))
        return TextReply(writer.Text());
    writer.AddRow(first);
    auto table = std::make_shared<TStreamedTable>(
        TStreamedTable{std::move(store), std::move(rows), std::move(writer), {}});
    THttpReply reply;
    reply.bodyWriter = [table](const TBodySink& sink) {
        const auto send = [&] {
            const QByteArray piece = table->writer.TakeText().toUtf8();
            return piece.isEmpty() || sink(piece.constData(), static_cast<std::size_t>(piece.size()));
        };
        try {
            while (table->rows->Next(table->row)) {
                table->writer.AddRow(table->row);
                if (table->writer.Text().size() >= kTableChunkUnits && !send())
                    return false;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "request failed while its reply was sent: %s\n", e.what());
            return false;
        }
        // The sink takes the last piece whether or not it asks to stop.
        send();
        return true;
    };
    reply.resumable = true;
    return reply;
}

// Keeps a report's properties for the administrator's account. The client
// offers the save only to administrators of the main type, and only they may
// make it; both values come percent-encoded over Windows-1251 bytes.
THttpReply SaveReportProperties(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query)
{
    if (account.type != kAdminTypeMain)
        return TextReply(QStringLiteral("Refused: only a main administrator saves report properties for all users"));
    const QString name = DecodePercentCp1251(query.params.value(QStringLiteral("report_name")));
    if (name.isEmpty())
        return TextReply(QStringLiteral("Refused: the request names no report"));
    if (!query.params.contains(QStringLiteral("report_properties")))
        return TextReply(QStringLiteral("Refused: the request carries no report properties"));
    const QString properties = DecodePercentCp1251(query.params.value(QStringLiteral("report_properties")));
    // PostgreSQL keeps no NUL in a text; neither store takes one, so both answer alike.
    if (name.contains(QChar(0)) || properties.contains(QChar(0)))
        return TextReply(QStringLiteral("Refused: a report name or its properties cannot hold a NUL character"));
    if (name.size() > kMostReportNameLength || properties.size() > kMostReportPropertiesLength)
        return TextReply(QStringLiteral("Refused: a report name may have at most ") + IntToStr(kMostReportNameLength) +
                         QStringLiteral(" characters and its properties at most ") +
                         IntToStr(kMostReportPropertiesLength));
    store.SaveReportProperties(account.id, name, properties);
    return TextReply(kDone);
}

}  // namespace

namespace Refusal {
QString MissingAction()
{
    return QStringLiteral("Refused: the request names no action");
}
QString UnknownAction(const QString& action)
{
    return QStringLiteral("Refused: unknown action \"") + Echo(action) + u'"';
}
QString Undecodable(const QString& why)
{
    return QStringLiteral("Refused: the request cannot be decoded (") + Echo(why) + u')';
}
QString NotScrambled()
{
    return QStringLiteral("Refused: this action must be sent as an m: request");
}
QString ServerFailure()
{
    return QStringLiteral("Server failure: the request could not be completed");
}
QString LoginThrottled(std::chrono::milliseconds wait)
{
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait);
    return QStringLiteral("Refused: too many failed logins; try again in ") +
           IntToStr(static_cast<std::int64_t>(std::max<std::int64_t>(seconds.count(), 1))) +
           QStringLiteral(" s");
}
}  // namespace Refusal

TRequestHandler::TRequestHandler(TStorePool& stores, TCredentialCache& credentials, TRequestLog* log,
                                 const TUpdateFiles* updates, THandlerSettings settings)
    : stores_(stores),
      credentials_(credentials),
      log_(log),
      updates_(updates),
      settings_(std::move(settings)),
      dummy_(DummyPasswordHash(settings_.dummyIterations)),
      throttle_(settings_.throttle, settings_.throttleClock)
{
}

void TRequestHandler::Report(const QString& text) const
{
    if (settings_.report)
        settings_.report(text);
    else
        std::fprintf(stderr, "halvetorn-server: %s\n", text.toLocal8Bit().constData());
}

THttpReply TRequestHandler::Handle(const THttpRequest& request)
{
    TRequestQuery query;
    bool decoded = false;
    THttpReply reply;
    try {
        reply = Answer(request, query, decoded);
    } catch (const TStoreUnavailable&) {
        // The store pool has reported the outage once for all its requests.
        reply = TextReply(Refusal::ServerFailure(), 500);
    } catch (const std::exception& e) {
        Report(QStringLiteral("request failed: ") + QString::fromLocal8Bit(e.what()));
        reply = TextReply(Refusal::ServerFailure(), 500);
    }
    if (log_)
        log_->Write(request, decoded ? &query : nullptr, reply.status);
    return reply;
}

THttpReply TRequestHandler::Answer(const THttpRequest& request, TRequestQuery& query, bool& decoded)
{
    const qsizetype queryStart = request.target.indexOf(u'?');
    const QString path = queryStart < 0 ? request.target : request.target.left(queryStart);
    if (path.startsWith(kUpdateDownloadPath))
        return UpdateDownload(path.mid(kUpdateDownloadPath.size()));
    if (path.startsWith(kTileDownloadPath))
        return TileDownload(request.method, path.mid(kTileDownloadPath.size()));

    // The client posts "m:<code>" as the body; a GET carries it after "?".
    QString source = QString::fromUtf8(request.body).trimmed();
    if (source.isEmpty()) {
        const qsizetype mark = request.target.indexOf(u'?');
        if (mark >= 0) {
            source = request.target.mid(mark + 1);
            // Some clients percent-encode the code's "|" and ":".
            const QString unescaped = QUrl::fromPercentEncoding(source.toUtf8());
            if (unescaped.startsWith(kScrambledQueryMarker))
                source = unescaped;
        }
    }
    if (source.isEmpty())
        return TextReply(Refusal::MissingAction());
    QString error;
    if (!ReadRequestQuery(source, query, &error))
        return TextReply(Refusal::Undecodable(error));
    decoded = true;

    const QString action = query.params.value(kActionKey);
    if (action == kActionUpdateFiles && !query.scrambled)
        return UpdateAnswer(query);
    if (action.isEmpty()) {
        // The client's https probe carries neither an action nor credentials:
        // an empty answer makes it go on with the real login.
        if (query.scrambled && query.username.isEmpty() && query.password.isEmpty())
            return TextReply(QString());
        return TextReply(Refusal::MissingAction());
    }
    if (!IsServedAction(action))
        return TextReply(Refusal::UnknownAction(action));
    const bool shell = action == kActionFunctionsShell;
    if (!query.scrambled && !shell)
        return TextReply(Refusal::NotScrambled());

    TStorePool::Lease store = stores_.Borrow();
    const TLoginCheck login = Authenticate(*store, query, request.remoteAddress);
    if (!login.account) {
        const QString refusal = login.throttled.count() > 0 ? Refusal::LoginThrottled(login.throttled)
                                                            : LoginRefusalText();
        return shell ? HtmlReply(refusal) : TextReply(refusal);
    }
    RecordActivity(*store, *login.account, query, action);
    return RunAction(store, action, *login.account, query);
}

void TRequestHandler::RecordActivity(IServerStore& store, const TAdminAccount& account,
                                     const TRequestQuery& query, const QString& action)
{
    try {
        store.RecordActivityNoWait(account.id, query.params.value(QStringLiteral("app")),
                                   query.params.value(QStringLiteral("app_ver")), action, Now());
    } catch (const TStoreLocked&) {
        // Another session holds the row or the table (often a request of the
        // same administrator noting it at this very moment): not waited for.
        ++activitySkipped_;
        return;
    } catch (const std::exception& e) {
        ++activitySkipped_;
        if (!activityFailing_.exchange(true))
            Report(QStringLiteral("cannot note administrators as online (") + QString::fromLocal8Bit(e.what()) +
                   QStringLiteral("); requests are answered without it until it works again"));
        return;
    }
    if (activityFailing_.exchange(false))
        Report(QStringLiteral("administrators are noted as online again; ") + IntToStr(activitySkipped_.load()) +
               QStringLiteral(" requests were answered without it so far"));
}

TRequestHandler::TLoginCheck TRequestHandler::Authenticate(IServerStore& store, const TRequestQuery& query,
                                                          const QString& address)
{
    if (!query.hasCredentials)
        return {};
    QList<QPair<QString, QString>> readings = CredentialReadings(query, kMaxCredentialReadings);
    // Counted under the first valid reading of the name, so a name counts
    // alike whether it came scrambled or plain.
    QString countedName = query.username;
    for (const auto& reading : readings) {
        if (IsValidUsername(reading.first)) {
            countedName = reading.first;
            break;
        }
    }
    if (const std::chrono::milliseconds wait = throttle_.Wait(countedName, address); wait.count() > 0)
        return {std::nullopt, wait};
    auto failed = [&]() -> TLoginCheck {
        throttle_.Failed(countedName, address);
        return {};
    };

    QHash<QString, std::optional<TAdminAccount>> accounts;
    auto accountOf = [&](const QString& username) -> const std::optional<TAdminAccount>& {
        auto found = accounts.find(username);
        if (found == accounts.end())
            found = accounts.insert(username, IsValidUsername(username) ? store.FindAdmin(username)
                                                                        : std::nullopt);
        return *found;
    };
    // What is tried depends on the query alone, never on which accounts exist,
    // so the work tells nothing about the names. A reading whose password
    // holds a control character is no password; one whose user name is
    // invalid names no account and is dropped, unless no reading has a valid
    // name: then the first is checked, so an invalid name costs what a wrong
    // password costs.
    readings.removeIf([](const auto& reading) { return !IsValidPassword(reading.second); });
    if (readings.isEmpty())
        return failed();
    QList<QPair<QString, QString>> named = readings;
    named.removeIf([](const auto& reading) { return !IsValidUsername(reading.first); });
    readings = named.isEmpty() ? readings.mid(0, 1) : named;

    // Remembered pairs first: a password with Cyrillic letters matches in a
    // later reading, which should not cost a hash check on every request.
    const auto remembered = [&]() -> std::optional<TAdminAccount> {
        for (const auto& [username, password] : readings) {
            const std::optional<TAdminAccount>& account = accountOf(username);
            if (account && credentials_.Matches(username, password, account->password))
                return account;
        }
        return std::nullopt;
    };
    if (std::optional<TAdminAccount> account = remembered()) {
        throttle_.Succeeded(countedName);
        return {account, {}};
    }
    // The try counts before the costly check, so guesses sent at once are not
    // all checked; it is taken back when the check succeeds or cannot end.
    if (const std::chrono::milliseconds wait = throttle_.BeginCheck(countedName, address, query.password);
        wait.count() > 0)
        return {std::nullopt, wait};
    TLoginThrottle::TCheckEnd end = TLoginThrottle::TCheckEnd::Unfinished;
    const auto ended = qScopeGuard([&] { throttle_.EndCheck(countedName, address, end); });
    // A request with the same password may have been checked meanwhile.
    if (std::optional<TAdminAccount> account = remembered()) {
        end = TLoginThrottle::TCheckEnd::Succeeded;
        return {account, {}};
    }
    // One hash check per reading whether or not its account exists: a missing
    // or invalid name is checked against the stand-in.
    int hashChecks = 0;
    for (const auto& [username, password] : readings) {
        if (++hashChecks > kMaxPasswordChecks)
            break;
        const std::optional<TAdminAccount>& account = accountOf(username);
        if (VerifyPassword(password, account ? account->password : dummy_) && account) {
            credentials_.Remember(username, password, account->password);
            end = TLoginThrottle::TCheckEnd::Succeeded;
            return {account, {}};
        }
    }
    end = TLoginThrottle::TCheckEnd::Failed;
    return {};
}

THttpReply TRequestHandler::UpdateAnswer(const TRequestQuery& query) const
{
    const TUpdateFiles none{QString()};
    const TUpdateFiles& files = updates_ ? *updates_ : none;
    if (query.params.value(QStringLiteral("get_info")) == QLatin1String("yes")) {
        THttpReply page;
        page.contentType = "text/html; charset=utf-8";
        page.body = files.ChangesPage().toUtf8();
        return page;
    }
    // The files are named under our public address, never one the request
    // names: a forged Host header must not send the updater elsewhere.
    return TextReply(files.ListReply(files.PublicUrl()));
}

THttpReply TRequestHandler::UpdateDownload(const QString& encodedPath) const
{
    const std::optional<TUpdateFile> file = updates_ ? updates_->Find(encodedPath) : std::nullopt;
    if (!file)
        return TextReply(QStringLiteral("Not found"), 404);
    THttpReply reply;
    reply.contentType = "application/octet-stream";
    reply.bodyFile = file->localPath;
    return reply;
}

THttpReply TRequestHandler::TileDownload(const QString& method, const QString& encodedPath) const
{
    const std::optional<TTileFile> file =
        tiles_ && method == QLatin1String("GET") ? tiles_->Find(encodedPath) : std::nullopt;
    if (!file)
        return TextReply(QStringLiteral("Not found"), 404);
    THttpReply reply;
    reply.contentType = file->contentType;
    reply.bodyFile = file->localPath;
    return reply;
}

THttpReply TRequestHandler::RunAction(TStorePool::Lease& store, const QString& action,
                                      const TAdminAccount& account, const TRequestQuery& query)
{
    const QStringList fields = ParseFieldList(query.params.value(QStringLiteral("fields")));
    if (action == kActionLogin)
        return TextReply(BuildLoginReply(LoginFields(account)));
    if (action == kActionUsers)
        return TableReply(store, store->ObjectRows(account.id), fields);
    if (action == kActionCategories)
        return TableReply(store, store->CategoryRows(account.id), fields);
    if (action == kActionOnlineAdmins)
        return TableReply(store, store->OnlineAdminRows(account, Now()), {});
    if (action == kActionReportProperties)
        return TableReply(store, store->ReportPropertyRows(account.id), fields);
    if (action == kActionSaveReportProperties)
        return SaveReportProperties(*store, account, query);
    if (IsHistoryAction(action))
        return RunHistoryAction(store, action, account, query, Now());
    if (IsMonitoringAction(action))
        return RunMonitoringAction(*store, action, account, query, Now());
    return HtmlReply(QStringLiteral("Halvetorn server functions"));
}
