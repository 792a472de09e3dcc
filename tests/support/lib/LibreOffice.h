#pragma once
// LibreOffice headless as the reader of the files the program exports (it
// converts a file to CSV, which the test compares with what was exported) and
// as the maker of the workbooks the import tests read.

#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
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

// Runs LibreOffice headless on `input` (read with the import `filter` when
// one is given), converting it to `target` (a --convert-to argument such as
// "xlsx" or "csv:..."), and returns the converted file's path. Each call has
// its own profile and home in the scratch folder, so runs in parallel do not
// meet.
inline std::optional<QString> ConvertFileWithLibreOffice(const ScratchFolder& scratch, const QString& input,
                                                         const QString& target, const QString& filter = QString())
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

    QStringList arguments{
        QStringLiteral("-env:UserInstallation=")
            + QUrl::fromLocalFile(scratch.PathOf(QStringLiteral("profile"))).toString(),
        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo")};
    if (!filter.isEmpty())
        arguments << QStringLiteral("--infilter=") + filter;
    arguments << QStringLiteral("--convert-to") << target << QStringLiteral("--outdir") << outDir << input;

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
        ADD_FAILURE() << "LibreOffice did not finish converting " << input.toStdString();
        return std::nullopt;
    }
    const QString output = QString::fromUtf8(process.readAll());
    const QString converted = QDir(outDir).filePath(QFileInfo(input).completeBaseName() + u'.' + extension);
    if (process.exitCode() != 0 || !QFileInfo::exists(converted)) {
        ADD_FAILURE() << "LibreOffice did not convert " << input.toStdString() << " (exit "
                      << process.exitCode() << "): " << output.toStdString();
        return std::nullopt;
    }
    return converted;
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
