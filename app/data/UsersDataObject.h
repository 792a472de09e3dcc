#pragma once
// The objects cache: for every tracked object of the account its parsed
// vehicle profile, its last device record and its last positions, found by
// the device uid or by the object's id. The data module rebuilds it from its
// objects table after every objects load; readers copy entries out.

#include "core/base/Geo.h"
#include "core/records/CarEvent.h"
#include "core/records/UserInfo.h"
#include "platform/MemTable.h"
#include "platform/TDateTime.h"

#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>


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

// One object's values as its row of the objects table holds them: the
// numbers read once, the texts kept without a copy of their characters
// (TKeptText). The profile and the last record are made from these when
// they are asked for.
struct TUserSource {
    double cb_fuel = 0;
    double cb_total_fuel = 0;
    double cb_temperature_1 = 0;
    double cb_temperature_2 = 0;
    double cb_kmmeter = 0;
    double cb_total_engtime = 0;
    std::array<double, 4> ce_termosensor{};
    TKeptText spec_new;     // the profile line as sent (backslash-t between tokens)
    TKeptText c_last_gprs;  // the last record as sent (";" between parts); empty: none
    TKeptText ce_drv_remote;
    TKeptText ce_drv_name;
    TKeptText ce_drv_phone;
};

// The rows an objects cache was built from, and the day it was made.
struct TUserSources {
    std::vector<TUserSource> rows;
    // Which rows were cached; the entries of the others are empty.
    std::vector<bool> filled;
    // The record an entry held when it was filled again, by index: the
    // record parser inherits from it. An entry filled once has none here,
    // its previous record being an empty one. Few entries are ever refilled.
    std::unordered_map<size_t, std::shared_ptr<const TCarEvent>> previous;
    // Every profile's seasonal fuel norms are this day's; the clock is read
    // once per cache, not per object.
    TDateTime today = 0;
};

// The profile of source row `number` (driver taken over from the row's
// driver columns as the cache does); an unfilled row gives an empty profile.
TUserInfo MakeCachedUserInfo(const TUserSources& sources, int number);
// The last record of source row `number`, completed from its columns; an
// unfilled row or one without a record gives an empty record.
TCarEvent MakeCachedCarEvent(const TUserSources& sources, int number);

// The entries of one kind (profiles or last records), each made from its row
// the first time it is read or written through operator[] and kept from then
// on: a profile is 2,792 bytes and a record 1,232, and most objects never
// have theirs read whole. A kept entry is the one readers see, so a change
// written to it stays.
template <class T, T (*Make)(const TUserSources&, int)>
class TLazyEntries {
public:
    size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    T& operator[](size_t index) { return Entry(index); }
    const T& operator[](size_t index) const { return Entry(index); }
    T& front() { return Entry(0); }
    const T& front() const { return Entry(0); }

    // The entry as it reads now, without keeping one made for it.
    T Peek(size_t index) const
    {
        const std::unique_ptr<T>& slot = slots_.at(index);
        return slot ? *slot : MakeFromSource(index);
    }
    // Whether the entry has been made and kept.
    bool IsMade(size_t index) const { return slots_.at(index) != nullptr; }

private:
    friend class TUsersDataObject;

    T MakeFromSource(size_t index) const
    {
        if (!sources_ || index >= sources_->rows.size())
            return T();
        return Make(*sources_, static_cast<int>(index));
    }
    T& Entry(size_t index) const
    {
        std::unique_ptr<T>& slot = slots_.at(index);
        if (!slot)
            slot = std::make_unique<T>(MakeFromSource(index));
        return *slot;
    }
    void Reset(const TUserSources* sources, size_t count)
    {
        sources_ = sources;
        slots_.clear();
        slots_.resize(count);
    }
    void CopyFrom(const TLazyEntries& other, const TUserSources* sources)
    {
        sources_ = sources;
        slots_.clear();
        slots_.resize(other.slots_.size());
        for (size_t k = 0; k < slots_.size(); ++k)
            if (other.slots_[k])
                slots_[k] = std::make_unique<T>(*other.slots_[k]);
    }
    void Forget(size_t index) { slots_.at(index).reset(); }

    const TUserSources* sources_ = nullptr;
    // Made on a read through a const cache too: the cache is the GUI thread's.
    mutable std::vector<std::unique_ptr<T>> slots_;
};

using TUserInfoEntries = TLazyEntries<TUserInfo, &MakeCachedUserInfo>;
using TCarEventEntries = TLazyEntries<TCarEvent, &MakeCachedCarEvent>;

// Index i of UI, CE and LE belongs to row i of the objects table at the time
// of the rebuild; both dictionaries map into that range.
class TUsersDataObject {
public:
    explicit TUsersDataObject(int count);
    TUsersDataObject(const TUsersDataObject& other);
    TUsersDataObject& operator=(const TUsersDataObject& other);

    // Fills entry `number` from the current row of the objects table. A uid or
    // id that an earlier row already holds keeps pointing at that earlier row;
    // the duplicate is written to the exception log and the entry is filled
    // all the same. False only for a number outside the cache.
    bool doCreateSingleUserCache(int number, const MemTable& memUsers);
    // The same with the table's fields looked up beforehand, as a rebuild
    // does for all its rows.
    bool doCreateSingleUserCache(int number, const TUsersCacheFields& memUsers);

    // Copies out; an unknown key gives a fresh profile with model
    // "Not found in database" and HAS_GPS set, or a fresh record. A lookup
    // keeps nothing made for it.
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
    TUserInfoEntries UI;
    TCarEventEntries CE;
    TUser100CoordList LE;

private:
    int IndexOfId(int id) const;

    std::unique_ptr<TUserSources> sources_;
};
