#include "app/data/UsersDataObject.h"

#include "app/state/ExceptionLog.h"
#include "core/DeviceRecordParser.h"
#include "core/String_Routines.h"
#include "platform/Clock.h"
#include "platform/MemTable.h"
#include "platform/Numbers.h"

#include <algorithm>

namespace {

// The last record's date is taken as the server sent it: a record whose date
// cannot be read still tells the object's last state.
constexpr bool kStrictRecordDate = false;

const TField* Field(const MemTable& table, const char* name)
{
    return &table.FieldByName(QLatin1String(name));
}

// "\t" in either letter case separates the profile's tokens in the table;
// the parser reads TAB. One pass over the line, which is not copied when it
// has none.
QString WithTabs(const QString& line)
{
    const QChar* const units = line.constData();
    const qsizetype n = line.size();
    const auto isEscapedTab = [units, n](qsizetype k) {
        return units[k] == u'\\' && k + 1 < n && (units[k + 1] == u't' || units[k + 1] == u'T');
    };
    qsizetype k = 0;
    while (k < n && !isEscapedTab(k))
        ++k;
    if (k == n)
        return line;
    QString out(n, Qt::Uninitialized);
    QChar* const target = out.data();
    std::copy(units, units + k, target);
    qsizetype written = k;
    while (k < n) {
        if (isEscapedTab(k)) {
            target[written++] = u'\t';
            k += 2;
        } else {
            target[written++] = units[k++];
        }
    }
    // The profile keeps the line: it gives back the units the TABs saved.
    out.truncate(written);
    out.squeeze();
    return out;
}

// A server value as one line of the exception log.
QString Quoted(const QString& value)
{
    QString out = value;
    for (QChar& c : out)
        if (c.unicode() < 0x20)
            c = u' ';
    return u'"' + out + u'"';
}

// Adds key -> number unless the key is already taken; a taken key is logged.
void AddKey(QHash<QString, int>& index, const char* what, const QString& key, int number)
{
    // One lookup: a key the index lacks comes in with the value 0.
    const qsizetype before = index.size();
    int& row = index[key];
    if (index.size() != before) {
        row = number;
        return;
    }
    AppendExceptionLog(QStringLiteral("Objects cache: the ") + QLatin1String(what) + u' ' + Quoted(key) +
                       QStringLiteral(" of row ") + IntToStr(number) + QStringLiteral(" is already that of row ") +
                       IntToStr(row) + QStringLiteral("; the row is cached but not found by it"));
}

TUserInfo NotFoundProfile()
{
    TUserInfo profile;
    profile.HAS_GPS = true;
    profile.model = kNotFoundInDatabase;
    return profile;
}

}  // namespace

TUser100CoordList::TUser100CoordList(const TUser100CoordList& other)
{
    *this = other;
}

TUser100CoordList& TUser100CoordList::operator=(const TUser100CoordList& other)
{
    if (this == &other)
        return *this;
    std::vector<std::unique_ptr<TUser100Coord>> records(other.records_.size());
    for (size_t k = 0; k < records.size(); ++k)
        if (other.records_[k])
            records[k] = std::make_unique<TUser100Coord>(*other.records_[k]);
    records_ = std::move(records);
    return *this;
}

void TUser100CoordList::resize(size_t count)
{
    records_.resize(count);
}

const TUser100Coord& TUser100CoordList::operator[](size_t index) const
{
    static const TUser100Coord kNotLoaded;
    const std::unique_ptr<TUser100Coord>& record = records_.at(index);
    return record ? *record : kNotLoaded;
}

TUser100Coord& TUser100CoordList::Fill(size_t index)
{
    std::unique_ptr<TUser100Coord>& record = records_.at(index);
    if (!record)
        record = std::make_unique<TUser100Coord>();
    return *record;
}

TUsersCacheFields::TUsersCacheFields(const MemTable& users)
    : uid(Field(users, "uid")),
      id(Field(users, "id")),
      spec_new(Field(users, "spec_new")),
      c_last_gprs(Field(users, "c_last_gprs")),
      cb_fuel(Field(users, "cb_fuel")),
      cb_total_fuel(Field(users, "cb_total_fuel")),
      cb_temperature_1(Field(users, "cb_temperature_1")),
      cb_temperature_2(Field(users, "cb_temperature_2")),
      cb_kmmeter(Field(users, "cb_kmmeter")),
      cb_total_engtime(Field(users, "cb_total_engtime")),
      ce_drv_remote(Field(users, "ce_drv_remote")),
      ce_drv_name(Field(users, "ce_drv_name")),
      ce_drv_phone(Field(users, "ce_drv_phone")),
      ce_termosensor{Field(users, "ce_termosensor_1"), Field(users, "ce_termosensor_2"),
                     Field(users, "ce_termosensor_3"), Field(users, "ce_termosensor_4")}
{
}

