/*
 * Parses the bytes that TWmfWriter produces back into records and checks two things. Object slots
 * are handed out lowest-free-first. A long polyline is split into parts that share their joint
 * points, with coordinates clamped to 16 bits. Records() skips the two fixed headers and then
 * walks the records by the size each one declares.
 */
#include "platform/WmfWriter.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Record {
    quint16 function;
    std::vector<qint16> words;
};

// The records after the placeable header (22 bytes) and the metafile header (18 bytes).
std::vector<Record> Records(const QByteArray& wmf)
{
    const auto word = [&](qsizetype at) {
        return static_cast<quint16>(static_cast<quint8>(wmf[at]) | (static_cast<quint8>(wmf[at + 1]) << 8));
    };
    std::vector<Record> out;
    // Each record starts with a 32-bit size in words and a 16-bit function, so the parameters
    // begin at word 3 and the next record starts 2 * size bytes later.
    for (qsizetype at = 40; at + 6 <= wmf.size();) {
        const quint32 size = word(at) | (static_cast<quint32>(word(at + 2)) << 16);
        Record r{word(at + 4), {}};
        for (quint32 i = 3; i < size; ++i)
            r.words.push_back(static_cast<qint16>(word(at + 2 * i)));
        out.push_back(r);
        at += 2 * size;
    }
    return out;
}

TEST(WmfWriter, ObjectsTakeTheLowestFreeSlot)
{
    TWmfWriter w(QRect(0, 0, 100, 100));
    EXPECT_EQ(w.CreatePen(TWmfPenStyle::Solid, 0, WmfColor(255, 0, 0)), 0);
    EXPECT_EQ(w.CreateSolidBrush(WmfColor(0, 0, 255)), 1);
    EXPECT_EQ(w.CreateFont(12, 400, false, QStringLiteral("Verdana")), 2);
    w.DeleteObject(1);
    // Deleting slot 1 a second time finds it free, so the count at the end expects a single delete
    // record.
    w.DeleteObject(1);  // already free: nothing is written
    EXPECT_EQ(w.CreateNullBrush(), 1) << "a player fills the freed slot first";
    EXPECT_EQ(w.ObjectSlotsUsed(), 3);
    int deletes = 0;
    for (const Record& r : Records(w.Finish()))
        deletes += r.function == 0x01F0;
    EXPECT_EQ(deletes, 1);
}

TEST(WmfWriter, LongPolylinesAreSplitAtSharedJointsAndCoordinatesClamped)
{
    TWmfWriter w(QRect(0, 0, 100, 100));
    QList<QPoint> points;
    for (int i = 0; i < 40000; ++i)
        points.append(QPoint(i, i % 7));
    points.append(QPoint(70000, -70000));
    w.Polyline(points);
    std::vector<QPoint> joined;
    for (const Record& r : Records(w.Finish())) {
        if (r.function != 0x0325)
            continue;
        // The first word of a polyline is its point count, followed by one x, y pair per point.
        ASSERT_EQ(static_cast<size_t>(r.words[0]) * 2 + 1, r.words.size());
        for (int i = 0; i < r.words[0]; ++i) {
            const QPoint p(r.words[1 + 2 * i], r.words[2 + 2 * i]);
            if (i == 0 && !joined.empty()) {
                EXPECT_EQ(p, joined.back()) << "each part starts where the last ended";
                continue;
            }
            joined.push_back(p);
        }
    }
    // 40,000 generated points plus the outlier make 40,001, once the shared joint at the start of
    // each later part is dropped.
    ASSERT_EQ(joined.size(), 40001u);
    EXPECT_EQ(joined[30000], QPoint(30000, 30000 % 7));
    // The outlier (70000, -70000) is clamped to the signed 16-bit limits.
    EXPECT_EQ(joined.back(), QPoint(32767, -32768));
}

}  // namespace
