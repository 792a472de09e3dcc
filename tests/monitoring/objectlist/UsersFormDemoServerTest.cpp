// The object list window against our own server with its demo data: the
// demo administrator logged in through the request layer, the objects and
// categories loaded by the data module, the window on the run's host (the
// login state, the data module and the settings file in a scratch folder).
// What the window shows is checked against what the server serves. Needs the
// server built.

#include "monitoring/objectlist/uUsersForm.h"

#include "app/data/uDataUnit.h"
#include "app/login/LoginSession.h"
#include "app/net/ZelkNetLib.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "monitoring/objectlist/uUsersSearchForm.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/monitoring/objectlist/UsersFormDriver.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The seeded categories: "Хладилна верига" (type 100) -> {"Камиони", "Бусове"},
// "Пловдив" -> {"Доставки" (sent to "Пловдив")}.
constexpr int kColdChain = 101;
constexpr int kTrucks = 102;
constexpr int kVans = 103;
constexpr int kDeliveries = 105;
// The seeded fleet: objects 1001 to 1017.
constexpr int kFirstObject = 1001;
constexpr int kFleetSize = 17;
constexpr int kWaitMs = 20000;

// Every dialog is answered and written to the log; a test says what it expects.
const QByteArray kAnswers = "^Наистина ли желаете да преместите абонат\tYes\n.\tNo\n";

// One object as the server serves it.
struct TServedObject {
    int id = 0;
    int category = 0;
    QString model, reg_number, gsm, uid;
};

// The objects a fresh load from the server gives, in the server's order.
std::vector<TServedObject> ServedObjects()
{
    TDM* const current = DM;
    std::vector<TServedObject> served;
    {
        TDM fresh;
        fresh.ExitProcess = [](int code) { ADD_FAILURE() << "the load was aborted with " << code; };
        EXPECT_TRUE(fresh.GetAvailableUsers());
        const MemTable& users = *fresh.dbUsers;
        auto text = [&](int r, const char* field) {
            return users.Value(r, users.FindField(QLatin1String(field))->Index()).AsString();
        };
        for (int r = 0; r < users.RecordCount(); ++r)
            served.push_back({text(r, "id").toInt(), text(r, "category").toInt(), text(r, "model"),
                              text(r, "reg_number"), text(r, "gsm"), text(r, "uid")});
    }
    DM = current;
    return served;
}

QList<int> ListedIds(const TUsersForm& form)
{
    QList<int> ids;
    for (const TFoundUserRow& row : UsersModel(form)->Rows())
        ids << row.id;
    return ids;
}

class UsersFormDemoServer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.Start());
        RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
        ScopedProcessState::UseServer(QStringLiteral("http"), server_.Port());
        SetGlobalProgress(&progress_);
        // The login as the dialog completes it: the login state holds the
        // administrator the server describes.
        const std::optional<QString> reply =
            SendLoginRequest(QStringLiteral("demo"), QStringLiteral("demo"), [] { return false; });
        ASSERT_TRUE(reply && IsLoginSuccess(*reply));
        CompleteLogin(QStringLiteral("demo"), QStringLiteral("demo"), *reply, QStringLiteral("bg"));
        ASSERT_EQ(MainState.AdminOptions.adminTYPE, 1);
        MainState.offline = false;
        dm_ = std::make_unique<TDM>();
        dm_->ExitProcess = [](int code) { ADD_FAILURE() << "the load was aborted with " << code; };
        ASSERT_TRUE(dm_->GetAvailableUsers());
        ASSERT_TRUE(dm_->GetAvailableCategory());
        dm_->doCreateUserCache();
        ASSERT_EQ(dm_->dbUsers->RecordCount(), kFleetSize);
    }

    void TearDown() override { dm_.reset(); }

    // A shown window after its start-up, on the run's host.
    std::unique_ptr<TUsersForm> Started()
    {
        auto form = std::make_unique<TUsersForm>(host_);
        StartUsersForm(*form);
        return form;
    }

    void ClickNode(TUsersForm& form, int id) { ClickCategoryNode(form, id); }

    // The ids the server serves, in its order, of the objects `keep` takes.
    template <typename Keep>
    static QList<int> ServedIds(const std::vector<TServedObject>& served, Keep keep)
    {
        QList<int> ids;
        for (const TServedObject& o : served)
            if (keep(o))
                ids << o.id;
        return ids;
    }

    // The group's stored order of objects, as the server serves it.
    QList<int> StoredOrder(int category) const
    {
        QList<int> ids;
        const MemTable& categories = *DM->dbCategory;
        for (int r = 0; r < categories.RecordCount(); ++r) {
            if (categories.Value(r, categories.FindField(QStringLiteral("id"))->Index()).AsInteger() != category)
                continue;
            const QString order =
                categories.Value(r, categories.FindField(QStringLiteral("users_order"))->Index()).AsString();
            for (const QString& id : order.split(u',', Qt::SkipEmptyParts))
                ids << id.toInt();
        }
        return ids;
    }

    DemoServer server_;
    ScratchFolder scratch_;
    ScopedProcessState state_{scratch_};
    ScopedDialogRules rules_{kAnswers};
    RecordingProgress progress_;
    std::unique_ptr<TDM> dm_;
    TMonitoringMainHost host_;
};

}  // namespace

