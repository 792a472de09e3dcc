#include "app/data/UsersDataObject.h"

#include "app/state/ExceptionLog.h"
#include "core/DeviceRecordParser.h"
#include "core/String_Routines.h"
#include "platform/MemTable.h"
#include "platform/Numbers.h"

namespace {

// The last record's date is taken as the server sent it: a record whose date
// cannot be read still tells the object's last state.
constexpr bool kStrictRecordDate = false;

QString Text(const MemTable& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsString();
}

double Number(const MemTable& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsFloat();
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
    const auto found = index.constFind(key);
    if (found == index.cend()) {
        index.insert(key, number);
        return;
    }
    AppendExceptionLog(QStringLiteral("Objects cache: the ") + QLatin1String(what) + u' ' + Quoted(key) +
                       QStringLiteral(" of row ") + IntToStr(number) + QStringLiteral(" is already that of row ") +
                       IntToStr(*found) + QStringLiteral("; the row is cached but not found by it"));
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

TUsersDataObject::TUsersDataObject(int count)
{
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    UI.resize(n);
    CE.resize(n);
    LE.resize(n);
}

bool TUsersDataObject::doCreateSingleUserCache(int number, const MemTable& memUsers)
{
    if (number < 0 || number >= Count())
        return false;
    const QString uid = Text(memUsers, "uid");
    const QString id = Text(memUsers, "id");
    AddKey(UIDind, "uid", uid, number);
    AddKey(USR_IDind, "id", id, number);

    TUserInfo& profile = UI[static_cast<size_t>(number)];
    TCarEvent& record = CE[static_cast<size_t>(number)];
    // "\t" in either letter case separates the profile's fields.
    QString profileLine = Text(memUsers, "spec_new");
    profileLine.replace(QStringLiteral("\\t"), QStringLiteral("\t"))
        .replace(QStringLiteral("\\T"), QStringLiteral("\t"));
    profile = ParseUserInfoLine(profileLine);
    record.tip.clear();

    QString last = Text(memUsers, "c_last_gprs");
    if (last.isEmpty())
        return true;
    last.replace(u';', u'\t');
    const TCarEvent previous = record;
    ParseCarEventRecord(last, profile, previous, kStrictRecordDate, record);

    // The row carries the CAN values the server keeps apart from the record.
    // The tank column is the level in litres and the fuel column the total
    // used, so the two swap places here.
    record.cb_tank_liters = Number(memUsers, "cb_fuel");
    record.cb_fuel = Number(memUsers, "cb_total_fuel");
    record.cb_tmpr_1 = RoundToInt(Number(memUsers, "cb_temperature_1"));
    record.cb_tmpr_2 = RoundToInt(Number(memUsers, "cb_temperature_2"));
    record.cb_kmmeter = Number(memUsers, "cb_kmmeter");
    record.cb_total_time = Number(memUsers, "cb_total_engtime");
    record.driverREMOTE = Text(memUsers, "ce_drv_remote");
    record.driverNAME = Text(memUsers, "ce_drv_name");
    record.driverPHONE = Text(memUsers, "ce_drv_phone");
    record.termometer[0] = Number(memUsers, "ce_termosensor_1");
    record.termometer[1] = Number(memUsers, "ce_termosensor_2");
    record.termometer[2] = Number(memUsers, "ce_termosensor_3");
    record.termometer[3] = Number(memUsers, "ce_termosensor_4");

    if (!record.driverNAME.isEmpty() && record.driverNAME != profile.driver && profile.HAS_DRIVERS) {
        profile.driver = record.driverNAME;
        profile.driver_phone = record.driverPHONE;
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
