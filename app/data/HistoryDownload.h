#pragma once
// The history download: an object's device records for a kind of history and
// a period, from the server or the reply cache, with Abort and Retry while the
// server fails; the lookup of an object's profile by a column of the objects
// table; and the default history period of the monitoring windows.

#include "app/net/netCommunication.h"
#include "core/records/UserInfo.h"
#include "platform/TDateTime.h"

#include <QLatin1StringView>
#include <QString>

class MemTable;
class TUsersDataObject;

// The kinds of history, compared exactly; any other kind is a bulk history.
inline constexpr QLatin1StringView kHistoryPathbook{"PATHBOOK"};
inline constexpr QLatin1StringView kHistoryGprs{"GPRS"};
inline constexpr QLatin1StringView kHistoryGprsAndPathbook{"GPRS_AND_PATHBOOK"};
// The filter that asks the server for the records it would otherwise leave out.
inline constexpr QLatin1StringView kHistoryWithoutFilter{"&wo_filter=1"};

// What one kind asks of the server.
struct THistoryRequest {
    QString action;
    QString params;
    bool readCache = false;  // a cached reply may answer
};

// The request of a kind. The period (for the trip report "start TAB end",
// each "yyyy-mm-dd hh:nn:ss"; for a bulk history its identifier) goes as it
// is: the request layer scrambles the whole query. The filter is empty or
// "&wo_filter=1"; only the GPRS and bulk kinds send it, GPRS after the id,
// bulk after the period.
THistoryRequest HistoryRequestFor(const QString& kind, const QString& filter, int objectId,
                                  const QString& period);

// The current server with its reply cache: the server's folder inside the
// cache folder, the file key, the setting `work_without_cache`, and whether
// the server lies in the maker's domain.
TCachedServer CurrentCachedServer();

// Removes trailing "||" pairs while the reply is longer than two characters:
// "a||||" gives "a", "a|||" gives "a|", "||" stays.
QString StripTrailingRecordSeparators(const QString& reply);

// Downloads a history; while the server fails the user is asked to abort or
// retry (an error box with Abort and Retry). A history larger than the
// server's maxReplyBytes is refused as it arrives, with an error box naming
// the limit, and is not asked for again. `reply` is the history, or "-error-"
// when the user gave up or it was refused (never cached); `cacheFile` the
// path of its cache file.
void DownloadHistoryData(QString& cacheFile, const QString& kind, const QString& filter,
                         int objectId, const QString& period, QString& reply);
void DownloadHistoryData(const TCachedServer& server, QString& cacheFile, const QString& kind,
                         const QString& filter, int objectId, const QString& period,
                         QString& reply);

// Finds the profile of the object whose `keyColumn` in the objects table
// equals `value` exactly, moving the table to its row. For "gsm" a number
// written with "+" or "00" and the country code 359 also finds the row that
// stores it with a single leading 0. Not found (or no objects cache): false,
// and `profile` is a fresh one with id -1, an empty uid and the model
// "Not found in database".
bool FindUserInfoByKey(const QString& keyColumn, const QString& value, MemTable& users,
                       const TUsersDataObject* cache, TUserInfo& profile);

// The default period the monitoring windows' history dialogs start from.
struct THistoryDefaultPeriod {
    TDateTime startDate = 0;
    TDateTime startTime = 0;  // time of day only
    TDateTime endDate = 0;
    TDateTime endTime = 0;  // time of day only
    bool enabled = true;    // SetHistoryDefaultPeriod sets the values
};
extern THistoryDefaultPeriod HistoryDefaultPeriod;

// When enabled: from 00:00:00 of now minus 120 hours to 23:59:59 of now.
void SetHistoryDefaultPeriod();
