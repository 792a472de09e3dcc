#include "app/shell/StartupSequence.h"

#include "app/state/AppState.h"
#include "tests/support/app/ScopedProcessState.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Steps that write their names down in the order they run. `stopAt` names a
// step that says no (the updater, the login or a load); `throwAt` one that
// fails with an exception.
struct RecordedStartup {
    QStringList order;
    QString stopAt;
    QString throwAt;
    bool inLoads = false;  // inReLoadUsersProcedure as the category load saw it

    TStartupSteps Steps()
    {
        TStartupSteps s;
        const auto step = [this](const char* name) {
            return [this, name] { Note(QString::fromLatin1(name)); };
        };
        const auto question = [this](const char* name) {
            return [this, name] {
                Note(QString::fromLatin1(name));
                return stopAt != QLatin1String(name);
            };
        };
        s.readParams = step("readParams");
        s.readBasicIni = step("readBasicIni");
        s.runUpdater = question("runUpdater");
        s.login = question("login");
        s.showSplash = step("showSplash");
        s.freeSplash = step("freeSplash");
        s.readAdvancedIni = step("readAdvancedIni");
        s.clearReplyCache = step("clearReplyCache");
        s.restoreBounds = step("restoreBounds");
        s.processMessages = step("processMessages");
        s.loadHTMLFunctions = step("loadHTMLFunctions");
        s.loadUsers = question("loadUsers");
        s.loadCategories = [this] {
            inLoads = MainState.inReLoadUsersProcedure;
            Note(QStringLiteral("loadCategories"));
            return stopAt != QLatin1String("loadCategories");
        };
        s.createUserCache = step("createUserCache");
        s.loadOnlineAdmins = step("loadOnlineAdmins");
        s.trimAlarmsFile = step("trimAlarmsFile");
        s.showMainWindow = step("showMainWindow");
        s.startListTimer = step("startListTimer");
        s.endRun = [this](int code) { order << QStringLiteral("endRun ") + QString::number(code); };
        s.reportFailure = [this](const QString& message) { order << QStringLiteral("report ") + message; };
        return s;
    }

private:
    void Note(const QString& name)
    {
        order << name;
        if (name == throwAt)
            throw std::runtime_error("disk full");
    }
};

class StartupSequence : public testing::Test {
protected:
    ScopedProcessState state_;
};

const QStringList kWholeRoad = {
    QStringLiteral("readParams"),        QStringLiteral("readBasicIni"),      QStringLiteral("runUpdater"),
    QStringLiteral("login"),             QStringLiteral("showSplash"),        QStringLiteral("readAdvancedIni"),
    QStringLiteral("clearReplyCache"),   QStringLiteral("restoreBounds"),     QStringLiteral("processMessages"),
    QStringLiteral("loadHTMLFunctions"), QStringLiteral("loadUsers"),         QStringLiteral("loadCategories"),
    QStringLiteral("createUserCache"),   QStringLiteral("loadOnlineAdmins"),  QStringLiteral("trimAlarmsFile"),
    QStringLiteral("showMainWindow"),    QStringLiteral("freeSplash"),        QStringLiteral("startListTimer"),
};

}  // namespace

TEST_F(StartupSequence, TheStepsRunInTheirOrderAndTheListTimerStartsLast)
{
    RecordedStartup run;
    EXPECT_EQ(RunStartupSequence(run.Steps()), TStartupOutcome::Loaded);
    EXPECT_EQ(run.order, kWholeRoad);
    EXPECT_TRUE(run.inLoads);
    EXPECT_FALSE(MainState.inReLoadUsersProcedure);
    EXPECT_TRUE(MainState.loaded);
}

TEST_F(StartupSequence, EveryWayOutEndsTheRunWhereItShouldWithTheSplashFreed)
{
    const auto upTo = [](const QString& last) { return kWholeRoad.mid(0, kWholeRoad.indexOf(last) + 1); };
    struct Case {
        const char* what;
        QString stopAt;
        QString throwAt;
        bool skipUpdater;
        QStringList order;
        TStartupOutcome outcome;
    };
    const QString failed = QStringLiteral("report Start-up failed: disk full");
    QStringList withoutUpdater = kWholeRoad;
    withoutUpdater.removeAll(QStringLiteral("runUpdater"));
    const Case cases[] = {
        {"updater not OK: no login", QStringLiteral("runUpdater"), {}, false,
         upTo(QStringLiteral("runUpdater")) << QStringLiteral("endRun 0"), TStartupOutcome::Stopped},
        {"-D: no updater", {}, {}, true, withoutUpdater, TStartupOutcome::Loaded},
        {"login closed: no splash", QStringLiteral("login"), {}, false,
         upTo(QStringLiteral("login")) << QStringLiteral("endRun 0"), TStartupOutcome::Stopped},
        {"objects load aborted", QStringLiteral("loadUsers"), {}, false,
         upTo(QStringLiteral("loadUsers")) << QStringLiteral("freeSplash") << QStringLiteral("endRun 0"),
         TStartupOutcome::Stopped},
        {"categories load aborted", QStringLiteral("loadCategories"), {}, false,
         upTo(QStringLiteral("loadCategories")) << QStringLiteral("freeSplash") << QStringLiteral("endRun 0"),
         TStartupOutcome::Stopped},
        {"failure before the splash", {}, QStringLiteral("readBasicIni"), false,
         upTo(QStringLiteral("readBasicIni")) << failed << QStringLiteral("endRun 1"), TStartupOutcome::Failed},
        {"failure in the loads", {}, QStringLiteral("createUserCache"), false,
         upTo(QStringLiteral("createUserCache")) << QStringLiteral("freeSplash") << failed
                                                 << QStringLiteral("endRun 1"),
         TStartupOutcome::Failed},
        {"failure showing the window", {}, QStringLiteral("showMainWindow"), false,
         upTo(QStringLiteral("showMainWindow")) << QStringLiteral("freeSplash") << failed
                                                << QStringLiteral("endRun 1"),
         TStartupOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainState = AppState();
        Process.SkipUpdater = c.skipUpdater;
        RecordedStartup run;
        run.stopAt = c.stopAt;
        run.throwAt = c.throwAt;
        EXPECT_EQ(RunStartupSequence(run.Steps()), c.outcome);
        EXPECT_EQ(run.order, c.order);
        EXPECT_FALSE(MainState.inReLoadUsersProcedure);
        EXPECT_EQ(MainState.loaded, c.outcome == TStartupOutcome::Loaded);
    }
}
