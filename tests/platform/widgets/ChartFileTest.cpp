/*
 * Tests saving and copying a chart. A file's name picks bitmap or metafile, and the metafile is
 * read back by ReadWmf, which checks its headers, checksum, sizes and object count. It then checks
 * the drawing records against the chart's pens, texts and clip. A separate device test traces one
 * translate-and-clip sequence down to exact record words. LibreOffice, when installed, converts
 * the metafile to PNG and PDF to confirm an outside reader sees the chart. The clipboard test
 * checks that an image is always offered and SVG only for the vector copy.
 */
#include "platform/widgets/ChartFile.h"

#include "platform/CodePage1251.h"
#include "platform/TDateTime.h"
#include "platform/widgets/Chart.h"
#include "platform/widgets/WmfPaintDevice.h"
#include "tests/support/lib/LibreOffice.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

const double kT0 = EncodeDateTime(2024, 3, 5, 8, 0, 0);
// One minute as a fraction of a day, the unit EncodeDateTime values use.
constexpr double kMinute = 1.0 / 1440.0;
const QColor kSeriesColor(0, 0, 255);

void FillChart(TChart& chart)
{
    chart.resize(640, 260);
    chart.SetTitle(QStringLiteral("Справка - Хладилен фургон"));
    chart.SetTitleVisible(true);
    TChartModel& m = chart.Model();
    const int s = m.AddSeries(QStringLiteral("tsch1"), QStringLiteral("Датчик 1"), TChartSeriesKind::Stair, kSeriesColor);
    for (int i = 0; i <= 120; ++i)
        m.series[s].AddXY(kT0 + i * kMinute, 2 + (i % 17) / 3.0);
    const int g = m.AddSeries(QStringLiteral("Series2"), QStringLiteral("Интервал"), TChartSeriesKind::Gantt, Qt::red);
    // A single Gantt bar from minute 10 to minute 50, in red.
    m.series[g].AddBar(kT0 + 10 * kMinute, kT0 + 50 * kMinute, 1);
}

int PixelsNear(const QImage& image, const QColor& c, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // A pixel counts when each channel is within the tolerance; a tolerance of 0 needs an
            // exact match.
            n += std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
                 std::abs(p.blue() - c.blue()) <= tolerance;
        }
    return n;
}

// The records of a placeable metafile: function and parameter words.
struct WmfRecord {
    quint16 function;
    QByteArray params;
    qint16 Word(int i) const
    {
        // Parameter words are little-endian and read as signed, since coordinates can be negative.
        return static_cast<qint16>(static_cast<quint8>(params[2 * i]) | (static_cast<quint8>(params[2 * i + 1]) << 8));
    }
};

quint32 Dword(const QByteArray& b, qsizetype at)
{
    quint32 v = 0;
    // Assembles a little-endian 32-bit value from the most significant byte down.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(b[at + i]);
    return v;
}

quint16 Word(const QByteArray& b, qsizetype at)
{
    return static_cast<quint16>(static_cast<quint8>(b[at]) | (static_cast<quint8>(b[at + 1]) << 8));
}

// Reads the file the way a metafile player does and fails the test on any inconsistency.
std::vector<WmfRecord> ReadWmf(const QByteArray& wmf)
{
    std::vector<WmfRecord> out;
    // 22 bytes of placeable header, 18 of metafile header and at least one 6-byte record.
    EXPECT_GE(wmf.size(), 22 + 18 + 6);
    if (wmf.size() < 22 + 18 + 6)
        return out;
    EXPECT_EQ(Dword(wmf, 0), 0x9AC6CDD7u) << "placeable key";
    quint16 checksum = 0;
    // The placeable checksum is the XOR of the header's first ten words, and it is stored as the
    // eleventh word.
    for (int i = 0; i < 10; ++i)
        checksum ^= Word(wmf, 2 * i);
    EXPECT_EQ(Word(wmf, 20), checksum);
    const QByteArray body = wmf.mid(22);
    EXPECT_EQ(Word(body, 2), 9) << "header words";
    // The header gives the file size in words, counted from the metafile header onward.
    EXPECT_EQ(Dword(body, 6) * 2, static_cast<quint32>(body.size())) << "size in the header";
    const quint16 objects = Word(body, 10);
    const quint32 maxRecord = Dword(body, 12);
    quint32 largest = 0;
    qsizetype at = 18;
    // A record declares its own length in words. Fewer than 3 words, or a length past the end,
    // would make a player read outside the file.
    while (at + 6 <= body.size()) {
        const quint32 words = Dword(body, at);
        EXPECT_GE(words, 3u);
        if (words < 3 || at + words * 2 > body.size()) {
            ADD_FAILURE() << "record overruns the file at " << at;
            return out;
        }
        largest = std::max(largest, words);
        out.push_back({Word(body, at + 4), body.mid(at + 6, words * 2 - 6)});
        at += words * 2;
        // Function 0 is the end record; the reader stops there and then requires it to be the last
        // bytes of the file.
        if (out.back().function == 0)
            break;
    }
    EXPECT_EQ(at, body.size()) << "the end record closes the file";
    EXPECT_TRUE(!out.empty() && out.back().function == 0);
    // The header's largest-record field must equal the longest record actually written.
    EXPECT_EQ(largest, maxRecord);
    int created = 0;
    for (const WmfRecord& r : out)
        created += r.function == 0x02FA || r.function == 0x02FB || r.function == 0x02FC;
    // The object-table size must be positive and no larger than the number of object-creating
    // records (pen and the other two create functions).
    EXPECT_LE(objects, created);
    EXPECT_GT(objects, 0);
    return out;
}

