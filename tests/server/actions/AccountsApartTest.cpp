// Accounts kept apart on one server: what an administrator moves, lists and
// saves stays inside its own account, and a limited administrator is refused
// the commands its menus hide; on either store.

#include "tests/server/ServerTestData.h"
#include "tests/server/actions/ActionsTestData.h"
#include "server/seed/DemoSeed.h"
#include "server/actions/MonitoringActions.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The other account's objects and category.
constexpr std::int64_t kForeignTracker = 5001;
constexpr std::int64_t kForeignVan = 5002;
constexpr std::int64_t kForeignCategory = 900;
constexpr std::int64_t kMissingCategory = 4242;

bool IsRefusal(const QString& reply)
{
    return reply.startsWith(QLatin1String("Refused: ")) && !reply.contains(u'\t') &&
           !reply.contains(QLatin1String("Done"));
}

// Two accounts: the demo account (its main administrator "demo", a clerk
// who sees two of its objects, a limited main administrator "lim") and
// another one ("other" and its clerk); besides them the service's own
// administrator who sees every object, and a main administrator without
// objects.
class AccountsApartTest : public testing::TestWithParam<TStoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == TStoreKind::Postgres && TestPgUri().isEmpty())
            GTEST_SKIP() << kNoTestPgText;
        db_ = std::make_unique<TTestStoreDatabase>(GetParam());
        ASSERT_TRUE(db_->SeedDemo(kSeededAt));
        auto store = db_->Open();
        QList<std::int64_t> fleet;
        for (const TDemoVehicle& v : DemoFleet())
            fleet.append(v.id);

        TTrackedObject tracker = TestObject(kForeignTracker, QStringLiteral("Чужд тракер"), kForeignCategory);
        tracker.mainType = kMainTypeVt310;
        store->SaveObject(tracker);
        store->SaveObject(TestObject(kForeignVan, QStringLiteral("Чужд бус"), kForeignCategory));
        ASSERT_TRUE(store->SaveCategory({kForeignCategory, 0, QStringLiteral("Чужда"), 0, {},
                                         IntToStr(kForeignTracker) + u',' + IntToStr(kForeignVan)}));
        ASSERT_TRUE(store->SaveCategory({kEmptyCategory, 0, QStringLiteral("Празна"), 0, {}, {}}));

        const auto add = [&](std::int64_t id, const char* name, int type, std::uint32_t rights, bool limited,
                             const QList<std::int64_t>& objects) {
            TAdminAccount a = TestAdmin(id, QString::fromLatin1(name), QStringLiteral("pw"), type);
            a.rights = rights;
            a.limited = limited;
            a.limitedText = QStringLiteral("Ограничен достъп");
            ASSERT_TRUE(store->SaveAdmin(a));
            store->SetAdminObjects(id, objects);
        };
        add(20, "clerk", 4, AdminRight::EditUserView, false, {1001, 1002});
        add(21, "lim", kAdminTypeMain, AdminRight::GprsManipulate | AdminRight::SendSms, true, fleet);
        add(9, "other", kAdminTypeMain, 0, false, {kForeignTracker, kForeignVan});
        add(10, "otherclerk", 4, 0, false, {kForeignTracker});
        add(30, "service", kAdminTypeMain, 0, false, fleet + QList<std::int64_t>{kForeignTracker, kForeignVan});
        add(40, "lonely", kAdminTypeMain, 0, false, {});

        stores_ = std::make_unique<TStorePool>([this] { return db_->Open(TStoreOpening::Existing); });
        THandlerSettings settings;
        settings.dummyIterations = kTestIterations;
        handler_ = std::make_unique<TRequestHandler>(*stores_, credentials_, nullptr, nullptr, settings);
    }

    QString As(const QString& user, const QString& action, const QString& params = QString())
    {
        const QString password = user == kDemoUsername ? kDemoPassword : QStringLiteral("pw");
        const THttpReply reply = handler_->Handle(ClientPost(QStringLiteral("action=") + action + params, user, password));
        EXPECT_EQ(reply.status, 200);
        return QString::fromUtf8(WholeBody(reply));
    }

    // Every category's order and every object's category.
    QString Placement()
    {
        auto store = db_->Open();
        QString text;
        for (std::int64_t category : {kForeignCategory, kEmptyCategory})
            text += store->FindCategory(category)->usersOrder + u';';
        for (const TCategory& c : DemoCategories())
            text += store->FindCategory(c.id)->usersOrder + u';';
        for (std::int64_t object : {std::int64_t{1001}, kForeignTracker})
            text += IntToStr(store->VisibleObject(30, object)->categoryId) + u';';
        return text;
    }

    std::unique_ptr<TTestStoreDatabase> db_;
    std::unique_ptr<TStorePool> stores_;
    TCredentialCache credentials_;
    std::unique_ptr<TRequestHandler> handler_;
};

