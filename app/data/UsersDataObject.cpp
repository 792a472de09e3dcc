#include "app/data/UsersDataObject.h"

#include "app/state/ExceptionLog.h"
#include "core/base/String_Routines.h"
#include "core/records/DeviceRecordParser.h"
#include "platform/Clock.h"
#include "platform/MemTable.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <exception>

namespace {

// The last record's date is taken as the server sent it: a record whose date
// cannot be read still tells the object's last state.
constexpr bool kStrictRecordDate = false;

const TField* Field(const MemTable& table, const char* name)
{
    return &table.FieldByName(QLatin1String(name));
}

// The field's text in the table's current row, kept without a copy where
// the row is stored; a field the table lacks reads empty.
TKeptText KeptText(const TField& field)
{
    const MemTable& table = field.Table();
    if (field.Index() < 0 || table.State() != TDataSetState::Browse)
        return TKeptText(field.AsString());
    return table.KeepText(table.RecIndex(), field.Index());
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

namespace {

// A parser that throws costs its object the entry, never the caller its
// lookup: the failure goes to the exception log as a rebuild's would.
void LogEntryFailure(int number, const std::exception& e)
{
    AppendExceptionLog(QStringLiteral("Objects cache, row ") + IntToStr(number) + QStringLiteral(": ") +
                       QString::fromUtf8(e.what()));
}

}  // namespace

TUserInfo MakeCachedUserInfo(const TUserSources& sources, int number)
{
    TUserInfo profile;
    const auto index = static_cast<size_t>(number);
    if (!sources.filled[index])
        return profile;
    const TUserSource& source = sources.rows[index];
    const TDateTime today = sources.today;
    try {
        profile = ParseUserInfoLine(WithTabs(source.spec_new.ToString()), today);
    } catch (const std::exception& e) {
        LogEntryFailure(number, e);
        return profile;
    }
    // The row's driver columns complete the last record, whose driver the
    // profile takes over; an object without a record keeps its own.
    if (!source.c_last_gprs.IsEmpty() && !source.ce_drv_name.IsEmpty() && profile.HAS_DRIVERS) {
        const QString name = source.ce_drv_name.ToString();
        if (name != profile.driver) {
            profile.driver = name;
            profile.driver_phone = source.ce_drv_phone.ToString();
        }
    }
    return profile;
}

TCarEvent MakeCachedCarEvent(const TUserSources& sources, int number)
{
    const auto index = static_cast<size_t>(number);
    if (!sources.filled[index])
        return TCarEvent();
    const TUserSource& source = sources.rows[index];
    const TDateTime today = sources.today;
    const auto kept = sources.previous.find(index);
    TCarEvent previous = kept != sources.previous.end() ? *kept->second : TCarEvent();
    previous.tip.clear();
    if (source.c_last_gprs.IsEmpty())
        return previous;
    TCarEvent record;
    try {
        // The record is read with the profile as the line gives it, before
        // the row's driver is taken over.
        const TUserInfo profile = ParseUserInfoLine(WithTabs(source.spec_new.ToString()), today);
        if (!ParseCarEventRecord(source.c_last_gprs.ToString().replace(u';', u'\t'), profile, previous,
                                 kStrictRecordDate, record)) {
            QString tip = std::move(record.tip);
            record = previous;
            record.tip = std::move(tip);
        }
    } catch (const std::exception& e) {
        LogEntryFailure(number, e);
        return previous;
    }

    // The row carries the CAN values the server keeps apart from the record.
    // The tank column is the level in litres and the fuel column the total
    // used, so the two swap places here.
    record.cb_tank_liters = source.cb_fuel;
    record.cb_fuel = source.cb_total_fuel;
    record.cb_tmpr_1 = RoundToInt(source.cb_temperature_1);
    record.cb_tmpr_2 = RoundToInt(source.cb_temperature_2);
    record.cb_kmmeter = source.cb_kmmeter;
    record.cb_total_time = source.cb_total_engtime;
    record.driverREMOTE = source.ce_drv_remote.ToString();
    record.driverNAME = source.ce_drv_name.ToString();
    record.rare.Edit().driverPHONE = source.ce_drv_phone.ToString();
    for (size_t k = 0; k < source.ce_termosensor.size(); ++k)
        record.termometer[k] = source.ce_termosensor[k];
    return record;
}

TUsersDataObject::TUsersDataObject(int count) : sources_(std::make_unique<TUserSources>())
{
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    sources_->today = Today();
    sources_->rows.resize(n);
    sources_->filled.resize(n);
    UI.Reset(sources_.get(), n);
    CE.Reset(sources_.get(), n);
    LE.resize(n);
    UIDind.reserve(static_cast<qsizetype>(n));
    USR_IDind.reserve(static_cast<qsizetype>(n));
}

TUsersDataObject::TUsersDataObject(const TUsersDataObject& other)
    : UIDind(other.UIDind),
      USR_IDind(other.USR_IDind),
      LE(other.LE),
      sources_(std::make_unique<TUserSources>(*other.sources_))
{
    UI.CopyFrom(other.UI, sources_.get());
    CE.CopyFrom(other.CE, sources_.get());
}

TUsersDataObject& TUsersDataObject::operator=(const TUsersDataObject& other)
{
    if (this == &other)
        return *this;
    auto sources = std::make_unique<TUserSources>(*other.sources_);
    UI.CopyFrom(other.UI, sources.get());
    CE.CopyFrom(other.CE, sources.get());
    sources_ = std::move(sources);
    UIDind = other.UIDind;
    USR_IDind = other.USR_IDind;
    LE = other.LE;
    return *this;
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

    // The row's values are kept as the table holds them; the profile and the
    // record are made from them when first read.
    const auto index = static_cast<size_t>(number);
    TUserSource& source = sources_->rows[index];
    // An entry filled again keeps its record as the one the parser inherits from.
    std::shared_ptr<const TCarEvent> previous;
    if (sources_->filled[index] || CE.IsMade(index))
        previous = std::make_shared<const TCarEvent>(CE.Peek(index));
    source = TUserSource();
    if (previous)
        sources_->previous[index] = std::move(previous);
    else
        sources_->previous.erase(index);
    sources_->filled[index] = true;
    source.spec_new = KeptText(*memUsers.spec_new);
    source.c_last_gprs = KeptText(*memUsers.c_last_gprs);
    if (!source.c_last_gprs.IsEmpty()) {
        source.cb_fuel = memUsers.cb_fuel->AsFloat();
        source.cb_total_fuel = memUsers.cb_total_fuel->AsFloat();
        source.cb_temperature_1 = memUsers.cb_temperature_1->AsFloat();
        source.cb_temperature_2 = memUsers.cb_temperature_2->AsFloat();
        source.cb_kmmeter = memUsers.cb_kmmeter->AsFloat();
        source.cb_total_engtime = memUsers.cb_total_engtime->AsFloat();
        source.ce_drv_remote = KeptText(*memUsers.ce_drv_remote);
        source.ce_drv_name = KeptText(*memUsers.ce_drv_name);
        source.ce_drv_phone = KeptText(*memUsers.ce_drv_phone);
        for (size_t k = 0; k < memUsers.ce_termosensor.size(); ++k)
            source.ce_termosensor[k] = memUsers.ce_termosensor[k]->AsFloat();
    }
    UI.Forget(index);
    CE.Forget(index);
    return true;
}

int TUsersDataObject::IndexOfId(int id) const
{
    return USR_IDind.value(IntToStr(id), -1);
}

TUserInfo TUsersDataObject::getUserInfoUID(const QString& uid) const
{
    const int i = UIDind.value(uid, -1);
    return i >= 0 ? UI.Peek(static_cast<size_t>(i)) : NotFoundProfile();
}

TUserInfo TUsersDataObject::getUserInfoID(int id) const
{
    const int i = IndexOfId(id);
    return i >= 0 ? UI.Peek(static_cast<size_t>(i)) : NotFoundProfile();
}

TCarEvent TUsersDataObject::getCarEvent(int user_id) const
{
    const int i = IndexOfId(user_id);
    return i >= 0 ? CE.Peek(static_cast<size_t>(i)) : TCarEvent();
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
    // Each profile is read without being kept: one search must not make
    // every object's profile stay.
    for (size_t k = 0; k < UI.size(); ++k) {
        const TUserInfo profile = UI.Peek(k);
        if (profile.srch_reg_number == plate)
            return profile.id;
    }
    return -1;
}