TEST_F(UsersFormDemoServer, AClickOnTheMainGroupListsEveryServedObjectInTheServersOrder)
{
    const std::vector<TServedObject> served = ServedObjects();
    ASSERT_EQ(served.size(), size_t(kFleetSize));
    auto form = Started();
    EXPECT_EQ(UsersModel(*form)->rowCount(), 0) << "nothing is listed before a group is chosen";
    ClickNode(*form, 0);
    // The main group has no stored order: the list keeps the server's.
    EXPECT_EQ(ListedIds(*form), ServedIds(served, [](const TServedObject&) { return true; }));
    QList<int> fleet;
    for (int id = kFirstObject; id < kFirstObject + kFleetSize; ++id)
        fleet << id;
    QList<int> listed = ListedIds(*form);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, fleet);
    EXPECT_EQ(Named<QLabel>(*form, "usersCountLBL")->text(), QStringLiteral("Абонати - 17"));

    // A group lists its own and its sub-groups' objects; one with a stored
    // order follows it.
    const struct {
        const char* name;
        int group;
        QList<int> expected;
    } groups[] = {
        {"the type-100 group, without an order of its own", kColdChain,
         ServedIds(served, [](const TServedObject& o) { return o.category == kTrucks || o.category == kVans; })},
        {"the trucks in their stored order", kTrucks, StoredOrder(kTrucks)},
        {"the deliveries in their stored order", kDeliveries, StoredOrder(kDeliveries)},
    };
    for (const auto& g : groups) {
        SCOPED_TRACE(g.name);
        ClickNode(*form, g.group);
        EXPECT_FALSE(g.expected.isEmpty());
        EXPECT_EQ(ListedIds(*form), g.expected);
    }
    EXPECT_EQ(rules_.Log(), QString());
}