INSTANTIATE_TEST_SUITE_P(Stores, AccountsApartTest, testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres),
                         StoreKindName);

QString MoveParams(std::int64_t object, std::int64_t category)
{
    return QStringLiteral("&id=") + IntToStr(object) + QStringLiteral("&category=") + IntToStr(category);
}

}  // namespace

// An object moves only into a category of its administrator's account (one
// listed to it); another account's category, or one holding no account's
// objects, is refused as one that does not exist, so its id tells nothing,
// and nothing changes.
TEST_P(AccountsApartTest, ObjectsMoveOnlyIntoTheirAccountsCategories)
{
    const QString move = QStringLiteral("ab_move_user_in_category");
    const QString missing = As(kDemoUsername, move, MoveParams(1001, kMissingCategory));
    ASSERT_TRUE(IsRefusal(missing)) << missing.toStdString();
    const auto sameAsMissing = [&](const QString& reply, std::int64_t category) {
        return QString(reply).replace(IntToStr(category), QStringLiteral("<id>")) ==
               QString(missing).replace(IntToStr(kMissingCategory), QStringLiteral("<id>"));
    };

    struct Case {
        const char* what;
        const char* user;
        std::int64_t object;
        std::int64_t category;
    };
    const std::int64_t demoCategory = db_->Open()->VisibleObject(kDemoAdminId, 1002)->categoryId;
    ASSERT_NE(demoCategory, 0);
    const Case refused[] = {
        {"the main administrator into another account's category", "demo", 1001, kForeignCategory},
        {"the other account into the demo account's category", "other", kForeignTracker, demoCategory},
        {"a clerk into another account's category", "clerk", 1002, kForeignCategory},
        {"into a category holding no account's objects", "demo", 1001, kEmptyCategory},
    };
    const QString before = Placement();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const QString reply = As(QString::fromLatin1(c.user), move, MoveParams(c.object, c.category));
        EXPECT_TRUE(sameAsMissing(reply, c.category)) << reply.toStdString() << " / " << missing.toStdString();
    }
    EXPECT_EQ(Placement(), before);

    // Inside each account moves are done.
    EXPECT_EQ(As(kDemoUsername, move, MoveParams(1001, demoCategory)), kDone);
    EXPECT_EQ(As(QStringLiteral("other"), move, MoveParams(kForeignVan, 0)), kDone);
    EXPECT_EQ(As(QStringLiteral("other"), move, MoveParams(kForeignVan, kForeignCategory)), kDone);
    EXPECT_EQ(db_->Open()->FindCategory(kForeignCategory)->usersOrder,
              IntToStr(kForeignTracker) + u',' + IntToStr(kForeignVan));
}

