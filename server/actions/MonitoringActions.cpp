/*
 * Answers the monitoring actions: last positions, event table, tracker profile reads and writes,
 * queued GPRS and SMS commands, custom fields, moves between categories, route visits and
 * schedules. RunMonitoringAction picks a handler by the action name. Each handler checks rights
 * and parameters, finds the object through ObjectOf or TrackerOf, then reads or writes through
 * IServerStore. Every reply is plain UTF-8 text with status 200. Handler refusals start with
 * "Refused: ", while the refusals for an unknown or foreign object reuse the texts of the history
 * actions.
 */
#include "server/actions/MonitoringActions.h"

#include "core/base/ReplyTable.h"
#include "core/base/String_Routines.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/ProfileTokens.h"
#include "core/records/UserInfo.h"
#include "core/routes/RouteObjects.h"
#include "platform/Numbers.h"
#include "server/actions/EventTable.h"
#include "server/actions/HistoryActions.h"
#include "server/actions/TrackVisits.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// Request action names, compared exactly and case-sensitively by IsMonitoringAction and
// RunMonitoringAction.
const QString kActionLastPositions = QStringLiteral("gprs_get_last_100");
const QString kActionEventTable = QStringLiteral("ab_get_event_table");
const QString kActionTrackerProfile = QStringLiteral("vt_gprs_profile");
const QString kActionUpdateTrackerProfile = QStringLiteral("vt_update_gprs_profile");
const QString kActionGprsCommand = QStringLiteral("vt_gprs_command");
const QString kActionSmsCommand = QStringLiteral("send_sms_to_user");
const QString kActionSaveFields = QStringLiteral("abf_save_users_fields");
const QString kActionMove = QStringLiteral("ab_move_user_in_category");
const QString kActionVisits = QStringLiteral("ab_get_track_history");
const QString kActionSchedule = QStringLiteral("ab_get_schedule_objects");

const QString kMonitoringDone = QStringLiteral("Done.");
const QString kChannelGprs = QStringLiteral("gprs");
const QString kChannelSms = QStringLiteral("sms");
// LastPositions keeps only records whose kind is "gps" and whose fix flag is "A".
const QString kMonitoringValidFix = QStringLiteral("A");
const QString kMonitoringFullRecord = QStringLiteral("gps");
// The two characters backslash and t, which is how the stored profile line writes a TAB. ProfileOf
// turns them back into TABs, and ProfileLineWithToken splits on them.
const QString kProfileTab = QStringLiteral("\\t");

// The tracker's command sets.
const QStringList kGprsCommands{QStringLiteral("factory_def"), QStringLiteral("sleep_time"),
                                QStringLiteral("report_time"), QStringLiteral("angle_change"),
                                QStringLiteral("heart_beat"),  QStringLiteral("gps_reset")};
// TrackerCommand accepts only a name from these two lists, and it queues the command with no
// argument.
const QStringList kSmsCommands{QStringLiteral("setid"),       QStringLiteral("setapn"), QStringLiteral("setserver"),
                               QStringLiteral("setinterval"), QStringLiteral("gprson"), QStringLiteral("gprsoff")};

// A profile field: the value, the command that carries it to the tracker
// (empty: none) and its largest value.
struct TProfileField {
    TTrackerProfileField field;
    const char* command;
    // The inclusive upper bound UpdateTrackerProfile checks; the lower bound is always 0.
    int most;
    // The column name, which is also the exact name a request uses for the field.
    const char* Name() const { return TrackerProfileColumn(field); }
};
// What the client's tracker command window can send: counts without a limit
// of their own (any count its edits hold), the report interval in tens of
// the seconds its edit holds, a course change within a circle, the tracker's
// longest server time-out (six hours). A value the window can send is never
// refused, and every stored value reads back into the window unchanged.
constexpr int kMostCount = 2147483647;
// 2147483647 / 10 = 214748364 tens, the most seconds a count can hold divided by ten.
constexpr int kMostTensOfSeconds = kMostCount / 10;
constexpr int kMostDegrees = 359;
constexpr int kMostTimeoutMinutes = 360;
// GprsTimeout has no command, so UpdateTrackerProfile accepts it only with an empty "cmd" and then
// only stores the value.
constexpr std::array<TProfileField, 5> kProfileFields{{
    {TTrackerProfileField::StackSize, "sleep_time", kMostCount},
    {TTrackerProfileField::GprsTime, "report_time", kMostTensOfSeconds},
    {TTrackerProfileField::GprsStat, "angle_change", kMostDegrees},
    {TTrackerProfileField::GprsConfirm, "heart_beat", kMostCount},
    {TTrackerProfileField::GprsTimeout, "", kMostTimeoutMinutes},
}};

