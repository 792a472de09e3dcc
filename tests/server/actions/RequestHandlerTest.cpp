/*
 * Exercises TRequestHandler end to end against a test database seeded with two administrators, two
 * tracked objects and one category. Requests are sent either as scrambled bodies ("m:" plus
 * ScrambleRequestQuery) or as plain GETs, and each reply is read back as UTF-8 text. The fixture's
 * handler shares its store pool and credential cache with the extra handlers that single tests
 * build around failing stores, a request log or changed throttle settings. Throttling tests move
 * the fixture's own clock value now_, and hash-cost tests compare PBKDF2 counters read before and
 * after a request.
 */
#include "server/actions/RequestHandler.h"

#include "core/base/LoginReply.h"
#include "tests/server/ServerTestData.h"
#include "platform/Clock.h"
#include "tests/support/lib/QtPrinters.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <latch>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

// What the client appends to every query.
const QString kObjectsFields = QStringLiteral(
    "id,uid,gsm,category,model,reg_number,has_gps,has_voice,has_data,has_sms,has_display,"
    "has_memory,has_gprs,c_dt,c_status,c_img,c_driver,c_lat,c_lon,c_direction,c_speed,"
    "c_onoff_dt,spec_new,c_last_gprs,active_services,\"\",cb_fuel,cb_total_fuel,"
    "cb_temperature_1,cb_temperature_2,cb_kmmeter,cb_total_engtime,ce_drv_remote,ce_drv_name,"
    "ce_drv_phone,ce_termosensor_1,ce_termosensor_2,ce_termosensor_3,ce_termosensor_4,"
    "main_type,ce_daily_work_sec,ce_laststart_work_sec,cb_nav");

// Member order matters: db_, stores_, credentials_, now_ and reports_ are declared before
// handler_, so they already exist when handler_ is built from them and when the lambdas from
// Settings() capture this.
class RequestHandlerTest : public testing::Test {
protected:
    // Admin 7 gets rights, places and a rights text that the login test reads back field by field.
    // Admin 8 has Cyrillic credentials. Object 1001 carries values that test how table replies
    // escape tabs and backslashes.
    void SetUp() override
    {
        // Opened directly on db_, outside the pool, so the seed is written before any handler
        // borrows a store.
        auto store = db_.Open();
        TAdminAccount admin = TestAdmin(7, QStringLiteral("demo"), QStringLiteral("demo"), kAdminTypeMain);
        admin.name = QStringLiteral("Демо диспечер");
        admin.rights = AdminRight::RequestHistory | AdminRight::EditFuel;
        admin.departPlace = QStringLiteral("База|Склад");
        admin.arrivePlace = QStringLiteral("База|Магазин");
        admin.rightsText = QStringLiteral("|admGRPReport=1|");
        ASSERT_TRUE(store->SaveAdmin(admin));
        TAdminAccount cyrillic = TestAdmin(8, QStringLiteral("Иван"), QStringLiteral("парола"));
        ASSERT_TRUE(store->SaveAdmin(cyrillic));
        TTrackedObject truck = TestObject(1001, QStringLiteral("Volvo FH"), 102);
        // A real tab inside a column value; the objects table must not let it split the row.
        truck.cDriver = QStringLiteral("Иван\tПетров");
        // A backslash followed by t, two characters, which must reach the reply unchanged.
        truck.profileLine = QStringLiteral("1001\\tU1001");
        // Real tabs again, in a column that the objects table escapes differently from the driver
        // name.
        truck.lastRecord = QStringLiteral("$GPRMC*80\t01\t00");
        // Read back as the ce_termosensor_1 column, index 35 in kObjectsFields.
        truck.ceTermosensor[0] = -18.5;
        store->SaveObject(truck);
        store->SaveObject(TestObject(1002, QStringLiteral("DAF XF"), 102));
        // Only admin 7 is linked to objects, so ab_get_users as demo lists exactly these two rows.
        store->SetAdminObjects(admin.id, {1001, 1002});
        // The category's last field lists the same two object ids and is echoed as users_order.
        ASSERT_TRUE(store->SaveCategory({102, 0, QStringLiteral("Камиони"), 0, {}, QStringLiteral("1001,1002")}));
    }

