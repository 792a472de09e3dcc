/*
 * Checks the TAB-separated login reply. BuildLoginReply turns a TLoginReplyFields into
 * kLoginReplyFieldCount fields, and each test splits the reply back at TAB to check every field by
 * its number. Text fields are checked for TABs or line breaks that would add fields.
 * LoginRefusalText, the reply to a refused login, is checked for being non-empty, free of TABs and
 * never a success.
 */
#include "core/base/LoginReply.h"

#include "tests/support/lib/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(LoginReply, FieldsStandInTheirNumberedPlaces)
{
    // Only some flags are set, so the unset ones show which fields stay empty; the trailing
    // comments give the field number each flag lands in.
    TLoginReplyFields f;
    f.aid = QStringLiteral("7");
    f.name = QStringLiteral("Иван Петров");
    f.type = QStringLiteral("1");
    f.can_request_history = true;  // 5
    f.can_add_user = true;         // 8
    f.can_edit_log_profile = true; // 13
    f.can_precalc_pathbook = true; // 14
    f.hidden_functions = true;     // 16
    f.limited = true;              // 17
    f.limitedText = QStringLiteral("Неплатена такса");
    f.can_send_sms = true;         // 21
    f.departurePlace = QStringLiteral("База|Склад");
    f.arrivalPlace = QStringLiteral("База|Магазин");
    f.only_visited_objects = true; // 27
    f.rightsText = QStringLiteral("|admGRPReport=1|");

    // The count is asserted before any indexing: one field too many or too few would shift every
    // later number and make the index checks read the wrong places or out of range.
    const QStringList fields = BuildLoginReply(f).split(u'\t');
    ASSERT_EQ(fields.size(), kLoginReplyFieldCount);
    const QString checked = QStringLiteral("CHECKED");
    struct Expected {
        int number;  // counted from 1, as the fields are numbered
        QString text;
    };
    // A flag set to true shows as CHECKED and an unset one as an empty field; field 2 is Success
    // here though no input field sets it.
    const Expected expected[] = {
        {1, QStringLiteral("7")},      {2, QStringLiteral("Success")},
        {3, QStringLiteral("Иван Петров")}, {4, QStringLiteral("1")},
        {5, checked},  {6, QString()}, {7, QString()}, {8, checked}, {9, QString()},
        {10, QString()}, {11, QString()}, {12, QString()}, {13, checked}, {14, checked},
        {15, QString()}, {16, checked}, {17, checked}, {18, QStringLiteral("Неплатена такса")},
        {19, QString()}, {20, QString()}, {21, checked}, {22, QStringLiteral("База|Склад")},
        {23, QStringLiteral("База|Магазин")}, {24, QString()}, {25, QString()}, {26, QString()},
        {27, checked}, {28, QString()}, {29, QStringLiteral("|admGRPReport=1|")},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.number);
        // fields is zero-based, so field number 1 is fields[0] and number 29 is fields[28].
        EXPECT_EQ(fields[e.number - 1], e.text);
    }
}

TEST(LoginReply, TextsCannotShiftTheFields)
{
    TLoginReplyFields f;
    // Each TAB, CR and LF becomes one blank, so the CR LF pair gives two blanks: a, TAB, b, CR,
    // LF, c reads as "a b  c".
    f.name = QStringLiteral("a\tb\r\nc");
    f.rightsText = QStringLiteral("|x=1|\t|y=1|");
    const QStringList fields = BuildLoginReply(f).split(u'\t');
    ASSERT_EQ(fields.size(), kLoginReplyFieldCount);
    // fields[2] is field 3, the name, and fields[28] is field 29, the rights text.
    EXPECT_EQ(fields[2], QStringLiteral("a b  c"));
    EXPECT_EQ(fields[28], QStringLiteral("|x=1| |y=1|"));
}

TEST(LoginReply, TheRefusalIsNeverEmptyAndNeverASuccess)
{
    // The refusal is checked for any TAB at all, since even one would make a client that splits at
    // TAB see a second field.
    EXPECT_FALSE(LoginRefusalText().isEmpty());
    EXPECT_FALSE(LoginRefusalText().contains(QStringLiteral("\tSuccess")));
    EXPECT_FALSE(LoginRefusalText().contains(u'\t'));
}

}  // namespace
