// The start-up loads through the real request layer: against our own server
// with its demo data (objects and categories with their offline copies, the
// objects cache and the online administrators), and against a server that
// answers garbage.

#include "app/data/uDataUnit.h"

#include "app/data/uOfflineData.h"
#include "app/net/ZelkNetLib.h"
#include "app/state/AppState.h"
#include "core/cipher/EZCrypt.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(DataModuleServerTest, TheDemoAccountLoadsAndEveryObjectIsCached)
{
    DemoServer server;
    ASSERT_TRUE(server.Start());

    // No dialog may show: one would end the run instead of waiting for a click.
    ScopedDialogRules rules{QByteArray()};
    ScopedProcessState state;
    RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"),
                                  QStringLiteral("bg")};
    // Requests go over plain http to the local demo server's port.
    ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
    MainState.offline = false;
    // The offline copies are named after the scrambled user name, with ".usrs" for objects and
    // ".grps" for categories.
    MainState.crusername = ScrambleToCode(RequestContext.LoginRecord.username);
    const QStringList expectedCopies{MainState.crusername + QStringLiteral(".usrs"),
                                     MainState.crusername + QStringLiteral(".grps")};

    ScratchFolder offline;
    // The folder path ends in a slash, as the copy names are appended to it.
    Process.OfflineFolder = offline.Path() + u'/';

    TDM dm;
    // An abort of the load fails the test instead of ending the test process.
    dm.ExitProcess = [](int code) { FAIL() << "the load was aborted with " << code; };
    // The load results are kept and asserted only after the copies are checked, so a missing copy
    // is reported even when a load fails.
    const bool users = dm.GetAvailableUsers();
    const bool categories = dm.GetAvailableCategory();
    dm.doCreateUserCache();
    dm.GetOnlineAdmins();
    // The copies were written, enciphered, for this server and user.
    QString usersCopy;
    QString categoriesCopy;
    EXPECT_TRUE(LoadOfflineData(expectedCopies[0], usersCopy));
    EXPECT_TRUE(LoadOfflineData(expectedCopies[1], categoriesCopy));
    ASSERT_TRUE(users);
    ASSERT_TRUE(categories);
    // Each copy holds one CR-ended line per loaded record.
    EXPECT_EQ(usersCopy.split(u'\r', Qt::SkipEmptyParts).size(), dm.dbUsers->RecordCount());
    EXPECT_EQ(categoriesCopy.split(u'\r', Qt::SkipEmptyParts).size(), dm.dbCategory->RecordCount());

    MemTable& objects = *dm.dbUsers;
    ASSERT_GE(objects.RecordCount(), 10);
    ASSERT_TRUE(dm.UsersCache);
    const TUsersDataObject& cache = *dm.UsersCache;
    QSet<int> categoryIds;
    for (objects.First(); !objects.Eof(); objects.Next()) {
        const int id = objects.FieldByName(QStringLiteral("id")).AsInteger();
        const QString uid = objects.FieldByName(QStringLiteral("uid")).AsString();
        SCOPED_TRACE(objects.FieldByName(QStringLiteral("model")).AsString().toStdString());
        const TUserInfo profile = cache.getUserInfoUID(uid);
        EXPECT_EQ(profile.id, id);
        EXPECT_EQ(profile.model, objects.FieldByName(QStringLiteral("model")).AsString());
        EXPECT_GE(profile.termoSensorsCount, 1);
        const TCarEvent record = cache.getCarEvent(id);
        EXPECT_EQ(record.tip, QStringLiteral("gps"));
        // The cached event's position matches the row's c_lat and c_lon to within 1e-4.
        EXPECT_NEAR(record.r_lat, objects.FieldByName(QStringLiteral("c_lat")).AsFloat(), 1e-4);
        EXPECT_NEAR(record.r_lon, objects.FieldByName(QStringLiteral("c_lon")).AsFloat(), 1e-4);
        categoryIds.insert(objects.FieldByName(QStringLiteral("category")).AsInteger());
    }

    // Every object's category has a node in the tree.
    ASSERT_GT(dm.dbCategory->RecordCount(), 0);
    const TCategoryTree tree = dm.FillTree();
    // One node per category row plus one more node.
    EXPECT_EQ(tree.nodes.size(), static_cast<size_t>(dm.dbCategory->RecordCount()) + 1);
    for (const TCategoryTreeNode& node : tree.nodes)
        categoryIds.remove(node.data.id);
    EXPECT_TRUE(categoryIds.isEmpty());

    // The demo administrator's own requests made them an online administrator
    // of this program.
    MemTable& admins = dm.OnlineAdmins();
    // Locate also moves the table cursor to the found row, which the field read below relies on.
    ASSERT_TRUE(admins.Locate(QStringLiteral("username"), QStringLiteral("demo")));
    EXPECT_TRUE(admins.FieldByName(QStringLiteral("local_application")).AsString().startsWith(QStringLiteral("QK ")));
    EXPECT_EQ(rules.Log(), QString());
}

TEST(DataModuleServerTest, BinaryGarbageFromTheServerKeepsTheObjectsAndTheirOfflineCopy)
{
    LoopbackHttpServer server;
    // The first answer is one good objects row, which gives the table and its offline copy.
    server.Answer(TLoopbackAnswer{.body = "5\tU5\t0888\t1\tVan\n"});
    // The rule answers Abort to the dialog shown for a reply that is not a table.
    ScopedDialogRules rules{QByteArray("^Некоректно получена информация\tAbort\n")};
    ScratchFolder scratch;
    ScopedProcessState state{scratch};
    RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
    ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
    MainState.offline = false;
    MainState.crusername = ScrambleToCode(RequestContext.LoginRecord.username);
    const QString copyName = MainState.crusername + QStringLiteral(".usrs");

    TDM dm;
    QList<int> exits;
    dm.ExitProcess = [&exits](int code) { exits << code; };
    ASSERT_TRUE(dm.GetAvailableUsers());
    QString goodCopy;
    ASSERT_TRUE(LoadOfflineData(copyName, goodCopy));
    ASSERT_EQ(dm.dbUsers->RecordCount(), 1);

    // The same request now gets 1 KiB of every byte value in turn, said to be UTF-8.
    std::string garbage(1024, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i % 256);
    server.Answer(TLoopbackAnswer{.body = garbage});
    EXPECT_FALSE(dm.GetAvailableUsers());

    // Abort ended the process once, with code 0.
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_TRUE(rules.Log().endsWith(QStringLiteral("\tAbort,Retry\tAbort\n"))) << rules.Log().toStdString();
    ASSERT_EQ(dm.dbUsers->RecordCount(), 1);
    dm.dbUsers->First();
    EXPECT_EQ(dm.dbUsers->FieldByName(QStringLiteral("model")).AsString(), QStringLiteral("Van"));
    QString copy;
    EXPECT_TRUE(LoadOfflineData(copyName, copy));
    // The failed load left both the table row and the earlier offline copy as they were.
    EXPECT_EQ(copy, goodCopy);
    // Two requests, one per load: Abort asked nothing again.
    EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
