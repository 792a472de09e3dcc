#include "app/update/SoftwareUpdaterUnit.h"

#include "core/dialogs/DialogTypes.h"
#include "tests/support/app/UpdateTestFiles.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr int kWaitMs = 20000;

// The warnings logged while one lives, beside the usual output.
class ScopedWarnings {
public:
    ScopedWarnings() { previous_ = qInstallMessageHandler(&Take); }
    ~ScopedWarnings()
    {
        qInstallMessageHandler(previous_);
        lines_.clear();
    }
    ScopedWarnings(const ScopedWarnings&) = delete;
    ScopedWarnings& operator=(const ScopedWarnings&) = delete;

    QStringList Lines() const { return lines_; }

private:
    // Messages come on the GUI thread here: the updater logs from it.
    static void Take(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg)
            lines_.append(text);
        if (previous_)
            previous_(type, context, text);
    }
    static inline QtMessageHandler previous_ = nullptr;
    static inline QStringList lines_;
};

// An updater on an offscreen screen, talking to a loopback update script,
// with message boxes answered by rules and logged.
class SoftwareUpdaterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(Folder()));
        Rules(".*\tOK\n");

        setup_.updateUrl = server_.Url("/su.cgi");
        setup_.programFolder = Folder();
        setup_.programPath = Folder() + QStringLiteral("halvetorn");
        setup_.instanceOwned = [] { return true; };
        setup_.tryInstanceLock = [this] { ++lockTries_; return lockFree_; };
        setup_.startSwap = [this](const QList<TDownloadedFile>& files, QString&) {
            swapped_ = files;
            return true;
        };
    }
    QString Folder() const { return dir_.path() + QStringLiteral("/prog/"); }
    // New rules, with an empty log.
    void Rules(const QByteArray& rules)
    {
        dialogs_.reset();
        dialogs_.emplace(rules);
    }
    // The message boxes shown so far: kind, TAB, text, TAB, buttons, TAB, pressed.
    QStringList Dialogs() const
    {
        return dialogs_->Log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void List(const std::string& body) { server_.Answer("/su.cgi", {200, body, {}}); }
    // A list of `count` files the program folder lacks.
    std::string ListOf(int count) const
    {
        const std::string url = server_.Url("/f/x").toStdString();
        std::string list;
        for (int i = 0; i < count; ++i)
            list += ">f" + std::to_string(i) + ".txt\t" + url + "\t1\t1\n";
        return list;
    }

    // Creates and shows the updater; its start timer runs the check.
    TSoftwareUpdater& Start()
    {
        updater_ = std::make_unique<TSoftwareUpdater>(nullptr, setup_);
        updater_->show();
        return *updater_;
    }
    QWidget* Page() const
    {
        return updater_->findChild<QStackedWidget*>(QStringLiteral("StepControl"))->currentWidget();
    }
    bool WaitForPage(const char* name) const
    {
        return QTest::qWaitFor([&] { return Page()->objectName() == QLatin1String(name); },
                               kWaitMs);
    }
    bool WaitForEnd() const
    {
        return QTest::qWaitFor([&] { return !updater_->isVisible(); }, kWaitMs);
    }
    // The rows a list view of the updater shows.
    QStringList Rows(const char* name) const
    {
        const QAbstractItemModel* rows =
            updater_->findChild<QListView*>(QLatin1String(name))->model();
        QStringList shown;
        for (int row = 0; row < rows->rowCount(); ++row)
            shown.append(rows->index(row, 0).data().toString());
        return shown;
    }
    void Click(const char* name) const
    {
        updater_->findChild<QPushButton*>(QLatin1String(name))->click();
    }

    QTemporaryDir dir_;
    std::optional<ScopedDialogRules> dialogs_;
    LoopbackHttpServer server_;
    TSoftwareUpdaterSetup setup_;
    std::unique_ptr<TSoftwareUpdater> updater_;
    QList<TDownloadedFile> swapped_;
    int lockTries_ = 0;
    bool lockFree_ = false;
};

