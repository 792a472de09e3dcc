#pragma once
// The server's history and route actions:
//
// - "ab_get_gprs_and_pb_sources", "ab_get_gprs_sources", "ab_get_pb_sources"
//   (user_id=<object>&dt=<start TAB end>) and "get_bulk_data" (id=<object>
//   TAB <start> TAB <end>, or id=<object>&dt=<start TAB end>): the object's
//   device records of the period, each "yyyy-mm-dd hh:nn:ss" in the server's
//   local time, both ends included. The reply is one line: the records in
//   time order separated by "||", then "||" and the trailer
//   "start_fuel=<litres>", the fuel level of the first record that carries
//   one as the object's profile decodes it (0 without one). The client reads
//   the start fuel from the last line's first TAB field, after its first "=".
//   Our store keeps what the trackers sent, of one kind only, so the three
//   kinds answer the same records, and "wo_filter=1" (send what a filter would
//   leave out) changes nothing: nothing is filtered.
// - "ab_get_user_tracks" (user=<object>, speed, start, end): the object's
//   routes, one line per route (lines separated by CR LF): route_id TAB
//   report mode TAB title TAB minimum speed TAB maximum speed TAB speed alert
//   "::" and the route's objects separated by TAB, each pnt_id "|" class "|"
//   data. Routes hold for all time: start and end change nothing.
// - "ab_get_users_track_data" (id=<object>): notes that the administrator
//   looks at the object's track data; answers "Done.".
//
// An object the administrator may not see, a missing or unreadable object id
// and a bad period are refused with a text without TAB, shorter than the
// client's reply cache ever serves (so a refusal is never taken for a cached
// history). A history reply is written while it is sent, record by record:
// it is never held whole.

#include "platform/TDateTime.h"
#include "server/actions/HttpReply.h"
#include "server/actions/RequestQuery.h"
#include "server/store/ServerStore.h"
#include "server/store/StorePool.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>

class IDeviceRecordRows;

// The longest period a history request may span.
inline constexpr int kMaxHistoryDays = 8;

// The trailer's key: the client takes the number after its "=".
inline constexpr char kStartFuelKey[] = "start_fuel=";

// A history reply's body goes out in pieces of about this many bytes.
inline constexpr qsizetype kHistoryPieceBytes = 32 * 1024;

bool IsHistoryAction(const QString& action);

// Answers one of the actions above for the administrator; a history reply
// takes the lease along while it is sent.
THttpReply RunHistoryAction(TStorePool::Lease& store, const QString& action, const TAdminAccount& account,
                            const TRequestQuery& query, TDateTime now);

struct THistoryPeriod {
    TDateTime from = 0;
    TDateTime to = 0;
};

// Reads "yyyy-mm-dd hh:nn:ss" TAB "yyyy-mm-dd hh:nn:ss". False, with
// `refusal` set, for another shape, a date or time that does not exist, an
// end before the start or a span of more than `maxDays` days.
bool ReadHistoryPeriod(const QString& text, THistoryPeriod& period, QString* refusal = nullptr,
                       int maxDays = kMaxHistoryDays);

// Reads one "yyyy-mm-dd hh:nn:ss" that names an existing moment.
bool ReadRequestMoment(QStringView text, TDateTime& moment);

// The route list of the routes as "ab_get_user_tracks" answers it.
QString RouteListText(const QList<TRoute>& routes);

// The refusals the object actions share: no readable object id, and an
// object the administrator may not see. Neither holds a TAB.
QString NoObjectRefusal();
QString ForeignObjectRefusal(std::int64_t objectId);
// A positive object id written plainly in decimal.
bool ReadObjectId(const QString& text, std::int64_t& id);

// Writes a history reply's body from the records: see above. `profileLine`
// is the object's profile line as stored (TABs written "\t").
class THistoryReplyWriter {
public:
    THistoryReplyWriter(std::unique_ptr<IDeviceRecordRows> rows, QString profileLine);
    ~THistoryReplyWriter();
    THistoryReplyWriter(const THistoryReplyWriter&) = delete;
    THistoryReplyWriter& operator=(const THistoryReplyWriter&) = delete;

    // True once the body is whole; false when the sink asked it to stop,
    // and a later call goes on from there. Throws TStoreError.
    bool Write(const TBodySink& sink);

private:
    void NoteStartFuel();

    std::unique_ptr<IDeviceRecordRows> rows_;
    QString profileLine_;
    QByteArray time_;
    QByteArray text_;
    QByteArray piece_;      // the piece being filled, its room kept between calls
    QByteArray startFuel_;  // empty until a record carried a fuel reading
    bool wroteRecord_ = false;
};