    // Sends a form-encoded POST to /script.php. If body is null, which includes the {} that tests
    // pass, the query is scrambled and prefixed with "m:". Any other body goes out raw, so
    // malformed bodies can be tested. With handler left null, the fixture's handler_ answers.
    THttpReply Post(const QString& query, const QString& body = QString(), TRequestHandler* handler = nullptr,
                    const QString& address = QStringLiteral("192.0.2.10"))
    {
        THttpRequest r;
        r.method = QStringLiteral("POST");
        r.target = QStringLiteral("/script.php");
        r.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")},
                     {QStringLiteral("Authorization"), QStringLiteral("Basic c2VjcmV0")}};
        // isNull rather than isEmpty: Post(query, {}) still scrambles, while Post({}, "m:...")
        // sends the given bytes unchanged.
        r.body = (body.isNull() ? QStringLiteral("m:") + ScrambleRequestQuery(query) : body).toUtf8();
        r.remoteAddress = address;
        return (handler ? *handler : handler_).Handle(r);
    }
    // Concatenates the pieces without percent-encoding, so params must begin with '&', and control
    // characters in a password travel raw inside the scrambled body.
    static QString Query(const QString& action, const QString& user, const QString& password,
                         const QString& params = QString())
    {
        return QStringLiteral("action=") + action + params + QStringLiteral("&username=") + user +
               QStringLiteral("&password=") + password + kClientTail;
    }
    // Logins are checked against stand-ins of the test accounts' work factor,
    // and throttled on a clock the test moves.
    THandlerSettings Settings()
    {
        // The lambdas capture this, so any handler built with these settings must not outlive the
        // fixture.
        THandlerSettings settings;
        settings.dummyIterations = kTestIterations;
        // Reads now_ on every call, so advancing now_ in a test affects the very next request.
        settings.throttleClock = [this] { return now_; };
        settings.report = [this](const QString& text) { reports_.append(text); };
        return settings;
    }
    // No headers, body or address; always answered by handler_.
    THttpReply Get(const QString& target)
    {
        THttpRequest r;
        r.method = QStringLiteral("GET");
        r.target = target;
        return handler_.Handle(r);
    }
    static QString Text(const THttpReply& reply) { return QString::fromUtf8(WholeBody(reply)); }
    // Same request as Post(Query(...)) with demo/demo as the defaults, plus a check that the
    // status is 200, so callers only compare text.
    QString Action(const QString& action, const QString& params = QString(),
                   const QString& user = QStringLiteral("demo"),
                   const QString& password = QStringLiteral("demo"))
    {
        const THttpReply reply = Post(QStringLiteral("action=") + action + params + QStringLiteral("&username=") +
                                      user + QStringLiteral("&password=") + password + kClientTail);
        EXPECT_EQ(reply.status, 200);
        return Text(reply);
    }

    TTestDatabase db_;
    // Each store the pool creates is a new connection to db_.
    TStorePool stores_{[this]() -> std::unique_ptr<IServerStore> { return db_.Open(); }};
    TCredentialCache credentials_;
    // Starts at the clock's epoch and moves only when a test adds to it.
    std::chrono::steady_clock::time_point now_{};
    // Collects every failure text the handler reports through settings.report.
    QStringList reports_;
    TRequestHandler handler_{stores_, credentials_, nullptr, nullptr, Settings()};
};

// The login reply is a single tab-separated line. Field 0 is the id and field 1 is "Success".
// Fields 4 and 27 are marked for the two AdminRight flags given in SetUp, and field 5 stays empty
// for a right not given. Places and rightsText come back with their '|' kept.
TEST_F(RequestHandlerTest, LoginAnswersTheAdministratorsTwentyNineFields)
{
    const THttpReply reply = Post(QStringLiteral("action=login&text_only=yes&text_ony=yes"
                                                 "&username=demo&password=demo") + kClientTail);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, QByteArray("text/plain; charset=utf-8"));
    const QStringList fields = Text(reply).split(u'\t');
    ASSERT_EQ(fields.size(), kLoginReplyFieldCount);
    EXPECT_EQ(fields[0], QStringLiteral("7"));
    EXPECT_EQ(fields[1], QStringLiteral("Success"));
    EXPECT_EQ(fields[2], QStringLiteral("Демо диспечер"));
    EXPECT_EQ(fields[3], QStringLiteral("1"));
    EXPECT_EQ(fields[4], QStringLiteral("CHECKED"));  // can_request_history
    EXPECT_EQ(fields[5], QString());
    EXPECT_EQ(fields[27], QStringLiteral("CHECKED"));  // can_edit_fuel
    EXPECT_EQ(fields[21], QStringLiteral("База|Склад"));
    EXPECT_EQ(fields[22], QStringLiteral("База|Магазин"));
    EXPECT_EQ(fields[28], QStringLiteral("|admGRPReport=1|"));
}

