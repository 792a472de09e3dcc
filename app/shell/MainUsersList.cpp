/*
 * Builds the main window's object list from the objects table. FillUsersList links or copies each
 * record a TUsersFilter lets through into the list table, then sets that record's status text and
 * its title from ListRowTitle. The filter compares UsersFilterText's output against folded field
 * text without making folded copies. TListTitleFields reads back the list record just written, so
 * the title sees the linked or copied values. The remaining functions give the grid's field set, a
 * profile caption, the search keys and the trip-report request with its wall-clock period.
 */
#include "app/shell/MainUsersList.h"

#include "core/base/String_Routines.h"
#include "core/records/ValueFormatters.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The administrator type whose list shows its own title.
constexpr int kAdminTypeOwnTitle = 1;
// IsSearchKey accepts typed codes 192 to 255, and the Cyrillic block below, as search keys.
constexpr int kSearchCodeFirst = 192;
constexpr int kSearchCodeLast = 255;
constexpr char16_t kCyrillicFirst = 0x0400;
constexpr char16_t kCyrillicLast = 0x04FF;

// The trip report starts at 18:00 three days before today and ends 1200 seconds (twenty minutes)
// after now. kSecondsInDay carries that end past midnight.
constexpr int kPeriodDaysBack = 3;
constexpr int kPeriodStartHour = 18;
constexpr int kPeriodEndAfterSeconds = 1200;
constexpr int kSecondsInDay = 86400;

// The fields copied one to one from the objects table.
const char* const kCopiedFields[] = {
    "id",         "uid",        "gsm",        "category",    "model",      "reg_number",
    "has_gps",    "has_voice",  "has_data",   "has_sms",     "has_display", "has_memory",
    "has_gprs",   "c_dt",       "c_img",      "c_driver",    "c_lat",      "c_lon",
    "c_direction", "c_speed",   "c_onoff_dt", "c_last_gprs", "active_services",
};

