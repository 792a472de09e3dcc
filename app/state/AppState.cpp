#include "app/state/AppState.h"

#include <QCoreApplication>
#include <QFileInfo>

QString DataFolder;
QString OfflineFolder;
QString SettingsStem;
QString CmdLineUser;
QString CmdLinePassword;
bool SkipUpdater = false;
bool SingleInstanceOwned = false;
QStringList ProgramArguments;
QString ProgramFile;
AppState MainState;

QString ProgramFilePath()
{
    return ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : ProgramFile;
}

QString ProgramFolder()
{
    return QFileInfo(ProgramFilePath()).absolutePath() + QLatin1Char('/');
}
