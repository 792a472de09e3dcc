// Report properties on the server: a main administrator saves a report's
// printing properties for its account, and every administrator of the account
// gets them back as the client's table of report properties, on either store.

#include "tests/server/ServerTestData.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString kPropertyFields = QStringLiteral("id,report_name,report_properties");
constexpr std::int64_t kMain = 2;

class ReportPropertiesTest : public TEachStoreTest {
protected:
    void SetUp() override
    {
        TEachStoreTest::SetUp();
        if (IsSkipped())
            return;
        TAdminAccount main = TestAdmin(2, QStringLiteral("main"), QStringLiteral("pw"), kAdminTypeMain);
        TAdminAccount viewer = TestAdmin(3, QStringLiteral("viewer"), QStringLiteral("pw"));
        ASSERT_TRUE(store_->SaveAdmin(main));
        ASSERT_TRUE(store_->SaveAdmin(viewer));
        // One account: the viewer sees one of the main administrator's objects.
        store_->SaveObject(TestObject(11, QStringLiteral("a")));
        store_->SaveObject(TestObject(12, QStringLiteral("b")));
        store_->SetAdminObjects(kMain, {11, 12});
        store_->SetAdminObjects(3, {12});
        stores_ = std::make_unique<TStorePool>([this] { return db_->Open(TStoreOpening::Existing); });
        handler_ = std::make_unique<TRequestHandler>(*stores_, credentials_);
    }

    // The reply to a scrambled request of the administrator, as the client sends it.
    QString Ask(const QString& username, const QString& params)
    {
        const THttpReply reply = handler_->Handle(ClientPost(params, username, QStringLiteral("pw")));
        EXPECT_EQ(reply.status, 200);
        return QString::fromUtf8(WholeBody(reply));
    }

    std::unique_ptr<TStorePool> stores_;
    TCredentialCache credentials_;
    std::unique_ptr<TRequestHandler> handler_;
};

INSTANTIATE_TEST_SUITE_P(Stores, ReportPropertiesTest, testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres),
                         StoreKindName);

}  // namespace

// A name saved again keeps its row and id; every text comes back exactly,
// whatever characters it holds.
TEST_P(ReportPropertiesTest, PropertiesAreKeptByReportNameAndComeBackExactly)
{
    const QString awkward = QStringLiteral("10|10|15|15|Шрифт 🚚 \\ #0x9 'x' \"y\"\t\r\n|1|1|1|1|1|1|");
    store_->SaveReportProperties(kMain, QStringLiteral("Trip"), QStringLiteral("1|2|3|4|Verdana|0|1|1|1|0|0|"));
    store_->SaveReportProperties(kMain, QStringLiteral("Отчет за пътуване"), awkward);
    store_->SaveReportProperties(kMain, QStringLiteral("Empty"), QString());
    store_->SaveReportProperties(kMain, QStringLiteral("Trip"), QStringLiteral("10|10|15|15||1|0|0|0|0|0|"));

    const TStoreTable table = store_->ReportProperties(kMain);
    EXPECT_EQ(table.columns, (QStringList{"id", "report_name", "report_properties"}));
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows[0], (QStringList{"1", "Trip", "10|10|15|15||1|0|0|0|0|0|"}));
    EXPECT_EQ(table.rows[1], (QStringList{"2", QStringLiteral("Отчет за пътуване"), awkward}));
    EXPECT_EQ(table.rows[2], (QStringList{"3", "Empty", ""}));
}

// The client's save: both values percent-encoded over Windows-1251 bytes in
// the scrambled query, answered "Done."; the load of any administrator of the
// account then gets the row in the reply-table form the client's data module
// reads.
TEST_P(ReportPropertiesTest, AMainAdministratorsSaveIsAnsweredDoneAndListedToItsAccount)
{
    EXPECT_EQ(Ask(QStringLiteral("main"),
                  QStringLiteral("action=ab_save_report_properties&report_name=%CE%F2%F7%E5%F2"
                                 "&report_properties=10%7C10%7C15%7C15%7CArial%7C1%7C0%7C0%7C0%7C0%7C0%7C")),
              QStringLiteral("Done."));
    EXPECT_EQ(Ask(QStringLiteral("main"),
                  QStringLiteral("action=ab_save_report_properties&report_name=%CE%F2%F7%E5%F2"
                                 "&report_properties=10%7C10%7C15.5%7C15%7C%D8%F0%E8%F4%F2%20%B9%201%7C0%7C1"
                                 "%7C1%7C1%7C0%7C0%7C")),
              QStringLiteral("Done."));
    EXPECT_EQ(Ask(QStringLiteral("main"), QStringLiteral("action=ab_save_report_properties&report_name=Trip"
                                                         "&report_properties=")),
              QStringLiteral("Done."));

    const QString expected = QStringLiteral("1\tОтчет\t10|10|15.5|15|Шрифт № 1|0|1|1|1|0|0|\n"
                                            "2\tTrip\t\n");
    EXPECT_EQ(Ask(QStringLiteral("viewer"), QStringLiteral("action=ab_get_report_properties&fields=") + kPropertyFields),
              expected);
    EXPECT_EQ(Ask(QStringLiteral("main"), QStringLiteral("action=ab_get_report_properties&fields=") + kPropertyFields),
              expected);
    // The columns come in the order the client asks for them.
    EXPECT_EQ(Ask(QStringLiteral("viewer"),
                  QStringLiteral("action=ab_get_report_properties&fields=report_name,\"\",id")),
              QStringLiteral("Отчет\t\t1\nTrip\t\t2\n"));
}

