#pragma once
// LibreOffice headless as the reader of the files the program exports (it
// converts a file to CSV, which the test compares with what was exported) and
// as the maker of the workbooks the import tests read.

#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// One CSV field as LibreOffice wrote it: text cells are quoted, numbers not.
struct CsvField {
    QString text;
    bool quoted = false;
};
using CsvRows = std::vector<std::vector<CsvField>>;

inline CsvRows ParseCsv(const QString& csv)
{
    CsvRows rows;
    std::vector<CsvField> row;
    CsvField field;
    bool inQuotes = false;
    bool fieldStarted = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv[i];
        if (inQuotes) {
            if (c == u'"' && i + 1 < csv.size() && csv[i + 1] == u'"') {
                field.text += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field.text += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
            field.quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            row.push_back(field);
            field = CsvField();
            fieldStarted = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < csv.size() && csv[i + 1] == u'\n')
                ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field = CsvField();
            fieldStarted = false;
        } else {
            field.text += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !row.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

// The version of the LibreOffice installed beside `soffice` ("7.4"), as its
// registry defaults give it; empty when they cannot be read.
inline QString LibreOfficeVersion(const QString& soffice)
{
    const QDir program = QFileInfo(QFileInfo(soffice).canonicalFilePath()).dir();
    QFile defaults(program.filePath(QStringLiteral("../share/registry/main.xcd")));
    if (!defaults.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression kVersion(
        QStringLiteral("<prop oor:name=\"ooSetupVersion\">\\s*<value>([0-9]+\\.[0-9]+)</value>"));
    return kVersion.match(QString::fromUtf8(defaults.readAll())).captured(1);
}

// Makes the LibreOffice profile `profileDir` (given as -env:UserInstallation)
// unless it exists. A profile that does not say which version last used it
// makes LibreOffice run its own drawing self-test at every start, seconds of
// CPU before each conversion; the profile made here says so, and the
// conversions are the same. Without the version the profile is left to
// LibreOffice: slower, nothing else.
inline void PrepareLibreOfficeProfile(const QString& profileDir, const QString& soffice)
{
    const QString settings = profileDir + QStringLiteral("/user/registrymodifications.xcu");
    if (QFileInfo::exists(settings))
        return;
    static const QString version = LibreOfficeVersion(soffice);
    if (version.isEmpty() || !QDir().mkpath(profileDir + QStringLiteral("/user")))
        return;
    QSaveFile file(settings);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\""
                              " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\""
                              " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                              "<item oor:path=\"/org.openoffice.Setup/Product\">"
                              "<prop oor:name=\"ooSetupLastVersion\" "
                              "oor:op=\"fuse\"><value>%1</value></prop></item>\n"
                              "</oor:items>\n")
                   .arg(version)
                   .toUtf8());
    file.commit();
}

// Runs LibreOffice headless once on `inputs` (read with the import `filter`
// when one is given), converting each to `target` (a --convert-to argument
// such as "xlsx" or "csv:..."), and returns the converted files' paths in the
// order of the inputs. One run converts them all: a start of LibreOffice
// costs more than a small file's conversion. Each scratch folder has its own
// profile and home, so runs in parallel do not meet.
inline std::optional<QStringList> ConvertFilesWithLibreOffice(const ScratchFolder& scratch,
                                                              const QStringList& inputs,
                                                              const QString& target,
                                                              const QString& filter = QString())
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is not installed: scripts/deps.sh installs it";
        return std::nullopt;
    }
    const QString home = scratch.PathOf(QStringLiteral("home"));
    const QString extension = target.section(u':', 0, 0);
    const QString outDir = scratch.PathOf(QStringLiteral("converted-") + extension);
    QDir().mkpath(home);
    QDir().mkpath(outDir);
    QStringList converted;
    for (const QString& input : inputs) {
        converted << QDir(outDir).filePath(QFileInfo(input).completeBaseName() + u'.' + extension);
        QFile::remove(converted.last());  // one an earlier run left must not pass for this run's
    }

    const QString profile = scratch.PathOf(QStringLiteral("profile"));
    PrepareLibreOfficeProfile(profile, soffice);
    QStringList arguments{
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo")};
    if (!filter.isEmpty())
        arguments << QStringLiteral("--infilter=") + filter;
    arguments << QStringLiteral("--convert-to") << target << QStringLiteral("--outdir") << outDir
              << inputs;

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(soffice, arguments);
    constexpr int kConversionTimeoutMs = 180000;
    if (!process.waitForFinished(kConversionTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "LibreOffice did not finish converting "
                      << inputs.join(u' ').toStdString();
        return std::nullopt;
    }
    const QString output = QString::fromUtf8(process.readAll());
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (process.exitCode() != 0 || !QFileInfo::exists(converted[i])) {
            ADD_FAILURE() << "LibreOffice did not convert " << inputs[i].toStdString() << " (exit "
                          << process.exitCode() << "): " << output.toStdString();
            return std::nullopt;
        }
    }
    return converted;
}

// ConvertFilesWithLibreOffice for one file: the converted file's path.
inline std::optional<QString> ConvertFileWithLibreOffice(const ScratchFolder& scratch,
                                                         const QString& input,
                                                         const QString& target,
                                                         const QString& filter = QString())
{
    const std::optional<QStringList> converted =
        ConvertFilesWithLibreOffice(scratch, {input}, target, filter);
    if (!converted)
        return std::nullopt;
    return converted->first();
}

// LibreOffice's CSV of the first sheet of `input`: comma, quote, UTF-8, text
// cells quoted, cells as shown.
inline std::optional<CsvRows> ConvertWithLibreOffice(const ScratchFolder& scratch, const QString& input,
                                                     const QString& filter = QString())
{
    const std::optional<QString> csvPath = ConvertFileWithLibreOffice(
        scratch, input, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,true,true,true"), filter);
    if (!csvPath)
        return std::nullopt;
    const std::optional<QByteArray> csv = ScratchFolder::Contents(*csvPath);
    if (!csv) {
        ADD_FAILURE() << "LibreOffice's CSV of " << input.toStdString() << " cannot be read";
        return std::nullopt;
    }
    return ParseCsv(QString::fromUtf8(*csv));
}
