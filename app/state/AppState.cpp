#include "app/state/AppState.h"

#include "platform/ProcessWide.h"

#include <QCoreApplication>
#include <QFileInfo>

TProcessState Process = ProcessWide(Process, TProcessState{});
AppState MainState = ProcessWide(MainState, AppState());

QString ProgramFilePath()
{
    return Process.ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath()
                                         : Process.ProgramFile;
}

QString ProgramFolder()
{
    return QFileInfo(ProgramFilePath()).absolutePath() + QLatin1Char('/');
}
