/*
 * Checks how reply values become the text the client reads. Tabs and line breaks inside values are
 * escaped, and numbers, dates and flags get fixed text forms. A comma-separated field list picks
 * the columns. TReplyTableWriter takes the requested names and the table's own column names, and
 * writes each row as tab-separated values in the requested order, ending with a newline.
 */
#include "core/ReplyTable.h"

#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ReplyTable, TabsAndLineBreaksInValuesAreEscaped)
{
    struct Case {
        QString value;
        QString escaped;
    };
    // A tab becomes "#0x9", and each line break becomes backslash-n, whether it is CR, LF or CRLF.
    // CRLF counts as one break, but "\n\r" is LF followed by a lone CR, so it gives two.
    const Case cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a\tb"), QStringLiteral("a#0x9b")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("a\rb"), QStringLiteral("a\\nb")},
        {QStringLiteral("\r\n\r\n"), QStringLiteral("\\n\\n")},
        {QStringLiteral("\n\r"), QStringLiteral("\\n\\n")},
        {QStringLiteral("\t\t"), QStringLiteral("#0x9#0x9")},
        // Backslashes pass as they are: the protocol has no escape for them.
        {QStringLiteral("C:\\New"), QStringLiteral("C:\\New")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(EscapeReplyValue(c.value), c.escaped);
    }
}

TEST(ReplyTable, ValuesAreWrittenAsTheClientReadsThem)
{
    EXPECT_EQ(ReplyIntegerText(-42), QStringLiteral("-42"));
    EXPECT_EQ(ReplyRealText(42.652), QStringLiteral("42.652"));
    EXPECT_EQ(ReplyRealText(-18.5), QStringLiteral("-18.5"));
    // Reals are written in fixed notation, with no exponent, at both tiny and huge sizes. A NaN
    // real and a zero date both give an empty string, not "nan" or some base date.
    EXPECT_EQ(ReplyRealText(1e-7), QStringLiteral("0.0000001"));
    EXPECT_EQ(ReplyRealText(1e16), QStringLiteral("10000000000000000"));
    EXPECT_EQ(ReplyRealText(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(ReplyDateTimeText(EncodeDateTime(2026, 12, 9, 18, 0, 5)),
              QStringLiteral("2026-12-09 18:00:05"));
    EXPECT_EQ(ReplyDateTimeText(0), QString());
    EXPECT_EQ(ReplyBooleanText(true), QStringLiteral("1"));
    EXPECT_EQ(ReplyBooleanText(false), QStringLiteral("0"));
}

TEST(ReplyTable, FieldListsKeepTheirEmptyColumns)
{
    // A quoted empty name and a bare empty entry both keep their place as an empty column. An
    // empty list gives no columns, not one empty column.
    EXPECT_EQ(ParseFieldList(QStringLiteral("id,title,\"\"")),
              (QStringList{QStringLiteral("id"), QStringLiteral("title"), QString()}));
    EXPECT_EQ(ParseFieldList(QStringLiteral(",,")), (QStringList{QString(), QString(), QString()}));
    EXPECT_TRUE(ParseFieldList(QString()).isEmpty());
}

TEST(ReplyTable, ColumnsFollowTheRequestedOrderWithEmptyValuesForUnknownNames)
{
    const QStringList columns{QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("tip")};
    // The requested names map onto the table's columns: title → 1, "" → none, nosuch → none, id →
    // 0. So each row holds four values: title, two empty ones, then id. The second row has no
    // value for tip, which no requested column needs. The empty row writes four empty values,
    // which shows as three tabs.
    TReplyTableWriter writer(ParseFieldList(QStringLiteral("title,\"\",nosuch,id")), columns);
    writer.AddRow({QStringLiteral("1"), QStringLiteral("Камиони\tи бусове"), QStringLiteral("0")});
    writer.AddRow({QStringLiteral("2"), QStringLiteral("ред\r\nдва")});
    writer.AddRow({});
    EXPECT_EQ(writer.Text(), QStringLiteral("Камиони#0x9и бусове\t\t\t1\n"
                                            "ред\\nдва\t\t\t2\n"
                                            "\t\t\t\n"));
    // RowCount includes the empty row.
    EXPECT_EQ(writer.RowCount(), 3);

    // Without a field list every column is written in table order.
    TReplyTableWriter all({}, columns);
    all.AddRow({QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("0")});
    EXPECT_EQ(all.Text(), QStringLiteral("1\ta\t0\n"));
}

TEST(ReplyTable, TheObjectsFieldListGivesFortyThreeColumnsWithTheClientColumnEmpty)
{
    const QString list = QStringLiteral(
        "id,uid,gsm,category,model,reg_number,has_gps,has_voice,has_data,has_sms,has_display,"
        "has_memory,has_gprs,c_dt,c_status,c_img,c_driver,c_lat,c_lon,c_direction,c_speed,"
        "c_onoff_dt,spec_new,c_last_gprs,active_services,\"\",cb_fuel,cb_total_fuel,"
        "cb_temperature_1,cb_temperature_2,cb_kmmeter,cb_total_engtime,ce_drv_remote,ce_drv_name,"
        "ce_drv_phone,ce_termosensor_1,ce_termosensor_2,ce_termosensor_3,ce_termosensor_4,"
        "main_type,ce_daily_work_sec,ce_laststart_work_sec,cb_nav");
    QStringList columns = ParseFieldList(list);
    ASSERT_EQ(columns.size(), 43);
    // The writer below still gets the unchanged list, where entry 25 is the empty name. It matches
    // nothing, so that value comes out empty even though the table holds one there.
    columns[25] = QStringLiteral("local_visible_in_list");  // the table has a value there; the client wants none
    QStringList row;
    for (const QString& name : columns)
        row.append(QStringLiteral("v_") + name);
    TReplyTableWriter writer(ParseFieldList(list), columns);
    writer.AddRow(row);
    // chopped(1) drops the row's closing newline before splitting on tabs.
    const QStringList values = writer.Text().chopped(1).split(u'\t');
    ASSERT_EQ(values.size(), 43);
    EXPECT_EQ(values[0], QStringLiteral("v_id"));
    EXPECT_EQ(values[24], QStringLiteral("v_active_services"));
    EXPECT_EQ(values[25], QString());
    EXPECT_EQ(values[26], QStringLiteral("v_cb_fuel"));
    EXPECT_EQ(values[42], QStringLiteral("v_cb_nav"));
}

}  // namespace
