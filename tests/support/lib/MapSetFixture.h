#pragma once
// Raster map sets written into a scratch folder for the map catalogue's
// tests: "map.j" descriptions, calibration files and images in known
// colours, in any folder depth, encoding and line end. Header-only; used by
// the map engine's tests only.
//
//     MapSetFixture sets;
//     sets.PutDescription("city", {"title=City", "scale=5000", "files=a.jpg.j,b.jpg.j"});
//     sets.PutCalibration("city", "a.jpg.j", CalibrationLines("decimal", {43, 23}, {42, 24}));
//     sets.PutImage("city/a.jpg", Qt::red);

#include "platform/CodePage1251.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

// How a text file of a set is written.
struct MapTextForm {
    enum Encoding { Utf8, Utf8Bom, Utf16LeBom, Windows1251 };
    Encoding encoding = Utf8;
    bool crlf = false;
    // Whether the last line gets its line end too.
    bool finalLineEnd = true;
};

// Lines joined and encoded as the form says.
inline QByteArray EncodeMapText(const QStringList& lines, const MapTextForm& form = {})
{
    const QString end = form.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text = lines.join(end);
    if (form.finalLineEnd && !lines.isEmpty())
        text += end;
    switch (form.encoding) {
    case MapTextForm::Utf8:
        return text.toUtf8();
    case MapTextForm::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case MapTextForm::Utf16LeBom: {
        QByteArray bytes("\xFF\xFE", 2);
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    }
    case MapTextForm::Windows1251:
        return EncodeCp1251(text);
    }
    return {};
}

// A corner "lat/lon" as a calibration file or a description writes it.
struct MapCorner {
    double lat = 0;
    double lon = 0;
    QString Text() const { return QString::number(lat, 'g', 15) + '/' + QString::number(lon, 'g', 15); }
};

// The calibration lines of an image spanning tl..br: a system line unless
// `system` is none, then the four corners.
inline QStringList CalibrationLines(const std::optional<QString>& system, MapCorner tl, MapCorner br)
{
    QStringList lines;
    if (system)
        lines << QStringLiteral("system=") + *system;
    lines << QStringLiteral("tl=") + tl.Text() << QStringLiteral("tr=") + MapCorner{tl.lat, br.lon}.Text()
          << QStringLiteral("bl=") + MapCorner{br.lat, tl.lon}.Text() << QStringLiteral("br=") + br.Text();
    return lines;
}

class MapSetFixture {
public:
    QString Root() const { return scratch_.Path(); }
    // The path of a file or folder under the root ("a/b" or "a\\b").
    QString PathOf(const QString& relative) const
    {
        QString r = relative;
        r.replace('\\', '/');
        while (r.startsWith('/'))
            r.remove(0, 1);
        return r.isEmpty() ? Root() : scratch_.PathOf(r);
    }
    // Creates the folder (and its parents) and gives its path.
    QString Folder(const QString& relative) const
    {
        const QString path = PathOf(relative);
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        return path;
    }
    QString PutText(const QString& relative, const QStringList& lines, const MapTextForm& form = {}) const
    {
        return PutBytes(relative, EncodeMapText(lines, form));
    }
    QString PutBytes(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = PathOf(relative);
        Folder(QFileInfo(relative).path() == "." ? QString() : QFileInfo(relative).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    // "map.j" of a set folder.
    QString PutDescription(const QString& folder, const QStringList& lines, const MapTextForm& form = {}) const
    {
        return PutText(folder + QStringLiteral("/map.j"), lines, form);
    }
    // The calibration file named like the grid entry ("a.jpg.j").
    QString PutCalibration(const QString& folder, const QString& entry, const QStringList& lines,
                           const MapTextForm& form = {}) const
    {
        return PutText(folder + '/' + entry, lines, form);
    }
    // An image of one colour; JPEG for ".jpg"/".jpeg" in any letter case,
    // else the format of the extension.
    QString PutImage(const QString& relative, const QColor& colour, QSize size = {16, 8}) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = PathOf(relative);
        Folder(QFileInfo(relative).path() == "." ? QString() : QFileInfo(relative).path());
        const QString suffix = QFileInfo(path).suffix().toLower();
        const char* format = suffix == "jpg" || suffix == "jpeg" ? "JPEG" : nullptr;
        EXPECT_TRUE(format ? image.save(path, format, 100) : image.save(path, suffix.toLatin1().constData()))
            << path.toStdString();
        return path;
    }

    // A set whose images carry calibration files in decimal degrees: a row of
    // images side by side, each `span` degrees of longitude wide and one of
    // latitude high, from (top, left).
    struct Image {
        QString entry;  // "a.jpg.j"
        QColor colour;
    };
    void PutCalibratedRow(const QString& folder, const QStringList& header, const QList<Image>& images,
                          MapCorner topLeft, double span = 1.0, const MapTextForm& form = {}) const
    {
        QStringList entries;
        for (const Image& i : images)
            entries << i.entry;
        PutDescription(folder, header + QStringList{QStringLiteral("files=") + entries.join(',')}, form);
        for (int k = 0; k < images.size(); ++k) {
            const MapCorner tl{topLeft.lat, topLeft.lon + k * span};
            const MapCorner br{topLeft.lat - 1, topLeft.lon + (k + 1) * span};
            PutCalibration(folder, images[k].entry, CalibrationLines(QStringLiteral("decimal"), tl, br), form);
            PutImage(folder + '/' + images[k].entry.chopped(2), images[k].colour);
        }
    }

private:
    ScratchFolder scratch_;
};
