#include "app/shell/MainUsersList.h"

#include "app/data/uDataUnit.h"
#include "core/records/ValueFormatters.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "tests/support/lib/ScopedTimeZone.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

struct TObjectRow {
    int id;
    QString uid;
    QString gsm;
    QString model;
    QString reg;
    std::optional<int> status = 1;
    double speed = 0;
};

void AddObject(MemTable& users, const TObjectRow& row)
{
    users.Append();
    users.FieldByName(QStringLiteral("id")).SetAsInteger(row.id);
    users.FieldByName(QStringLiteral("uid")).SetAsString(row.uid);
    users.FieldByName(QStringLiteral("gsm")).SetAsString(row.gsm);
    users.FieldByName(QStringLiteral("model")).SetAsString(row.model);
    users.FieldByName(QStringLiteral("reg_number")).SetAsString(row.reg);
    if (row.status)
        users.FieldByName(QStringLiteral("c_status")).SetAsInteger(*row.status);
    users.FieldByName(QStringLiteral("c_speed")).SetAsFloat(row.speed);
    users.Post();
}

// The ids of the objects table's rows that the filter keeps, in table order.
QList<int> Listed(const MemTable& users, const QString& search)
{
    QList<int> ids;
    const QString filter = UsersFilterText(search);
    for (int r = 0; r < users.RecordCount(); ++r) {
        if (UsersRowMatches(users, r, filter))
            ids.append(users.Value(r, 0).AsInteger());
    }
    return ids;
}

}  // namespace

TEST(MainUsersList, TheFilterUpperCasesLatinLettersOnly)
{
    TDM dm;
    MemTable& users = *dm.dbUsers;
    AddObject(users, {1, QStringLiteral("U1"), QString(), QStringLiteral("xABy"), QString()});
    AddObject(users, {2, QStringLiteral("U2"), QString(), QStringLiteral("ab"), QString()});
    AddObject(users, {3, QStringLiteral("U3"), QString(), QStringLiteral("Ab"), QString()});
    AddObject(users, {4, QStringLiteral("U4"), QString(), QStringLiteral("аб"), QString()});
    AddObject(users, {5, QStringLiteral("U5"), QString(), QStringLiteral("АБ"), QStringLiteral("CA1234AB")});
    AddObject(users, {6, QStringLiteral("77ab"), QString(), QStringLiteral("Truck"), QString()});
    AddObject(users, {7, QStringLiteral("U7"), QStringLiteral("+359 гсм"), QStringLiteral("Van"), QString()});

    struct Case {
        const char* search;
        QList<int> ids;
    };
    const Case cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 7}},
        {"ab", {1, 2, 3, 5, 6}},
        {"AB", {1, 2, 3, 5, 6}},
        // Cyrillic keeps its case in the search and in the model.
        {"аб", {4}},
        {"АБ", {5}},
        {"ca 1", {}},
        {"ca12", {5}},
        {"77", {6}},
        // The SIM number alone is upper-cased fully.
        {"ГСМ", {7}},
        {"гсм", {}},
        {"zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(Listed(users, QString::fromUtf8(c.search)), c.ids);
    }
}

TEST(MainUsersList, ARowIsCopiedWithItsStatusAsTextAndAnEmptyTitle)
{
    TDM dm;
    MemTable& users = *dm.dbUsers;
    AddObject(users, {42, QStringLiteral("U42"), QStringLiteral("0888"), QStringLiteral("Volvo"),
                      QStringLiteral("CA1234AB"), 4, 61.5});
    users.Edit();
    users.FieldByName(QStringLiteral("c_dt")).SetAsDateTime(EncodeDateTime(2025, 5, 10, 9, 58, 0));
    users.FieldByName(QStringLiteral("c_last_gprs")).SetAsString(QStringLiteral("A;B"));
    users.FieldByName(QStringLiteral("active_services")).SetAsString(QStringLiteral("1|Хладилник|3|"));
    users.Post();
    AddObject(users, {43, QStringLiteral("U43"), QString(), QStringLiteral("Van"), QString(), std::nullopt});

    MemTable found(QStringLiteral("FoundUsersMem"), FoundUsersFields());
    ASSERT_EQ(found.FieldCount(), 26);
    for (int r = 0; r < users.RecordCount(); ++r) {
        found.Append();
        UpdateCurrenRecordFromDMUsers(users, r, found);
        found.Post();
    }
    ASSERT_EQ(found.RecordCount(), 2);
    found.First();
    EXPECT_EQ(found.FieldByName(QStringLiteral("id")).AsInteger(), 42);
    EXPECT_EQ(found.FieldByName(QStringLiteral("c_status")).Value(), TFieldValue(QStringLiteral("4")));
    EXPECT_EQ(found.FieldByName(QStringLiteral("c_speed")).AsFloat(), 61.5);
    EXPECT_EQ(found.FieldByName(QStringLiteral("c_dt")).AsDateTime(), EncodeDateTime(2025, 5, 10, 9, 58, 0));
    EXPECT_EQ(found.FieldByName(QStringLiteral("c_last_gprs")).AsString(), QStringLiteral("A;B"));
    EXPECT_EQ(found.FieldByName(QStringLiteral("active_services")).AsString(), QStringLiteral("1|Хладилник|3|"));
    EXPECT_EQ(found.FieldByName(QStringLiteral("c_title")).AsString(), QString());
    EXPECT_EQ(found.FieldByName(QStringLiteral("model")).DisplayLabel(), QStringLiteral("Модел"));
    EXPECT_EQ(found.FieldByName(QStringLiteral("reg_number")).DisplayLabel(), QStringLiteral("Рег.номер"));
    found.Next();
    // No status at all reads as offline.
    EXPECT_EQ(ListTitleRowOf(found).c_status, 0);
}