// Linear, exact and case-sensitive. An unknown name, including the empty one, gives nullptr.
const TProfileField* FindProfileField(const QString& name)
{
    for (const TProfileField& f : kProfileFields)
        if (name == QLatin1String(f.Name()))
            return &f;
    return nullptr;
}

// Custom fields: the parameters that are not fields (the save's own and
// those the client's request layer adds to every request, which the client
// refuses as field names; every other name is a field the client sent), and
// the bounds of what is kept.
const QSet<QString> kNotFields{QStringLiteral("action"),     QStringLiteral("user_id"), QStringLiteral("doctype"),
                               QStringLiteral("user_agent"), QStringLiteral("lang"),    QStringLiteral("app_ver"),
                               QStringLiteral("app"),        QStringLiteral("text_only"), QStringLiteral("avoid_cache")};
// Bounds SaveFields enforces on each request, with lengths counted in QChars after decoding.
constexpr qsizetype kMostFields = 100;
constexpr qsizetype kMostFieldNameLength = 64;
constexpr qsizetype kMostFieldValueLength = 4000;

constexpr int kWeekDays = 7;

// Every reply here, a refusal included, keeps the default status 200 and text/plain type, so the
// client tells them apart only by the text.
THttpReply MonitoringTextReply(const QString& text)
{
    THttpReply reply;
    reply.body = text.toUtf8();
    return reply;
}

THttpReply Refused(const QString& why)
{
    return MonitoringTextReply(QStringLiteral("Refused: ") + why);
}

// A main administrator may do everything; any other account needs the right's bit.
bool MayWrite(const TAdminAccount& account, std::uint32_t right)
{
    return account.type == kAdminTypeMain || (account.rights & right) != 0;
}

// A limited administrator's object menu disables both command menus and the
// GPRS item, so it sends no tracker command, whatever its type and rights.
const QString kLimitedRefusal = QStringLiteral("this account may not send tracker commands: it is limited");

// A whole number written plainly in decimal ("-" allowed, no blanks or leading zeros).
bool ReadWholeNumber(const QString& text, std::int64_t& value)
{
    // The number must write back to exactly the text it came from. "7" and "-3" pass; "007", "+7",
    // " 7" and "-0" read as numbers but write back differently, so they are refused.
    return TryStrToInt64(text, value) && IntToStr(value) == text;
}

// The object the parameter names, when the administrator sees it; otherwise
// the refusal to answer.
std::optional<TTrackedObject> ObjectOf(IServerStore& store, const TAdminAccount& account, const QString& text,
                                       THttpReply& refusal)
{
    std::int64_t id = 0;
    // Unreadable or missing id text gets the shared no-object refusal.
    if (!ReadObjectId(text, id)) {
        refusal = MonitoringTextReply(NoObjectRefusal());
        return std::nullopt;
    }
    // A missing object and one this account may not see give the same refusal, so an id tells
    // nothing of other accounts.
    std::optional<TTrackedObject> object = store.VisibleObject(account.id, id);
    if (!object)
        refusal = MonitoringTextReply(ForeignObjectRefusal(id));
    return object;
}

std::optional<TTrackedObject> TrackerOf(IServerStore& store, const TAdminAccount& account, const QString& text,
                                        THttpReply& refusal)
{
    std::optional<TTrackedObject> object = ObjectOf(store, account, text, refusal);
    // A refusal from ObjectOf passes through unchanged; only a visible object of another main type
    // gets this message.
    if (object && object->mainType != kMainTypeVt310) {
        refusal = Refused(QStringLiteral("object ") + IntToStr(object->id) + QStringLiteral(" is no VT310 tracker"));
        return std::nullopt;
    }
    return object;
}

TUserInfo ProfileOf(const TTrackedObject& object)
{
    // Works on a copy, because replace changes the string it is called on.
    return ParseUserInfoLine(QString(object.profileLine).replace(kProfileTab, QStringLiteral("\t")));
}

QString Param(const TRequestQuery& query, const char* name)
{
    // A parameter that is absent reads as an empty string.
    return query.params.value(QLatin1String(name));
}