TEST_F(UsersFormDemoServer, TypingADigitInTheListRebuildsItOnlyWhenBothDelaysHaveRun)
{
    auto form = Started();
    ClickNode(*form, 0);
    const QList<int> everything = ListedIds(*form);
    QSignalSpy rebuilt(form.get(), &TUsersForm::listRebuilt);

    NewLook(*form)->setFocus();
    QTest::keyClick(NewLook(*form), Qt::Key_5);
    EXPECT_EQ(SearchEdit(*form)->text(), QStringLiteral("5"));
    // First the typing delay of 1 s, then the selection's 200 ms.
    ASSERT_TRUE(Timer(*form, "EditTimerChanged")->isActive());
    EXPECT_EQ(Timer(*form, "EditTimerChanged")->interval(), 1000);
    EXPECT_FALSE(Timer(*form, "CatTreeChangeTimer")->isActive());
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(ListedIds(*form), everything);

    form->EditTimerChangedTimer();
    ASSERT_TRUE(Timer(*form, "CatTreeChangeTimer")->isActive());
    EXPECT_EQ(Timer(*form, "CatTreeChangeTimer")->interval(), 200);
    EXPECT_EQ(rebuilt.count(), 0) << "nothing is rebuilt when the typing delay has run";
    EXPECT_EQ(ListedIds(*form), everything);

    form->CatTreeChangeTimerTimer();
    EXPECT_EQ(rebuilt.count(), 1);
    // The served objects whose model, plate, SIM number or device uid holds a "5".
    const QList<int> expected = ServedIds(ServedObjects(), [](const TServedObject& o) {
        return o.model.contains(u'5') || o.reg_number.contains(u'5') || o.gsm.contains(u'5') || o.uid.contains(u'5');
    });
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(ListedIds(*form), expected);
    EXPECT_EQ(Named<QLabel>(*form, "usersCountLBL")->text(),
              QStringLiteral("Абонати - ") + QString::number(expected.size()));

    // Letters typed in lower case find the plates that hold them in upper case.
    QTest::keyClick(SearchEdit(*form), Qt::Key_Backspace);
    QTest::keyClicks(SearchEdit(*form), QStringLiteral("pb"));
    ASSERT_TRUE(Timer(*form, "EditTimerChanged")->isActive());
    form->EditTimerChangedTimer();
    EXPECT_EQ(rebuilt.count(), 1);
    form->CatTreeChangeTimerTimer();
    EXPECT_EQ(rebuilt.count(), 2);
    const QList<int> plates =
        ServedIds(ServedObjects(), [](const TServedObject& o) { return o.reg_number.contains(QStringLiteral("PB")); });
    EXPECT_FALSE(plates.isEmpty());
    EXPECT_LT(plates.size(), everything.size());
    EXPECT_EQ(ListedIds(*form), plates);
}

