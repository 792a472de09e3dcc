#include "server/actions/HistoryActions.h"

#include "core/base/ReplyTable.h"
#include "core/base/String_Routines.h"
#include "core/records/CarEvent.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/UserInfo.h"
#include "core/records/ValueFormatters.h"
#include "platform/Numbers.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

namespace {

const QString kActionGprsAndPathbook = QStringLiteral("ab_get_gprs_and_pb_sources");
const QString kActionGprs = QStringLiteral("ab_get_gprs_sources");
const QString kActionPathbook = QStringLiteral("ab_get_pb_sources");
const QString kActionBulk = QStringLiteral("get_bulk_data");
const QString kActionRoutes = QStringLiteral("ab_get_user_tracks");
const QString kActionTrackView = QStringLiteral("ab_get_users_track_data");

const QString kHistoryDone = QStringLiteral("Done.");
const QByteArray kRecordSeparator = QByteArrayLiteral("||");
const QString kRouteLineBreak = QStringLiteral("\r\n");

// "yyyy-mm-dd hh:nn:ss": the positions of its separators.
constexpr qsizetype kMomentLength = 19;
constexpr qsizetype kDashes[] = {4, 7};
constexpr qsizetype kBlank = 10;
constexpr qsizetype kColons[] = {13, 16};
constexpr std::int64_t kSecondsInDay = 86400;

// The reason byte of a record (its second part); bit 5 marks an extension
// record, whose value parts carry a payload instead of readings.
constexpr int kReasonExtensionBit = 0x20;

THttpReply HistoryTextReply(const QString& text)
{
    THttpReply reply;
    reply.body = text.toUtf8();
    return reply;
}

QString UnreadablePeriod()
{
    return QStringLiteral("Refused: the period must be yyyy-mm-dd hh:nn:ss, a tab and the end likewise");
}

bool ReadMoment(QStringView text, TDateTime& moment)
{
    if (text.size() != kMomentLength)
        return false;
    for (qsizetype i = 0; i < kMomentLength; ++i) {
        const QChar c = text[i];
        const bool separator = i == kDashes[0] || i == kDashes[1] || i == kBlank || i == kColons[0] ||
                               i == kColons[1];
        const QChar expected = i == kBlank ? u' ' : (i == kColons[0] || i == kColons[1]) ? u':' : u'-';
        if (separator ? c != expected : (c < u'0' || c > u'9'))
            return false;
    }
    const auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        return value;
    };
    return TryEncodeDateTime(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2),
                             number(17, 2), 0, moment);
}

QString RouteLine(const TRoute& route)
{
    QString line = IntToStr(route.id) + u'\t' + IntToStr(route.reportMode) + u'\t' + PlainFieldText(route.title) +
                   u'\t' + FloatToStr(route.speedMin) + u'\t' + FloatToStr(route.speedMax) + u'\t' +
                   IntToStr(route.speedAlert) + QStringLiteral("::");
    for (qsizetype i = 0; i < route.items.size(); ++i) {
        const TRouteItem& item = route.items[i];
        if (i > 0)
            line += u'\t';
        line += IntToStr(item.id) + u'|' + PlainFieldText(item.className) + u'|' + PlainFieldText(item.data);
    }
    return line;
}

// What a history reply reads while it is sent, after the handler returned:
// the borrowed store stays borrowed until the last record is written (the
// writer, declared after the lease, ends first).
struct TStreamedHistory {
    TStreamedHistory(TStorePool::Lease&& lease, std::unique_ptr<IDeviceRecordRows> rows, QString profileLine)
        : store(std::move(lease)), writer(std::move(rows), std::move(profileLine))
    {
    }
    TStorePool::Lease store;
    THistoryReplyWriter writer;
};

THttpReply HistoryReply(TStorePool::Lease& store, const QString& action, const TAdminAccount& account,
                        const TRequestQuery& query)
{
    QString objectText = query.params.value(QStringLiteral("user_id"));
    QString periodText = query.params.value(QStringLiteral("dt"));
    if (action == kActionBulk) {
        // A bulk history names the object and the period in one value.
        objectText = query.params.value(QStringLiteral("id"));
        const qsizetype tab = objectText.indexOf(u'\t');
        if (tab >= 0) {
            periodText = objectText.mid(tab + 1);
            objectText.truncate(tab);
        }
    }
    std::int64_t objectId = 0;
    if (!ReadObjectId(objectText, objectId))
        return HistoryTextReply(NoObjectRefusal());
    THistoryPeriod period;
    QString refusal;
    if (!ReadHistoryPeriod(periodText, period, &refusal))
        return HistoryTextReply(refusal);
    std::optional<QString> profile = store->VisibleObjectProfile(account.id, objectId);
    if (!profile)
        return HistoryTextReply(ForeignObjectRefusal(objectId));
    std::unique_ptr<IDeviceRecordRows> rows = store->DeviceRecordRows(objectId, period.from, period.to);
    auto history = std::make_shared<TStreamedHistory>(std::move(store), std::move(rows), std::move(*profile));
    THttpReply reply;
    reply.bodyWriter = [history](const TBodySink& sink) {
        try {
            return history->writer.Write(sink);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "request failed while its reply was sent: %s\n", e.what());
            return false;
        }
    };
    reply.resumable = true;
    return reply;
}

THttpReply RouteListReply(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query)
{
    std::int64_t objectId = 0;
    if (!ReadObjectId(query.params.value(QStringLiteral("user")), objectId))
        return HistoryTextReply(NoObjectRefusal());
    if (!store.VisibleObjectProfile(account.id, objectId))
        return HistoryTextReply(ForeignObjectRefusal(objectId));
    return HistoryTextReply(RouteListText(store.RoutesOf(objectId)));
}