// Whether `filter` occurs in `text` once each unit of the text is folded:
// what searching a folded copy of the text finds, since folding keeps every
// unit where it is.
template <typename Fold>
bool ContainsFolded(QStringView text, QStringView filter, Fold fold)
{
    // Tries each start i where the whole filter still fits (i + m <= n), comparing folded text
    // units to the filter unchanged. For text "ab-12" and filter "B-1" under AsciiUpper, i = 0
    // fails on 'A' and i = 1 matches all three units. An empty filter matches at i = 0, even on
    // empty text.
    const qsizetype n = text.size();
    const qsizetype m = filter.size();
    for (qsizetype i = 0; i + m <= n; ++i) {
        qsizetype k = 0;
        while (k < m && fold(text[i + k]) == filter[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

QChar AsciiUpper(QChar c)
{
    // Only a to z move up, by the code distance between 'a' and 'A'. Every other unit, Cyrillic
    // included, stays as typed, like the filter text from UsersFilterText.
    return c.unicode() >= u'a' && c.unicode() <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

QChar UnitUpper(QChar c)
{
    // Upper-cases each unit fully; only the SIM number field uses it.
    return c.toUpper();
}

QString FourDigits(int value)
{
    // Pads with zeros to at least four digits, so 5 gives "0005". A longer number stays whole.
    return QString::number(value).rightJustified(4, QLatin1Char('0'));
}

QString TwoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

QString DateText(const QDate& date)
{
    return FourDigits(date.year()) + QLatin1Char('-') + TwoDigits(date.month()) + QLatin1Char('-') +
           TwoDigits(date.day());
}

int ClampToInt(std::int64_t value)
{
    // Saturates instead of wrapping, so a rounded speed above the int range becomes the int
    // maximum.
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

// Every name here except c_status, c_title and spec is also in kCopiedFields. Those three are not
// copied from the objects table.
QList<TFieldDef> FoundUsersFields()
{
    using T = TFieldType;
    const auto centred = TFieldAlignment::Center;
    return {
        {QStringLiteral("id"), T::Integer},
        {QStringLiteral("uid"), T::String, 10, QStringLiteral("ID")},
        {QStringLiteral("gsm"), T::String, 15, QStringLiteral("GSM")},
        {QStringLiteral("category"), T::Integer},
        {QStringLiteral("model"), T::String, 70, QStringLiteral("Модел")},
        {QStringLiteral("reg_number"), T::String, 20, QStringLiteral("Рег.номер")},
        {QStringLiteral("has_gps"), T::String, 10, QStringLiteral("GPS"), centred},
        {QStringLiteral("has_voice"), T::String, 10},
        {QStringLiteral("has_data"), T::String, 10},
        {QStringLiteral("has_sms"), T::String, 10},
        {QStringLiteral("has_display"), T::String, 10},
        {QStringLiteral("has_memory"), T::String, 10},
        {QStringLiteral("has_gprs"), T::String, 10, QStringLiteral("GPRS"), centred},
        {QStringLiteral("c_dt"), T::DateTime},
        {QStringLiteral("c_status"), T::String, 10},
        {QStringLiteral("c_img"), T::Integer},
        {QStringLiteral("c_driver"), T::String, 40},
        {QStringLiteral("c_lat"), T::Float},
        {QStringLiteral("c_lon"), T::Float},
        {QStringLiteral("c_direction"), T::Float},
        {QStringLiteral("c_speed"), T::Float},
        {QStringLiteral("c_onoff_dt"), T::DateTime},
        {QStringLiteral("c_title"), T::String, 300},
        {QStringLiteral("c_last_gprs"), T::Memo},
        {QStringLiteral("spec"), T::String, 1},
        {QStringLiteral("active_services"), T::Memo},
    };
}

QStringList FoundUsersGridFields()
{
    return {QStringLiteral("model"), QStringLiteral("reg_number")};
}

QString UsersFilterText(const QString& search)
{
    return AsciiUpperCase(search);
}

bool UsersRowMatches(const MemTable& users, int record, const QString& filter)
{
    return TUsersFilter(users, filter).Matches(record);
}

TUsersFilter::TUsersFilter(const MemTable& users, const QString& filter) : users_(users), filter_(filter)
{
    // A field the objects table lacks is left out of asciiFields_. A missing gsm leaves gsm_ at
    // -1, so Matches never reads it.
    for (const char* name : {"model", "reg_number", "uid"})
        if (const TField* field = users.FindField(QLatin1String(name)))
            asciiFields_.push_back(field->Index());
    if (const TField* field = users.FindField(QStringLiteral("gsm")))
        gsm_ = field->Index();
}

bool TUsersFilter::Matches(int record) const
{
    // An empty filter lists every record without reading any field.
    if (filter_.isEmpty())
        return true;
    // A field the table lacks reads as no text, in which no filter occurs.
    for (const int field : asciiFields_)
        if (ContainsFolded(users_.Value(record, field).AsString(), filter_, AsciiUpper))
            return true;
    // The SIM number is checked last, folded fully with UnitUpper, unlike the three ASCII-folded
    // fields.
    return gsm_ >= 0 && ContainsFolded(users_.Value(record, gsm_).AsString(), filter_, UnitUpper);
}

QStringList FoundUsersLinkedFields()
{
    QStringList names;
    for (const char* name : kCopiedFields)
        names.append(QLatin1String(name));
    return names;
}

// Skips fields missing from the objects table. Linked fields are not written, since the list
// record already reads them from the objects table.
void UpdateCurrenRecordFromDMUsers(const MemTable& users, int record, MemTable& found)
{
    for (const char* name : kCopiedFields) {
        const TField* from = users.FindField(QLatin1String(name));
        if (!from)
            continue;
        TField& to = found.FieldByName(QLatin1String(name));
        if (!to.IsLinked())
            to.SetValue(users.Value(record, from->Index()));
    }
    // c_status is the list table's own text field. A present, non-null status becomes its decimal
    // text; otherwise the field is cleared, so Read later sees 0.
    const TField* status = users.FindField(QStringLiteral("c_status"));
    TField& to = found.FieldByName(QStringLiteral("c_status"));
    if (status && !users.Value(record, status->Index()).IsNull())
        to.SetAsString(IntToStr(users.Value(record, status->Index()).AsInteger()));
    else
        to.Clear();
    // Blanks the title here; FillUsersList writes it once the whole record is set.
    found.FieldByName(QStringLiteral("c_title")).SetAsString(QString());
}

// Holds pointers to found's fields, so Read follows whichever record found is currently on. The
// object must not outlive those fields.
TListTitleFields::TListTitleFields(const MemTable& found)
    : uid_(&found.FieldByName(QStringLiteral("uid"))),
      gsm_(&found.FieldByName(QStringLiteral("gsm"))),
      model_(&found.FieldByName(QStringLiteral("model"))),
      reg_number_(&found.FieldByName(QStringLiteral("reg_number"))),
      c_status_(&found.FieldByName(QStringLiteral("c_status"))),
      c_speed_(&found.FieldByName(QStringLiteral("c_speed"))),
      c_dt_(&found.FieldByName(QStringLiteral("c_dt"))),
      c_onoff_dt_(&found.FieldByName(QStringLiteral("c_onoff_dt")))
{
}

TListTitleRow TListTitleFields::Read() const
{
    TListTitleRow row;
    row.uid = uid_->AsString();
    row.gsm = gsm_->AsString();
    row.model = model_->AsString();
    row.reg_number = reg_number_->AsString();
    // A cleared or non-numeric status text reads as 0.
    row.c_status = StrToIntDef(c_status_->AsString(), 0);
    row.c_speed = c_speed_->AsFloat();
    row.c_dt = c_dt_->AsDateTime();
    row.c_onoff_dt = c_onoff_dt_->AsDateTime();
    return row;
}

TListTitleRow ListTitleRowOf(const MemTable& found)
{
    return TListTitleFields(found).Read();
}

bool ListTitleNeedsProfile(const TAdminOptions& admin)
{
    return admin.adminTYPE != kAdminTypeOwnTitle;
}

QString ListRowTitle(const TAdminOptions& admin, const TListTitleRow& row, const TUserInfo& profile)
{
    // Rounds and clamps the speed before either branch, so both kinds of caption get the same
    // integer.
    const int speed = ClampToInt(Round(row.c_speed));
    if (ListTitleNeedsProfile(admin))
        return UserListCaption(profile, row.c_status, speed, row.c_onoff_dt, row.c_dt);

    // For model "X", plate "AB12", uid "77", an empty SIM and an online status at 42.4, the title
    // is "<b>X, AB12</b><br>77, <#00CC00><b>OnLine</b>, 42 km/h</#>". An empty plate or SIM also
    // drops its ", ".
    QString title = row.model;
    if (!row.reg_number.isEmpty())
        title += QStringLiteral(", ") + row.reg_number;
    title = QStringLiteral("<b>") + title + QStringLiteral("</b><br>") + row.uid;
    if (!row.gsm.isEmpty())
        title += QStringLiteral(", ") + row.gsm;
    // Every status other than the two named here falls through to Offline.
    switch (row.c_status) {
    case kStatusOnline:
        title += QStringLiteral(", <#00CC00><b>OnLine</b>, ") + IntToStr(speed) +
                 QStringLiteral(" km/h</#>");
        break;
    case kStatusHistoryDownload:
        title += QStringLiteral(", <#50CC50><b>OnLine</b>, история</#>");
        break;
    default:
        title += QStringLiteral(", Offline");
        break;
    }
    return title;
}

void FillUsersList(MemTable& users, MemTable& found, const QString& filter, const TAdminOptions& admin,
                   const std::function<TUserInfo(int id)>& profileOf)
{
    // Links only when not already linked to this objects table. linked is read back afterwards, so
    // a link that did not take sends each record down the copy path.
    if (found.LinkedSource() != &users)
        found.LinkFields(&users, FoundUsersLinkedFields());
    const bool linked = found.LinkedSource() == &users;
    // Only an empty filter is sure to append every record, so only then is room reserved for all
    // of them.
    found.EmptyTable();
    if (filter.isEmpty())
        found.ReserveRecords(users.RecordCount());

    // Fields of both tables are looked up once here, not once per record.
    const TUsersFilter matcher(users, filter);
    const TField* status = users.FindField(QStringLiteral("c_status"));
    TField& id = found.FieldByName(QStringLiteral("id"));
    TField& statusText = found.FieldByName(QStringLiteral("c_status"));
    TField& title = found.FieldByName(QStringLiteral("c_title"));
    const TListTitleFields titleFields(found);
    const bool needsProfile = ListTitleNeedsProfile(admin);
    // Objects share few states: one text for each, made once.
    std::optional<int> lastStatus;
    QString lastStatusText;
    for (int record = 0; record < users.RecordCount(); ++record) {
        if (!matcher.Matches(record))
            continue;
        if (linked) {
            // AppendLinked starts a list record that reads the copied fields from this objects
            // record. Only the status text is the list's own, so it is set here.
            found.AppendLinked(record);
            if (status && !users.Value(record, status->Index()).IsNull()) {
                const int value = users.Value(record, status->Index()).AsInteger();
                // lastStatus starts empty, so the first status always formats. After that the text
                // is remade only when the value differs from the previous listed record, so
                // statuses 1, 1, 2 format twice.
                if (lastStatus != value) {
                    lastStatus = value;
                    lastStatusText = IntToStr(value);
                }
                statusText.SetAsString(lastStatusText);
            } else {
                statusText.Clear();
            }
        } else {
            found.Append();
            UpdateCurrenRecordFromDMUsers(users, record, found);
        }
        // Fetches the profile by the list record's id only when the title uses it. A type 1
        // administrator passes an empty TUserInfo.
        const TUserInfo profile = needsProfile ? profileOf(id.AsInteger()) : TUserInfo();
        // The title is written last, because Read takes the just-set status text from the list
        // record.
        title.SetAsString(ListRowTitle(admin, titleFields.Read(), profile));
        // Post commits the record; the next iteration appends a fresh one.
        found.Post();
    }
}

QString UserInfoCaption(const TUserInfo& profile)
{
    const QString sep = QStringLiteral(", ");
    QString caption;
    // Parts join in a fixed order (plate, model, driver, label), whichever styles are switched on.
    if (profile.view.list_regnum)
        caption = JoinWithSeparator(caption, profile.reg_number, sep);
    if (profile.view.list_model)
        caption = JoinWithSeparator(caption, profile.model, sep);
    if (profile.view.list_driver)
        caption = JoinWithSeparator(caption, profile.driver, sep);
    if (profile.view.list_specnam)
        caption = JoinWithSeparator(caption, profile.user_label, sep);
    return caption;
}

bool IsSearchKey(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           (u >= kSearchCodeFirst && u <= kSearchCodeLast) || (u >= kCyrillicFirst && u <= kCyrillicLast);
}

TTripReportPeriod TripReportPeriod(TDateTime now)
{
    // Works on the decoded calendar fields rather than the TDateTime value, so no zone shift
    // enters.
    const TDateTimeParts parts = DecodeDateTime(now);
    const QDate today(parts.year, parts.month, parts.day);

    TTripReportPeriod period;
    period.start = DateText(today.addDays(-kPeriodDaysBack)) + QLatin1Char(' ') +
                   TwoDigits(kPeriodStartHour) + QStringLiteral(":00:00");

    // Twenty minutes on the wall clock: a time the clocks skip is written as
    // counted, never shifted by the local zone.
    int seconds = parts.hour * 3600 + parts.minute * 60 + parts.second + kPeriodEndAfterSeconds;
    QDate endDate = today;
    // One carry is enough, since the sum stays below two days. At 23:50:00 the sum is 85800 + 1200
    // = 87000 seconds, so the end is 00:10:00 of the next day.
    if (seconds >= kSecondsInDay) {
        seconds -= kSecondsInDay;
        endDate = endDate.addDays(1);
    }
    const QTime endTime = QTime(0, 0).addSecs(seconds);
    period.end = DateText(endDate) + QLatin1Char(' ') + TwoDigits(endTime.hour()) + QLatin1Char(':') +
                 TwoDigits(endTime.minute()) + QLatin1Char(':') + TwoDigits(endTime.second());
    return period;
}

QString TripReportRequestText(int id, TDateTime now)
{
    // No request text for an id of 0 or less.
    if (id <= 0)
        return QString();
    const TTripReportPeriod period = TripReportPeriod(now);
    return QStringLiteral("GPRS_AND_PATHBOOK|") + period.start + QLatin1Char('\t') + period.end +
           QLatin1Char('|') + IntToStr(id) + QStringLiteral("|0|");
}
