/*
 * Tests ParseAdminOptions, which turns a tab-separated login reply into TAdminOptions, and
 * PipeKeyIsSet, which reads a key from a "|"-separated rights text. Reply builds full-length
 * replies with chosen fields, and Plain is what such a reply yields when nothing else is set. The
 * cases cover each flag position, the text, type and rights fields, short and empty replies, the
 * override for administrator 1, and a round trip through BuildLoginReply. The last test walks
 * PipeKeyIsSet's search order and value rules.
 */
#include "app/login/uSharedFunctions.h"

#include "core/base/LoginReply.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <utility>

namespace {

using TRight = bool TAdminOptions::*;

// A login reply of 29 fields: id 12, "Success", the given fields set by
// their 1-based position, everything else empty.
QString Reply(std::initializer_list<std::pair<int, QString>> fields)
{
    // kLoginReplyFieldCount empty strings. Positions are 1-based, so position 3 fills index 2.
    QStringList parts(kLoginReplyFieldCount);
    parts[0] = QStringLiteral("12");
    parts[1] = QStringLiteral("Success");
    for (const auto& [position, text] : fields)
        parts[position - 1] = text;
    // Joined with tabs, so every empty field still keeps its slot.
    return parts.join(u'\t');
}

// What a reply of id 12 with nothing else set gives.
TAdminOptions Plain()
{
    TAdminOptions o;
    o.aid = QStringLiteral("12");
    // 4 is the type an empty type field yields, as TypeIsFourUnlessTheFieldIsANumber shows.
    o.adminTYPE = 4;
    return o;
}

// Positions 5-17, 19-21 and 24-28 are flags. 18, 22, 23 and 29 are texts and are not in the table.
TEST(ParseAdminOptions, EachFlagFieldSetsItsOwnRightOnly)
{
    const struct {
        int position;
        TRight right;
    } cases[] = {
        {5, &TAdminOptions::can_request_history},  {6, &TAdminOptions::can_remove_user},
        {7, &TAdminOptions::can_edit_user},        {8, &TAdminOptions::can_add_user},
        {9, &TAdminOptions::can_add_admins},       {10, &TAdminOptions::can_upload_file},
        {11, &TAdminOptions::can_edit_event},      {12, &TAdminOptions::can_remove_event},
        {13, &TAdminOptions::can_edit_log_profile}, {14, &TAdminOptions::can_precalc_pathbook},
        {15, &TAdminOptions::can_edit_phones_sms}, {16, &TAdminOptions::hidden_functions},
        {17, &TAdminOptions::limited},             {19, &TAdminOptions::only_gprs_view},
        {20, &TAdminOptions::can_edit_user_view},  {21, &TAdminOptions::can_send_sms},
        {24, &TAdminOptions::can_view_facturi},    {25, &TAdminOptions::can_gprs_manipulate},
        {26, &TAdminOptions::can_upload_grp_fuel}, {27, &TAdminOptions::only_visited_objects},
        {28, &TAdminOptions::can_edit_fuel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.position);
        TAdminOptions expected = Plain();
        // Sets through the member pointer, so one table row names both the field position and the
        // right it should set.
        expected.*c.right = true;
        // Adding objects and adding categories go together.
        expected.can_add_category = expected.can_add_user;
        EXPECT_EQ(ParseAdminOptions(Reply({{c.position, QStringLiteral("CHECKED")}})), expected);
        // Only the exact word sets a flag.
        for (const char* other : {"checked", "CHECKED ", "1", "yes"}) {
            SCOPED_TRACE(other);
            EXPECT_EQ(ParseAdminOptions(Reply({{c.position, QLatin1String(other)}})), Plain());
        }
    }
}

TEST(ParseAdminOptions, TextsTypeAndRightsTextTakeTheirFields)
{
    // Field 3 is the name, 4 the type, 18 the limited text, 22 and 23 the two object texts, and 29
    // the rights text.
    const TAdminOptions o = ParseAdminOptions(Reply({
        {3, QStringLiteral("Иван Петров")},
        {4, QStringLiteral("1")},
        {18, QStringLiteral("Сметката е ограничена")},
        {22, QStringLiteral("База|Склад")},
        {23, QStringLiteral("База|Магазин")},
        {29, QStringLiteral("|admGRPReport=1|admSPRPathbook=0|ADMNAVMESSAGES=x|")},
    }));
    TAdminOptions expected = Plain();
    expected.adminNAME = QStringLiteral("Иван Петров");
    expected.adminTYPE = 1;
    expected.limitedTEXT = QStringLiteral("Сметката е ограничена");
    expected.adminOBJ1 = QStringLiteral("База|Склад");
    expected.adminOBJ2 = QStringLiteral("База|Магазин");
    // The rights text is kept as it came in source and is also read key by key.
    expected.source = QStringLiteral("|admGRPReport=1|admSPRPathbook=0|ADMNAVMESSAGES=x|");
    expected.admGRPReport = true;
    // "=0" still sets admSPRPathbook, and the upper-case ADMNAVMESSAGES key is found too; any
    // non-empty value counts.
    expected.admSPRPathbook = true;
    expected.admNAVMESSAGES = true;
    EXPECT_EQ(o, expected);
}

TEST(ParseAdminOptions, TypeIsFourUnlessTheFieldIsANumber)
{
    const struct {
        const char* field;
        int type;
    } cases[] = {{"", 4}, {"x", 4}, {"1", 1}, {"2", 2}, {"1.5", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ParseAdminOptions(Reply({{4, QLatin1String(c.field)}})).adminTYPE, c.type);
    }
}

TEST(ParseAdminOptions, ShortOrEmptyRepliesLeaveTheRestEmpty)
{
    // A two-field reply leaves every later field empty, the same as Plain.
    EXPECT_EQ(ParseAdminOptions(QStringLiteral("12\tSuccess")), Plain());
    TAdminOptions empty;
    empty.adminTYPE = 4;
    // An empty reply gives an empty aid and still type 4.
    EXPECT_EQ(ParseAdminOptions(QString()), empty);
}

// Every right administrator 1 holds whatever the reply says, by name.
const std::pair<const char*, TRight> kAdministratorOneRights[] = {
    {"can_request_history", &TAdminOptions::can_request_history},
    {"can_remove_user", &TAdminOptions::can_remove_user},
    {"can_edit_user", &TAdminOptions::can_edit_user},
    {"can_edit_log_profile", &TAdminOptions::can_edit_log_profile},
    {"can_add_user", &TAdminOptions::can_add_user},
    {"can_upload_file", &TAdminOptions::can_upload_file},
    {"can_add_admins", &TAdminOptions::can_add_admins},
    {"can_edit_event", &TAdminOptions::can_edit_event},
    {"can_remove_event", &TAdminOptions::can_remove_event},
    {"can_precalc_pathbook", &TAdminOptions::can_precalc_pathbook},
    {"can_edit_phones_sms", &TAdminOptions::can_edit_phones_sms},
    {"can_add_category", &TAdminOptions::can_add_category},
    {"can_edit_user_view", &TAdminOptions::can_edit_user_view},
    {"can_send_sms", &TAdminOptions::can_send_sms},
    {"hidden_functions", &TAdminOptions::hidden_functions},
    {"can_view_facturi", &TAdminOptions::can_view_facturi},
    {"can_gprs_manipulate", &TAdminOptions::can_gprs_manipulate},
    {"can_upload_grp_fuel", &TAdminOptions::can_upload_grp_fuel},
    {"can_edit_fuel", &TAdminOptions::can_edit_fuel},
    {"admSPRSatistic", &TAdminOptions::admSPRSatistic},
    {"admSPRPBAddressStayMinutes", &TAdminOptions::admSPRPBAddressStayMinutes},
    {"admSPServBookEdit", &TAdminOptions::admSPServBookEdit},
    {"admSPPosDistanceTo", &TAdminOptions::admSPPosDistanceTo},
    {"admGRPReport", &TAdminOptions::admGRPReport},
    {"admSPSrivingTimeInRoute", &TAdminOptions::admSPSrivingTimeInRoute},
    {"admNAVMESSAGES", &TAdminOptions::admNAVMESSAGES},
};

// A bare three-field reply and a full reply with both view limits CHECKED both have aid 1.
TEST(ParseAdminOptions, AdministratorOneHoldsEveryRightButTheViewLimits)
{
    const QString bare = QStringLiteral("1\tSuccess\tRoot");
    const QString limited = Reply({{1, QStringLiteral("1")},
                                   {19, QStringLiteral("CHECKED")},
                                   {27, QStringLiteral("CHECKED")}});
    for (const QString& reply : {bare, limited}) {
        SCOPED_TRACE(reply.toStdString());
        const TAdminOptions o = ParseAdminOptions(reply);
        for (const auto& [name, right] : kAdministratorOneRights)
            EXPECT_TRUE(o.*right) << name;
        // The two view limits stay false even when the reply marks them CHECKED.
        EXPECT_FALSE(o.only_gprs_view);
        EXPECT_FALSE(o.only_visited_objects);
        // What is no right stays as the reply says.
        EXPECT_FALSE(o.limited);
    }
}

TEST(ParseAdminOptions, ReadsWhatTheServerWrites)
{
    TLoginReplyFields f;
    f.aid = QStringLiteral("7");
    f.name = QStringLiteral("Демо диспечер");
    f.type = QStringLiteral("1");
    f.can_edit_log_profile = true;
    f.can_precalc_pathbook = true;
    f.limited = true;
    f.limitedText = QStringLiteral("Платете");
    f.departurePlace = QStringLiteral("База|Склад");
    f.arrivalPlace = QStringLiteral("База|Магазин");
    f.can_edit_fuel = true;
    f.rightsText = QStringLiteral("|admGRPReport=1|");

    // Starts from a default TAdminOptions rather than Plain, because this reply sets the type to
    // 1.
    TAdminOptions expected;
    expected.aid = f.aid;
    expected.adminNAME = f.name;
    expected.adminTYPE = 1;
    expected.can_edit_log_profile = true;
    expected.can_precalc_pathbook = true;
    expected.limited = true;
    expected.limitedTEXT = f.limitedText;
    expected.adminOBJ1 = f.departurePlace;
    expected.adminOBJ2 = f.arrivalPlace;
    expected.can_edit_fuel = true;
    expected.source = f.rightsText;
    expected.admGRPReport = true;
    // Passes only if BuildLoginReply places each field where the parser reads it.
    EXPECT_EQ(ParseAdminOptions(BuildLoginReply(f)), expected);
}

// The exact spelling is searched first, then the upper-cased key, then the key in lower-cased
// text. Only a hit right after "|" and before "=" counts. A non-empty value gives true and an
// empty one false. With no hit, or empty text, the default is returned.
TEST(PipeKeyIsSet, AKeyIsSetByAnyNonEmptyValue)
{
    const QString key = QStringLiteral("admGRPReport");
    // A value of 60 sevens must still count as set.
    const QString longValue(60, u'7');
    const struct {
        const char* name;
        QString text;
        bool def;
        bool expected;
    } cases[] = {
        {"value 0 still sets", QStringLiteral("|admGRPReport=0|"), false, true},
        {"upper-cased key found second", QStringLiteral("|ADMGRPREPORT=1|"), false, true},
        {"lower-cased text found second", QStringLiteral("|a=1|admgrpreport=1|"), false, true},
        {"empty value", QStringLiteral("|admGRPReport=|"), true, false},
        {"absent, default false", QStringLiteral("|other=1|"), false, false},
        {"absent, default true", QStringLiteral("|other=1|"), true, true},
        {"empty text", QString(), true, true},
        {"60-character value", QStringLiteral("|admGRPReport=") + longValue + u'|', false, true},
        {"value up to the end", QStringLiteral("|admGRPReport=1"), false, true},
        {"key at the very end", QStringLiteral("|admGRPReport="), true, false},
        {"exact spelling wins over capitals", QStringLiteral("|admGRPReport=||ADMGRPREPORT=1|"),
         false, false},
        {"longer key is another key", QStringLiteral("|admGRPReportX=1|"), false, false},
        {"no leading bar", QStringLiteral("admGRPReport=1|"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PipeKeyIsSet(c.text, key, c.def), c.expected);
    }
}

}  // namespace