TEST_F(SoftwareUpdaterTest, MinusNFirstSkipsTheCheck)
{
    setup_.arguments = {QStringLiteral("-n")};
    Start();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(updater_->Outcome(), TUpdaterOutcome::GoOn);
    EXPECT_EQ(updater_->result(), mrOk);
    EXPECT_THAT(server_.Targets(), IsEmpty());
}

TEST_F(SoftwareUpdaterTest, NothingListedOrAFailedCheckGoesOnToTheLogin)
{
    const struct {
        const char* what;
        TLoopbackAnswer answer;
        int messages;
    } cases[] = {
        {"empty reply", {200, "", {}}, 0},
        {"no list lines", {200, "<html>no updates</html>\r\n", {}}, 0},
        {"only bad lines", {200, ">../x\tu\t1\t1\n>/etc/y\tu\t1\t1\n", {}}, 0},
        {"script fails", {500, "oops", {}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rules(".*\tOK\n");
        server_.Answer("/su.cgi", c.answer);
        Start();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(updater_->Outcome(), TUpdaterOutcome::GoOn);
        EXPECT_EQ(updater_->result(), mrOk);
        EXPECT_EQ(Dialogs().size(), c.messages);
    }
    EXPECT_THAT(Dialogs(), ElementsAre(QStringLiteral(
                               "Message\tПроблем при изискване на промените. Грешка:\\nHTTP status "
                               "500\\nМоля свържете се с Tessaland. Благодарим Ви.\tOK\tOK")));
    EXPECT_THAT(server_.Targets().front(),
                testing::StartsWith("/su.cgi?action=files&software=HALVETORN&ver=2&avoid_cashe="));
}

TEST_F(SoftwareUpdaterTest, AListLongerThanTheBoundFailsTheCheckAndFetchesNothing)
{
    List(ListOf(10001));
    Start();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(updater_->Outcome(), TUpdaterOutcome::GoOn);
    EXPECT_EQ(updater_->result(), mrOk);
    EXPECT_THAT(Dialogs(),
                ElementsAre(QStringLiteral(
                    "Message\tПроблем при изискване на промените. Грешка:\\nСписъкът с файлове "
                    "за обновяване съдържа повече от 10000 файла.\\nМоля свържете се с "
                    "Tessaland. Благодарим Ви.\tOK\tOK")));
    EXPECT_EQ(server_.Targets().size(), 1u);
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("f0.txt.new")));
}

TEST_F(SoftwareUpdaterTest, AListAtTheBoundIsShownWhole)
{
    List(ListOf(10000));
    Start();
    ASSERT_TRUE(WaitForPage("InfoTab"));
    const QStringList shown = Rows("FilesToUpdate");
    ASSERT_EQ(shown.size(), 10000);
    EXPECT_EQ(shown.front(), QStringLiteral("f0.txt - missing file"));
    EXPECT_EQ(shown.back(), QStringLiteral("f9999.txt - missing file"));
    EXPECT_THAT(Dialogs(), IsEmpty());
}

