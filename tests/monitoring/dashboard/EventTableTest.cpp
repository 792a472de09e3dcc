/*
 * Tests ParseEventTable and CoordPayloadEvent. ParseEventTable splits event text into groups
 * started by "{N}" lines, each holding TAB-separated name/value rows whose trailing brace part
 * becomes a payload. It enforces limits on groups, rows and characters, and reports any truncation
 * through its cut flag. CoordPayloadEvent turns a row's "coord:" payload into a map record.
 * Describe flattens a table into one string, so each case compares the whole parse at once.
 */
#include "monitoring/dashboard/EventTable.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// "{title}" per group and "[name][value][payload]" per row, one a line; a CR
// shows as "\r" so a stray one is seen.
QString Describe(const TEventTable& table)
{
    // Each group becomes "{title}" followed by one "[name][value][payload]" line per row. An empty
    // table gives an empty string, which the failure-reply and empty-reply cases rely on.
    QStringList out;
    for (const TEventTableGroup& g : table.groups) {
        out << u'{' + g.title + u'}';
        for (const TEventTableRow& r : g.rows)
            out << u'[' + r.name + QStringLiteral("][") + r.value + QStringLiteral("][") + r.payload + u']';
    }
    // Each CR is written as the two characters "\r", so a CR left in a field shows in the expected
    // text.
    return out.join(u'\n').replace(u'\r', QStringLiteral("\\r"));
}

}  // namespace

