#include "server/actions/RequestQuery.h"

#include "tests/server/ServerTestData.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TRequestQuery Scrambled(const QString& query)
{
    TRequestQuery q;
    QString error;
    EXPECT_TRUE(ReadRequestQuery(QStringLiteral("m:") + ScrambleRequestQuery(query), q, &error))
        << error.toStdString();
    EXPECT_TRUE(q.scrambled);
    return q;
}

TEST(RequestQuery, PasswordRunsFromTheFirstPasswordKeyToTheLastUserAgentKey)
{
    const QString passwords[] = {
        QStringLiteral("demo"),
        QStringLiteral("a&b=c"),
        QStringLiteral("x&password=y"),
        QStringLiteral("p&user_agent=q"),
        QStringLiteral("=&"),
        QString(),
    };
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        const TRequestQuery q = Scrambled(QStringLiteral("action=login&text_only=yes&text_ony=yes"
                                                         "&username=demo&password=") +
                                          password + kClientTail);
        EXPECT_TRUE(q.hasCredentials);
        EXPECT_EQ(q.username, QStringLiteral("demo"));
        EXPECT_EQ(q.password, password);
        EXPECT_EQ(q.params.value(QStringLiteral("action")), QStringLiteral("login"));
        EXPECT_EQ(q.params.value(QStringLiteral("user_agent")), QStringLiteral("HALVETORN1"));
        EXPECT_EQ(q.params.value(QStringLiteral("app_ver")), QStringLiteral("6.98/150527-KD4"));
        EXPECT_FALSE(q.params.contains(QStringLiteral("password")));
        EXPECT_FALSE(q.params.contains(QStringLiteral("username")));
    }
}

TEST(RequestQuery, RepeatedKeysKeepTheirFirstValueAndValuesKeepFurtherEquals)
{
    const TRequestQuery q = Scrambled(
        QStringLiteral("text_only=yes&action=ab_get_users&orderby=model&fields=id,\"\",model"
                       "&where=a=b&flag&username=demo&password=x") +
        kClientTail.left(kClientTail.indexOf(QStringLiteral("&text_only"))) +
        QStringLiteral("&text_only=no&action=other"));
    EXPECT_EQ(q.params.value(QStringLiteral("text_only")), QStringLiteral("yes"));
    EXPECT_EQ(q.params.value(QStringLiteral("action")), QStringLiteral("ab_get_users"));
    EXPECT_EQ(q.params.value(QStringLiteral("fields")), QStringLiteral("id,\"\",model"));
    EXPECT_EQ(q.params.value(QStringLiteral("where")), QStringLiteral("a=b"));
    EXPECT_TRUE(q.params.contains(QStringLiteral("flag")));
}

TEST(RequestQuery, TheProbeCarriesNoActionAndEmptyCredentials)
{
    const TRequestQuery q = Scrambled(QStringLiteral("username=&password=") + kClientTail);
    EXPECT_FALSE(q.params.contains(QStringLiteral("action")));
    EXPECT_TRUE(q.hasCredentials);
    EXPECT_TRUE(q.username.isEmpty());
    EXPECT_TRUE(q.password.isEmpty());
}

TEST(RequestQuery, PlainQueriesArePercentDecoded)
{
    TRequestQuery q;
    ASSERT_TRUE(ReadRequestQuery(
        QStringLiteral("action=ab_functions_shell&username=%D0%B8%D0%B2%D0%B0%D0%BD&password=a%26b"), q));
    EXPECT_FALSE(q.scrambled);
    EXPECT_EQ(q.params.value(QStringLiteral("action")), QStringLiteral("ab_functions_shell"));
    EXPECT_EQ(q.username, QStringLiteral("иван"));
    EXPECT_EQ(q.password, QStringLiteral("a&b"));
}