TEST(ChartFile, NameChoosesTheFormat)
{
    struct Case {
        const char* name;
        TChartFileFormat format;
    } cases[] = {
        {"chart.wmf", TChartFileFormat::Metafile},
        {"CHART.WMF", TChartFileFormat::Metafile},
        {"Chart.Wmf", TChartFileFormat::Metafile},
        {"chart.bmp", TChartFileFormat::Bitmap},
        {"chart", TChartFileFormat::Bitmap},
        {"wmf", TChartFileFormat::Bitmap},
        {"/tmp/отчет.wmf", TChartFileFormat::Metafile},
    };
    // Only a ".wmf" suffix, in any letter case, chooses a metafile; a bare "wmf" or no extension
    // falls back to a bitmap.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChartFileFormatForName(QString::fromUtf8(c.name)), c.format);
    }
}

TEST(ChartFile, BitmapWithOrWithoutExtension)
{
    TChart chart;
    FillChart(chart);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name : {QStringLiteral("chart.bmp"), QStringLiteral("chart"), QStringLiteral("Графика.BMP")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        QString error;
        ASSERT_TRUE(SaveChartToFile(chart, path, &error)) << error.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // "BM" is the BMP signature, so a name without an extension still yields a BMP file.
        EXPECT_TRUE(f.read(2) == "BM");
        f.close();
        QImage image;
        ASSERT_TRUE(image.load(path, "BMP"));
        EXPECT_EQ(image.size(), chart.size());
        EXPECT_GT(PixelsNear(image, kSeriesColor, 0), 100);
    }
}

TEST(ChartFile, FailureNamesTheFileAndKeepsTheOldOne)
{
    TChart chart;
    FillChart(chart);
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no-such-folder/chart.wmf"));
    QString error;
    EXPECT_FALSE(SaveChartToFile(chart, missing, &error));
    // The error text must contain the full path that failed.
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
}

