#include "core/cipher/RequestCodec.h"

#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QString Unscrambled(const QString& code)
{
    TUnscrambledQuery q;
    QString error;
    EXPECT_TRUE(UnscrambleRequestQuery(code, q, &error)) << error.toStdString();
    return q.Text();
}

TEST(RequestCodec, WorkedExamplesScrambleAndReadBack)
{
    struct Case {
        QString query;
        QString code;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), QStringLiteral("RXRKRI")},
        {QStringLiteral("a=b&c=d"), QStringLiteral("RX|RK*RI|R4")},
        {QStringLiteral("б"), QStringLiteral("4IX")},
        {QString(), QString()},
        {QStringLiteral("&="), QStringLiteral("*|")},
        {QStringLiteral("\t"), QStringLiteral("0Y")},
        {QStringLiteral("~"), QStringLiteral("7P")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(ScrambleRequestQuery(c.query), c.code);
        EXPECT_EQ(Unscrambled(c.code), c.query);
    }
}

TEST(RequestCodec, EveryAsciiCharacterAndTabSurviveTheRoundTrip)
{
    QString all;
    for (char16_t u = 0; u < 0x80; ++u) {
        const QString one(QChar{u});
        SCOPED_TRACE(static_cast<int>(u));
        EXPECT_EQ(Unscrambled(ScrambleRequestQuery(one)), one);
        EXPECT_EQ(Unscrambled(ScrambleRequestQuery(QStringLiteral("k=x") + one + QStringLiteral("y&z"))),
                  QStringLiteral("k=x") + one + QStringLiteral("y&z"));
        all.append(QChar{u});
    }
    EXPECT_EQ(Unscrambled(ScrambleRequestQuery(all)), all);

    const QString query = QStringLiteral(
        "text_only=yes&action=ab_get_gprs_and_pb_sources&user_id=1001&dt=2026-12-09 18:00:00\t"
        "2026-12-12 16:40:00&username=demo&password=p@ss=w&rd&user_agent=HALVETORN1&lang=bg"
        "&avoid_cache=12.12.2026%2016%3A20%3A00");
    EXPECT_EQ(Unscrambled(ScrambleRequestQuery(query)), query);
}

TEST(RequestCodec, CodesWithForeignCharactersOrUncuttableRunsAreRefused)
{
    const QString codes[] = {
        QStringLiteral("R1"),      // "1" is always written as "X"
        QStringLiteral("RA"),      // so is "A"
        QStringLiteral("rx"),      // the scrambler writes upper case only
        QStringLiteral("RX RK"),
        QStringLiteral("RX=RK"),   // "=" travels as "|"
        QStringLiteral("R"),       // one digit is no unit
        QStringLiteral("RX|0"),
        QStringLiteral("00X"),     // a three-digit unit never starts with 0
    };
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        TUnscrambledQuery q;
        QString error;
        EXPECT_FALSE(UnscrambleRequestQuery(code, q, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(q.runs.isEmpty());
    }
}

TEST(RequestCodec, RunsReadAsPairsFirstThenCyrillicThenOtherUnits)
{
    // "43441": "д" + "A" or "C" + "с".
    EXPECT_EQ(ReadHexRun(QStringLiteral("43441")),
              (QStringList{QStringLiteral("дA"), QStringLiteral("Cс")}));
    // An even run keeps its pairs reading first even when it is no text:
    // "Иван" is 418 432 430 43D.
    const QStringList ivan = ReadHexRun(QStringLiteral("41843243043D"));
    ASSERT_GE(ivan.size(), 2);
    EXPECT_EQ(ivan.first(), QString::fromUtf16(u"\x41\x84\x32\x43\x04\x3D"));
    EXPECT_TRUE(ivan.contains(QStringLiteral("Иван")));
    EXPECT_LT(ivan.indexOf(QStringLiteral("Иван")), 3);
    // Other scripts come after every Cyrillic reading, and not at all when
    // only Cyrillic is asked for: 0x3B1 is the Greek "α".
    EXPECT_EQ(ReadHexRun(QStringLiteral("3B1")), QStringList{QStringLiteral("α")});
    EXPECT_TRUE(ReadHexRun(QStringLiteral("3B1"), kMaxRunReadings, TRunUnits::Cyrillic).isEmpty());
    EXPECT_EQ(ReadHexRun(QStringLiteral("43441"), kMaxRunReadings, TRunUnits::Cyrillic),
              (QStringList{QStringLiteral("дA"), QStringLiteral("Cс")}));
    // A unit above 0xFFF takes four digits: "€" is 20AC.
    EXPECT_TRUE(ReadHexRun(QStringLiteral("20AC41")).contains(QStringLiteral("€A")));
    EXPECT_EQ(ReadHexRun(QString()), QStringList{QString()});
    EXPECT_TRUE(ReadHexRun(QStringLiteral("4G")).isEmpty());
}

TEST(RequestCodec, ReadingsStayBoundedForLongAndHostileRuns)
{
    // Every cut of a long run of "4"s reads as some text; the count is capped.
    const QString fours(120, u'4');
    EXPECT_EQ(ReadHexRun(fours).size(), kMaxRunReadings);
    EXPECT_EQ(ReadHexRun(fours, 3).size(), 3);
    // Too long to search: an even run reads as pairs alone, an odd one not at all.
    EXPECT_EQ(ReadHexRun(QString(6000, u'4')).size(), 1);
    EXPECT_TRUE(ReadHexRun(QString(6001, u'4')).isEmpty());
    TUnscrambledQuery q;
    EXPECT_FALSE(UnscrambleRequestQuery(QString(6001, u'4'), q));
}

}  // namespace