// A refused save stores nothing and is answered with a text the client never
// takes for "Done." or a table.
TEST_P(ReportPropertiesTest, SavesThatAreRefusedStoreNothing)
{
    const struct {
        const char* name;
        QString username;
        QString params;
    } cases[] = {
        {"an administrator of another type", QStringLiteral("viewer"),
         QStringLiteral("report_name=Trip&report_properties=1%7C")},
        {"no report name", QStringLiteral("main"), QStringLiteral("report_properties=1%7C")},
        {"an empty report name", QStringLiteral("main"), QStringLiteral("report_name=&report_properties=1%7C")},
        {"no properties", QStringLiteral("main"), QStringLiteral("report_name=Trip")},
        {"a NUL in the properties", QStringLiteral("main"), QStringLiteral("report_name=Trip&report_properties=a%00b")},
        {"a NUL in the name", QStringLiteral("main"), QStringLiteral("report_name=T%00&report_properties=1%7C")},
        {"a name one character too long", QStringLiteral("main"),
         QStringLiteral("report_name=") + QString(kMostReportNameLength + 1, u'n') +
             QStringLiteral("&report_properties=1%7C")},
        {"properties one character too long", QStringLiteral("main"),
         QStringLiteral("report_name=Trip&report_properties=") + QString(kMostReportPropertiesLength + 1, u'1')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reply = Ask(c.username, QStringLiteral("action=ab_save_report_properties&") + c.params);
        EXPECT_TRUE(reply.startsWith(QStringLiteral("Refused: "))) << reply.toStdString();
        EXPECT_FALSE(reply.contains(QStringLiteral("Done.")));
        EXPECT_FALSE(reply.contains(u'\t'));
    }
    EXPECT_TRUE(store_->ReportProperties(kMain).rows.isEmpty());
    EXPECT_EQ(Ask(QStringLiteral("viewer"), QStringLiteral("action=ab_get_report_properties&fields=") + kPropertyFields),
              QString());
}

// The longest name and properties kept are kept whole.
TEST_P(ReportPropertiesTest, TheLongestNameAndPropertiesAreKept)
{
    const QString name(kMostReportNameLength, u'Ж');
    const QString properties(kMostReportPropertiesLength, u'9');
    EXPECT_EQ(Ask(QStringLiteral("main"), QStringLiteral("action=ab_save_report_properties&report_name=") +
                                              QStringLiteral("%C6").repeated(kMostReportNameLength) +
                                              QStringLiteral("&report_properties=") + properties),
              QStringLiteral("Done."));
    EXPECT_EQ(store_->ReportProperties(kMain).rows, (QList<QStringList>{{"1", name, properties}}));
}

// Properties an earlier server kept for every administrator stay listed to
// everyone, until an account keeps its own under that name; a new one takes
// an id after theirs.
TEST_P(ReportPropertiesTest, PropertiesKeptForEveryoneBeforeStayListedUntilAnAccountKeepsItsOwn)
{
    const char* earlier = "INSERT INTO report_properties(id, report_name, report_properties) "
                          "VALUES (4, 'Trip', 'earlier|'), (5, 'Route', 'route|')";
    if (GetParam() == TStoreKind::Sqlite) {
        TSqliteDb raw(db_->Database(), false);
        raw.Exec(earlier);
    } else {
        TPgConnection raw(db_->Database());
        raw.Exec(earlier);
    }
    const QString load = QStringLiteral("action=ab_get_report_properties&fields=") + kPropertyFields;
    EXPECT_EQ(Ask(QStringLiteral("viewer"), load), QStringLiteral("4\tTrip\tearlier|\n5\tRoute\troute|\n"));
    EXPECT_EQ(Ask(QStringLiteral("main"), QStringLiteral("action=ab_save_report_properties&report_name=Trip"
                                                         "&report_properties=mine%7C")),
              QStringLiteral("Done."));
    EXPECT_EQ(Ask(QStringLiteral("viewer"), load), QStringLiteral("5\tRoute\troute|\n6\tTrip\tmine|\n"));
}
