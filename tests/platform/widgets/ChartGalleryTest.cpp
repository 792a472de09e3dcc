// Pictures of each kind of chart under the build folder (chart-gallery/), for
// a person to look at; the test itself checks that each series shows.
#include "platform/widgets/Chart.h"

#include "platform/SafeFile.h"
#include "platform/TDateTime.h"
#include "tests/support/lib/TreePaths.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The gallery's time origin, as a day-based date-time value.
const double kGalleryStart = EncodeDateTime(2024, 3, 5, 6, 40, 0);
constexpr double kGalleryMinute = 1.0 / 1440.0;

QString GalleryFolder()
{
    // Written under the build folder, so the pictures sit beside the build output.
    return BinaryPath(u"chart-gallery");
}

void SavePng(const QImage& image, const QString& name)
{
    // The PNG is encoded in memory first, so a failed encode never touches the file on disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    ASSERT_TRUE(QDir().mkpath(GalleryFolder()));
    QString error;
    // Written atomically with private permissions plus read for group and others, so the pictures
    // can be viewed by others.
    ASSERT_TRUE(WriteFileAtomically(GalleryFolder() + QLatin1Char('/') + name, bytes,
                                    kPrivateFilePermissions | QFileDevice::ReadGroup | QFileDevice::ReadOther, &error))
        << error.toStdString();
}

int PixelsOf(const QImage& image, const QColor& color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == color;
    return n;
}

double Reading(int sensor, int minute)
{
    // Each sensor has its own level and sine period. A 1.5 spike every 45 minutes gives the stairs
    // visible steps.
    return 3.0 + sensor + 2.5 * std::sin(minute / (17.0 + sensor * 5)) + (minute % 45 == 0 ? 1.5 : 0);
}

