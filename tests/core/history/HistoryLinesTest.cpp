#include "core/history/HistoryLines.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

QStringList Texts(const THistoryLines& lines)
{
    QStringList texts;
    for (const QStringView line : lines.Lines())
        texts.append(line.toString());
    return texts;
}

TEST(HistoryLines, LinesStayValidAfterTheTextTheyWereCutFrom)
{
    // The lines view the text: a reply that goes (a temporary, or the
    // caller's text changed or cleared) must not take the lines with it,
    // nor may a move or a copy of them.
    const QStringList expected{"r1", "r2", "180"};
    std::optional<THistoryLines> kept;
    {
        QString reply = QStringLiteral("r1||r2||") + QString::number(180);
        kept.emplace(THistoryLines::SplitReply(reply));
        reply.fill(u'x');
    }
    THistoryLines moved = std::move(*kept);
    kept.reset();
    const THistoryLines copy = moved;
    EXPECT_EQ(Texts(moved), expected);
    moved = THistoryLines();
    EXPECT_EQ(Texts(copy), expected);

    std::optional<THistoryLines> ofList;
    {
        QStringList list{QStringLiteral("a") + QString::number(1), QStringLiteral("b")};
        ofList.emplace(list);
        list[0] = QStringLiteral("changed");
        list.clear();
    }
    EXPECT_EQ(Texts(*ofList), (QStringList{"a1", "b"}));
}

}  // namespace
