/*
 * Builds the hand-off for swapping downloaded files once this process has ended, and starts the
 * swap. The instruction text is rebuilt whole from the list of downloads each time it is written.
 * StartUpdateSwap prefers the helper when `helperPath` is an executable file and passes it the pid
 * and the instruction file's path. Otherwise it writes a sh script into the program folder that
 * waits for the pid, moves each ".new" over its file, removes itself and restarts the program; sh
 * runs it detached at idle priority.
 */
#include "app/update/UpdateRestart.h"

#include "app/update/UpdateSwap.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr char kRestartNewSuffix[] = ".new";
constexpr char kShell[] = "/bin/sh";
// The script is ours alone: read, written and run by the user only.
constexpr QFileDevice::Permissions kScriptPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Converts to the file system's 8-bit encoding, because the process-start layer takes std::string.
std::string Local(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

}  // namespace

QString InstructionFileText(const QList<TDownloadedFile>& files, const QString& programFolder,
                            const QString& programPath)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (const TDownloadedFile& file : files) {
        // The "del" line is only written for a file that existed; the helper skips that delete
        // when a later "ren" replaces the same path.
        if (file.existed)
            text += QStringLiteral("del|") + file.localPath + crlf;
        // For "/opt/p/a.so" this gives "ren|/opt/p/a.so.new|a.so".
        text += QStringLiteral("ren|") + file.localPath + QLatin1String(kRestartNewSuffix) +
                QLatin1Char('|') + QFileInfo(file.localPath).fileName() + crlf;
    }
    // Relies on `programFolder` ending in "/". The line is "silent" because the script is often
    // absent.
    text += QStringLiteral("del|") + programFolder + QLatin1String(kRestartScriptName) +
            QStringLiteral("|silent") + crlf;
    text += QStringLiteral("run|") + programPath + crlf;
    return text;
}

QString ShellQuote(const QString& text)
{
    QString quoted = text;
    // For it's the result is 'it'\''s': the quoting is closed, an escaped quote is added, and the
    // quoting is reopened.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString RestartScriptText(const QList<TDownloadedFile>& files, std::int64_t pid,
                          const QString& programPath, const QString& scriptPath)
{
    QString text = QStringLiteral("#!/bin/sh\n");
    // `kill -0` only tests that the process exists; the loop checks once a second until it is
    // gone.
    text += QStringLiteral("while kill -0 ") + IntToStr(pid) +
            QStringLiteral(" 2>/dev/null; do sleep 1; done\n");
    for (const TDownloadedFile& file : files) {
        // The "--" keeps a path that starts with "-" from being read as an option.
        text += QStringLiteral("mv -f -- ") +
                ShellQuote(file.localPath + QLatin1String(kRestartNewSuffix)) + QLatin1Char(' ') +
                ShellQuote(file.localPath) + QLatin1Char('\n');
    }
    text += QStringLiteral("rm -f -- ") + ShellQuote(scriptPath) + QLatin1Char('\n');
    // exec replaces the shell with the program, so no sh process stays behind.
    text += QStringLiteral("exec ") + ShellQuote(programPath) + QStringLiteral(" -d\n");
    return text;
}

bool WriteInstructionFile(const QList<TDownloadedFile>& files, const QString& programFolder,
                          const QString& programPath, QString& error)
{
    // The instruction file is written in one atomic step with private permissions, so the helper
    // never reads a half-written file.
    return WriteFileAtomically(programFolder + QLatin1String(kInstructionFileName),
                               InstructionFileText(files, programFolder, programPath).toUtf8(),
                               kPrivateFilePermissions, &error);
}

bool StartUpdateSwap(const QList<TDownloadedFile>& files, const QString& programFolder,
                     const QString& programPath, const QString& helperPath, std::int64_t pid,
                     QString& error)
{
    std::string failure;
    const QFileInfo helper(helperPath);
    if (helper.isFile() && helper.isExecutable()) {
        const std::string program = Local(helper.absoluteFilePath());
        const std::string instructions = Local(programFolder + QLatin1String(kInstructionFileName));
        // argv[0] is the helper's own path, and the helper runs at normal priority.
        if (StartDetached(program, {program, std::to_string(pid), instructions}, false, failure))
            return true;
        error = QString::fromStdString(failure);
        return false;
    }

    const QString script = programFolder + QLatin1String(kRestartScriptName);
    if (!WriteFileAtomically(script, RestartScriptText(files, pid, programPath, script).toUtf8(),
                             kScriptPermissions, &error))
        return false;
    // argv[0] is "sh". Only the script runs at idle priority.
    if (StartDetached(kShell, {"sh", Local(script)}, true, failure))
        return true;
    error = QString::fromStdString(failure);
    return false;
}