TEST(MainUsersList, TitlesOfAnAdministratorOfTypeOne)
{
    TAdminOptions admin;
    admin.adminTYPE = 1;
    struct Case {
        const char* what;
        QString reg;
        QString gsm;
        QString status;
        double speed;
        QString title;
    };
    const QString head = QStringLiteral("<b>Truck, CA1234</b><br>77");
    const Case cases[] = {
        {"online", QStringLiteral("CA1234"), QString(), QStringLiteral("1"), 41.5,
         head + QStringLiteral(", <#00CC00><b>OnLine</b>, 42 km/h</#>")},
        {"half to even", QStringLiteral("CA1234"), QString(), QStringLiteral("1"), 42.5,
         head + QStringLiteral(", <#00CC00><b>OnLine</b>, 42 km/h</#>")},
        {"history", QStringLiteral("CA1234"), QString(), QStringLiteral("4"), 0,
         head + QStringLiteral(", <#50CC50><b>OnLine</b>, история</#>")},
        {"offline", QStringLiteral("CA1234"), QString(), QStringLiteral("0"), 80, head + QStringLiteral(", Offline")},
        {"on place is offline here", QStringLiteral("CA1234"), QString(), QStringLiteral("5"), 0,
         head + QStringLiteral(", Offline")},
        {"unreadable status", QStringLiteral("CA1234"), QString(), QStringLiteral("x"), 0,
         head + QStringLiteral(", Offline")},
        {"no plate, with SIM", QString(), QStringLiteral("0888"), QStringLiteral("0"), 0,
         QStringLiteral("<b>Truck</b><br>77, 0888, Offline")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemTable found(QStringLiteral("FoundUsersMem"), FoundUsersFields());
        found.Append();
        found.FieldByName(QStringLiteral("model")).SetAsString(QStringLiteral("Truck"));
        found.FieldByName(QStringLiteral("reg_number")).SetAsString(c.reg);
        found.FieldByName(QStringLiteral("uid")).SetAsString(QStringLiteral("77"));
        found.FieldByName(QStringLiteral("gsm")).SetAsString(c.gsm);
        found.FieldByName(QStringLiteral("c_status")).SetAsString(c.status);
        found.FieldByName(QStringLiteral("c_speed")).SetAsFloat(c.speed);
        found.Post();
        EXPECT_EQ(ListRowTitle(admin, ListTitleRowOf(found), TUserInfo()), c.title);
    }
}

TEST(MainUsersList, OtherAdministratorsGetTheProfilesCaption)
{
    TAdminOptions admin;
    admin.adminTYPE = 2;
    TUserInfo profile;
    profile.model = QStringLiteral("Profile model");
    profile.view.list_model = true;
    TListTitleRow row;
    row.model = QStringLiteral("Row model");
    row.c_status = 1;
    row.c_speed = 2.5;
    row.c_dt = EncodeDateTime(2025, 5, 10, 9, 0, 0);
    row.c_onoff_dt = EncodeDateTime(2025, 5, 10, 8, 0, 0);
    EXPECT_EQ(ListRowTitle(admin, row, profile), UserListCaption(profile, 1, 2, row.c_onoff_dt, row.c_dt));
}

TEST(MainUsersList, UserInfoCaptionJoinsTheChosenFields)
{
    TUserInfo p;
    p.reg_number = QStringLiteral("CA1234AB");
    p.model = QStringLiteral("Volvo");
    p.driver = QStringLiteral("Иван");
    p.user_label = QStringLiteral("Хладилен");
    EXPECT_EQ(UserInfoCaption(p), QString());
    p.view.list_regnum = p.view.list_model = p.view.list_driver = p.view.list_specnam = true;
    EXPECT_EQ(UserInfoCaption(p), QStringLiteral("CA1234AB, Volvo, Иван, Хладилен"));
    p.view.list_model = false;
    p.driver.clear();
    EXPECT_EQ(UserInfoCaption(p), QStringLiteral("CA1234AB, Хладилен"));
}

TEST(MainUsersList, KeysThatGoOnIntoTheSearchBox)
{
    for (const char16_t c : {u'0', u'9', u'A', u'Z', u'a', u'z', char16_t(192), char16_t(255), u'Ё', u'А', u'я',
                             u'ё', u'ї', char16_t(0x04FF)})
        EXPECT_TRUE(IsSearchKey(QChar(c))) << int(c);
    for (const char16_t c : {u' ', u'-', u'/', u'@', u'[', u'`', u'{', char16_t(191), char16_t(256),
                             char16_t(0x03FF), char16_t(0x0500), u'\r', u'\t'})
        EXPECT_FALSE(IsSearchKey(QChar(c))) << int(c);
}

TEST(MainUsersList, TheRequestPeriodIsCountedOnTheWallClock)
{
    // Sofia changes to summer time at 03:00 on 2024-03-31: a count of elapsed
    // hours would start the period a day early and end it an hour late.
    ScopedTimeZone sofia("Europe/Sofia");
    struct Case {
        TDateTime now;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {EncodeDateTime(2025, 5, 10, 10, 0, 0), "2025-05-07 18:00:00", "2025-05-10 10:20:00"},
        {EncodeDateTime(2024, 4, 3, 0, 30, 0), "2024-03-31 18:00:00", "2024-04-03 00:50:00"},
        // 03:10 does not exist that night; the wall clock writes it as counted.
        {EncodeDateTime(2024, 3, 31, 2, 50, 0), "2024-03-28 18:00:00", "2024-03-31 03:10:00"},
        {EncodeDateTime(2024, 10, 27, 3, 50, 0), "2024-10-24 18:00:00", "2024-10-27 04:10:00"},
        // Over midnight, the year's end and a leap day.
        {EncodeDateTime(2024, 12, 31, 23, 45, 30, 999), "2024-12-28 18:00:00", "2025-01-01 00:05:30"},
        {EncodeDateTime(2024, 3, 2, 8, 0, 0), "2024-02-28 18:00:00", "2024-03-02 08:20:00"},
        {EncodeDateTime(2024, 3, 3, 19, 0, 0), "2024-02-29 18:00:00", "2024-03-03 19:20:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const TTripReportPeriod period = TripReportPeriod(c.now);
        EXPECT_EQ(period.start, QString::fromLatin1(c.start));
        EXPECT_EQ(period.end, QString::fromLatin1(c.end));
    }
}

TEST(MainUsersList, TheRequestTextNamesTheObjectAndAsksNothingForNoObject)
{
    const TDateTime now = EncodeDateTime(2025, 5, 10, 10, 0, 0);
    EXPECT_EQ(TripReportRequestText(42, now),
              QStringLiteral("GPRS_AND_PATHBOOK|2025-05-07 18:00:00\t2025-05-10 10:20:00|42|0|"));
    EXPECT_EQ(TripReportRequestText(0, now), QString());
    EXPECT_EQ(TripReportRequestText(-1, now), QString());
}

TEST(MainUsersList, TheFilterFindsWhatUpperCasedCopiesOfTheTextsFind)
{
    // Letters whose upper case is another letter, or an ASCII one, or none.
    const QStringList texts = {QString(), QStringLiteral("ab"), QStringLiteral("Straße"), QStringLiteral("\u0131\u017F"),
                               QStringLiteral("АбВг"), QStringLiteral("aAbB"), QStringLiteral("ǆǅ"), QStringLiteral("x")};
    const QStringList searches = {QStringLiteral("a"), QStringLiteral("AB"), QStringLiteral("SS"), QStringLiteral("ß"),
                                  QStringLiteral("IS"), QStringLiteral("\u0131"), QStringLiteral("АБ"),
                                  QStringLiteral("бв"), QStringLiteral("Ǆ"), QStringLiteral("xx"), QString()};
    TDM dm;
    MemTable& users = *dm.dbUsers;
    int id = 0;
    for (const QString& a : texts)
        for (const QString& b : texts)
            AddObject(users, {++id, a, b, b + a, a});
    for (const QString& search : searches) {
        for (const QString& filter : {search, UsersFilterText(search)}) {
            const TUsersFilter matcher(users, filter);
            for (int r = 0; r < users.RecordCount(); ++r) {
                const auto text = [&](const char* field) {
                    return users.Value(r, users.FieldByName(QLatin1String(field)).Index()).AsString();
                };
                const bool expected = filter.isEmpty() || AsciiUpperCase(text("model")).contains(filter) ||
                                      AsciiUpperCase(text("reg_number")).contains(filter) ||
                                      AsciiUpperCase(text("uid")).contains(filter) ||
                                      UpperCaseUnits(text("gsm")).contains(filter);
                EXPECT_EQ(matcher.Matches(r), expected) << filter.toStdString() << " in record " << r;
                EXPECT_EQ(UsersRowMatches(users, r, filter), expected);
            }
        }
    }
}

TEST(MainUsersList, TheListReadsTheObjectsItShowsAndHoldsOnlyItsStatusTextsAndTitles)
{
    TDM dm;
    MemTable& users = *dm.dbUsers;
    AddObject(users, {42, QStringLiteral("U42"), QStringLiteral("0888"), QStringLiteral("Volvo"),
                      QStringLiteral("CA1234AB"), 4, 61.5});
    AddObject(users, {43, QStringLiteral("U43"), QString(), QStringLiteral("Van"), QString(), std::nullopt});
    AddObject(users, {44, QStringLiteral("U44"), QStringLiteral("0899"), QStringLiteral("Volvo FH"), QString(), 1, 80});
    users.SetRecIndex(0);
    users.Edit();
    users.FieldByName(QStringLiteral("c_dt")).SetAsDateTime(EncodeDateTime(2025, 5, 10, 9, 58, 0));
    users.FieldByName(QStringLiteral("c_last_gprs")).SetAsString(QStringLiteral("A;B"));
    users.Post();

    for (const int adminType : {1, 2}) {
        TAdminOptions admin;
        admin.adminTYPE = adminType;
        const auto profileOf = [](int id) {
            TUserInfo profile;
            profile.model = QStringLiteral("profile ") + QString::number(id);
            profile.view.list_model = true;
            return profile;
        };
        for (const QString& filter : {QString(), QStringLiteral("VOLVO")}) {
            SCOPED_TRACE(QStringLiteral("admin type %1, filter \"%2\"").arg(adminType).arg(filter).toStdString());
            // The list as it was made before it read the objects in place: a
            // copy of every listed row, then its title.
            MemTable copied(QStringLiteral("FoundUsersMem"), FoundUsersFields());
            for (int r = 0; r < users.RecordCount(); ++r) {
                if (!UsersRowMatches(users, r, filter))
                    continue;
                copied.Append();
                UpdateCurrenRecordFromDMUsers(users, r, copied);
                const TUserInfo profile = ListTitleNeedsProfile(admin)
                                              ? profileOf(copied.FieldByName(QStringLiteral("id")).AsInteger())
                                              : TUserInfo();
                copied.FieldByName(QStringLiteral("c_title"))
                    .SetAsString(ListRowTitle(admin, ListTitleRowOf(copied), profile));
                copied.Post();
            }

            MemTable found(QStringLiteral("FoundUsersMem"), FoundUsersFields());
            FillUsersList(users, found, filter, admin, profileOf);
            EXPECT_EQ(found.LinkedSource(), &users);
            ASSERT_EQ(found.RecordCount(), copied.RecordCount());
            for (int r = 0; r < found.RecordCount(); ++r) {
                for (int f = 0; f < found.FieldCount(); ++f) {
                    SCOPED_TRACE(found.Fields(f).FieldName().toStdString());
                    EXPECT_EQ(found.Value(r, f), copied.Value(r, f));
                    EXPECT_EQ(found.Value(r, f).Type(), copied.Value(r, f).Type());
                }
            }
            // Only the status text, the title and the unused one-character column are the list's own.
            QStringList own;
            for (int f = 0; f < found.FieldCount(); ++f)
                if (!found.Fields(f).IsLinked())
                    own << found.Fields(f).FieldName();
            EXPECT_EQ(own, (QStringList{QStringLiteral("c_status"), QStringLiteral("c_title"), QStringLiteral("spec")}));
        }
    }
}
