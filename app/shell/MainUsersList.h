#pragma once
// The main window's object list without its widgets: the list table
// FoundUsersMem and how it is filled from the data module's objects table
// under the search text, the title of a list row, the keys the list hands to
// the search box, and the trip-report request a double click builds.

#include "core/base/AdminOptions.h"
#include "core/records/UserInfo.h"
#include "platform/MemTable.h"
#include "platform/TDateTime.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

// The fields of FoundUsersMem, in order.
QList<TFieldDef> FoundUsersFields();

// The grid shows these two fields of the list table, in this order.
QStringList FoundUsersGridFields();

// The fields of the list table that are the objects table's own, one to one:
// the list reads them from the object's record (MemTable::LinkFields) and
// holds only the status text and the title itself.
QStringList FoundUsersLinkedFields();

// The search text as the filter compares it: a to z upper-cased, every other
// letter as typed (a Cyrillic search matches only the same letter case).
QString UsersFilterText(const QString& search);

// Whether record `record` of the objects table is listed under `filter`
// (already made by UsersFilterText): always for an empty filter; otherwise
// when the filter occurs in the model, the plate or the uid (each with a to z
// upper-cased) or in the SIM number upper-cased fully.
bool UsersRowMatches(const MemTable& users, int record, const QString& filter);

// UsersRowMatches with the objects table's fields found once, for a walk over
// every record; it compares the texts where they lie instead of upper-casing
// copies of them.
class TUsersFilter {
public:
    TUsersFilter(const MemTable& users, const QString& filter);
    bool Matches(int record) const;

private:
    const MemTable& users_;
    QString filter_;
    std::vector<int> asciiFields_;  // model, plate and uid: a to z upper-cased
    int gsm_ = -1;                  // upper-cased fully
};

// Copies record `record` of the objects table into the list table's record
// buffer, which must be appending or editing. The status goes over as the
// integer's decimal text; the title is left empty. Fields the list table
// reads from the objects table (linked) are left alone.
void UpdateCurrenRecordFromDMUsers(const MemTable& users, int record, MemTable& found);

// What the title of a list row is made of.
struct TListTitleRow {
    QString uid;
    QString gsm;
    QString model;
    QString reg_number;
    int c_status = 0;  // the status text read as an integer; unreadable is 0
    double c_speed = 0;
    TDateTime c_dt = 0;
    TDateTime c_onoff_dt = 0;
};
// The list table's current record.
TListTitleRow ListTitleRowOf(const MemTable& found);

// ListTitleRowOf with the list table's fields found once, for a fill.
class TListTitleFields {
public:
    explicit TListTitleFields(const MemTable& found);
    TListTitleRow Read() const;

private:
    const TField* uid_;
    const TField* gsm_;
    const TField* model_;
    const TField* reg_number_;
    const TField* c_status_;
    const TField* c_speed_;
    const TField* c_dt_;
    const TField* c_onoff_dt_;
};

// Whether the administrator's list titles are made from the objects'
// profiles (all but type 1, whose titles come from the list row alone).
bool ListTitleNeedsProfile(const TAdminOptions& admin);

// The title markup of a list row (c_title). An administrator of type 1 gets
// model and plate in bold, then uid, SIM and the state with the speed rounded
// half to even; any other the caption of the object's profile.
QString ListRowTitle(const TAdminOptions& admin, const TListTitleRow& row, const TUserInfo& profile);

// Refills the list table from the objects table: the objects `filter` (made
// by UsersFilterText) lets through, in the objects table's order, each with
// its status text and its title; `profileOf` gives an object's profile by id
// when the administrator's titles need it. The list table is linked to the
// objects table first (FoundUsersLinkedFields), so its rows cost no copy of
// the objects' values; a list table that cannot be linked gets copies.
void FillUsersList(MemTable& users, MemTable& found, const QString& filter, const TAdminOptions& admin,
                   const std::function<TUserInfo(int id)>& profileOf);

// Plate, model, driver and label, as the profile's list styles choose them,
// joined by ", ".
QString UserInfoCaption(const TUserInfo& profile);

// A character typed in the grid that goes on into the search box: digits,
// Latin letters, the codes 192 to 255, and Cyrillic (U+0400 to U+04FF).
bool IsSearchKey(QChar c);

// The trip report's period for the moment `now`, counted on the wall clock:
// from 18:00:00 of the day three days back to now plus twenty minutes, both as
// "yyyy-mm-dd hh:nn:ss". No time-zone arithmetic: a day is a calendar day.
struct TTripReportPeriod {
    QString start;
    QString end;
};
TTripReportPeriod TripReportPeriod(TDateTime now);

// "GPRS_AND_PATHBOOK|" + start + TAB + end + "|" + id + "|0|"; empty for an
// id of 0 or less, which asks for nothing.
QString TripReportRequestText(int id, TDateTime now);