TEST_F(UsersFormDemoServer, AConfirmedDropMovesTheObjectOnTheServerAndInTheList)
{
    auto form = Started();
    ClickNode(*form, kTrucks);
    const QList<int> trucks = ListedIds(*form);
    ASSERT_GE(trucks.size(), 2);
    const int moved = trucks[1];

    // The object's row dragged from the list onto "Бусове".
    const int row = UsersModel(*form)->RowOfId(moved);
    std::unique_ptr<QMimeData> data(
        UsersModel(*form)->mimeData({UsersModel(*form)->index(row, 0)}));
    ASSERT_NE(data, nullptr);
    const QModelIndex vans = CatModel(*form)->IndexOfNode(CatModel(*form)->FindNodeById(kVans));
    const QPoint at = CatTree(*form)->visualRect(vans).center();
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(CatTree(*form)->viewport(), &enter);
    QDragMoveEvent over(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(CatTree(*form)->viewport(), &over);
    ASSERT_TRUE(over.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(CatTree(*form)->viewport(), &drop);
    const QString log = rules_.Log();
    EXPECT_TRUE(log.contains(QStringLiteral("в група \"Бусове\"?\tYes"))) << log.toStdString();
    EXPECT_EQ(log.count(u'\n'), 1) << log.toStdString();

    // The server keeps the move.
    const std::vector<TServedObject> served = ServedObjects();
    const auto it = std::find_if(served.begin(), served.end(), [&](const TServedObject& o) { return o.id == moved; });
    ASSERT_NE(it, served.end());
    EXPECT_EQ(it->category, kVans);

    // The list left it out of the trucks and lists it among the vans, first:
    // the local copy of the groups' stored orders does not name it yet.
    QList<int> remaining = trucks;
    remaining.removeAll(moved);
    EXPECT_EQ(ListedIds(*form), remaining);
    ClickNode(*form, kVans);
    QList<int> vansHere = ListedIds(*form);
    ASSERT_FALSE(vansHere.isEmpty());
    EXPECT_EQ(vansHere.front(), moved);

    // A window over a fresh load lists the same vans in the order the server
    // now stores, which names the moved object last.
    form.reset();
    dm_ = std::make_unique<TDM>();
    ASSERT_TRUE(dm_->GetAvailableUsers());
    ASSERT_TRUE(dm_->GetAvailableCategory());
    dm_->doCreateUserCache();
    auto reopened = Started();
    ClickNode(*reopened, kVans);
    const QList<int> stored = StoredOrder(kVans);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored.back(), moved);
    EXPECT_EQ(ListedIds(*reopened), stored);
    vansHere.removeFirst();
    vansHere.append(moved);
    EXPECT_EQ(ListedIds(*reopened), vansHere);
}

TEST_F(UsersFormDemoServer, FavouritesSurviveReopeningTheWindowThroughTheSettingsFile)
{
    int chosen = 0;
    {
        auto form = Started();
        ClickNode(*form, kDeliveries);
        ASSERT_FALSE(UsersModel(*form)->Rows().empty());
        chosen = form->CurrentRow()->id;
        form->PopupMenuPopup();
        ASSERT_EQ(form->Favorites().size(), 1u);
        form->Favorites()[0].Menu->trigger();
    }
    // The group went to the settings file of the run.
    EXPECT_EQ(GetIniValue(QStringLiteral("usersform"), QStringLiteral("fav_0"), QString(), QString()),
              QStringLiteral("Фаворити-0"));
    EXPECT_EQ(GetIniValue(QStringLiteral("usersform"), QStringLiteral("favorites_0"), QString(), QString()),
              QString::number(chosen) + u',');

    auto reopened = Started();
    ASSERT_EQ(reopened->Favorites().size(), 1u);
    ClickNode(*reopened, -1);
    EXPECT_EQ(ListedIds(*reopened), QList<int>{chosen});
    reopened->PopupMenuPopup();
    EXPECT_TRUE(reopened->Favorites()[0].Menu->isChecked());
    EXPECT_EQ(rules_.Log(), QString());
}

TEST_F(UsersFormDemoServer, EnterOnAnObjectInTheSearchPageShowsItInTheList)
{
    const std::vector<TServedObject> served = ServedObjects();
    const auto delivery =
        std::find_if(served.begin(), served.end(), [](const TServedObject& o) { return o.category == kDeliveries; });
    ASSERT_NE(delivery, served.end());

    auto form = Started();
    ClickNode(*form, kTrucks);
    QTest::keyRelease(form.get(), Qt::Key_F3);
    ASSERT_EQ(Named<QTabWidget>(*form, "PageControl")->currentWidget(),
              Named<QWidget>(*form, "ezSearchPage"));
    auto* search = qobject_cast<TUsersSearchForm*>(host_.UsersSearchForm());
    ASSERT_NE(search, nullptr);
    const QStandardItemModel* objectRows = Named<QStandardItemModel>(search, "memUsers");
    const QStandardItemModel* groupRows = Named<QStandardItemModel>(search, "memCats");
    QLineEdit* objectsSearch = Named<QLineEdit>(search, "DBGridEh2Search");
    QTableView* objects = Named<QTableView>(search, "DBGridEh2");
    const QSortFilterProxyModel* objectsShown = Named<QSortFilterProxyModel>(search, "UsersFilter");
    ASSERT_TRUE(QTest::qWaitFor([&] { return objectRows->rowCount() == kFleetSize; }, kWaitMs));
    // The groups offered are the type-100 group's sub-groups.
    QStringList groups;
    for (int r = 0; r < groupRows->rowCount(); ++r)
        groups << groupRows->index(r, 0).data().toString();
    groups.sort();
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Бусове"), QStringLiteral("Камиони")}));

    // The plate typed into the objects' bar leaves that object alone.
    objectsSearch->setFocus();
    QTest::keyClicks(objectsSearch, delivery->reg_number.toLower());
    ASSERT_EQ(objectsShown->rowCount(), 1);
    objects->setFocus();
    objects->setCurrentIndex(objectsShown->index(0, 0));
    QTest::keyClick(objects, Qt::Key_Return);

    EXPECT_EQ(Named<QTabWidget>(*form, "PageControl")->currentWidget(),
              Named<QWidget>(*form, "standardPage"));
    EXPECT_EQ(form->CurrentCategory(), kDeliveries);
    EXPECT_EQ(form->CurrentCategoryCaption(), QStringLiteral("Доставки"));
    ASSERT_NE(form->CurrentRow(), nullptr);
    EXPECT_EQ(form->CurrentRow()->id, delivery->id);
    EXPECT_EQ(form->SelectedUID(), delivery->uid);
    EXPECT_EQ(CatModel(*form)->NodeOf(CatTree(*form)->currentIndex()),
              CatModel(*form)->FindNodeById(kDeliveries));
    EXPECT_EQ(rules_.Log(), QString());
}
