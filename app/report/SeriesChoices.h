#pragma once
// The trip report's series menu stores which series of a chart the user
// switched on or off, per object, in a settings file of its own for each
// login name. Nothing reads the choices back yet.

#include <QString>

// The variant name of the settings file (see SettingsFileName): "pa." and the
// login name in lower case, with every character a file name cannot hold
// safely ("/", "\", control characters, <>:"|?*, a broken surrogate) and
// every ".." replaced by "_", so no login name leads out of the data folder.
QString SeriesChoicesFileVariant(const QString& loginName);

// "PDH." + chart name + "." + series name.
QString SeriesChoiceKey(const QString& chartName, const QString& seriesName);

// Writes "1" (active) or "0" under SeriesChoiceKey in the section of the
// object's uid. False when the file cannot be written; `error` then names the
// file and the reason.
bool StoreSeriesChoice(const QString& loginName, const QString& uid, const QString& chartName,
                       const QString& seriesName, bool active, QString* error = nullptr);