THttpReply LastPositions(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query)
{
    const QString uid = Param(query, "uid");
    if (uid.isEmpty())
        return Refused(QStringLiteral("the request names no device uid"));
    std::int64_t count = 0;
    // The count must be 1 or more; anything above kMaxLastPositions is later cut to it.
    if (!ReadWholeNumber(Param(query, "count"), count) || count < 1)
        return Refused(QStringLiteral("the count must be a whole number from 1"));
    // The uid is resolved only among this account's visible objects, then the object itself is
    // read for its profile.
    const std::optional<std::int64_t> id = store.VisibleObjectIdByUid(account.id, uid);
    if (!id)
        return Refused(QStringLiteral("no object of this account has that device uid"));
    const std::optional<TTrackedObject> object = store.VisibleObject(account.id, *id);
    if (!object)
        return MonitoringTextReply(ForeignObjectRefusal(*id));
    const TUserInfo profile = ProfileOf(*object);
    const qsizetype wanted = static_cast<qsizetype>(std::min<std::int64_t>(count, kMaxLastPositions));
    QStringList positions;
    {
        const std::unique_ptr<IDeviceRecordRows> rows =
            store.LatestDeviceRecordRows(*id, kLastPositionRecordsRead);
        QByteArray time, text;
        TCarEvent event;
        // Stops at the wanted count or when the rows run out. Records that do not parse, are not
        // "gps", have no valid fix or have a zero latitude or longitude are skipped and do not
        // count toward it.
        while (positions.size() < wanted && rows->Next(time, text)) {
            // Read alone: the position needs no earlier record.
            if (!ParseCarEventRecord(QString::fromUtf8(text), profile, TCarEvent(), true, event) ||
                event.tip != kMonitoringFullRecord || event.gps.valid != kMonitoringValidFix ||
                event.r_lat == 0 || event.r_lon == 0)
                continue;
            positions.append(LastPositionText(event.addedDT, event.r_lat, event.r_lon));
        }
    }
    // The positions are gathered in the order the rows come and sent in the opposite order.
    std::reverse(positions.begin(), positions.end());
    // Positions are joined by "|"; when none qualify the body is empty.
    return MonitoringTextReply(positions.join(u'|'));
}

THttpReply EventTable(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query)
{
    THttpReply refusal;
    const std::optional<TTrackedObject> object = ObjectOf(store, account, Param(query, "id"), refusal);
    if (!object)
        return refusal;
    return MonitoringTextReply(EventTableText(*object));
}

THttpReply TrackerProfile(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query)
{
    THttpReply refusal;
    const std::optional<TTrackedObject> object = TrackerOf(store, account, Param(query, "user_id"), refusal);
    if (!object)
        return refusal;
    // An empty or missing "fields" splits into one empty name, which FindProfileField rejects. One
    // unknown name refuses the whole request.
    const QStringList fields = Param(query, "fields").split(u',');
    QStringList values;
    // An object with no stored profile reads every field at its default value.
    TTrackerProfile profile = store.StoredTrackerProfile(object->id).value_or(TTrackerProfile());
    for (const QString& name : fields) {
        const TProfileField* field = FindProfileField(name.trimmed());
        if (!field)
            return Refused(QStringLiteral("the fields must be tracker profile fields joined by \",\""));
        values.append(IntToStr(TrackerProfileValue(profile, field->field)));
    }
    // The values are TAB-joined in the order asked, and a name asked twice is answered twice.
    return MonitoringTextReply(values.join(u'\t'));
}

THttpReply UpdateTrackerProfile(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query,
                                TDateTime now)
{
    // The checks run in order: right, limited account, tracker, field, value, command. Nothing is
    // written before all of them pass.
    if (!MayWrite(account, AdminRight::GprsManipulate))
        return Refused(QStringLiteral("this account may not change trackers"));
    if (account.limited)
        return Refused(kLimitedRefusal);
    THttpReply refusal;
    const std::optional<TTrackedObject> object = TrackerOf(store, account, Param(query, "id"), refusal);
    if (!object)
        return refusal;
    const TProfileField* field = FindProfileField(Param(query, "field"));
    if (!field)
        return Refused(QStringLiteral("the field must be one of the tracker profile's five"));
    std::int64_t value = 0;
    // The value must be between 0 and the field's bound inclusive; for example, angle_change
    // accepts 0 to 359 and refuses 360.
    if (!ReadWholeNumber(Param(query, "value"), value) || value < 0 || value > field->most)
        return Refused(QStringLiteral("the value of ") + QLatin1String(field->Name()) +
                       QStringLiteral(" must be a whole number from 0 to ") + IntToStr(field->most));
    const QString command = Param(query, "cmd");
    // An empty "cmd" only stores the value. A nonempty one must be exactly the field's own
    // command.
    if (!command.isEmpty() && command != QLatin1String(field->command))
        return Refused(QStringLiteral("the command must be empty or the one of the field ") + QLatin1String(field->Name()));
    // The profile value and its queued command are both written inside store.InTransaction.
    store.InTransaction([&] {
        store.SetTrackerProfileValue(object->id, field->field, static_cast<int>(value));
        if (!command.isEmpty())
            store.QueueCommand({0, object->id, account.id, kChannelGprs, command, IntToStr(value), now});
    });
    return MonitoringTextReply(kMonitoringDone);
}

