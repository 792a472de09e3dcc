#pragma once
// Answers the program's message boxes from rules for the life of the object,
// through the dialog gateway's test hook, and gives the log of what was shown.

#include "core/dialogs/DialogTestHook.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ScopedDialogRules {
public:
    // `rules`: lines of expression, TAB, button (see core/dialogs/DialogTestHook.h).
    explicit ScopedDialogRules(const QByteArray& rules)
    {
        QFile file(dir_.filePath(QStringLiteral("rules")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rules);
        qputenv(kTestDialogsVariable, QFile::encodeName(file.fileName()));
        qputenv(kTestDialogLogVariable, QFile::encodeName(LogPath()));
    }
    ~ScopedDialogRules()
    {
        qunsetenv(kTestDialogsVariable);
        qunsetenv(kTestDialogLogVariable);
    }
    ScopedDialogRules(const ScopedDialogRules&) = delete;
    ScopedDialogRules& operator=(const ScopedDialogRules&) = delete;

    QString LogPath() const { return dir_.filePath(QStringLiteral("dialogs.log")); }
    // The log so far: one line per dialog.
    QString Log() const
    {
        QFile file(LogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
};
