#pragma once
// An objects reply as the server writes it for the start-up benchmarks:
// refrigerated trucks in the order of the objects field list, each with its
// own profile line (backslash and "t" between tokens) and last record (";"
// between parts).

#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "platform/Numbers.h"

#include <QString>
#include <QStringList>

// One object's profile line and last record as the objects reply carries them.
struct ObjectTexts {
    QString profile;
    QString record;
};

inline ObjectTexts BenchObjectTexts(int id)
{
    const QString n = IntToStr(id);
    const QString uid = QStringLiteral("35848008") + IntToStr(1000000 + id);
    ObjectTexts o;
    o.profile = ProfileLineBuilder::ReeferTruck()
                    .Token(pt_id, n)
                    .Token(pt_uid, uid)
                    .Token(pt_model, QStringLiteral("Хладилен камион ") + n)
                    .Token(pt_reg_number, QStringLiteral("СА ") + IntToStr(1000 + id % 9000) + QStringLiteral(" ВХ"))
                    .EscapedText();
    o.record = FullRecordBuilder()
                   .Position(42.6 + (id % 100) * 0.001, 23.3 + (id % 77) * 0.001)
                   .Speed(id % 90)
                   .Text()
                   .replace(u'\t', u';');
    return o;
}

// One row of the objects reply, without its line end.
inline QString BenchObjectRow(int id)
{
    const QString n = IntToStr(id);
    const QString uid = QStringLiteral("35848008") + IntToStr(1000000 + id);
    const ObjectTexts texts = BenchObjectTexts(id);
    const QStringList values = {
        n, uid, QStringLiteral("359888") + n, QStringLiteral("3"), QStringLiteral("Хладилен камион ") + n,
        QStringLiteral("СА ") + IntToStr(1000 + id % 9000) + QStringLiteral(" ВХ"), QStringLiteral("YES"),
        QString(), QString(), QStringLiteral("YES"), QString(), QString(), QStringLiteral("YES"),
        QStringLiteral("2015-07-02 10:20:30"), QStringLiteral("1"), QStringLiteral("12"),
        QStringLiteral("Иван Петров"), QStringLiteral("42.652"), QStringLiteral("23.326"), QStringLiteral("180"),
        QStringLiteral("64"), QStringLiteral("2015-07-02 08:00:00"), texts.profile, texts.record,
        QStringLiteral("1|Температура|3|1"), QString(), QStringLiteral("55.5"), QStringLiteral("12345.6"),
        QStringLiteral("4.5"), QStringLiteral("-18.5"), QStringLiteral("456789.1"), QStringLiteral("3456.5"),
        QStringLiteral("1A2B3C"), QStringLiteral("Петър Иванов"), QStringLiteral("+359888123456"),
        QStringLiteral("4.5"), QStringLiteral("-18.0"), QString(), QString(), QStringLiteral("0"),
        QStringLiteral("3600"), QStringLiteral("1200"), QStringLiteral("0"),
    };
    return values.join(u'\t');
}

// The reply of objects 1 to `count`, one line each.
inline QString BenchObjectsReply(int count)
{
    QStringList rows;
    rows.reserve(count);
    for (int id = 1; id <= count; ++id)
        rows << BenchObjectRow(id);
    return rows.join(QStringLiteral("\n")) + u'\n';
}