THttpReply TrackerCommand(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query,
                          TDateTime now, bool sms)
{
    // SMS commands need the SendSms right; GPRS commands need GprsManipulate.
    if (!MayWrite(account, sms ? AdminRight::SendSms : AdminRight::GprsManipulate))
        return Refused(sms ? QStringLiteral("this account may not send SMS")
                           : QStringLiteral("this account may not change trackers"));
    if (account.limited)
        return Refused(kLimitedRefusal);
    // Only the VT310 commands are SMS this server sends.
    if (sms && Param(query, "vt310") != QLatin1String("yes"))
        return Refused(QStringLiteral("only VT310 commands (vt310=yes) are sent as SMS"));
    THttpReply refusal;
    const std::optional<TTrackedObject> object = TrackerOf(store, account, Param(query, "id"), refusal);
    if (!object)
        return refusal;
    const QString command = Param(query, sms ? "sms" : "cmd");
    // The refusal lists the allowed commands of that channel, separated by blanks.
    if (!(sms ? kSmsCommands : kGprsCommands).contains(command))
        return Refused(QStringLiteral("the command must be one of ") + (sms ? kSmsCommands : kGprsCommands).join(u' '));
    store.QueueCommand({0, object->id, account.id, sms ? kChannelSms : kChannelGprs, command, QString(), now});
    return MonitoringTextReply(kMonitoringDone);
}

THttpReply SaveFields(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query)
{
    // Every parameter not named in kNotFields becomes a field, its name and value percent-decoded
    // as CP1251.
    if (!MayWrite(account, AdminRight::EditUser))
        return Refused(QStringLiteral("this account may not edit objects"));
    THttpReply refusal;
    const std::optional<TTrackedObject> object = ObjectOf(store, account, Param(query, "user_id"), refusal);
    if (!object)
        return refusal;
    std::int64_t doctype = 0;
    if (!ReadWholeNumber(Param(query, "doctype"), doctype))
        return Refused(QStringLiteral("the document type must be a whole number"));
    QList<TObjectField> fields;
    for (auto it = query.params.constBegin(); it != query.params.constEnd(); ++it) {
        if (kNotFields.contains(it.key()))
            continue;
        const QString name = DecodePercentCp1251(it.key());
        const QString value = DecodePercentCp1251(it.value());
        // A bad name or value refuses the whole request, and no field is saved.
        if (name.isEmpty() || name.size() > kMostFieldNameLength || value.size() > kMostFieldValueLength)
            return Refused(QStringLiteral("a field name must have 1 to ") + IntToStr(kMostFieldNameLength) +
                           QStringLiteral(" characters and a value at most ") + IntToStr(kMostFieldValueLength));
        // PostgreSQL keeps no NUL in a text; neither store takes one.
        if (name.contains(QChar(0)) || value.contains(QChar(0)))
            return Refused(QStringLiteral("a field cannot hold a NUL character"));
        fields.append({name, value});
    }
    // The count is checked only after every field has passed its own checks.
    if (fields.isEmpty())
        return Refused(QStringLiteral("the request carries no fields"));
    if (fields.size() > kMostFields)
        return Refused(QStringLiteral("at most ") + IntToStr(kMostFields) + QStringLiteral(" fields are saved at once"));
    // The document type is passed on as read; any whole number is accepted.
    store.SaveObjectFields(object->id, doctype, fields);
    return MonitoringTextReply(kMonitoringDone);
}

// users_order without the object, or with it added at the end.
QString OrderWithout(const QString& order, std::int64_t objectId)
{
    // Drops every entry whose trimmed text reads as the object's id and keeps the rest as written,
    // without empty entries. For example, "3,7,,9" without 7 gives "3,9". An entry that does not
    // read as a number reads as 0 and is kept, since object ids are positive.
    QStringList kept;
    for (const QString& item : order.split(u',', Qt::SkipEmptyParts))
        if (StrToInt64Def(item.trimmed(), 0) != objectId)
            kept.append(item);
    return kept.join(u',');
}