THttpReply TrackViewReply(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query,
                          TDateTime now)
{
    std::int64_t objectId = 0;
    if (!ReadObjectId(query.params.value(QStringLiteral("id")), objectId))
        return HistoryTextReply(NoObjectRefusal());
    if (!store.VisibleObjectProfile(account.id, objectId))
        return HistoryTextReply(ForeignObjectRefusal(objectId));
    store.RecordTrackView(account.id, objectId, now);
    return HistoryTextReply(kHistoryDone);
}

}  // namespace

bool IsHistoryAction(const QString& action)
{
    return action == kActionGprsAndPathbook || action == kActionGprs || action == kActionPathbook ||
           action == kActionBulk || action == kActionRoutes || action == kActionTrackView;
}

THttpReply RunHistoryAction(TStorePool::Lease& store, const QString& action, const TAdminAccount& account,
                            const TRequestQuery& query, TDateTime now)
{
    if (action == kActionRoutes)
        return RouteListReply(*store, account, query);
    if (action == kActionTrackView)
        return TrackViewReply(*store, account, query, now);
    return HistoryReply(store, action, account, query);
}

QString NoObjectRefusal()
{
    return QStringLiteral("Refused: the request names no object");
}

QString ForeignObjectRefusal(std::int64_t objectId)
{
    return QStringLiteral("Refused: object ") + IntToStr(objectId) +
           QStringLiteral(" is not among this account's objects");
}

bool ReadObjectId(const QString& text, std::int64_t& id)
{
    return TryStrToInt64(text, id) && id > 0 && IntToStr(id) == text;
}

bool ReadRequestMoment(QStringView text, TDateTime& moment)
{
    return ReadMoment(text, moment);
}

QString RouteListText(const QList<TRoute>& routes)
{
    QStringList lines;
    for (const TRoute& route : routes)
        lines.append(RouteLine(route));
    return lines.join(kRouteLineBreak);
}

bool ReadHistoryPeriod(const QString& text, THistoryPeriod& period, QString* refusal, int maxDays)
{
    const auto refuse = [&](const QString& why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    const qsizetype tab = text.indexOf(u'\t');
    THistoryPeriod read;
    if (tab < 0 || !ReadMoment(QStringView(text).left(tab), read.from) ||
        !ReadMoment(QStringView(text).mid(tab + 1), read.to))
        return refuse(UnreadablePeriod());
    if (read.to < read.from)
        return refuse(QStringLiteral("Refused: the period ends before it starts"));
    if (SecondsBetween(read.from, read.to) > maxDays * kSecondsInDay)
        return refuse(QStringLiteral("Refused: the period is longer than ") + IntToStr(maxDays) +
                      QStringLiteral(" days"));
    period = read;
    return true;
}

THistoryReplyWriter::THistoryReplyWriter(std::unique_ptr<IDeviceRecordRows> rows, QString profileLine)
    : rows_(std::move(rows)), profileLine_(std::move(profileLine))
{
}

THistoryReplyWriter::~THistoryReplyWriter() = default;

bool THistoryReplyWriter::Write(const TBodySink& sink)
{
    // The piece's room is kept from one call to the next.
    QByteArray& piece = piece_;
    piece.reserve(kHistoryPieceBytes + kHistoryPieceBytes / 4);
    piece.resize(0);
    while (rows_->Next(time_, text_)) {
        if (wroteRecord_)
            piece += kRecordSeparator;
        wroteRecord_ = true;
        // The reply stays one line: the client cuts it at its first CR.
        piece += text_;
        char* const end = piece.data() + piece.size();
        for (const char lineBreak : {'\r', '\n'})
            for (char* c = end - text_.size();
                 (c = static_cast<char*>(
                      std::memchr(c, lineBreak, static_cast<std::size_t>(end - c))));)
                *c++ = ' ';
        if (startFuel_.isEmpty())
            NoteStartFuel();
        if (piece.size() >= kHistoryPieceBytes) {
            const bool more = sink(piece.constData(), static_cast<std::size_t>(piece.size()));
            piece.resize(0);
            if (!more)
                return false;
        }
    }
    if (wroteRecord_)
        piece += kRecordSeparator;
    piece += kStartFuelKey;
    piece += startFuel_.isEmpty() ? QByteArrayLiteral("0") : startFuel_;
    // The sink takes the last piece whether or not it asks to stop.
    sink(piece.constData(), static_cast<std::size_t>(piece.size()));
    piece = QByteArray();
    return true;
}

void THistoryReplyWriter::NoteStartFuel()
{
    // The reason byte is the second part; the first record that is no
    // extension record decides, read or not.
    const qsizetype tab = text_.indexOf('\t');
    const qsizetype next = tab < 0 ? -1 : text_.indexOf('\t', tab + 1);
    if (next < 0)
        return;
    const int reason = HexToIntDef(QString::fromLatin1(text_.mid(tab + 1, next - tab - 1)), -1);
    if (reason < 0 || (reason & kReasonExtensionBit))
        return;
    startFuel_ = QByteArrayLiteral("0");
    QString line = profileLine_;
    const TUserInfo profile = ParseUserInfoLine(line.replace(QStringLiteral("\\t"), QStringLiteral("\t")));
    TCarEvent event;
    if (!ParseCarEventRecord(QString::fromUtf8(text_), profile, TCarEvent(), false, event))
        return;
    // The number before the first blank of the shown fuel level, as the
    // client takes its readings from the same text.
    const QString value = FormatFuelValue(event, profile).value.section(u' ', 0, 0);
    double litres = 0;
    if (TryStrToFloat(value, litres))
        startFuel_ = value.toUtf8();
}
