#pragma once
// LibreOffice headless as the reader of the files the program exports: it
// converts a file to CSV, which the test compares with what was exported.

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
// one is given) and returns its CSV of the first sheet:
// comma, quote, UTF-8, text cells quoted, cells as shown. Each call has its own
// profile and home in the scratch folder, so runs in parallel do not meet.
inline std::optional<CsvRows> ConvertWithLibreOffice(const ScratchFolder& scratch, const QString& input,
                                                     const QString& filter = QString())
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is not installed: scripts/deps.sh installs it";
        return std::nullopt;
    }
    const QString home = scratch.PathOf(QStringLiteral("home"));
    const QString outDir = scratch.PathOf(QStringLiteral("csv"));
    QDir().mkpath(home);
    QDir().mkpath(outDir);

    QStringList arguments{
        QStringLiteral("-env:UserInstallation=")
            + QUrl::fromLocalFile(scratch.PathOf(QStringLiteral("profile"))).toString(),
        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo")};
    if (!filter.isEmpty())
        arguments << QStringLiteral("--infilter=") + filter;
    arguments << QStringLiteral("--convert-to")
              << QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,true,true,true")
              << QStringLiteral("--outdir") << outDir << input;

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
    const QString csvPath = QDir(outDir).filePath(QFileInfo(input).completeBaseName() + QStringLiteral(".csv"));
    const std::optional<QByteArray> csv = ScratchFolder::Contents(csvPath);
    if (process.exitCode() != 0 || !csv) {
        ADD_FAILURE() << "LibreOffice did not convert " << input.toStdString() << " (exit "
                      << process.exitCode() << "): " << output.toStdString();
        return std::nullopt;
    }
    return ParseCsv(QString::fromUtf8(*csv));
}