// The thermometer charts: the mean and four thermometers as stairs, the
// departure and arrival marks with labels, the cursor and value labels drawn over them.
TChart& TemperatureChart(TChart& chart)
{
    TChartModel& m = chart.Model();
    // A fixed -2..12 axis holds every reading, since the readings span about 0.5 to 10.
    m.leftAxis.automatic = false;
    m.leftAxis.fixed = {-2, 12};
    m.title = QStringLiteral("Интервал - Хладилен фургон CA 1234 AB");
    m.titleVisible = true;
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta};
    const QString titles[] = {QStringLiteral("Avg"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4")};
    for (int s = 0; s < 5; ++s)
        m.AddSeries(QStringLiteral("tsch%1").arg(s), titles[s], TChartSeriesKind::Stair, colors[s]);
    // The marks series is added after the five stairs, so it is the last series and the overlay's
    // loop leaves it out.
    const int marks = m.AddSeries(QStringLiteral("tp1"), QStringLiteral("Интервал"), TChartSeriesKind::Line, Qt::green);
    m.series[marks].showPoints = m.series[marks].showLabels = true;
    // A sample every 5 minutes for 240 minutes gives 49 points per series. Series 0 gets the mean
    // of sensors 1 to 4.
    for (int minute = 0; minute <= 240; minute += 5) {
        double sum = 0;
        for (int s = 1; s <= 4; ++s) {
            m.series[s].AddXY(kGalleryStart + minute * kGalleryMinute, Reading(s, minute));
            sum += Reading(s, minute);
        }
        m.series[0].AddXY(kGalleryStart + minute * kGalleryMinute, sum / 4);
    }
    m.series[marks].AddXY(kGalleryStart, 0, QStringLiteral("Склад"));
    m.series[marks].AddXY(kGalleryStart + 240 * kGalleryMinute, 0, QStringLiteral("Магазин"));
    // Index 20 is the sample at minute 100.
    const int cursor = 20;
    chart.SetOverlay([cursor](QPainter& p, const TChartView& v) {
        // Rounding and adding 0.5 puts the 1-pixel lines on pixel centres, so they draw sharp
        // rather than blurred across two columns.
        const double x = std::round(v.map.TimeToPixel(v.model.series[0].xs[cursor])) + 0.5;
        const double h = v.layout.bounds.height();
        p.setPen(Qt::yellow);
        p.drawLine(QPointF(x - 1, 0), QPointF(x - 1, h));
        p.drawLine(QPointF(x + 1, 0), QPointF(x + 1, h));
        p.setPen(Qt::red);
        p.drawLine(QPointF(x, 0), QPointF(x, h));
        int y = 20;
        const int a = p.fontMetrics().horizontalAdvance(QLatin1Char('A'));
        // s + 1 < size gives a value box for every series except the last one, which is the marks
        // series.
        for (size_t s = 0; s + 1 < v.model.series.size(); ++s) {
            const TChartSeries& series = v.model.series[s];
            const QString text = QString::number(series.ys[cursor], 'f', 1);
            const double vy = v.map.ValueToPixel(series.ys[cursor]);
            p.setPen(series.color);
            // A short stroke in the series colour at the value's height ties each box to its line.
            p.drawLine(QPointF(109, vy), QPointF(121, vy));
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(QRect(30, y - 2, 6 + p.fontMetrics().horizontalAdvance(text), a + 6));
            p.setPen(series.color.darker(150));
            p.drawText(33, y - a / 2 + 3 + p.fontMetrics().ascent() - 2, text);
            // Each box is a character height plus 6 tall, and a further 3 pixels separate
            // consecutive boxes.
            y += a + 5 + 4;
        }
    });
    return chart;
}

TEST(ChartGallery, EachSeriesKindIsDrawn)
{
    {
        TChart chart;
        TemperatureChart(chart);
        const QImage image = chart.ToImage(QSize(900, 320));
        SavePng(image, QStringLiteral("stair-temperatures.png"));
        // Red is also the cursor's colour, so it is not counted here.
        for (const QColor& c : {QColor(Qt::green), QColor(Qt::blue), QColor(Qt::cyan), QColor(Qt::magenta)}) {
            SCOPED_TRACE(c.name().toStdString());
            EXPECT_GT(PixelsOf(image, c), 100);
        }
    }
    {
        TChart chart;
        TChartModel& m = chart.Model();
        const int a = m.AddSeries(QStringLiteral("speed"), QStringLiteral("Скорост"), TChartSeriesKind::Line, Qt::blue);
        const int b = m.AddSeries(QStringLiteral("fuel"), QStringLiteral("Гориво"), TChartSeriesKind::Line, Qt::darkYellow);
        // 601 points per line, one per minute over ten hours.
        for (int minute = 0; minute <= 600; ++minute) {
            m.series[a].AddXY(kGalleryStart + minute * kGalleryMinute, 60 + 30 * std::sin(minute / 23.0) * std::cos(minute / 71.0));
            m.series[b].AddXY(kGalleryStart + minute * kGalleryMinute, 80 - minute * 0.05);
        }
        const QImage image = chart.ToImage(QSize(900, 320));
        SavePng(image, QStringLiteral("line.png"));
        EXPECT_GT(PixelsOf(image, Qt::blue), 300);
        EXPECT_GT(PixelsOf(image, QColor(Qt::darkYellow)), 300);
    }
    {
        TChart chart;
        TChartModel& m = chart.Model();
        const QStringList titles = {QStringLiteral("Интервал"), QStringLiteral("Двигател"),
                                    QStringLiteral("Arm/Disarm"), QStringLiteral("Цифров вход 2")};
        const QColor colors[] = {Qt::red, Qt::darkGreen, Qt::blue, QColor(255, 128, 0)};
        for (int s = 0; s < 4; ++s) {
            m.AddSeries(QStringLiteral("Series%1").arg(s + 2), titles[s], TChartSeriesKind::Gantt, colors[s]);
            // Series s has 3 + s bars, each 50 minutes long, starting every 90 minutes and offset
            // by 10 minutes per series, on row s.
            for (int k = 0; k < 3 + s; ++k)
                m.series[static_cast<size_t>(s)].AddBar(kGalleryStart + (k * 90 + s * 10) * kGalleryMinute,
                                                        kGalleryStart + (k * 90 + s * 10 + 50) * kGalleryMinute, s, titles[s]);
        }
        // The left axis is hidden because the Gantt rows carry no values.
        m.leftAxis.visible = false;
        const QImage image = chart.ToImage(QSize(900, 240));
        SavePng(image, QStringLiteral("gantt.png"));
        for (const QColor& c : colors)
            EXPECT_GT(PixelsOf(image, c), 500) << c.name().toStdString();
    }
    {
        // Six series of 26,000 points each, as a long report gives them.
        TChart chart;
        TChartModel& m = chart.Model();
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::darkGray};
        for (int s = 0; s < 6; ++s) {
            m.AddSeries(QStringLiteral("s%1").arg(s), QStringLiteral("%1").arg(s + 1), TChartSeriesKind::Stair, colors[s]);
            // 26,000 points 10 seconds apart, about 72 hours of data per series.
            for (int i = 0; i < 26000; ++i)
                m.series[static_cast<size_t>(s)].AddXY(kGalleryStart + i * 10.0 / kSecondsPerDay,
                                                       s * 4 + 2 * std::sin(i / (300.0 + 40 * s)) + (i % 1000 == 0));
        }
        const QImage image = chart.ToImage(QSize(1600, 400));
        SavePng(image, QStringLiteral("dense-6x26000.png"));
        for (const QColor& c : colors)
            EXPECT_GT(PixelsOf(image, c), 1000) << c.name().toStdString();
    }
}

}  // namespace