// A main administrator lists the online administrators of its own account
// (those who see only objects it sees), anyone else only itself.
TEST_P(AccountsApartTest, OnlineAdministratorsAreListedOnlyWithinTheirAccount)
{
    const QStringList everyone{"demo", "clerk", "lim", "other", "otherclerk", "service", "lonely"};
    for (const QString& user : everyone)
        ASSERT_TRUE(As(user, QStringLiteral("login")).contains(QStringLiteral("\tSuccess\t")));
    const struct {
        const char* viewer;
        QStringList listed;
    } cases[] = {
        {"demo", {"clerk", "demo", "lim"}},
        {"lim", {"clerk", "demo", "lim"}},
        {"clerk", {"clerk"}},
        {"other", {"other", "otherclerk"}},
        {"otherclerk", {"otherclerk"}},
        {"service", {"clerk", "demo", "lim", "other", "otherclerk", "service"}},
        {"lonely", {"lonely"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewer);
        QStringList listed;
        for (const QString& line :
             As(QString::fromLatin1(c.viewer), QStringLiteral("am_get_online_admins")).split(u'\n', Qt::SkipEmptyParts))
            listed.append(line.section(u'\t', 1, 1));
        listed.sort();
        EXPECT_EQ(listed, c.listed);
    }
}

// Report properties saved by a main administrator are its account's: another
// account's save neither replaces them nor is listed to it.
TEST_P(AccountsApartTest, ReportPropertiesAreKeptPerAccount)
{
    const QString save = QStringLiteral("ab_save_report_properties");
    const QString load = QStringLiteral("ab_get_report_properties");
    const QString fields = QStringLiteral("&fields=report_name,report_properties");
    EXPECT_EQ(As(kDemoUsername, save, QStringLiteral("&report_name=Trip&report_properties=1%7C")), kDone);
    EXPECT_EQ(As(QStringLiteral("other"), save, QStringLiteral("&report_name=Trip&report_properties=2%7C")), kDone);
    const struct {
        const char* viewer;
        QString listed;
    } before[] = {
        {"demo", QStringLiteral("Trip\t1|\n")},  {"clerk", QStringLiteral("Trip\t1|\n")},
        {"lim", QStringLiteral("Trip\t1|\n")},   {"other", QStringLiteral("Trip\t2|\n")},
        {"otherclerk", QStringLiteral("Trip\t2|\n")}, {"lonely", QString()},
    };
    for (const auto& c : before) {
        SCOPED_TRACE(c.viewer);
        EXPECT_EQ(As(QString::fromLatin1(c.viewer), load, fields), c.listed);
    }
    // The service's own save is its own; each account keeps the nearest.
    EXPECT_EQ(As(QStringLiteral("service"), save, QStringLiteral("&report_name=Trip&report_properties=3%7C")), kDone);
    EXPECT_EQ(As(QStringLiteral("service"), load, fields), QStringLiteral("Trip\t3|\n"));
    EXPECT_EQ(As(QStringLiteral("clerk"), load, fields), QStringLiteral("Trip\t1|\n"));
    EXPECT_EQ(As(QStringLiteral("otherclerk"), load, fields), QStringLiteral("Trip\t2|\n"));
}

// A limited administrator's menus hide the tracker commands: the server
// refuses them too, and queues or changes nothing; its other writes are done.
TEST_P(AccountsApartTest, ALimitedAdministratorIsRefusedTheTrackerCommands)
{
    const QString vt = IntToStr(kDemoVt310Id);
    const struct {
        const char* action;
        QString params;
    } refused[] = {
        {"vt_gprs_command", QStringLiteral("&id=") + vt + QStringLiteral("&cmd=gps_reset")},
        {"vt_update_gprs_profile", QStringLiteral("&id=") + vt + QStringLiteral("&field=gprs_time&value=9&cmd=")},
        {"send_sms_to_user", QStringLiteral("&vt310=yes&id=") + vt + QStringLiteral("&sms=gprson")},
    };
    auto store = db_->Open();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.action);
        const qsizetype queued = store->QueuedCommands(kDemoVt310Id).size();
        const TTrackerProfile profile = store->StoredTrackerProfile(kDemoVt310Id).value_or(TTrackerProfile());
        const QString reply = As(QStringLiteral("lim"), QString::fromLatin1(c.action), c.params);
        EXPECT_TRUE(IsRefusal(reply)) << reply.toStdString();
        EXPECT_TRUE(reply.contains(QLatin1String("may not"))) << reply.toStdString();
        EXPECT_EQ(store->QueuedCommands(kDemoVt310Id).size(), queued);
        EXPECT_EQ(store->StoredTrackerProfile(kDemoVt310Id).value_or(TTrackerProfile()), profile);
        // The same command is done for the account's main administrator, who is not limited.
        EXPECT_EQ(As(kDemoUsername, QString::fromLatin1(c.action), c.params), kDone);
    }
    EXPECT_EQ(As(QStringLiteral("lim"), QStringLiteral("abf_save_users_fields"),
                 QStringLiteral("&user_id=1001&doctype=1&note=x")),
              kDone);
    EXPECT_EQ(As(QStringLiteral("lim"), QStringLiteral("ab_move_user_in_category"), MoveParams(1001, 0)), kDone);
}
