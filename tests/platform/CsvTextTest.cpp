/*
 * Checks the CSV helpers: splitting one record into values, picking the delimiter from a header
 * line, splitting text into records at unquoted line breaks, and taking bytes as UTF-8 only when
 * they decode cleanly. Each test runs a table of rows, and SCOPED_TRACE names the failing row.
 * EncodeCp1251 from the code-page header builds the input that is not UTF-8.
 */
#include "platform/CodePage1251.h"
#include "platform/CsvText.h"

#include <gtest/gtest.h>

namespace {

// One row of the split table: the line, the delimiter to split on, and the values expected with
// their quotes already removed.
struct SplitCase {
    const char* name;
    QString line;
    QChar delimiter;
    QStringList values;
};

TEST(CsvText, ValuesAreSplitOutsideQuotesAndLoseTheirQuotes)
{
    // A quote never splits a value. It only switches whether a delimiter splits, and a quote is
    // kept only when doubled inside a quoted value. In ab"c,d the lone quote opens a quoted run
    // that reaches the end, so the comma stays and the row gives one value, abc,d. In ab""c,d the
    // pair opens and closes at once, so the comma splits.
    const SplitCase cases[] = {
        {"plain values", QStringLiteral("a,b,c"), u',', {"a", "b", "c"}},
        {"quotes dropped", QStringLiteral("\"a\",\"b\""), u',', {"a", "b"}},
        {"delimiter inside quotes stays", QStringLiteral("1,\"Sofia, BG\",2"), u',', {"1", "Sofia, BG", "2"}},
        {"doubled quote is one quote", QStringLiteral("\"say \"\"hi\"\"\",x"), u',', {"say \"hi\"", "x"}},
        {"quote in the middle of a value dropped", QStringLiteral("ab\"c,d"), u',', {"abc,d"}},
        {"quote pair in an unquoted value", QStringLiteral("ab\"\"c,d"), u',', {"abc", "d"}},
        {"empty values kept", QStringLiteral(",,"), u',', {"", "", ""}},
        {"empty line is one empty value", QString(), u',', {""}},
        {"semicolon delimiter leaves commas", QStringLiteral("a,1;b"), u';', {"a,1", "b"}},
        {"unclosed quote runs to the end", QStringLiteral("\"a,b"), u',', {"a,b"}},
        {"Cyrillic", QStringLiteral("\"Рег. номер\";Име"), u';', {QStringLiteral("Рег. номер"), QStringLiteral("Име")}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitCsvLine(c.line, c.delimiter), c.values);
    }
}

TEST(CsvText, DelimiterIsCommaOnlyWhenCommasOutnumberSemicolons)
{
    // A tie, or a header with neither character, falls to the semicolon: a;b,c has one of each and
    // still gives ';'.
    const struct {
        const char* name;
        QString header;
        QChar delimiter;
    } cases[] = {
        {"two semicolons, one comma", QStringLiteral("a;b,c;d"), u';'},
        {"equal counts", QStringLiteral("a;b,c"), u';'},
        {"commas only", QStringLiteral("a,b,c"), u','},
        {"neither", QStringLiteral("abc"), u';'},
        {"more commas", QStringLiteral("a,b,c;d"), u','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseCsvDelimiter(c.header), c.delimiter);
    }
}

TEST(CsvText, RecordsEndAtLineBreaksOutsideQuotes)
{
    // Records keep their quotes and any line break inside them. A final line end adds no empty
    // record, and empty text gives no record at all.
    const struct {
        const char* name;
        QString text;
        QStringList records;
    } cases[] = {
        {"LF", QStringLiteral("a\nb\n"), {"a", "b"}},
        {"CR LF", QStringLiteral("a\r\nb"), {"a", "b"}},
        {"lone CR", QStringLiteral("a\rb"), {"a", "b"}},
        {"empty line in the middle kept", QStringLiteral("a\n\nb"), {"a", "", "b"}},
        {"line break inside quotes", QStringLiteral("1,\"two\nlines\"\n2,x"), {"1,\"two\nlines\"", "2,x"}},
        {"empty text", QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitCsvRecords(c.text), c.records);
    }
}

TEST(CsvText, OnlyValidUtf8IsTakenAsUtf8)
{
    QString text = QStringLiteral("unchanged");
    // A failed decode leaves the output as it was, which the sentinel text shows.
    EXPECT_FALSE(DecodeCsvUtf8(EncodeCp1251(QStringLiteral("Име,Град")), text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    // A leading byte-order mark is not part of the decoded text.
    ASSERT_TRUE(DecodeCsvUtf8(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Име").toUtf8(), text));
    EXPECT_EQ(text, QStringLiteral("Име"));
    // A sequence cut short at the end is not UTF-8.
    EXPECT_FALSE(DecodeCsvUtf8(QStringLiteral("Име").toUtf8().chopped(1), text));
}

}  // namespace