TEST_F(SoftwareUpdaterTest, ListedFilesAreDownloadedAndTheSwapStarted)
{
    List(">halvetorn.ini\t" + server_.Url("/f/ini").toStdString() + "\t20240101000000\t3\n" +
         ">../evil\t" + server_.Url("/f/evil").toStdString() + "\t20240101000000\t4\n" +
         ">/tmp/evil\t" + server_.Url("/f/evil").toStdString() + "\t20240101000000\t4\n");
    server_.Answer("/f/ini", {200, "ini", {}});
    server_.Answer("/f/evil", {200, "evil", {}});

    Start();
    ASSERT_TRUE(WaitForPage("InfoTab"));
    EXPECT_THAT(Rows("FilesToUpdate"), ElementsAre(QStringLiteral("halvetorn.ini - missing file")));

    Click("UpdateButton");
    EXPECT_EQ(Page()->objectName(), QStringLiteral("FinishedPage"));
    EXPECT_TRUE(updater_->NeedRestart());
    // The bar ran over the announced size plus one and ended full.
    const auto* bar = updater_->findChild<QProgressBar*>(QStringLiteral("XiProgressBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 4);
    EXPECT_EQ(ScratchFolder::Contents(Folder() + QStringLiteral("halvetorn.ini.new")), "ini");
    EXPECT_FALSE(QFile::exists(dir_.path() + QStringLiteral("/evil.new")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil.new")));

    Click("StartApp");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(updater_->Outcome(), TUpdaterOutcome::Restart);
    EXPECT_EQ(updater_->result(), mrCancel);
    ASSERT_EQ(swapped_.size(), 1);
    EXPECT_EQ(swapped_[0].localPath, Folder() + QStringLiteral("halvetorn.ini"));
    EXPECT_THAT(Dialogs(), IsEmpty());
    const std::vector<std::string> targets = server_.Targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_THAT(targets[1], testing::StartsWith("/f/ini?avoid_cashe="));
}

TEST_F(SoftwareUpdaterTest, SkippedListLinesGoToTheLogNotUnderTheFilesToUpdate)
{
    const std::string url = server_.Url("/f/a").toStdString();
    List(">a.txt\t" + url + "\t1\t1\n>../evil\t" + url + "\t1\t1\n>b.txt\t" + url + "\tsoon\t1\n");
    const ScopedWarnings warnings;
    Start();
    ASSERT_TRUE(WaitForPage("InfoTab"));
    EXPECT_THAT(Rows("FilesToUpdate"), ElementsAre(QStringLiteral("a.txt - missing file")));
    EXPECT_THAT(warnings.Lines(),
                testing::IsSupersetOf({QStringLiteral("Update list: ../evil - skipped: \"..\" step"),
                                       QStringLiteral("Update list: b.txt - skipped: time stamp "
                                                      "is not a number")}));
}

TEST_F(SoftwareUpdaterTest, AFailedDownloadEndsTheRunAndKeepsTheEarlierDownloads)
{
    List(">a.txt\t" + server_.Url("/f/a").toStdString() + "\t1\t1\n" + ">b.txt\t" +
         server_.Url("/f/b").toStdString() + "\t1\t5\n" + ">c.txt\t" +
         server_.Url("/f/c").toStdString() + "\t1\t0\n");
    server_.Answer("/f/a", {200, "a", {}});
    server_.Answer("/f/b", {200, "too long", {}});
    // /f/c is not served: 404.

    Start();
    ASSERT_TRUE(WaitForPage("InfoTab"));
    Click("UpdateButton");
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(updater_->Outcome(), TUpdaterOutcome::Failed);
    EXPECT_EQ(updater_->result(), mrCancel);
    EXPECT_THAT(swapped_, IsEmpty());
    EXPECT_EQ(ScratchFolder::Contents(Folder() + QStringLiteral("a.txt.new")), "a");
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("c.txt.new")));
    EXPECT_THAT(Dialogs(),
                ElementsAre(QStringLiteral("Error\tНастъпи проблем при обновяването. Файл "
                                           "\"b.txt\" е с различен размер от размера на "
                                           "дистрибуцията.\tOK\tOK"),
                            QStringLiteral("Message\tПроблем при изтеглянето на файл c.txt; HTTP "
                                           "status 404. Процеса на изтегляне ще бъде "
                                           "прекратен.\tOK\tOK")));
    EXPECT_EQ(ScratchFolder::Contents(Folder() + QStringLiteral("update.$$$")),
              "ren|" + Folder().toUtf8() + "a.txt.new|a.txt\r\n" + "del|" + Folder().toUtf8() +
                  "$$$$$$$$.BAT|silent\r\n" + "run|" + Folder().toUtf8() + "halvetorn\r\n");
}

TEST_F(SoftwareUpdaterTest, CloseAndEscapeDoNothingWhileDownloadingAndGiveOkOtherwise)
{
    List(">a.txt\t" + server_.Url("/f/a").toStdString() + "\t1\t1\n");
    server_.Answer("/f/a", {200, "a", std::chrono::milliseconds(500)});

    Start();
    ASSERT_TRUE(WaitForPage("InfoTab"));
    bool closeEnabledWhileDownloading = true;
    QTimer::singleShot(100, updater_.get(), [&] {
        closeEnabledWhileDownloading =
            updater_->findChild<QPushButton*>(QStringLiteral("closeBTN"))->isEnabled();
        QTest::keyClick(updater_.get(), Qt::Key_Escape);
        updater_->reject();
    });
    Click("UpdateButton");
    EXPECT_FALSE(closeEnabledWhileDownloading);
    EXPECT_TRUE(updater_->isVisible());
    EXPECT_EQ(Page()->objectName(), QStringLiteral("FinishedPage"));

    // Afterwards the close button leaves with OK, without a restart.
    Click("closeBTN");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(updater_->Outcome(), TUpdaterOutcome::Declined);
    EXPECT_EQ(updater_->result(), mrOk);
    EXPECT_THAT(swapped_, IsEmpty());
}

TEST_F(SoftwareUpdaterTest, EscapeOnTheListLeavesWithOk)
{
    List(">a.txt\t" + server_.Url("/f/a").toStdString() + "\t1\t1\n");
    Start();
    ASSERT_TRUE(WaitForPage("InfoTab"));
    QTest::keyClick(updater_.get(), Qt::Key_Escape);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(updater_->Outcome(), TUpdaterOutcome::Declined);
    EXPECT_EQ(updater_->result(), mrOk);
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("a.txt.new")));
}

