/*
 * Tests of the data module with every outside effect replaced: the fixture swaps its Request,
 * ExitProcess, OfflineCopies and Progress hooks for recorders, so a test queues replies, runs a
 * load and then checks the table, the saved copies, the progress calls and the exit codes.
 * ScopedDialogRules answers the dialogs by matching their text, so Abort and Retry paths run
 * without a user. Further tests cover the request texts, how IsTableReply judges a reply, offline
 * loads, online administrators, help items and the numbered-services parser.
 */
#include "app/data/uDataUnit.h"

#include "app/net/ZelkNetLib.h"
#include "app/state/AppState.h"
#include "app/state/IProgress.h"
#include "platform/Numbers.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QFile>
#include <QHash>
#include <gtest/gtest.h>
#include <functional>

namespace {

// The field list the objects request must carry, in table order; its 43 entries, the quoted empty
// name included, match dbUsers' field count checked below.
const QString kUsersFields = QStringLiteral(
    "id,uid,gsm,category,model,reg_number,has_gps,has_voice,has_data,has_sms,has_display,has_memory,"
    "has_gprs,c_dt,c_status,c_img,c_driver,c_lat,c_lon,c_direction,c_speed,c_onoff_dt,spec_new,"
    "c_last_gprs,active_services,\"\",cb_fuel,cb_total_fuel,cb_temperature_1,cb_temperature_2,"
    "cb_kmmeter,cb_total_engtime,ce_drv_remote,ce_drv_name,ce_drv_phone,ce_termosensor_1,"
    "ce_termosensor_2,ce_termosensor_3,ce_termosensor_4,main_type,ce_daily_work_sec,"
    "ce_laststart_work_sec,cb_nav");

// The dialog text for a reply that is not a table; the rules match its start.
const QString kIncorrectInformation =
    QStringLiteral("Некоректно получена информация. Възможна загуба на връзката до сървъра.");

// One objects row in the order of the field list: id, uid, gsm, category, model.
QString ObjectRow(int id, const QString& model)
{
    // After the model come reg_number, seven empty fields up to c_dt, then c_status 1, c_img 0, an
    // empty c_driver, c_lat 42.5, c_lon 23.3, c_direction 90 and c_speed 55; the later fields are
    // absent and the row ends in LF.
    return IntToStr(id) + QStringLiteral("\tU") + IntToStr(id) + QStringLiteral("\t0888\t1\t") + model +
           QStringLiteral("\tCA 1\t\t\t\t\t\t\t\t2025-05-10 09:00:00\t1\t0\t\t42.5\t23.3\t90\t55\n");
}

// Records every call as text, "message min..max", "bar value" or "finish", so a test compares the
// whole sequence.
class TFakeProgress : public IProgress {
public:
    void ShowMessageMy(const QString& msg, int min, int max, bool) override
    {
        calls << msg + u' ' + IntToStr(min) + QStringLiteral("..") + IntToStr(max);
    }
    void UpdateProgress(int value) override { calls << QStringLiteral("bar ") + IntToStr(value); }
    void Finish() override { calls << QStringLiteral("finish"); }

    QStringList calls;
};

// A data module whose requests, offline copies, progress window and process
// exit are fakes; requests take the queued replies in order ("-error-" when
// none is left).
class DataModule : public testing::Test {
protected:
    void SetUp() override
    {
        RequestContext.LoginRecord.lang = QStringLiteral("bg");
        MainState.crusername = QStringLiteral("CRU");
        MainState.offline = false;
        RequestContext.MyProxy.remote_server = QStringLiteral("http://127.0.0.1:8080");
        // Each request's text is recorded, and the replies are taken in queue order.
        dm_.Request = [this](const QString& url) {
            requests_ << url;
            return replies_.isEmpty() ? QString(kErrorReply) : replies_.takeFirst();
        };
        // Records the exit code and then runs onExit_, so a test can see the state at the moment
        // of exit.
        dm_.ExitProcess = [this](int code) {
            exits_ << code;
            if (onExit_)
                onExit_();
        };
        // Saving always succeeds and keeps the last data written under each name.
        dm_.OfflineCopies.save = [this](const QString& fn, const QString& data) {
            saved_[fn] = data;
            return true;
        };
        // Loading gives the stored copy or an empty text, and fails for names in unreadable_ even
        // when a copy is stored.
        dm_.OfflineCopies.load = [this](const QString& fn, QString& data) {
            loaded_ << fn;
            data = copies_.value(fn);
            return !unreadable_.contains(fn);
        };
        dm_.Progress = &progress_;
    }
    bool LoadUsers(const QString& reply)
    {
        replies_ << reply;
        // "get" and "add" are the progress messages of the request and of the table fill; the
        // empty field list asks for every field, and the copy is saved as "CRU.usrs".
        return dm_.FillDataFromWeb(*dm_.dbUsers, dm_.getRequest(QStringLiteral("users")), QStringLiteral("get"),
                                   QStringLiteral("add"), QString(), true, QStringLiteral("CRU.usrs"));
    }

