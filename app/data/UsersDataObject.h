#pragma once
// The objects cache: for every tracked object of the account its parsed
// vehicle profile, its last device record and its last positions, found by
// the device uid or by the object's id. The data module rebuilds it from its
// objects table after every objects load; readers copy entries out.

#include "core/CarEvent.h"
#include "core/Geo.h"
#include "core/UserInfo.h"
#include "platform/TDateTime.h"

#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class MemTable;
class TField;

// The fields of the objects table the cache reads, looked up by name once
// per rebuild; each reads the table's current row. A name the table lacks
// gives a field that reads empty.
struct TUsersCacheFields {
    explicit TUsersCacheFields(const MemTable& users);

    const TField* uid;
    const TField* id;
    const TField* spec_new;     // the profile line
    const TField* c_last_gprs;  // the last record
    const TField* cb_fuel;
    const TField* cb_total_fuel;
    const TField* cb_temperature_1;
    const TField* cb_temperature_2;
    const TField* cb_kmmeter;
    const TField* cb_total_engtime;
    const TField* ce_drv_remote;
    const TField* ce_drv_name;
    const TField* ce_drv_phone;
    std::array<const TField*, 4> ce_termosensor;
};

// The model of a profile looked up by an id or uid the cache does not hold.
inline const QString kNotFoundInDatabase = QStringLiteral("Not found in database");

constexpr int kUser100CoordSize = 51;

// An object's last positions, filled by the last-positions reader.
struct TUser100Coord {
    std::array<TMapPoint, kUser100CoordSize> coordinates{};
    std::array<TDateTime, kUser100CoordSize> added_DT{};
    int count = 0;  // valid entries; 0 = not loaded
};

// The last positions of every object, each record made when it is first
// filled: a record is 1,232 bytes and most objects never get one. Copies
// copy the filled records.
class TUser100CoordList {
public:
    TUser100CoordList() = default;
    TUser100CoordList(const TUser100CoordList& other);
    TUser100CoordList& operator=(const TUser100CoordList& other);
    TUser100CoordList(TUser100CoordList&&) noexcept = default;
    TUser100CoordList& operator=(TUser100CoordList&&) noexcept = default;

    // `count` objects; those it adds are unfilled.
    void resize(size_t count);
    size_t size() const { return records_.size(); }
    // The object's record; one with count 0 until it is filled.
    const TUser100Coord& operator[](size_t index) const;
    // The object's record to fill, made on the first call.
    TUser100Coord& Fill(size_t index);

private:
    std::vector<std::unique_ptr<TUser100Coord>> records_;
};

// Index i of UI, CE and LE belongs to row i of the objects table at the time
// of the rebuild; both dictionaries map into that range.
class TUsersDataObject {
public:
    explicit TUsersDataObject(int count);

    // Fills entry `number` from the current row of the objects table. A uid or
    // id that an earlier row already holds keeps pointing at that earlier row;
    // the duplicate is written to the exception log and the entry is filled
    // all the same. False only for a number outside the cache.
    bool doCreateSingleUserCache(int number, const MemTable& memUsers);
    // The same with the table's fields looked up beforehand, as a rebuild
    // does for all its rows.
    bool doCreateSingleUserCache(int number, const TUsersCacheFields& memUsers);

    // Copies out; an unknown key gives a fresh profile with model
    // "Not found in database" and HAS_GPS set, or a fresh record.
    TUserInfo getUserInfoUID(const QString& uid) const;
    TUserInfo getUserInfoID(int id) const;
    TCarEvent getCarEvent(int user_id) const;
    // Replace the entry of a known id; an unknown id changes nothing.
    bool setUserInfoID(int id, const TUserInfo& nUI);
    void setCarEvent(int id, const TCarEvent& ev);

    // The profile id (not the index) of the first object whose normalised
    // plate equals the normalised `regNum`; -1 when none does or the plate is
    // empty.
    int UserByRegNumber(const QString& regNum) const;

    int Count() const { return static_cast<int>(UI.size()); }

    QHash<QString, int> UIDind;    // device uid -> index
    QHash<QString, int> USR_IDind; // object id as decimal text -> index
    std::vector<TUserInfo> UI;
    std::vector<TCarEvent> CE;
    TUser100CoordList LE;

private:
    int IndexOfId(int id) const;

    // The day the cache is made: every profile's seasonal fuel norms are that
    // day's, and the clock is read once, not per object.
    TDateTime today_;
};
