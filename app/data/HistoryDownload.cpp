/*
 * Builds the server request for each kind of history and fetches it through the reply cache of the
 * current server, asking the user to abort or retry while the server answers badly, then trims
 * trailing record separators in place. A profile is found by locating a row of the objects table
 * and passing its uid to the objects cache, with a second try in national form for "gsm" numbers.
 * SetHistoryDefaultPeriod fills the shared default period from the clock.
 */
#include "app/data/HistoryDownload.h"

#include "app/data/UsersDataObject.h"
#include "app/net/ZelkNetLib.h"
#include "app/settings/MakerDomain.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "core/texts/uLabels.h"
#include "core/ui/Dialogs.h"
#include "platform/Clock.h"
#include "platform/MemTable.h"
#include "platform/Numbers.h"
#include "platform/ProcessWide.h"

THistoryDefaultPeriod HistoryDefaultPeriod =
    ProcessWide(HistoryDefaultPeriod, THistoryDefaultPeriod{});

namespace {

const QString kGsmColumn = QStringLiteral("gsm");
// A Bulgarian number written internationally, "+359..." or "00359...", is
// stored with the national "0" in place of the country code.
const QString kInternationalPrefix = QStringLiteral("00");
const QString kCountryPrefix = QStringLiteral("00359");
const QString kNationalPrefix = QStringLiteral("0");

// TDateTime counts in days, so subtracting 5 moves the start back 120 hours.
constexpr double kDefaultPeriodDays = 5;  // 120 hours
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kLastSecond = 59;

TUserInfo PresetProfile()
{
    TUserInfo profile;
    profile.uid.clear();
    profile.id = -1;
    profile.model = kNotFoundInDatabase;
    return profile;
}

bool TakeProfileOfRow(MemTable& users, const QString& keyColumn, const QString& value,
                      const TUsersDataObject& cache, TUserInfo& profile)
{
    if (!users.Locate(keyColumn, TFieldValue(value)))
        return false;
    profile = cache.getUserInfoUID(users.FieldByName(QStringLiteral("uid")).AsString());
    return true;
}

// The error text of a history refused for its size, the limit in whole
// megabytes rounded up.
QString HistoryTooLargeText(qint64 maxReplyBytes)
{
    constexpr qint64 kMegabyte = 1024 * 1024;
    return QStringLiteral("Историята на обекта е по-голяма от %1 MB, най-голямата история, която програмата "
                          "приема, и не е заредена.")
        .arg(IntToStr((maxReplyBytes + kMegabyte - 1) / kMegabyte));
}

}  // namespace

// For kind "GPRS", id 42, filter "&wo_filter=1" and period "P" the request is ab_get_gprs_sources
// with "user_id=42&wo_filter=1&dt=P", not answered from the cache; an unknown kind gives
// get_bulk_data with "id=P&wo_filter=1", which the cache may answer.
THistoryRequest HistoryRequestFor(const QString& kind, const QString& filter, int objectId,
                                  const QString& period)
{
    const QString id = IntToStr(objectId);
    if (kind == kHistoryPathbook)
        return {QStringLiteral("ab_get_pb_sources"),
                QStringLiteral("user_id=") + id + QStringLiteral("&dt=") + period, true};
    if (kind == kHistoryGprs)
        return {QStringLiteral("ab_get_gprs_sources"),
                QStringLiteral("user_id=") + id + filter + QStringLiteral("&dt=") + period, false};
    if (kind == kHistoryGprsAndPathbook)
        return {QStringLiteral("ab_get_gprs_and_pb_sources"),
                QStringLiteral("user_id=") + id + QStringLiteral("&dt=") + period, false};
    return {QStringLiteral("get_bulk_data"), QStringLiteral("id=") + period + filter, true};
}

// Read from the request context and MainState at each call, so a changed server or cache path
// applies to the next download.
TCachedServer CurrentCachedServer()
{
    const QString& server = RequestContext.MyProxy.remote_server;
    TCachedServer s;
    s.cache.folder = ReplyCacheFolder(MainState.database_CachePath, server);
    s.cache.key = FileCipherKey;
    s.cache.workWithoutCache = MainState.workWithoutCache;
    s.makerServer = IsMakerServer(server, MakerDomainSetting());
    return s;
}

QString StripTrailingRecordSeparators(const QString& reply)
{
    return reply.left(HistoryLengthWithoutTrailingSeparators(reply));
}

void DownloadHistoryData(QString& cacheFile, const QString& kind, const QString& filter,
                         int objectId, const QString& period, QString& reply)
{
    DownloadHistoryData(CurrentCachedServer(), cacheFile, kind, filter, objectId, period, reply);
}

void DownloadHistoryData(const TCachedServer& server, QString& cacheFile, const QString& kind,
                         const QString& filter, int objectId, const QString& period, QString& reply)
{
    const THistoryRequest request = HistoryRequestFor(kind, filter, objectId, period);
    for (;;) {
        const THistoryReply got = CachedServerRequest(server, cacheFile, request.params, request.action,
                                                      request.readCache, true, reply);
        if (got == THistoryReply::TooLarge) {
            // Asking again would bring the same history.
            GuardedMessageDlg(HistoryTooLargeText(server.maxReplyBytes), mtError, {mbOK});
            return;
        }
        if (got == THistoryReply::Answered)
            break;
        // Any reply that is neither answered nor too large reaches this box; every choice but
        // Retry ends the download without trimming the reply.
        const TModalResult answer =
            GuardedMessageDlg(ApplicationTexts().label_IncorrectInformationFromServer_Event(),
                              mtError, {mbAbort, mbRetry});
        if (answer != mrRetry)
            return;
    }
    // In place: the history is not copied.
    reply.truncate(HistoryLengthWithoutTrailingSeparators(reply));
}

bool FindUserInfoByKey(const QString& keyColumn, const QString& value, MemTable& users,
                       const TUsersDataObject* cache, TUserInfo& profile)
{
    // Reset first, so every false return leaves the preset not-found profile.
    profile = PresetProfile();
    if (cache == nullptr)
        return false;
    if (TakeProfileOfRow(users, keyColumn, value, *cache, profile))
        return true;
    // Only the gsm column gets the second, national-form try.
    if (keyColumn != kGsmColumn)
        return false;
    QString national = value;
    // Every "+" is replaced, not only a leading one: "+359888123456" becomes "00359888123456" and
    // then "0888123456".
    national.replace(u'+', kInternationalPrefix);
    if (national.startsWith(kCountryPrefix))
        national = kNationalPrefix + national.mid(kCountryPrefix.size());
    return TakeProfileOfRow(users, keyColumn, national, *cache, profile);
}

void SetHistoryDefaultPeriod()
{
    if (!HistoryDefaultPeriod.enabled)
        return;
    const TDateTime now = Now();
    // startDate keeps now's time of day; the time fields hold 0 and 23:59:59 apart from it.
    HistoryDefaultPeriod.startDate = now - kDefaultPeriodDays;
    HistoryDefaultPeriod.startTime = 0;
    HistoryDefaultPeriod.endDate = now;
    HistoryDefaultPeriod.endTime = EncodeTime(kLastHour, kLastMinute, kLastSecond);
}
