#pragma once
// What the updater leaves for the swap: the instruction file "update.$$$" for
// the update helper halvetorn-update, or, when the helper is missing, a
// generated sh script, and the start of whichever does the swap once this
// process has ended.

#include <QList>
#include <QString>
#include <cstdint>

inline constexpr char kInstructionFileName[] = "update.$$$";
// The fallback script; the instruction file's closing line removes it too.
inline constexpr char kRestartScriptName[] = "$$$$$$$$.BAT";
inline constexpr char kUpdateHelperName[] = "halvetorn-update";

// One file whose download lies ready as its path + ".new".
struct TDownloadedFile {
    QString localPath;
    bool existed = false;  // a file was there to replace
};

// The instruction lines, each ended by CR LF: per file "del|" + path (only
// when it existed) and "ren|" + path + ".new|" + file name; then once
// "del|" + folder + "$$$$$$$$.BAT|silent" and "run|" + program path.
// `programFolder` ends with "/".
QString InstructionFileText(const QList<TDownloadedFile>& files, const QString& programFolder,
                            const QString& programPath);

// `text` between single quotes, each quote inside written '\'' so sh reads
// the text back unchanged whatever it holds.
QString ShellQuote(const QString& text);

// The fallback script: waits until process `pid` has ended, moves each
// download over its file, removes itself and starts the program with "-d".
QString RestartScriptText(const QList<TDownloadedFile>& files, std::int64_t pid,
                          const QString& programPath, const QString& scriptPath);

// Writes the instruction file of the files downloaded so far.
bool WriteInstructionFile(const QList<TDownloadedFile>& files, const QString& programFolder,
                          const QString& programPath, QString& error);

// Starts the swap for process `pid`: the helper at `helperPath` when it is an
// executable file (given the pid and the instruction file), else the fallback
// script, written into the program folder and run by sh at the lowest
// priority. Both run detached; false with `error` when neither could start.
bool StartUpdateSwap(const QList<TDownloadedFile>& files, const QString& programFolder,
                     const QString& programPath, const QString& helperPath, std::int64_t pid,
                     QString& error);