TEST(RequestQuery, UndecodableCodesAreRefused)
{
    TRequestQuery q;
    QString error;
    EXPECT_FALSE(ReadRequestQuery(QStringLiteral("m:RX1"), q, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RequestQuery, CyrillicCredentialsAreFoundAmongTheOtherReadings)
{
    // Both runs have an even number of digits, so they first read as pairs.
    const TRequestQuery q = Scrambled(QStringLiteral("action=login&username=Иван&password=парола") +
                                      kClientTail);
    EXPECT_NE(q.username, QStringLiteral("Иван"));
    const auto readings = CredentialReadings(q, 64);
    ASSERT_FALSE(readings.isEmpty());
    EXPECT_EQ(readings.first(), qMakePair(q.username, q.password));
    EXPECT_TRUE(readings.contains(qMakePair(QStringLiteral("Иван"), QStringLiteral("парола"))));
    EXPECT_LE(readings.size(), 64);
    // Only the texts a user types: the Cyrillic name and one that reads partly Latin.
    EXPECT_EQ(readings.mid(1), (QList<QPair<QString, QString>>{{QStringLiteral("Иван"), QStringLiteral("парола")},
                                                               {QStringLiteral("ИC$0н"), QStringLiteral("парола")}}));
    // Values with many readings give no more than asked for.
    const TRequestQuery many = Scrambled(QStringLiteral("action=login&username=DDDD&password=DDDD") + kClientTail);
    EXPECT_EQ(CredentialReadings(many, 64).size(), 16);
    EXPECT_EQ(CredentialReadings(many, 5).size(), 5);

    // An ASCII pair has no other reading.
    const TRequestQuery plain = Scrambled(QStringLiteral("action=login&username=demo&password=demx") +
                                          kClientTail);
    EXPECT_EQ(CredentialReadings(plain, 64).size(), 1);
}

TEST(RequestQuery, OnlyPasswordsWhoseDigitsReadAsAnotherTypedTextHaveOtherReadings)
{
    struct Case {
        const char* password;
        QStringList others;  // the readings after the likeliest
    };
    const Case cases[] = {
        {"demo", {}},
        {"Admin1234", {}},
        {"P@ssw0rd!", {}},
        // The likeliest reading holds control characters; one typed text fits.
        {"парола", {QStringLiteral("парола")}},
        // Latin and Cyrillic letters sent alike.
        {"DDDD", {QStringLiteral("ффD"), QStringLiteral("фDф"), QStringLiteral("Dфф")}},
        {"вв", {QStringLiteral("вв")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        const TRequestQuery q = Scrambled(QStringLiteral("action=login&username=demo&password=") +
                                          QString::fromUtf8(c.password) + kClientTail);
        QStringList others;
        for (const auto& [username, password] : CredentialReadings(q, 64).mid(1)) {
            EXPECT_EQ(username, QStringLiteral("demo"));
            others.append(password);
        }
        EXPECT_EQ(others, c.others);
    }
    // A plain query is never read another way.
    TRequestQuery plain;
    ASSERT_TRUE(ReadRequestQuery(QStringLiteral("action=login&username=demo&password=%D0%B2%D0%B2"), plain));
    EXPECT_EQ(CredentialReadings(plain, 64).size(), 1);
}

}  // namespace

// The client's values in a scrambled query are percent-encoded Windows-1251
// bytes: they read back as the text the client encoded, and a stray "%" or a
// letter sent unencoded is kept.
TEST(RequestQuery, ClientValuesReadBackFromWindows1251PercentEscapes)
{
    const struct {
        const char* name;
        QString sent;
        QString read;
    } cases[] = {
        {"Cyrillic bytes", QStringLiteral("%CE%F2%F7%E5%F2"), QStringLiteral("Отчет")},
        {"separators the client escapes", QStringLiteral("10%7C10%7C%20a%26b%3Dc%2B"), QStringLiteral("10|10| a&b=c+")},
        {"lower-case hex digits", QStringLiteral("%7c%ce"), QStringLiteral("|О")},
        {"plus stays plus", QStringLiteral("a+b"), QStringLiteral("a+b")},
        {"percent at the end", QStringLiteral("100%"), QStringLiteral("100%")},
        {"percent with one digit left", QStringLiteral("x%4"), QStringLiteral("x%4")},
        {"percent before a non-digit", QStringLiteral("%G1%"), QStringLiteral("%G1%")},
        {"letters sent unencoded", QStringLiteral("Ж%C6ж"), QStringLiteral("ЖЖж")},
        {"byte the code page leaves undefined", QStringLiteral("%98"), QString(QChar(0x98))},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodePercentCp1251(c.sent), c.read);
    }
}
