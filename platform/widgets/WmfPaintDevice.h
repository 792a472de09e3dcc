#pragma once
// A paint device that records what a QPainter draws as a Windows metafile:
// lines, polygons, rectangles and paths become vector records, text stays
// text. One logical unit is one pixel at 96 dots per inch. Pictures
// (pixmaps, images) are left out.

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <memory>

class TWmfPaintEngine;

class TWmfPaintDevice : public QPaintDevice {
public:
    explicit TWmfPaintDevice(QSize size);
    ~TWmfPaintDevice() override;

    QPaintEngine* paintEngine() const override;
    // The metafile of everything painted so far (complete once the painter has ended).
    QByteArray Data() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize size_;
    std::unique_ptr<TWmfPaintEngine> engine_;
};