// Each bad request still gets status 200 with a non-empty text. The text has no tab, so a client
// splitting on tabs cannot take a refusal for a login reply's fields, and it names what went
// wrong.
TEST_F(RequestHandlerTest, BadRequestsGetAClearRefusalNeverAnEmptyBody)
{
    const QString wrong = LoginRefusalText();
    struct Case {
        const char* what;
        THttpReply reply;
        QString mustContain;
    };
    // Every reply is computed here, while the array is built and before the checks run, in the
    // order listed.
    const Case cases[] = {
        {"undecodable code", Post({}, QStringLiteral("m:RX1RK")), QStringLiteral("decoded")},
        {"foreign characters", Post({}, QStringLiteral("m:<html>")), QStringLiteral("decoded")},
        {"no request at all", Get(QStringLiteral("/")), QStringLiteral("no action")},
        {"missing action", Post(QStringLiteral("orderby=model&username=demo&password=demo") + kClientTail),
         QStringLiteral("no action")},
        {"unknown action", Post(QStringLiteral("action=drop_all&username=demo&password=demo") + kClientTail),
         QStringLiteral("drop_all")},
        {"not built yet", Post(QStringLiteral("action=ab_set_help_item&username=demo&password=demo") + kClientTail),
         QStringLiteral("ab_set_help_item")},
        {"wrong password", Post(QStringLiteral("action=login&username=demo&password=demx") + kClientTail), wrong},
        {"unknown user", Post(QStringLiteral("action=login&username=nobody&password=demo") + kClientTail), wrong},
        {"no credentials", Post(QStringLiteral("action=ab_get_users&fields=id")), wrong},
        {"wrong password, table", Post(QStringLiteral("action=ab_get_users&fields=id&username=demo&password=") + kClientTail), wrong},
        {"plain query", Get(QStringLiteral("/?action=login&username=demo&password=demo")), QStringLiteral("m:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reply.status, 200);
        const QString text = Text(c.reply);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(u'\t'));
        EXPECT_TRUE(text.contains(c.mustContain)) << text.toStdString();
    }
}

// With no action and empty credentials the body is empty, unlike the "missing action" case above,
// which has credentials and gets a "no action" text.
TEST_F(RequestHandlerTest, TheActionlessProbeGetsAnEmptyAnswer)
{
    const THttpReply reply = Post(QStringLiteral("username=&password=") + kClientTail);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.isEmpty());
}

// Each row is newline-terminated with columns in the order of fields, and rows are sorted by
// orderby=model, so 1002 comes before 1001. A real tab in c_driver is written as "#0x9", tabs in
// c_last_gprs become ';', a literal backslash-t in spec_new is kept, and the quoted empty name at
// index 25 gives an empty column.
TEST_F(RequestHandlerTest, ObjectsComeInTheRequestedColumnOrder)
{
    const QString reply = Action(QStringLiteral("ab_get_users"),
                                 QStringLiteral("&orderby=model&fields=") + kObjectsFields);
    const QStringList lines = reply.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QStringList daf = lines[0].split(u'\t');
    const QStringList volvo = lines[1].split(u'\t');
    // 43 is the number of comma-separated names in kObjectsFields, "" included.
    ASSERT_EQ(daf.size(), 43);
    ASSERT_EQ(volvo.size(), 43);
    EXPECT_EQ(daf[0], QStringLiteral("1002"));
    EXPECT_EQ(volvo[0], QStringLiteral("1001"));
    EXPECT_EQ(volvo[3], QStringLiteral("102"));
    EXPECT_EQ(volvo[4], QStringLiteral("Volvo FH"));
    EXPECT_EQ(volvo[16], QStringLiteral("Иван#0x9Петров"));
    EXPECT_EQ(volvo[22], QStringLiteral("1001\\tU1001"));
    EXPECT_EQ(volvo[23], QStringLiteral("$GPRMC*80;01;00"));
    EXPECT_EQ(volvo[25], QString());
    EXPECT_EQ(volvo[35], QStringLiteral("-18.5"));

    // Any order and unknown names: the projection follows the list.
    EXPECT_EQ(Action(QStringLiteral("ab_get_users"),
                     QStringLiteral("&fields=model,nosuch,\"\",id")),
              QStringLiteral("DAF XF\t\t\t1002\nVolvo FH\t\t\t1001\n"));
}