TUsersDataObject::TUsersDataObject(int count) : today_(Today())
{
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    UI.resize(n);
    CE.resize(n);
    LE.resize(n);
    UIDind.reserve(static_cast<qsizetype>(n));
    USR_IDind.reserve(static_cast<qsizetype>(n));
}

bool TUsersDataObject::doCreateSingleUserCache(int number, const MemTable& memUsers)
{
    return doCreateSingleUserCache(number, TUsersCacheFields(memUsers));
}

bool TUsersDataObject::doCreateSingleUserCache(int number, const TUsersCacheFields& memUsers)
{
    if (number < 0 || number >= Count())
        return false;
    AddKey(UIDind, "uid", memUsers.uid->AsString(), number);
    AddKey(USR_IDind, "id", memUsers.id->AsString(), number);

    TUserInfo& profile = UI[static_cast<size_t>(number)];
    TCarEvent& record = CE[static_cast<size_t>(number)];
    profile = ParseUserInfoLine(WithTabs(memUsers.spec_new->AsString()), today_);
    record.tip.clear();

    const QString last = memUsers.c_last_gprs->AsString();
    if (last.isEmpty())
        return true;
    // The entry is the previous record the parser inherits from; it is moved
    // out rather than copied, and back when the record is rejected.
    TCarEvent previous = std::move(record);
    if (!ParseCarEventRecord(QString(last).replace(u';', u'\t'), profile, previous, kStrictRecordDate, record)) {
        previous.tip = std::move(record.tip);
        record = std::move(previous);
    }

    // The row carries the CAN values the server keeps apart from the record.
    // The tank column is the level in litres and the fuel column the total
    // used, so the two swap places here.
    record.cb_tank_liters = memUsers.cb_fuel->AsFloat();
    record.cb_fuel = memUsers.cb_total_fuel->AsFloat();
    record.cb_tmpr_1 = RoundToInt(memUsers.cb_temperature_1->AsFloat());
    record.cb_tmpr_2 = RoundToInt(memUsers.cb_temperature_2->AsFloat());
    record.cb_kmmeter = memUsers.cb_kmmeter->AsFloat();
    record.cb_total_time = memUsers.cb_total_engtime->AsFloat();
    record.driverREMOTE = memUsers.ce_drv_remote->AsString();
    record.driverNAME = memUsers.ce_drv_name->AsString();
    record.rare.Edit().driverPHONE = memUsers.ce_drv_phone->AsString();
    for (size_t k = 0; k < memUsers.ce_termosensor.size(); ++k)
        record.termometer[k] = memUsers.ce_termosensor[k]->AsFloat();

    if (!record.driverNAME.isEmpty() && record.driverNAME != profile.driver && profile.HAS_DRIVERS) {
        profile.driver = record.driverNAME;
        profile.driver_phone = record.driverPHONE();
    }
    return true;
}

int TUsersDataObject::IndexOfId(int id) const
{
    return USR_IDind.value(IntToStr(id), -1);
}

TUserInfo TUsersDataObject::getUserInfoUID(const QString& uid) const
{
    const int i = UIDind.value(uid, -1);
    return i >= 0 ? UI[static_cast<size_t>(i)] : NotFoundProfile();
}

TUserInfo TUsersDataObject::getUserInfoID(int id) const
{
    const int i = IndexOfId(id);
    return i >= 0 ? UI[static_cast<size_t>(i)] : NotFoundProfile();
}

TCarEvent TUsersDataObject::getCarEvent(int user_id) const
{
    const int i = IndexOfId(user_id);
    return i >= 0 ? CE[static_cast<size_t>(i)] : TCarEvent();
}

bool TUsersDataObject::setUserInfoID(int id, const TUserInfo& nUI)
{
    const int i = IndexOfId(id);
    if (i < 0)
        return false;
    UI[static_cast<size_t>(i)] = nUI;
    return true;
}

void TUsersDataObject::setCarEvent(int id, const TCarEvent& ev)
{
    const int i = IndexOfId(id);
    if (i >= 0)
        CE[static_cast<size_t>(i)] = ev;
}

int TUsersDataObject::UserByRegNumber(const QString& regNum) const
{
    const QString plate = NormalizePlate(regNum);
    if (plate.isEmpty())
        return -1;
    for (const TUserInfo& profile : UI)
        if (profile.srch_reg_number == plate)
            return profile.id;
    return -1;
}
