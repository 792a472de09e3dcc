#include "app/state/AppState.h"

#include <QCoreApplication>
#include <QFileInfo>

TProcessState Process;
AppState MainState;

QString ProgramFilePath()
{
    return Process.ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath()
                                         : Process.ProgramFile;
}

QString ProgramFolder()
{
    return QFileInfo(ProgramFilePath()).absolutePath() + QLatin1Char('/');
}