// The category row ends with a tab because of the trailing "" column, and send_to is empty. The
// online list reports the requesting admin with 10 columns: the online flag at 4, the app name and
// version sent in kClientTail at 5 and 6, and the action at 8. That action is this very request,
// so it is noted before the list is read.
TEST_F(RequestHandlerTest, CategoriesAndOnlineAdministratorsAreTables)
{
    EXPECT_EQ(Action(QStringLiteral("ab_get_category"),
                     QStringLiteral("&orderby=parent,title&fields=id,parent,title,tip,send_to,users_order,\"\"")),
              QStringLiteral("102\t0\tКамиони\t0\t\t1001,1002\t\n"));

    const QString online = Action(QStringLiteral("am_get_online_admins"));
    const QStringList row = online.split(u'\n', Qt::SkipEmptyParts).value(0).split(u'\t');
    ASSERT_EQ(row.size(), 10);
    EXPECT_EQ(row[0], QStringLiteral("7"));
    EXPECT_EQ(row[1], QStringLiteral("demo"));
    EXPECT_EQ(row[4], QStringLiteral("1"));
    EXPECT_EQ(row[5], QStringLiteral("halvetorn"));
    EXPECT_EQ(row[6], QStringLiteral("6.98/150527-KD4"));
    EXPECT_EQ(row[8], QStringLiteral("am_get_online_admins"));
}

// Fixes the store's clock, sends two requests three minutes apart, and then reads the online list
// at two later times. Online at 4:59 after the last request and offline at 5:01 means the window
// ends between the two. The last action noted is the latest one, "login". Admin 8 never sent a
// request, so only one row comes back.
TEST_F(RequestHandlerTest, EveryRequestNotesItsAdministratorAsOnline)
{
    ScopedTestClock clock(EncodeDateTime(2026, 12, 12, 10, 0, 0));
    Action(QStringLiteral("ab_get_users"), QStringLiteral("&fields=id"));
    clock.Set(EncodeDateTime(2026, 12, 12, 10, 3, 0));
    Action(QStringLiteral("login"));
    auto store = db_.Open();
    TAdminAccount viewer;
    viewer.id = 7;
    viewer.type = kAdminTypeMain;
    TStoreTable online = store->OnlineAdmins(viewer, EncodeDateTime(2026, 12, 12, 10, 7, 59));
    ASSERT_EQ(online.rows.size(), 1);
    EXPECT_EQ(online.rows[0][4], QStringLiteral("1"));
    EXPECT_EQ(online.rows[0][8], QStringLiteral("login"));
    online = store->OnlineAdmins(viewer, EncodeDateTime(2026, 12, 12, 10, 8, 1));
    EXPECT_EQ(online.rows[0][4], QStringLiteral("0"));
}

TEST_F(RequestHandlerTest, CyrillicNamesAndPasswordsLogInThroughTheirOtherReadings)
{
    // The same login twice must give the same reply, whether or not credentials_ already holds the
    // account.
    for (int round = 0; round < 2; ++round) {  // the second time from the cache
        SCOPED_TRACE(round);
        const QStringList fields = Action(QStringLiteral("login"), QString(), QStringLiteral("Иван"),
                                          QStringLiteral("парола")).split(u'\t');
        ASSERT_EQ(fields.size(), kLoginReplyFieldCount);
        EXPECT_EQ(fields[0], QStringLiteral("8"));
    }
    // A different Cyrillic password for the same name must not be accepted through the cache.
    EXPECT_EQ(Action(QStringLiteral("login"), QString(), QStringLiteral("Иван"), QStringLiteral("пароли")),
              LoginRefusalText());
}

// A plain GET with a visible query is accepted only for ab_functions_shell. It answers HTML, and a
// wrong password gets the refusal text inside the page.
TEST_F(RequestHandlerTest, TheFunctionsPageIsAPlainGetAnsweredInHtml)
{
    const THttpReply page = Get(QStringLiteral("/script.php?action=ab_functions_shell&username=demo&password=demo"));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.contentType.startsWith("text/html"));
    EXPECT_TRUE(page.body.contains("<html>"));
    const THttpReply refused = Get(QStringLiteral("/script.php?action=ab_functions_shell&username=demo&password=x"));
    EXPECT_TRUE(refused.body.contains(LoginRefusalText().toUtf8()));
}

TEST_F(RequestHandlerTest, AScrambledGetIsAnsweredLikeAPost)
{
    // The scrambled query may also come as a GET target after "?m:"; the login reply shows up as
    // the tab-framed "Success" field.
    const QString code = ScrambleRequestQuery(QStringLiteral("action=login&username=demo&password=demo") + kClientTail);
    EXPECT_TRUE(Text(Get(QStringLiteral("/script.php?m:") + code)).contains(QStringLiteral("\tSuccess\t")));
    // Percent-encoded by the sender's library.
    QString escaped = code;
    // Only '|' is escaped here, and the colon after m is escaped in the target below.
    escaped.replace(u'|', QStringLiteral("%7C"));
    EXPECT_TRUE(Text(Get(QStringLiteral("/script.php?m%3A") + escaped)).contains(QStringLiteral("\tSuccess\t")));
}