// The same words whether the category is missing or another account's, so
// an id tells nothing of other accounts.
THttpReply NoSuchCategory(std::int64_t category)
{
    return Refused(QStringLiteral("this account has no category ") + IntToStr(category));
}

THttpReply Move(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query)
{
    // Category 0 stands for no category: it is never locked and never given an order.
    if (!MayWrite(account, AdminRight::EditUserView))
        return Refused(QStringLiteral("this account may not move objects between categories"));
    THttpReply refusal;
    const std::optional<TTrackedObject> object = ObjectOf(store, account, Param(query, "id"), refusal);
    if (!object)
        return refusal;
    std::int64_t category = 0;
    if (!ReadWholeNumber(Param(query, "category"), category) || category < 0)
        return Refused(QStringLiteral("the category must be 0 or a category's id"));
    // A first check outside the transaction. LockCategory inside it checks again, in case the
    // category is deleted in between.
    if (category != 0 && !store.IsAccountCategory(account.id, category))
        return NoSuchCategory(category);
    // Everything is read again inside the transaction with its row locked:
    // the object first, then both categories in the order of their ids, so
    // moves at once wait for each other in turn and never in a circle, and
    // each recomputes both orders from what the one before it left.
    bool targetGone = false;
    store.InTransaction([&] {
        const std::optional<TObjectPlace> place = store.LockObjectPlace(object->id);
        // An object that is gone, or already in that category, leaves everything as it was, and
        // the reply is still "Done.".
        if (!place || place->categoryId == category)
            return;
        std::optional<TCategory> from, to;
        // The ids are locked in ascending order. Moving from category 12 to 5 locks 5 (the target)
        // and then 12 (the source).
        for (const std::int64_t id : {std::min(place->categoryId, category), std::max(place->categoryId, category)}) {
            if (id == 0)
                continue;
            (id == category ? to : from) = store.LockCategory(id);
        }
        // The target vanished after the first check: nothing is written, and the reply is the same
        // refusal as for a missing category.
        if (category != 0 && !to) {
            targetGone = true;
            return;
        }
        if (from)
            store.SetCategoryOrder(from->id, OrderWithout(from->usersOrder, object->id));
        if (to) {
            // The id is removed first so it never appears twice, then appended: "4,9" becomes
            // "4,9,7", and an empty order becomes "7".
            const QString order = OrderWithout(to->usersOrder, object->id);
            store.SetCategoryOrder(to->id, order.isEmpty() ? IntToStr(object->id) : order + u',' + IntToStr(object->id));
        }
        // The category is also written into the profile line, at its pt_category token.
        store.SetObjectCategory(object->id, category,
                                ProfileLineWithToken(place->profileLine, pt_category, IntToStr(category)));
    });
    return targetGone ? NoSuchCategory(category) : MonitoringTextReply(kMonitoringDone);
}

// A period value as the client sends it: percent-encoded, a blank possibly as "+".
QString MomentParam(const TRequestQuery& query, const char* name)
{
    // "+" is turned into a blank before percent decoding, so an encoded "%2B" still comes out as a
    // plus sign.
    return DecodePercentCp1251(Param(query, name).replace(u'+', u' '));
}

THttpReply Visits(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query)
{
    THttpReply refusal;
    const std::optional<TTrackedObject> object = ObjectOf(store, account, Param(query, "user_id"), refusal);
    if (!object)
        return refusal;
    const QString start = MomentParam(query, "start");
    const QString end = MomentParam(query, "end");
    TDateTime moment = 0;
    // Each end is read alone first so a malformed one gets the shape refusal; the moment read is
    // discarded. Order and span are then checked by ReadHistoryPeriod with kMaxVisitDays, whose
    // refusal is sent without the "Refused: " prefix.
    if (!ReadRequestMoment(start, moment) || !ReadRequestMoment(end, moment))
        return Refused(QStringLiteral("start and end must each be yyyy-mm-dd hh:nn:ss"));
    THistoryPeriod period;
    QString why;
    if (!ReadHistoryPeriod(start + u'\t' + end, period, &why, kMaxVisitDays))
        return MonitoringTextReply(why);
    // The finder gets the object's routes and profile, then every record of the period in the
    // order the rows come.
    TTrackVisitFinder finder(store.RoutesOf(object->id), ProfileOf(*object));
    {
        const std::unique_ptr<IDeviceRecordRows> rows = store.DeviceRecordRows(object->id, period.from, period.to);
        QByteArray time, text;
        while (rows->Next(time, text))
            finder.Add(QString::fromUtf8(text));
    }
    QStringList lines;
    for (const TTrackVisit& visit : finder.Visits())
        lines.append(TrackVisitLine(visit));
    // One line per visit, joined by "\n".
    return MonitoringTextReply(lines.join(u'\n'));
}

