#pragma once
// Saving a chart to a file and copying it to the clipboard: a bitmap, a
// Windows metafile (vector drawing) or, on the clipboard, SVG beside a bitmap.

#include <QByteArray>
#include <QSize>
#include <QString>

class QMimeData;
class TChart;

enum class TChartFileFormat { Bitmap, Metafile };

// A name whose upper-case form contains ".WMF" gets a metafile; any other
// name (".bmp", no extension at all) a bitmap.
TChartFileFormat ChartFileFormatForName(const QString& fileName);

// The chart drawn at `size` (an empty size: the widget's own).
QByteArray ChartToBmp(const TChart& chart, QSize size = QSize());
QByteArray ChartToWmf(const TChart& chart, QSize size = QSize());
QByteArray ChartToSvg(const TChart& chart, QSize size = QSize());

// Writes the chart in the format its name asks for, atomically. On failure
// the file keeps what it had and `error` names the file and the reason.
bool SaveChartToFile(const TChart& chart, const QString& fileName, QString* error = nullptr, QSize size = QSize());

// What the clipboard gets: with `vector`, "image/svg+xml" and a bitmap (the
// desktop's metafile); without, the bitmap alone.
QMimeData* ChartMimeData(const TChart& chart, bool vector);
void CopyChartToClipboard(const TChart& chart, bool vector);
