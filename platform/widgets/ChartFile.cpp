/*
 * Turns a TChart into files and clipboard data: BMP from the widget's image, WMF through
 * TWmfPaintDevice, and SVG through QSvgGenerator. Each is drawn by the chart's Render at the
 * requested size, or at the widget's size when that one is invalid or empty. SaveChartToFile
 * chooses between WMF and BMP by the file name and writes the file atomically, with permissions
 * that let others read it.
 */
#include "platform/widgets/ChartFile.h"

#include "platform/SafeFile.h"
#include "platform/widgets/Chart.h"
#include "platform/widgets/WmfPaintDevice.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

namespace {

// Saved charts are documents the user keeps and shares: readable by others.
constexpr QFileDevice::Permissions kDocumentPermissions =
    kPrivateFilePermissions | QFileDevice::ReadGroup | QFileDevice::ReadOther;

QSize SizeOf(const TChart& chart, QSize size)
{
    return size.isValid() && !size.isEmpty() ? size : chart.size();
}

}  // namespace

TChartFileFormat ChartFileFormatForName(const QString& fileName)
{
    // Searches the upper-cased name for ".WMF" anywhere, so "a.wmf" and "a.Wmf.bak" both become
    // metafiles; every other name gets a bitmap.
    return fileName.toUpper().contains(QStringLiteral(".WMF")) ? TChartFileFormat::Metafile : TChartFileFormat::Bitmap;
}

QByteArray ChartToBmp(const TChart& chart, QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty result stands for failure, which SaveChartToFile reports.
    if (!chart.ToImage(SizeOf(chart, size)).save(&buffer, "BMP"))
        return {};
    return bytes;
}

QByteArray ChartToWmf(const TChart& chart, QSize size)
{
    TWmfPaintDevice device(SizeOf(chart, size));
    {
        // The painter ends with this block, so the device's data is complete before Data() is
        // called.
        QPainter painter(&device);
        chart.Render(painter, QRectF(QPointF(0, 0), QSizeF(device.width(), device.height())));
    }
    return device.Data();
}

QByteArray ChartToSvg(const TChart& chart, QSize size)
{
    size = SizeOf(chart, size);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // The view box equals the size, so one SVG unit is one pixel of the chart.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(chart.Model().title);
    {
        // Ending this painter at the close of the block finishes the SVG in the buffer.
        QPainter painter(&svg);
        chart.Render(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return bytes;
}

bool SaveChartToFile(const TChart& chart, const QString& fileName, QString* error, QSize size)
{
    const QByteArray bytes = ChartFileFormatForName(fileName) == TChartFileFormat::Metafile ? ChartToWmf(chart, size)
                                                                                           : ChartToBmp(chart, size);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: the chart could not be drawn").arg(fileName);
        return false;
    }
    // Writing happens only after drawing succeeds, so a drawing failure returns before the file is
    // touched.
    return WriteFileAtomically(fileName, bytes, kDocumentPermissions, error);
}

QMimeData* ChartMimeData(const TChart& chart, bool vector)
{
    auto* mime = new QMimeData;
    // The bitmap is always added as well, so receivers that do not take SVG still get an image.
    if (vector)
        mime->setData(QStringLiteral("image/svg+xml"), ChartToSvg(chart));
    mime->setImageData(chart.ToImage());
    return mime;
}

void CopyChartToClipboard(const TChart& chart, bool vector)
{
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(ChartMimeData(chart, vector));
}
