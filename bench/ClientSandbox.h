#pragma once
// A benchmark that runs the client's windows in its own process: the current
// folder, the data folder and the settings lie in a temporary folder, and a
// message box nobody expects ends the run instead of waiting.

#include "core/dialogs/DialogTestHook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

// Enters `folder`; false, with the reason on stderr, when it cannot.
inline bool EnterClientSandbox(const QTemporaryDir& folder)
{
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "no temporary folder to run in\n");
        return false;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    QFile rules(folder.filePath(QStringLiteral("dialogs.rules")));
    if (!rules.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(rules.fileName()));
        return false;
    }
    rules.close();
    qputenv(kTestDialogsVariable, QFile::encodeName(rules.fileName()));
    return true;
}