// Logs three requests: a valid login, an undecodable body and a plain GET. The inner scope
// destroys the TRequestLog before the file is read. Each request must give one JSON line with no
// raw query text and no Authorization value. The password in params must differ from the plain
// one, the undecodable request must have empty params, and the GET's path must be logged without
// its query.
TEST_F(RequestHandlerTest, TheLogHasOneJsonLinePerRequestWithoutSecrets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("requests.log"));
    {
        TRequestLog log(path);
        ASSERT_TRUE(log.IsOpen());
        // Built without the fixture's Settings(), so neither now_ nor reports_ affects it.
        TRequestHandler logged(stores_, credentials_, &log);
        THttpRequest r;
        r.method = QStringLiteral("POST");
        r.target = QStringLiteral("/script.php");
        r.headers = {{QStringLiteral("Authorization"), QStringLiteral("Basic c2VjcmV0")},
                     {QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0")}};
        r.body = (QStringLiteral("m:") + ScrambleRequestQuery(QStringLiteral("action=login&text_only=yes"
                                                                             "&username=demo&password=demo") +
                                                              kClientTail)).toUtf8();
        logged.Handle(r);
        r.body = "m:RX1";
        logged.Handle(r);
        r.method = QStringLiteral("GET");
        r.body.clear();
        r.target = QStringLiteral("/script.php?action=ab_functions_shell&username=demo&password=demo");
        logged.Handle(r);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // split on '\n' leaves an empty last element after the final newline, hence four.
    ASSERT_EQ(lines.size(), 4);  // three lines and the end
    EXPECT_TRUE(lines[3].isEmpty());
    for (const QByteArray& line : lines.mid(0, 3)) {
        EXPECT_FALSE(line.contains("demo&password")) << line.toStdString();
        EXPECT_FALSE(line.contains("c2VjcmV0")) << line.toStdString();
    }
    const QJsonObject login = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(login.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(login.value(QStringLiteral("path")).toString(), QStringLiteral("/script.php"));
    EXPECT_EQ(login.value(QStringLiteral("status")).toInt(), 200);
    EXPECT_EQ(login.value(QStringLiteral("headers")).toObject().value(QStringLiteral("User-Agent")).toString(),
              QStringLiteral("Mozilla/5.0"));
    const QJsonObject params = login.value(QStringLiteral("params")).toObject();
    EXPECT_EQ(params.value(QStringLiteral("action")).toString(), QStringLiteral("login"));
    EXPECT_EQ(params.value(QStringLiteral("username")).toString(), QStringLiteral("demo"));
    EXPECT_EQ(params.value(QStringLiteral("app")).toString(), QStringLiteral("halvetorn"));
    EXPECT_NE(params.value(QStringLiteral("password")).toString(), QStringLiteral("demo"));
    EXPECT_TRUE(QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("params")).toObject().isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(lines[2]).object().value(QStringLiteral("path")).toString(),
              QStringLiteral("/script.php"));
}

// A store whose every read fails, as a broken disk would.
class TFailingStore : public TSqliteServerStore {
public:
    using TSqliteServerStore::TSqliteServerStore;
    // Fails only when object rows are read, so the login check passes and the failure comes from
    // inside ab_get_users.
    std::unique_ptr<IStoreRows> ObjectRows(std::int64_t) override { throw TStoreError("disk I/O error"); }
};

// Store errors are answered with status 500 and a body, whether the store fails during a read or
// cannot be opened at all.
TEST_F(RequestHandlerTest, AStoreFailureIsAServerFailureNotACrash)
{
    TStorePool failing([this]() -> std::unique_ptr<IServerStore> {
        return std::make_unique<TFailingStore>(db_.Path());
    });
    // This handler shares credentials_ with the fixture, but its stores come from the failing
    // pool.
    TRequestHandler handler(failing, credentials_);
    THttpRequest r;
    r.method = QStringLiteral("POST");
    r.body = (QStringLiteral("m:") + ScrambleRequestQuery(QStringLiteral("action=ab_get_users&fields=id"
                                                                         "&username=demo&password=demo") +
                                                          kClientTail)).toUtf8();
    const THttpReply reply = handler.Handle(r);
    EXPECT_EQ(reply.status, 500);
    EXPECT_FALSE(reply.body.isEmpty());

    // The path's folder is never created, so opening the store fails before any read.
    TStorePool unopenable([]() -> std::unique_ptr<IServerStore> {
        return std::make_unique<TSqliteServerStore>(QStringLiteral("/nonexistent/folder/x.db"));
    });
    TRequestHandler broken(unopenable, credentials_);
    EXPECT_EQ(broken.Handle(r).status, 500);
}

// The PBKDF2 runs and iterations one request costs.
TPbkdf2Work HashWorkOf(const std::function<void()>& request)
{
    const TPbkdf2Work before = Pbkdf2WorkOfThisThread();
    request();
    const TPbkdf2Work after = Pbkdf2WorkOfThisThread();
    return {after.runs - before.runs, after.iterations - before.iterations};
}

// The number of hash checks must not show whether a user name exists. A wrong password, a missing
// user and a name with a control character each cost one run of kTestIterations. Credentials that
// give more checks cost the same against the seeded store as against an empty one, and stay within
// kMaxPasswordChecks.
TEST_F(RequestHandlerTest, AWrongLoginCostsTheSameHashWorkWhetherOrNotItsNameExists)
{
    struct Case {
        const char* what;
        QString user;
        QString password;
    };
    // The three kinds with one plain password: one check of the accounts' work factor each.
    const Case kinds[] = {
        {"wrong password", QStringLiteral("demo"), QStringLiteral("wrong1")},
        {"missing user", QStringLiteral("nobody"), QStringLiteral("wrong1")},
        {"invalid user name", QStringLiteral("de") + QChar(1) + QStringLiteral("mo"), QStringLiteral("wrong1")},
    };
    for (const Case& c : kinds) {
        SCOPED_TRACE(c.what);
        const TPbkdf2Work work = HashWorkOf([&] { EXPECT_EQ(Text(Post(Query(QStringLiteral("login"), c.user, c.password))), LoginRefusalText()); });
        EXPECT_EQ(work.runs, 1);
        EXPECT_EQ(work.iterations, kTestIterations);
    }

    // Values that read more than one way cost more checks, but the same ones
    // whether their names exist or not: an empty store names no account.
    TTestDatabase emptyDb;
    TStorePool emptyStores([&emptyDb]() -> std::unique_ptr<IServerStore> { return emptyDb.Open(); });
    // Shares credentials_ with the fixture's handler but has its own empty database, so no name
    // can match an account.
    TRequestHandler nobodyHome(emptyStores, credentials_, nullptr, nullptr, Settings());
    const Case ambiguous[] = {
        {"Cyrillic name and password", QStringLiteral("Иван"), QStringLiteral("пароли")},
        {"Cyrillic name, Latin password", QStringLiteral("Иван"), QStringLiteral("DDDD")},
        {"Latin name, Cyrillic password", QStringLiteral("demo"), QStringLiteral("ФФD")},
    };
    for (const Case& c : ambiguous) {
        SCOPED_TRACE(c.what);
        const QString query = Query(QStringLiteral("login"), c.user, c.password);
        const TPbkdf2Work seeded = HashWorkOf([&] { EXPECT_EQ(Text(Post(query)), LoginRefusalText()); });
        const TPbkdf2Work empty = HashWorkOf([&] { EXPECT_EQ(Text(Post(query, {}, &nobodyHome)), LoginRefusalText()); });
        // Seeded and empty must agree in both runs and iterations. Equal runs with a different
        // stored work factor would still show up as unequal iterations.
        EXPECT_EQ(seeded.runs, empty.runs);
        EXPECT_EQ(seeded.iterations, empty.iterations);
        EXPECT_GE(seeded.runs, 1);
        EXPECT_LE(seeded.runs, kMaxPasswordChecks);
    }
}

// A password with NUL, tab, newline, DEL or the 0x85 control character is refused, whether it
// comes scrambled or percent-encoded in a plain GET. The correct password then still logs in on
// the same handler.
TEST_F(RequestHandlerTest, PasswordsWithControlCharactersAreRefused)
{
    // More failures here than the throttle lets through.
    THandlerSettings settings = Settings();
    // Six failures land on demo here; with the default limit the last checks would get the
    // throttle text instead of the plain refusal.
    settings.throttle.userFailures = 100;
    TRequestHandler handler(stores_, credentials_, nullptr, nullptr, settings);
    const QString kinds[] = {
        QStringLiteral("demo") + QChar(0),
        QStringLiteral("demo\t"),
        QStringLiteral("de\nmo"),
        QStringLiteral("demo") + QChar(0x7F),
        QStringLiteral("demo") + QChar(0x85),
    };
    for (const QString& password : kinds) {
        SCOPED_TRACE(password.toStdString());
        EXPECT_EQ(Text(Post(Query(QStringLiteral("login"), QStringLiteral("demo"), password), {}, &handler)),
                  LoginRefusalText());
    }
    THttpRequest plain;
    plain.method = QStringLiteral("GET");
    plain.target = QStringLiteral("/script.php?action=ab_functions_shell&username=demo&password=demo%00");
    const QByteArray page = handler.Handle(plain).body;
    EXPECT_TRUE(page.contains(LoginRefusalText().toUtf8())) << page.toStdString();
    // The password itself still works.
    EXPECT_TRUE(Text(Post(Query(QStringLiteral("login"), QStringLiteral("demo"), QStringLiteral("demo")), {}, &handler))
                    .contains(QStringLiteral("\tSuccess\t")));
}

// After TLoginThrottleRules().userFailures wrong passwords, every request for that name is refused
// with the throttle text and no hash run. This holds from another address and for every action.
// One second later the right password works again and clears the count, so a single new failure
// does not throttle the next login.
TEST_F(RequestHandlerTest, RepeatedFailuresAreRefusedUncheckedForAWhileWithAClearText)
{
    const QString login = Query(QStringLiteral("login"), QStringLiteral("demo"), QStringLiteral("demo"));
    for (int i = 0; i < TLoginThrottleRules().userFailures; ++i)
        EXPECT_EQ(Action(QStringLiteral("login"), QString(), QStringLiteral("demo"), QStringLiteral("wrong")),
                  LoginRefusalText());

    // Even the right password is now refused, from any address and for any
    // action, without costing a hash.
    struct Case {
        const char* what;
        std::function<THttpReply()> send;
    };
    const Case refused[] = {
        {"login", [&] { return Post(login); }},
        {"from elsewhere", [&] { return Post(login, {}, nullptr, QStringLiteral("198.51.100.1")); }},
        {"table", [&] { return Post(Query(QStringLiteral("ab_get_users"), QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("&fields=id"))); }},
        {"functions page", [&] { return Get(QStringLiteral("/script.php?action=ab_functions_shell&username=demo&password=demo")); }},
    };
    // The wait named here, 1 s, is exactly what now_ is advanced by below.
    const QString text = QStringLiteral("Refused: too many failed logins; try again in 1 s");
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        THttpReply reply;
        // Zero runs shows the refusal happens before any password check.
        EXPECT_EQ(HashWorkOf([&] { reply = c.send(); }).runs, 0);
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(Text(reply).contains(text)) << Text(reply).toStdString();
        EXPECT_FALSE(Text(reply).contains(u'\t'));
    }

    // Once the wait is over the right password works and clears the count.
    now_ += std::chrono::seconds(1);
    EXPECT_TRUE(Text(Post(login)).contains(QStringLiteral("\tSuccess\t")));
    EXPECT_EQ(Action(QStringLiteral("login"), QString(), QStringLiteral("demo"), QStringLiteral("wrong")),
              LoginRefusalText());
    EXPECT_TRUE(Text(Post(login)).contains(QStringLiteral("\tSuccess\t")));

    // A name counts alike however it is sent: scrambled failures hold back a
    // plain request for the same Cyrillic name.
    for (int i = 0; i < TLoginThrottleRules().userFailures; ++i)
        EXPECT_EQ(Action(QStringLiteral("login"), QString(), QStringLiteral("Иван"), QStringLiteral("пароли")),
                  LoginRefusalText());
    // The plain GET carries the name and password percent-encoded in the target, while the earlier
    // failures came scrambled.
    const THttpReply plain = Get(QStringLiteral("/script.php?action=ab_functions_shell&username=%D0%98%D0%B2%D0%B0%D0%BD"
                                                "&password=%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D0%B0"));
    EXPECT_TRUE(Text(plain).contains(text)) << Text(plain).toStdString();
}

// Guesses of one user name sent all at once: one password is checked and
// the others are refused as throttled, unchecked; requests sent at once with
// the right password all get in, with one check between them.
TEST_F(RequestHandlerTest, GuessesSentAtOnceGetOneCheckBetweenThem)
{
    // A stored hash slow enough that every guess arrives while one is checked.
    constexpr int kSlowIterations = 2000000;
    {
        // Replaces the account's hash with a slow one, so the first check is still running while
        // the other guesses arrive.
        auto store = db_.Open();
        TAdminAccount target = TestAdmin(30, QStringLiteral("target"), QStringLiteral("secret"));
        target.password = HashPassword(QStringLiteral("secret"), kSlowIterations);
        ASSERT_TRUE(store->SaveAdmin(target));
    }
    constexpr int kGuesses = 64;
    // Every sender has its store ready, so they all reach the check together.
    {
        // Holding all 64 leases at once makes the pool create 64 stores; the leases are released
        // at the closing brace, before any thread starts.
        std::vector<TStorePool::Lease> leases;
        for (int i = 0; i < kGuesses; ++i)
            leases.push_back(stores_.Borrow());
    }
    // Starts one thread per sender. Each waits on the latch until all have arrived and then posts
    // a login through the shared handler_. Each thread writes only its own slot, so replies needs
    // no lock, and every thread is joined before replies is returned.
    const auto together = [&](int senders, const std::function<QString(int)>& password) {
        std::vector<QString> replies(static_cast<size_t>(senders));
        std::latch start(senders);
        std::vector<std::thread> threads;
        for (int i = 0; i < senders; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                replies[static_cast<size_t>(i)] =
                    Text(Post(Query(QStringLiteral("login"), QStringLiteral("target"), password(i))));
            });
        for (std::thread& t : threads)
            t.join();
        return replies;
    };

    // A plain refusal means the guess was checked, and the throttle prefix means it was refused
    // unchecked. Any other reply counts as neither, so the two checks below also catch stray
    // answers.
    int checked = 0, throttled = 0;
    for (const QString& reply : together(kGuesses, [](int i) { return QStringLiteral("guess") + IntToStr(i); })) {
        if (reply == LoginRefusalText())
            ++checked;
        else if (reply.startsWith(QStringLiteral("Refused: too many failed logins")))
            ++throttled;
    }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(throttled, kGuesses - 1);

    // Eight correct logins at once must all succeed, even with the slow hash.
    for (const QString& reply : together(8, [](int) { return QStringLiteral("secret"); }))
        EXPECT_TRUE(reply.contains(QStringLiteral("\tSuccess\t"))) << reply.toStdString();
}