THttpReply Schedule(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query)
{
    THttpReply refusal;
    const std::optional<TTrackedObject> object = ObjectOf(store, account, Param(query, "user"), refusal);
    if (!object)
        return refusal;
    // Point names as the client's route checker titles the route objects.
    QHash<std::int64_t, QString> names;
    for (const TRoute& route : store.RoutesOf(object->id)) {
        for (const TRouteItem& item : route.items) {
            const std::unique_ptr<TTrUserPointMapObject> point =
                CreateRouteObject(IntToStr(item.id) + u'|' + item.className + u'|' + item.data);
            if (point)
                names.insert(item.id, route.title + u'|' + point->title);
        }
    }
    QStringList lines;
    // A scheduled item whose route object was not built above is skipped.
    for (const TScheduledItem& item : store.ScheduleOf(object->id)) {
        const auto name = names.constFind(item.itemId);
        if (name == names.constEnd())
            continue;
        QString line = IntToStr(item.routeId) + u'\t' + PlainFieldText(*name);
        // Seven TAB-separated day flags. A day past the end of `days`, or marked with anything but
        // '1', is 0: "1010" gives 1 0 1 0 0 0 0.
        for (int day = 0; day < kWeekDays; ++day)
            line += day < item.days.size() && item.days[day] == u'1' ? QStringLiteral("\t1") : QStringLiteral("\t0");
        lines.append(line);
    }
    return MonitoringTextReply(lines.join(u'\n'));
}

}  // namespace

bool IsMonitoringAction(const QString& action)
{
    // Must name exactly the actions RunMonitoringAction handles, because that function sends any
    // other name to Schedule.
    return action == kActionLastPositions || action == kActionEventTable || action == kActionTrackerProfile ||
           action == kActionUpdateTrackerProfile || action == kActionGprsCommand || action == kActionSmsCommand ||
           action == kActionSaveFields || action == kActionMove || action == kActionVisits ||
           action == kActionSchedule;
}

THttpReply RunMonitoringAction(IServerStore& store, const QString& action, const TAdminAccount& account,
                               const TRequestQuery& query, TDateTime now)
{
    if (action == kActionLastPositions)
        return LastPositions(store, account, query);
    if (action == kActionEventTable)
        return EventTable(store, account, query);
    if (action == kActionTrackerProfile)
        return TrackerProfile(store, account, query);
    if (action == kActionUpdateTrackerProfile)
        return UpdateTrackerProfile(store, account, query, now);
    if (action == kActionGprsCommand)
        return TrackerCommand(store, account, query, now, false);
    if (action == kActionSmsCommand)
        return TrackerCommand(store, account, query, now, true);
    if (action == kActionSaveFields)
        return SaveFields(store, account, query);
    if (action == kActionMove)
        return Move(store, account, query);
    if (action == kActionVisits)
        return Visits(store, account, query);
    // Any name not matched above falls through to Schedule, so callers check IsMonitoringAction
    // first.
    return Schedule(store, account, query);
}

QString LastPositionText(TDateTime time, double latitude, double longitude)
{
    // yymmdd,hhnnss,latitude,longitude: the year is taken modulo 100, each part is zero-padded to
    // two digits, and the coordinates are written in NMEA form.
    const TDateTimeParts t = DecodeDateTime(time);
    const auto two = [](int n) { return IntToStr(n).rightJustified(2, u'0'); };
    return two(t.year % 100) + two(t.month) + two(t.day) + u',' + two(t.hour) + two(t.minute) + two(t.second) +
           u',' + NmeaLatitudeText(latitude) + u',' + NmeaLongitudeText(longitude);
}

QString ProfileLineWithToken(const QString& line, int position, const QString& value)
{
    // Splits on the literal backslash-t and pads with empty tokens up to `position`. Setting token
    // 3 of "a\tb" gives "a\tb\t\tvalue".
    QStringList tokens = line.split(kProfileTab);
    while (tokens.size() <= position)
        tokens.append(QString());
    tokens[position] = value;
    return tokens.join(kProfileTab);
}