    ScopedProcessState state_;
    TDM dm_;
    TFakeProgress progress_;
    QStringList requests_;
    QStringList replies_;
    QList<int> exits_;
    std::function<void()> onExit_;
    QHash<QString, QString> saved_;
    QHash<QString, QString> copies_;
    QStringList unreadable_;
    QStringList loaded_;
};

TEST_F(DataModule, RequestTextsCarryTheFieldListsInTableOrder)
{
    EXPECT_EQ(dm_.getRequest(QStringLiteral("users")),
              QStringLiteral("?action=ab_get_users&orderby=model&fields=") + kUsersFields);
    EXPECT_EQ(dm_.dbUsers->FieldCount(), 43);
    EXPECT_EQ(dm_.getRequest(QStringLiteral("category")),
              QStringLiteral("?action=ab_get_category&orderby=parent,title&fields="
                             "id,parent,title,tip,send_to,users_order,\"\""));
    EXPECT_EQ(dm_.getRequest(QStringLiteral("help")),
              QStringLiteral("?action=ab_get_help_items&where=1&fields=id,page,anchor"));
    // Names are matched with letter case, so "Users" is unknown; unknown names give an empty
    // request.
    EXPECT_EQ(dm_.getRequest(QStringLiteral("Users")), QString());
    EXPECT_EQ(dm_.getRequest(QStringLiteral("reports")), QString());

    // Queued for the two requests below, in the order they are sent.
    replies_ << QStringLiteral("1\tTrip\tprops\n") << QStringLiteral("1\tivan\n");
    EXPECT_TRUE(dm_.GetReportValues());
    dm_.GetOnlineAdmins();
    ASSERT_EQ(requests_.size(), 2);
    EXPECT_EQ(requests_[0],
              QStringLiteral("?action=ab_get_report_properties&fields=id,report_name,report_properties"));
    EXPECT_EQ(requests_[1], QStringLiteral("?action=am_get_online_admins"));

    dm_.HelpItems().Append();
    dm_.HelpItems().FieldByName(QStringLiteral("id")).SetAsInteger(12);
    dm_.HelpItems().FieldByName(QStringLiteral("page")).SetAsString(QStringLiteral("карта & път"));
    dm_.HelpItems().FieldByName(QStringLiteral("anchor")).SetAsString(QStringLiteral("a=b"));
    dm_.HelpItems().Post();
    replies_ << QStringLiteral("Done.");
    EXPECT_TRUE(dm_.SaveHelpItem());
    // Characters other than plain letters and digits are percent-encoded, so the "&" and "=" in
    // the values become %26 and %3D and cannot split the query.
    EXPECT_EQ(requests_.last(), QStringLiteral("?action=ab_set_help_item&page=%EA%E0%F0%F2%E0%20%26%20%EF%FA%F2"
                                               "&anchor=a%3Db&id=12"));
}

TEST_F(DataModule, ALoadReplacesTheRowsAndStoresTheReplyAsTheOfflineCopy)
{
    const QString reply = ObjectRow(1, QStringLiteral("Van &quot;A&quot;")) + ObjectRow(2, QStringLiteral("Truck"));
    ASSERT_TRUE(LoadUsers(reply));
    ASSERT_EQ(dm_.dbUsers->RecordCount(), 2);
    dm_.dbUsers->First();
    // HTML quote entities in the reply are turned into quotes in the table.
    EXPECT_EQ(dm_.dbUsers->FieldByName(QStringLiteral("model")).AsString(), QStringLiteral("Van \"A\""));
    EXPECT_EQ(dm_.dbUsers->FieldByName(QStringLiteral("c_speed")).AsFloat(), 55.0);
    // The saved copy is the reply with its entities already turned into quotes.
    EXPECT_EQ(saved_.value(QStringLiteral("CRU.usrs")), QString(reply).replace(QStringLiteral("&quot;"), QStringLiteral("\"")));
    // The request message without a bar, the table message with its range, one close.
    EXPECT_EQ(progress_.calls, (QStringList{QStringLiteral("get 0..0"), QStringLiteral("add 0..2"),
                                            QStringLiteral("finish")}));

    // An account without objects is an empty table, not a failure.
    ASSERT_TRUE(LoadUsers(QString()));
    EXPECT_EQ(dm_.dbUsers->RecordCount(), 0);
    // The empty reply is saved as an empty copy, not left unsaved.
    EXPECT_EQ(saved_.value(QStringLiteral("CRU.usrs"), QStringLiteral("missing")), QString());
}

TEST_F(DataModule, AFailedOrForeignReplyKeepsTheRowsAndTheOfflineCopy)
{
    const QString good = ObjectRow(1, QStringLiteral("Van"));
    ASSERT_TRUE(LoadUsers(good));
    const struct {
        const char* name;
        QString reply;
    } cases[] = {
        {"request failed", QStringLiteral("-error-")},
        {"web page", QStringLiteral("<!DOCTYPE html>\n<html><body>Proxy error</body></html>\n")},
        {"web page after blank lines", QStringLiteral("\r\n  \n \uFEFF<html>\tx</html>")},
        {"refusal text", QStringLiteral("Refused: unknown action \"ab_get_users\"")},
        {"refusal after a blank line", QStringLiteral("\nRefused\n1\tU1\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        progress_.calls.clear();
        EXPECT_FALSE(LoadUsers(c.reply));
        ASSERT_EQ(dm_.dbUsers->RecordCount(), 1);
        dm_.dbUsers->First();
        EXPECT_EQ(dm_.dbUsers->FieldByName(QStringLiteral("model")).AsString(), QStringLiteral("Van"));
        EXPECT_EQ(saved_.value(QStringLiteral("CRU.usrs")), good);
        // A failed reply shows only the request message and the close, never the table message.
        EXPECT_EQ(progress_.calls, (QStringList{QStringLiteral("get 0..0"), QStringLiteral("finish")}));
    }
}

TEST_F(DataModule, AFieldListOfOneFieldTakesRepliesWithoutTabs)
{
    // Two replies, one for each of the loads below.
    replies_ << QStringLiteral("7\n8\n") << QStringLiteral("7\n8\n");
    EXPECT_TRUE(dm_.FillDataFromWeb(*dm_.dbUsers, QStringLiteral("?x"), QString(), QString(), QStringLiteral("id"),
                                    false, QString()));
    EXPECT_EQ(dm_.dbUsers->RecordCount(), 2);
    // Without a list every field of the table is asked for.
    EXPECT_FALSE(dm_.FillDataFromWeb(*dm_.dbUsers, QStringLiteral("?x"), QString(), QString(), QString(), false,
                                     QString()));
}

// IsTableReply takes the reply and the table's field count.
TEST(DataModuleReplies, WhatCountsAsATable)
{
    // An empty or blank reply is a table with no records; with more than one field the first
    // non-blank line must hold a TAB; and a control character other than TAB, CR or LF, or U+FFFD,
    // in any line makes it no table.
    const struct {
        QString reply;
        int fields;
        bool table;
    } cases[] = {
        {QString(), 43, true},
        {QStringLiteral("\r\n\r\n"), 43, true},
        {QStringLiteral("1\tA"), 2, true},
        {QStringLiteral("1"), 2, false},
        {QStringLiteral("1"), 1, true},  // a table of one field has no TAB
        {QStringLiteral("<html>"), 1, false},
        {QStringLiteral("1\tA\r\nnot a record"), 43, true},  // only the first line is judged
        // A lone CR ends a line, as the table reader splits them.
        {QStringLiteral("Refused\r1\tA\r"), 2, false},
        {QStringLiteral("\r<html>\r1\tA"), 2, false},
        // Control characters other than TAB, CR and LF, and the mark of bytes
        // the announced charset could not read, in any line.
        {QStringLiteral("1\tA\x01"), 2, false},
        {QStringLiteral("1\tA\r\n2\tB\x7F"), 2, false},
        {QStringLiteral("1\tA\r\n2\t\u0098"), 2, false},
        {QStringLiteral("1\tA\r\n2\tB\uFFFD"), 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toStdString() + " / " + std::to_string(c.fields));
        EXPECT_EQ(IsTableReply(c.reply, c.fields), c.table);
    }
}

TEST(DataModuleReplies, EveryControlCharacterAndNoOtherMakesAReplyNoTable)
{
    // What the control characters are: those of their category.
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        const QChar c(static_cast<char16_t>(u));
        const bool control = c.category() == QChar::Other_Control && c != u'\t' && c != u'\r' && c != u'\n';
        const QString reply = QStringLiteral("1\tA") + c + QStringLiteral("\r\n2\tB");
        EXPECT_EQ(IsTableReply(reply, 2), !control && c != QChar::ReplacementCharacter) << "U+" << std::hex << u;
    }
}

// 1 KiB of every byte value in turn: what a broken proxy or a binary file in
// place of the script sends.
QByteArray BinaryGarbage()
{
    constexpr int kSize = 1024;
    QByteArray bytes(kSize, '\0');
    for (int i = 0; i < kSize; ++i)
        bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

TEST_F(DataModule, BinaryGarbageIsNoTableAndKeepsTheRowsAndTheOfflineCopy)
{
    ScopedDialogRules rules(QByteArray("^Некоректно получена информация\tAbort\n"));
    const QString good = ObjectRow(1, QStringLiteral("Van"));
    ASSERT_TRUE(LoadUsers(good));
    const struct {
        const char* name;
        QString reply;  // as the request layer decodes it
    } cases[] = {
        {"garbage announced as UTF-8", DecodeReply(BinaryGarbage(), TReplyCharset::Utf8)},
        {"garbage without a charset", DecodeReply(BinaryGarbage(), TReplyCharset::Unspecified)},
        {"garbage announced as windows-1251", DecodeReply(BinaryGarbage(), TReplyCharset::Cp1251)},
        {"garbage announced as UTF-7", DecodeReply(BinaryGarbage(), TReplyCharset::Utf7)},
        {"garbage announced as UTF-16", DecodeReply(BinaryGarbage(), TReplyCharset::Utf16Le)},
        {"a table row followed by garbage", good + DecodeReply(BinaryGarbage(), TReplyCharset::Cp1251)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exits_.clear();
        // The dialog log's length before this case, so only the dialog of this case is compared.
        const qsizetype shown = rules.Log().size();
        replies_ << c.reply;
        EXPECT_FALSE(dm_.GetAvailableUsers());
        EXPECT_EQ(exits_, QList<int>{0});
        // Exactly one dialog per case: titled Error, offering Abort and Retry, answered Abort.
        EXPECT_EQ(rules.Log().mid(shown),
                  QStringLiteral("Error\t") + kIncorrectInformation + QStringLiteral("\tAbort,Retry\tAbort\n"));
        ASSERT_EQ(dm_.dbUsers->RecordCount(), 1);
        dm_.dbUsers->First();
        EXPECT_EQ(dm_.dbUsers->FieldByName(QStringLiteral("model")).AsString(), QStringLiteral("Van"));
        EXPECT_EQ(saved_.value(QStringLiteral("CRU.usrs")), good);
    }
}

TEST_F(DataModule, ATableWithABadCharacterInARowLoadsItCleanedAndLogsTheRow)
{
    // The account's objects come in every time: one object whose row holds a
    // byte the reply's charset cannot read, or a control character, must not
    // keep its administrator from logging in.
    ScratchFolder scratch;
    Process.SettingsStem = scratch.PathOf(QStringLiteral("halvetorn"));
    // Empty rules: no dialog may show, which the last check confirms.
    ScopedDialogRules rules("");
    const QString good = ObjectRow(1, QStringLiteral("Van"));
    // One byte that is not UTF-8, in a reply that said UTF-8.
    const QByteArray damaged = ObjectRow(2, QStringLiteral("Tr")).toUtf8().replace("Tr", "T\xFFr");
    const struct {
        const char* name;
        QString reply;  // as the request layer decodes it
        QString model2;  // the second row's model as loaded
        QString uid2;
        QString logged;  // what the log says of the row
    } cases[] = {
        {"one byte that is not UTF-8", good + DecodeReply(damaged, TReplyCharset::Utf8),
         QStringLiteral("T\uFFFDr"), QStringLiteral("U2"), QStringLiteral("could not be read")},
        {"a control character in a later row", good + ObjectRow(2, QStringLiteral("Tr")).replace(QStringLiteral("U2"), QStringLiteral("U2\x1B[0m")),
         QStringLiteral("Tr"), QStringLiteral("U2[0m"), QStringLiteral("1 control character removed")},
        {"control characters in the last row without a line end",
         good + ObjectRow(2, QStringLiteral("T\x01r\x7F")).chopped(1), QStringLiteral("Tr"), QStringLiteral("U2"),
         QStringLiteral("2 control characters removed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Process.SettingsStem + QStringLiteral(".err"));
        replies_ << c.reply;
        EXPECT_TRUE(dm_.GetAvailableUsers());
        EXPECT_TRUE(exits_.isEmpty());
        ASSERT_EQ(dm_.dbUsers->RecordCount(), 2);
        dm_.dbUsers->First();
        EXPECT_EQ(dm_.dbUsers->FieldByName(QStringLiteral("model")).AsString(), QStringLiteral("Van"));
        dm_.dbUsers->Next();
        EXPECT_EQ(dm_.dbUsers->FieldByName(QStringLiteral("model")).AsString(), c.model2);
        EXPECT_EQ(dm_.dbUsers->FieldByName(QStringLiteral("uid")).AsString(), c.uid2);
        // The offline copy is the table as loaded.
        EXPECT_FALSE(saved_.value(QStringLiteral("CRU.usrs")).contains(u'\x1B'));
        const QString log = QString::fromUtf8(
            ScratchFolder::Contents(Process.SettingsStem + QStringLiteral(".err")).value_or(QByteArray()));
        // The log names the table and the bad row by number and id, and never the good first row.
        EXPECT_TRUE(log.contains(QStringLiteral("dbUsers, row 2 (\"2\")"))) << log.toStdString();
        EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("row 1"))) << log.toStdString();
    }
    EXPECT_EQ(rules.Log(), QString());
}

// The three loads that offer Abort and Retry, with their offline copies.
struct TRetryLoad {
    const char* name;
    std::function<bool(TDM&)> load;
    std::function<MemTable*(TDM&)> table;
    // A load whose copy is empty writes no offline copy.
    QString copy;  // empty: none
    // A reply that this load accepts as a table.
    QString reply;
};

const TRetryLoad kRetryLoads[] = {
    {"objects", [](TDM& dm) { return dm.GetAvailableUsers(); }, [](TDM& dm) { return dm.dbUsers; },
     QStringLiteral("CRU.usrs"), ObjectRow(5, QStringLiteral("Van"))},
    {"categories", [](TDM& dm) { return dm.GetAvailableCategory(); }, [](TDM& dm) { return dm.dbCategory; },
     QStringLiteral("CRU.grps"), QStringLiteral("5\t0\tSofia\t0\t\t1,2\t\n")},
    {"report properties", [](TDM& dm) { return dm.GetReportValues(); }, [](TDM& dm) { return dm.dbReportsProp; },
     QString(), QStringLiteral("1\tTrip\tprops\n")},
};

TEST_F(DataModule, RetryAsksTheServerAgain)
{
    ScopedDialogRules rules(QByteArray("^Некоректно получена информация\tRetry\n"));
    for (const TRetryLoad& c : kRetryLoads) {
        SCOPED_TRACE(c.name);
        requests_.clear();
        saved_.clear();
        // Two failing replies, each answered Retry, then a good one: three requests for each load.
        replies_ << QString(kErrorReply) << QStringLiteral("<html>") << c.reply;
        EXPECT_TRUE(c.load(dm_));
        EXPECT_EQ(requests_.size(), 3);
        EXPECT_EQ(c.table(dm_)->RecordCount(), 1);
        EXPECT_EQ(saved_.keys(), c.copy.isEmpty() ? QStringList() : QStringList{c.copy});
    }
    EXPECT_TRUE(exits_.isEmpty());
    // Six dialog log lines, two for each of the three loads.
    EXPECT_EQ(rules.Log().count(u'\n'), 6);
    EXPECT_TRUE(rules.Log().startsWith(QStringLiteral("Error\t") + kIncorrectInformation + QStringLiteral("\tAbort,Retry\tRetry\n")));
}

TEST_F(DataModule, AbortEndsTheProcessWithCodeZeroAfterTheDialog)
{
    ScopedDialogRules rules(QByteArray("^Некоректно получена информация\tAbort\n"));
    QStringList dialogsAtExit;
    // Takes the dialog log when the exit happens, which shows the dialog came first.
    onExit_ = [&] { dialogsAtExit << rules.Log(); };
    for (const TRetryLoad& c : kRetryLoads) {
        SCOPED_TRACE(c.name);
        requests_.clear();
        exits_.clear();
        dialogsAtExit.clear();
        replies_ << c.reply;
        // A first good load, so there is a row for the failed load to keep.
        ASSERT_TRUE(c.load(dm_));
        replies_ << QStringLiteral("Refused");
        EXPECT_FALSE(c.load(dm_));
        EXPECT_EQ(requests_.size(), 2);
        EXPECT_EQ(exits_, QList<int>{0});
        ASSERT_EQ(dialogsAtExit.size(), 1);
        EXPECT_TRUE(dialogsAtExit[0].endsWith(QStringLiteral("\tAbort,Retry\tAbort\n")));
        EXPECT_EQ(c.table(dm_)->RecordCount(), 1);
    }
}

TEST_F(DataModule, OfflineLoadsReadTheCopiesAndMarkObjectsNotOnline)
{
    MainState.offline = true;
    copies_[QStringLiteral("CRU.usrs")] =
        QString(ObjectRow(1, QStringLiteral("Van")) + ObjectRow(2, QStringLiteral("Truck"))).replace(u'\n', u'\r');
    ASSERT_TRUE(dm_.GetAvailableUsers());
    MemTable& users = *dm_.dbUsers;
    ASSERT_EQ(users.RecordCount(), 2);
    for (users.First(); !users.Eof(); users.Next()) {
        SCOPED_TRACE(users.RecIndex());
        // Offline rows get c_status -1 with speed and direction cleared, while the position is
        // kept.
        EXPECT_EQ(users.FieldByName(QStringLiteral("c_status")).AsInteger(), -1);
        EXPECT_EQ(users.FieldByName(QStringLiteral("c_speed")).AsFloat(), 0.0);
        EXPECT_EQ(users.FieldByName(QStringLiteral("c_direction")).AsFloat(), 0.0);
        EXPECT_EQ(users.FieldByName(QStringLiteral("c_lat")).AsFloat(), 42.5);
    }

    // No copy of the categories: an empty table, and still a success. The
    // report properties have no copy of their own and read none.
    EXPECT_TRUE(dm_.GetAvailableCategory());
    EXPECT_EQ(dm_.dbCategory->RecordCount(), 0);
    EXPECT_TRUE(dm_.GetReportValues());
    dm_.GetOnlineAdmins();
    // Only the objects and categories copies are read, no request is sent and nothing is saved.
    EXPECT_EQ(loaded_, (QStringList{QStringLiteral("CRU.usrs"), QStringLiteral("CRU.grps")}));
    EXPECT_TRUE(requests_.isEmpty());
    EXPECT_TRUE(saved_.isEmpty());

    // A copy that cannot be read is a failed load: the rows stay.
    unreadable_ << QStringLiteral("CRU.usrs");
    EXPECT_FALSE(dm_.FillDataFromWeb(*dm_.dbUsers, QString(), QString(), QString(), QString(), true,
                                     QStringLiteral("CRU.usrs")));
    EXPECT_EQ(users.RecordCount(), 2);
}

TEST_F(DataModule, OnlineAdministratorsGetTheirApplicationCodes)
{
    // Columns used below: the fifth gives the online mark, the sixth and seventh the application
    // name and version, the ninth the last action.
    replies_ << QStringLiteral(
        "1\tivan\tIvan P\t0\t1\tbrindleford\t6.98\tfrom the server\tlogin\t1\n"
        "2\tmaria\tMaria\t0\t0\thalvetorn\t2.1\t\tab_get_users\t1\n"
        "3\tpetar\tPetar\t1\t1\tBrindleford\t7.0\tx\ty\t1\n"
        "4\tana\tAna\t0\t1\t halvetorn\t1\t\t\t\n");
    dm_.GetOnlineAdmins();
    const struct {
        QString application;
        QString lastAction;
        QString online;
    } rows[] = {
        {QStringLiteral("ZR 6.98"), QStringLiteral("login"), QStringLiteral("*")},
        {QStringLiteral("QK 2.1"), QStringLiteral("ab_get_users"), QString()},
        {QStringLiteral("?? 7.0"), QStringLiteral("y"), QStringLiteral("*")},
        {QStringLiteral("?? 1"), QString(), QStringLiteral("*")},
    };
    MemTable& admins = dm_.OnlineAdmins();
    auto check = [&] {
        ASSERT_EQ(admins.RecordCount(), 4);
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(admins.Value(r, admins.FieldByName(QStringLiteral("local_application")).Index()).AsString(),
                      rows[r].application);
            EXPECT_EQ(admins.Value(r, admins.FieldByName(QStringLiteral("local_lastaction")).Index()).AsString(),
                      rows[r].lastAction);
            EXPECT_FALSE(admins.Value(r, admins.FieldByName(QStringLiteral("selected")).Index()).AsBoolean());
            const TField& online = admins.FieldByName(QStringLiteral("online"));
            EXPECT_EQ(online.DisplayText(admins.Value(r, online.Index())), rows[r].online);
        }
        // The load leaves the cursor on the first row.
        EXPECT_EQ(admins.RecIndex(), 0);
    };
    check();
    EXPECT_EQ(admins.FieldByName(QStringLiteral("local_application")).DisplayLabel(), QStringLiteral("Версия"));

    // A failed request keeps the rows.
    admins.Last();
    dm_.GetOnlineAdmins();
    check();
    // The second request got the error reply, as none was left queued.
    EXPECT_EQ(requests_.size(), 2);
}

TEST_F(DataModule, OnlineAdministratorsAreNotAskedOfTheMakersOwnServers)
{
    ScratchFolder folder;
    Process.SettingsStem = folder.PathOf(QStringLiteral("halvetorn"));
    const struct {
        const char* name;
        QString server;
        // The settings file can set maker_domain: empty turns the check off, and a value replaces
        // the built-in domain.
        QByteArray settings;  // the settings file; empty: none
        bool asked;
    } cases[] = {
        {"maker's server", QStringLiteral("https://x.brindleford.example"), {}, false},
        {"maker's domain itself", QStringLiteral("http://brindleford.example/"), {}, false},
        {"another server", QStringLiteral("http://127.0.0.1:8080"), {}, true},
        {"no maker's domain", QStringLiteral("https://x.brindleford.example"),
         "[webserver]\nmaker_domain=\n", true},
        {"a domain of the site's own", QStringLiteral("https://gps.fleet.test"),
         "[webserver]\nmaker_domain=fleet.test\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so one case's settings do not carry into the next.
        QFile::remove(Process.SettingsStem + QStringLiteral(".ini"));
        if (!c.settings.isEmpty())
            folder.Put(QStringLiteral("halvetorn.ini"), c.settings);
        RequestContext.MyProxy.remote_server = c.server;
        requests_.clear();
        dm_.GetOnlineAdmins();
        EXPECT_EQ(requests_.size(), c.asked ? 1 : 0);
    }
}

TEST_F(DataModule, HelpItemsGiveUpOnAbortAndSavingRetriesUntilDone)
{
    // A failed help load is answered Abort; a save refused with server text "busy" is answered
    // Retry; any other save problem is answered Abort.
    ScopedDialogRules rules(QByteArray("^HelpSystem Problem - Некоректно\tAbort\n"
                                       "^Проблем\\. Данните не могат да бъдат запазени\\..*Сървър:\"busy\"\tRetry\n"
                                       "^Проблем\tAbort\n"));
    // No reply is queued, so the request gets the error reply; Abort here gives up the help and
    // does not end the process.
    EXPECT_FALSE(dm_.LoadHelp());
    EXPECT_TRUE(exits_.isEmpty());
    EXPECT_EQ(progress_.calls.first(), QStringLiteral("Зарежда информацията. [Help] 0..0"));

    replies_ << QStringLiteral("1\tmap\tm1\n");
    EXPECT_TRUE(dm_.LoadHelp());
    EXPECT_EQ(dm_.HelpItems().RecordCount(), 1);

    requests_.clear();
    // "busy" is retried and "OK, Done." succeeds, making two requests.
    replies_ << QStringLiteral("busy") << QStringLiteral("OK, Done.");
    EXPECT_TRUE(dm_.SaveHelpItem());
    EXPECT_EQ(requests_.size(), 2);
    // "no" is answered Abort: the save fails after a single request.
    replies_ << QStringLiteral("no");
    EXPECT_FALSE(dm_.SaveHelpItem());
    EXPECT_EQ(requests_.size(), 3);
}

TEST(DataModuleServices, NumberedItemsEndWithAMarker)
{
    QStringList many;
    // Items "i|Si|i%4|c" for i from 1 to 25, joined by "::".
    for (int i = 1; i <= 25; ++i)
        many << IntToStr(i) + QStringLiteral("|S") + IntToStr(i) + QStringLiteral("|") + IntToStr(i % 4) +
                    QStringLiteral("|c");
    const TServiceItems items = ParseNumberedItems(many.join(QStringLiteral("::")));
    for (int i = 0; i < kMaxServices; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[static_cast<size_t>(i)].id, i + 1);
        EXPECT_EQ(items[static_cast<size_t>(i)].title, QStringLiteral("S") + IntToStr(i + 1));
        EXPECT_EQ(items[static_cast<size_t>(i)].icon, (i + 1) % 4);
    }
    // The slot after the last item read holds the marker, id -1 and icon -1.
    EXPECT_EQ(items[20].id, -1);
    EXPECT_EQ(items[20].icon, -1);

    const struct {
        QString text;
        QList<TService> entries;  // before the marker
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("x|t|y|c"), {{0, 0, QStringLiteral("t"), QStringLiteral("c")}}},
        {QStringLiteral("5|Temp|3|crit::7|Fuel"),
         {{5, 3, QStringLiteral("Temp"), QStringLiteral("crit")}, {7, 0, QStringLiteral("Fuel"), QString()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TServiceItems parsed = ParseNumberedItems(c.text);
        for (qsizetype i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(parsed[static_cast<size_t>(i)].id, c.entries[i].id);
            EXPECT_EQ(parsed[static_cast<size_t>(i)].icon, c.entries[i].icon);
            EXPECT_EQ(parsed[static_cast<size_t>(i)].title, c.entries[i].title);
            EXPECT_EQ(parsed[static_cast<size_t>(i)].crit, c.entries[i].crit);
        }
        EXPECT_EQ(parsed[static_cast<size_t>(c.entries.size())].id, -1);
        EXPECT_EQ(parsed[static_cast<size_t>(c.entries.size())].icon, -1);
    }
}

}  // namespace