// A store that cannot note administrators as online, as a full, locked or
// read-only database would.
class TActivityFailingStore : public TSqliteServerStore {
public:
    // Keeps a reference to the test's flag, so flipping it changes every store the pool has
    // already opened. The flag must outlive the pool.
    TActivityFailingStore(const QString& path, const bool& failing) : TSqliteServerStore(path), failing_(failing) {}
    void RecordActivity(std::int64_t adminId, const QString& app, const QString& version, const QString& action,
                        TDateTime now) override
    {
        if (failing_)
            throw TStoreError("database or disk is full");
        // When not failing, noting goes through the normal store, and the handler sees a success.
        TSqliteServerStore::RecordActivity(adminId, app, version, action, now);
    }

private:
    const bool& failing_;
};

// While RecordActivity throws, reads are still answered with 200 and neither refusal nor failure
// text. The failure is reported once across all four requests. Each time noting changes state,
// first to success and then to failure again, one more report follows.
TEST_F(RequestHandlerTest, ReadsAreAnsweredWhileActivityCannotBeNotedAndTheFailureIsReportedOnce)
{
    bool failing = true;
    // failing is declared before stores and handler, so it outlives both and the stores'
    // references to it stay valid.
    TStorePool stores([&]() -> std::unique_ptr<IServerStore> {
        return std::make_unique<TActivityFailingStore>(db_.Path(), failing);
    });
    TRequestHandler handler(stores, credentials_, nullptr, nullptr, Settings());
    struct Case {
        const char* action;
        QString params;
        // False for the online list: the fixture's handler notes its own request, so the two lists
        // can differ.
        bool sameAsNoted;  // the online administrators show what was noted
    };
    const Case reads[] = {
        {"login", QString(), true},
        {"ab_get_users", QStringLiteral("&fields=") + kObjectsFields, true},
        {"ab_get_category", QStringLiteral("&fields=id,parent,title,tip,send_to,users_order,\"\""), true},
        {"am_get_online_admins", QString(), false},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.action);
        const QString query = Query(QString::fromLatin1(c.action), QStringLiteral("demo"), QStringLiteral("demo"), c.params);
        const THttpReply reply = Post(query, {}, &handler);
        EXPECT_EQ(reply.status, 200);
        EXPECT_FALSE(reply.body.startsWith("Refused"));
        EXPECT_FALSE(reply.body.startsWith("Server failure"));
        if (c.sameAsNoted) {
            // The fixture's handler notes activity normally, so equal bodies show that a failed
            // note does not change what a read returns.
            EXPECT_EQ(reply.body, Post(query).body);
        }
    }
    // The fixture's handler uses the same report sink but notes without error, so this one entry
    // comes from the four failing requests.
    ASSERT_EQ(reports_.size(), 1);
    EXPECT_TRUE(reports_[0].contains(QStringLiteral("database or disk is full"))) << reports_[0].toStdString();

    // Said again once noting works, and once it fails anew.
    failing = false;
    EXPECT_EQ(Post(Query(QStringLiteral("login"), QStringLiteral("demo"), QStringLiteral("demo")), {}, &handler).status, 200);
    EXPECT_EQ(reports_.size(), 2);
    failing = true;
    EXPECT_EQ(Post(Query(QStringLiteral("login"), QStringLiteral("demo"), QStringLiteral("demo")), {}, &handler).status, 200);
    EXPECT_EQ(reports_.size(), 3);
}

}  // namespace