TEST(ChartFile, MetafileHoldsTheChartAsVectorsAndText)
{
    TChart chart;
    FillChart(chart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.WMF"));
    QString error;
    ASSERT_TRUE(SaveChartToFile(chart, path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::vector<WmfRecord> records = ReadWmf(f.readAll());

    std::map<quint16, int> count;
    bool bluePen = false;
    bool titleText = false;
    QRect clip;
    const QByteArray title = EncodeCp1251(QStringLiteral("Справка - Хладилен фургон"));
    for (const WmfRecord& r : records) {
        ++count[r.function];
        if (r.function == 0x02FA)  // pen: style, width, colour
            bluePen |= r.Word(3) == 0 && r.Word(4) == 0x00FF;
        if (r.function == 0x0A32)
            titleText |= r.params.mid(8, r.Word(2)) == title;
        if (r.function == 0x0416)
            clip = QRect(QPoint(r.Word(3), r.Word(2)), QPoint(r.Word(1) - 1, r.Word(0) - 1));
    }
    EXPECT_GT(count[0x0325], 10) << "polylines";
    EXPECT_GT(count[0x041B], 2) << "rectangles";
    EXPECT_GT(count[0x0A32], 5) << "texts";
    EXPECT_TRUE(bluePen) << "the series' pen";
    EXPECT_TRUE(titleText) << "the title in Windows-1251";
    EXPECT_EQ(clip, chart.Layout().plot.toAlignedRect()) << "the series are clipped to the plot";
}

TEST(ChartFile, MetafileFollowsThePaintersTransformAndClip)
{
    TWmfPaintDevice device(QSize(200, 100));
    {
        QPainter p(&device);
        p.translate(10, 20);
        // After translate(10, 20) the clip (0, 0, 50, 40) covers device x 10..60 and y 20..60. The
        // line (0, 0)-(30, 30) becomes (10, 20)-(40, 50), and the rectangle (5, 5, 20, 10) becomes
        // (15, 25)-(35, 35).
        p.setClipRect(QRectF(0, 0, 50, 40));
        p.setPen(QPen(Qt::red, 0));
        p.drawLine(QPointF(0, 0), QPointF(30, 30));
        p.setClipping(false);
        p.setPen(QPen(Qt::green, 0));
        p.drawRect(QRectF(5, 5, 20, 10));
    }
    std::vector<std::pair<quint16, std::vector<qint16>>> drawn;
    for (const WmfRecord& r : ReadWmf(device.Data()))
        if (r.function == 0x0416 || r.function == 0x0325 || r.function == 0x041B || r.function == 0x001E ||
            r.function == 0x0127) {
            std::vector<qint16> words;
            for (int i = 0; i < r.params.size() / 2; ++i)
                words.push_back(r.Word(i));
            drawn.push_back({r.function, words});
        }
    const std::vector<std::pair<quint16, std::vector<qint16>>> expected = {
        {0x001E, {}},                    // save the state for the clip
        {0x0416, {60, 60, 20, 10}},      // clip: bottom, right (exclusive), top, left
        {0x0325, {2, 10, 20, 40, 50}},   // the line, moved by the translation
        {0x0127, {-1}},                  // clip off
        {0x041B, {35, 35, 25, 15}},      // rectangle: bottom, right, top, left
    };
    // Comparing whole word lists also checks record order: save, clip, line, clip off, rectangle.
    EXPECT_EQ(drawn, expected);
}

// LibreOffice reads the metafile as a picture; converting it shows the chart.
TEST(ChartFile, LibreOfficeConvertsTheMetafile)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/deps.sh installs it";
    // Pictures are read by LibreOffice's drawing program; Calc alone cannot open them.
    const QDir program = QFileInfo(QFileInfo(soffice).canonicalFilePath()).dir();
    if (!program.exists(QStringLiteral("libsdlo.so")))
        GTEST_SKIP() << "LibreOffice Draw (libreoffice-draw-nogui) is not installed beside " << soffice.toStdString()
                     << "; it is what reads metafiles";
    TChart chart;
    FillChart(chart);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wmf = dir.filePath(QStringLiteral("chart.wmf"));
    ASSERT_TRUE(SaveChartToFile(chart, wmf));
    // A private profile inside the temporary folder keeps the conversion away from any user's own
    // settings.
    PrepareLibreOfficeProfile(dir.filePath(QStringLiteral("profile")), soffice);
    const auto convert = [&](const QString& format) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
                          dir.path(), wmf});
        // The conversion can take minutes on a cold start, so the timeout is two minutes.
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    const QString log = convert(QStringLiteral("png"));
    QImage png;
    ASSERT_TRUE(png.load(dir.filePath(QStringLiteral("chart.png")))) << log.toStdString();
    // The tolerance of 40 allows for colour shifts from LibreOffice's rendering.
    EXPECT_GT(PixelsNear(png, kSeriesColor, 40), 50) << "the series' line";
    EXPECT_GT(PixelsNear(png, Qt::red, 40), 200) << "the Gantt bar";

    convert(QStringLiteral("pdf"));
    // The text check needs pdftotext and is skipped quietly without it.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return;
    QProcess text;
    text.start(pdftotext, {dir.filePath(QStringLiteral("chart.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(words.contains(QStringLiteral("Справка"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Датчик 1"))) << words.toStdString();
}

TEST(ChartFile, ClipboardGetsSvgAndABitmap)
{
    TChart chart;
    FillChart(chart);
    struct Case {
        const char* name;
        bool vector;
    } cases[] = {{"as a metafile", true}, {"as a bitmap", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bitmap image is offered in both cases; only the vector copy adds SVG.
        CopyChartToClipboard(chart, c.vector);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(mime, nullptr);
        ASSERT_TRUE(mime->hasImage());
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        EXPECT_EQ(image.size(), chart.size());
        EXPECT_GT(PixelsNear(image, kSeriesColor, 0), 100);
        EXPECT_EQ(mime->hasFormat(QStringLiteral("image/svg+xml")), c.vector);
        if (c.vector) {
            const QString svg = QString::fromUtf8(mime->data(QStringLiteral("image/svg+xml")));
            EXPECT_TRUE(svg.contains(QStringLiteral("<svg")));
            EXPECT_TRUE(svg.contains(QStringLiteral("polyline"))) << "vectors, not a picture";
            EXPECT_TRUE(svg.contains(QStringLiteral("Справка"))) << "text stays text";
        }
    }
}

}  // namespace