TEST_F(SoftwareUpdaterTest, WithOtherInstancesRunningTheUserIsAskedUntilNoOrTheLockIsFree)
{
    List(">a.txt\t" + server_.Url("/f/a").toStdString() + "\t1\t1\n");
    setup_.instanceOwned = [] { return false; };

    Rules("нов опит\tNo\n");
    Start();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(updater_->Outcome(), TUpdaterOutcome::Declined);
    EXPECT_EQ(updater_->result(), mrOk);
    EXPECT_EQ(lockTries_, 0);
    ASSERT_EQ(Dialogs().size(), 1);
    EXPECT_EQ(Dialogs()[0],
              QStringLiteral("Confirmation\tВНИМАНИЕ!!!\\nПубликувана e нова версия на софтуера, "
                             "който ползвате, но тя не може да бъде инсталирана, тъй като в "
                             "момента приложението е стартирано няколко пъти на този "
                             "компютър.\\nЖелаете ли нов опит за обновяване?\tYes,No\tNo"));

    Rules("нов опит\tYes\n");
    lockFree_ = true;
    Start();
    ASSERT_TRUE(WaitForPage("InfoTab"));
    EXPECT_EQ(lockTries_, 1);
}

TEST_F(SoftwareUpdaterTest, TheChangesPageIsFetchedAndShown)
{
    List(">a.txt\t" + server_.Url("/f/a").toStdString() + "\t1\t1\n");
    Start();
    ASSERT_TRUE(WaitForPage("InfoTab"));

    // The changes page has the same path as the list; its query tells it apart.
    server_.Answer("/su.cgi", {200, "<h1>Промени</h1><p>по-бързо</p>", {}});
    Click("WhatIsNew");
    EXPECT_EQ(Page()->objectName(), QStringLiteral("WhatIsNewTab"));
    auto* browser = updater_->findChild<QTextBrowser*>(QStringLiteral("WebBrowser"));
    const auto shown = [&] { return browser->toPlainText().contains(QStringLiteral("по-бързо")); };
    ASSERT_TRUE(QTest::qWaitFor(shown, kWaitMs));
    EXPECT_FALSE(updater_->findChild<QWidget*>(QStringLiteral("htmlLoading"))->isVisible());
    EXPECT_EQ(server_.Targets().back(), "/su.cgi?action=files&software=HALVETORN&get_info=yes");

    Click("WhatIsNewOK");
    EXPECT_EQ(Page()->objectName(), QStringLiteral("InfoTab"));
}

}  // namespace