TEST(EventTableText, LinesGroupsRowsAndPayloads)
{
    const QString trip = QStringLiteral("{Trip}\n[Speed][45 km/h][coord:42.69|23.32|]");
    struct Case {
        const char* name;
        QString text;
        QString table;
    };
    // The cases show how lines are split: on LF when the text has one, otherwise on CR, after
    // which one trailing CR is dropped from each line. The payload starts at the first brace and
    // loses its last character, so "v{x{y}}" gives "x{y}", "w{ab" gives "a" and "z{" gives an
    // empty payload. A "{N}" counts only in capitals at the start of a line.
    const Case cases[] = {
        {"LF line ends", QStringLiteral("{N}Trip\nSpeed\t45 km/h{coord:42.69|23.32|}\n"), trip},
        {"CR line ends", QStringLiteral("{N}Trip\rSpeed\t45 km/h{coord:42.69|23.32|}\r"), trip},
        {"CR LF line ends leave no CR, and the brace is what the payload drops",
         QStringLiteral("{N}Trip\r\nSpeed\t45 km/h{coord:42.69|23.32|}\r\n"), trip},
        {"only one CR comes off a line", QStringLiteral("{N}G\r\r\nA\tB\r\r\n"),
         QStringLiteral("{G\\r}\n[A][B\\r][]")},
        {"with an LF in the text a CR inside a line stays", QStringLiteral("{N}G\nA\tx\ry\n"),
         QStringLiteral("{G}\n[A][x\\ry][]")},
        {"empty lines are skipped", QStringLiteral("\n\n{N}\n\r\n\nA\tB\n\n"), QStringLiteral("{}\n[A][B][]")},
        {"{br} is a blank in name and value, and no payload brace", QStringLiteral("{N}G\nA{br}B\tC{br}D"),
         QStringLiteral("{G}\n[A B][C D][]")},
        {"{br} stays in a title", QStringLiteral("{N}A{br}B\n"), QStringLiteral("{A{br}B}")},
        {"rows before the first group are ignored", QStringLiteral("Row\tx\n{N}G\n"), QStringLiteral("{G}")},
        {"lines without a TAB are no rows", QStringLiteral("{N}G\nnoTab\n"), QStringLiteral("{G}")},
        {"the name ends at the first TAB", QStringLiteral("{N}G\nA\tB\tC\n\tD\n"),
         QStringLiteral("{G}\n[A][B\tC][]\n[][D][]")},
        {"the payload runs from the first brace, less its last character",
         QStringLiteral("{N}G\nA\tv{x{y}}\nB\tw{ab\nC\tz{\n"),
         QStringLiteral("{G}\n[A][v][x{y}]\n[B][w][a]\n[C][z][]")},
        {"a group mark only at the start, and in capitals",
         QStringLiteral("{N}One\nA\t1\n x{N}no\n{n}no\nB\t2{p}\n{N}Two\nC\t3\n"),
         QStringLiteral("{One}\n[A][1][]\n[B][2][p]\n{Two}\n[C][3][]")},
        {"a group line holding a TAB is still a group", QStringLiteral("{N}T\tx\nA\tB\n"),
         QStringLiteral("{T\tx}\n[A][B][]")},
        {"the failure reply gives no groups", QStringLiteral("-error-"), QString()},
        {"an empty reply gives no groups", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case parses its text and compares the flattened result with the expected string.
        EXPECT_EQ(Describe(ParseEventTable(c.text)), c.table);
    }
}

TEST(EventTableText, EveryGroupAndRowKeepsItsPayloadHoweverMany)
{
    constexpr int kGroups = 12;
    constexpr int kRows = 25;
    QString text;
    for (int g = 1; g <= kGroups; ++g) {
        text += QStringLiteral("{N}G%1\n").arg(g);
        for (int r = 0; r < kRows; ++r)
            text += QStringLiteral("R%1\tv{p%2_%1}\n").arg(r).arg(g);
    }
    const TEventTable table = ParseEventTable(text);
    ASSERT_EQ(table.groups.size(), size_t(kGroups));
    for (int g = 1; g <= kGroups; ++g) {
        const TEventTableGroup& group = table.groups[g - 1];
        ASSERT_EQ(group.rows.size(), size_t(kRows)) << group.title.toStdString();
        for (int r = 0; r < kRows; ++r)
            EXPECT_EQ(group.rows[r].payload, QStringLiteral("p%1_%2").arg(g).arg(r));
    }
}

TEST(EventTableText, GroupsAndRowsPastTheirLimitsAreLeftOutAndTheTableSaysSo)
{
    // `groups` groups, the first of `rows` rows, each other group of one row.
    const auto text = [](int groups, int rows) {
        QString t;
        for (int g = 1; g <= groups; ++g) {
            t += QStringLiteral("{N}G%1\n").arg(g);
            for (int r = 0; r < (g == 1 ? rows : 1); ++r)
                t += QStringLiteral("R%1\tv{p%2_%1}\n").arg(r).arg(g);
        }
        return t;
    };
    const struct {
        const char* name;
        int groups;
        int rows;
        bool cut;
    } cases[] = {
        {"groups and rows at their limits", kMaxEventTableGroups, kMaxEventTableRows, false},
        {"one group past the limit", kMaxEventTableGroups + 1, kMaxEventTableRows, true},
        {"one row past the limit", kMaxEventTableGroups, kMaxEventTableRows + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At the limits nothing is cut; one group or one row past a limit sets cut but still keeps
        // the full number of groups and rows.
        const TEventTable table = ParseEventTable(text(c.groups, c.rows));
        EXPECT_EQ(table.cut, c.cut);
        ASSERT_EQ(table.groups.size(), size_t(kMaxEventTableGroups));
        ASSERT_EQ(table.groups.front().rows.size(), size_t(kMaxEventTableRows));
        // The kept rows are the first ones: the last kept payload is p1_ followed by the limit
        // minus one.
        EXPECT_EQ(table.groups.front().rows.back().payload, QStringLiteral("p1_%1").arg(kMaxEventTableRows - 1));
        // The rows after a cut group's last kept row still go to their own groups.
        EXPECT_EQ(table.groups[1].rows.size(), size_t(1));
        // The last kept title is the group numbered at the limit, so the group dropped is the
        // extra one at the end.
        EXPECT_EQ(table.groups.back().title, QStringLiteral("G%1").arg(kMaxEventTableGroups));
    }
}

TEST(EventTableText, TextPastItsLimitIsNotRead)
{
    const QString head = QStringLiteral("{N}G\nR\t");
    // The head plus the x's is exactly kMaxEventTableChars characters long.
    const QString atLimit = head + QString(kMaxEventTableChars - head.size(), u'x');
    const struct {
        const char* name;
        QString text;
        bool cut;
    } cases[] = {
        {"at the limit", atLimit, false},
        {"one character past it", atLimit + u'y', true},
        {"a group past it", atLimit + QStringLiteral("\n{N}H\nS\tv"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TEventTable table = ParseEventTable(c.text);
        EXPECT_EQ(table.cut, c.cut);
        ASSERT_EQ(table.groups.size(), size_t(1));
        ASSERT_EQ(table.groups[0].rows.size(), size_t(1));
        // In every case the value is only the x's, so neither the extra character nor the group
        // after it was read.
        EXPECT_EQ(table.groups[0].rows[0].value, atLimit.mid(head.size()));
    }
}

TEST(EventTableText, ACoordPayloadGivesTheMapEvent)
{
    struct Case {
        const char* name;
        QString payload;
        bool isCoord;
        double lat;
        double lon;
        QString caption;
    };
    const QString value = QStringLiteral("45 km/h");
    // The fields after "coord:" split on '|' into latitude, longitude and a caption that keeps any
    // further bars. Text that is not a number gives 0, so "23,32" with a comma gives 0, while
    // "2e1" gives 20. The kind must match "coord:" exactly, including case and the colon.
    const Case cases[] = {
        {"an empty caption is the row's value", QStringLiteral("coord:42.69|23.32|"), true, 42.69, 23.32, value},
        {"a caption of its own", QStringLiteral("coord:42.69|23.32|Склад"), true, 42.69, 23.32,
         QStringLiteral("Склад")},
        {"the caption is all after the second bar", QStringLiteral("coord:-1.5|2e1|a|b"), true, -1.5, 20,
         QStringLiteral("a|b")},
        {"texts that are no numbers give 0", QStringLiteral("coord:north|23,32|"), true, 0, 0, value},
        {"missing parts", QStringLiteral("coord:42.5"), true, 42.5, 0, value},
        {"nothing after the kind", QStringLiteral("coord:"), true, 0, 0, value},
        {"another kind", QStringLiteral("link:http://example.org"), false, 0, 0, QString()},
        {"the kind is compared whole", QStringLiteral("coordinates:1|2|"), false, 0, 0, QString()},
        {"the kind is compared exactly", QStringLiteral("COORD:1|2|"), false, 0, 0, QString()},
        {"no kind at all", QStringLiteral("coord"), false, 0, 0, QString()},
        {"no payload", QString(), false, 0, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEventMapRecord event;
        // A marker caption shows whether a payload that is not a coordinate leaves the record
        // untouched.
        event.caption = QStringLiteral("untouched");
        const bool isCoord =
            CoordPayloadEvent(TEventTableRow{QStringLiteral("Speed"), value, c.payload}, 3, 0, 1234, event);
        ASSERT_EQ(isCoord, c.isCoord);
        if (!isCoord) {
            EXPECT_EQ(event.caption, QStringLiteral("untouched"));
            continue;
        }
        EXPECT_EQ(event.id, 1234);
        EXPECT_EQ(event.name, QStringLiteral("3_0_1234"));
        EXPECT_DOUBLE_EQ(event.gps_lat, c.lat);
        EXPECT_DOUBLE_EQ(event.gps_lon, c.lon);
        EXPECT_EQ(event.caption, c.caption);
        EXPECT_TRUE(event.onmapcenter);
        EXPECT_EQ(event.show_as, QStringLiteral("sot"));
    }
}
