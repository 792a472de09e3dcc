#pragma once
// What the map engine's fuzz targets share: an offscreen GUI for drawing, a
// view that shows no menu and cancels every dialog, and the small picture's
// map. Included by one source file per fuzz target, so its definitions stand
// once in each program.

#include "monitoring/map/uMapRect.h"
#include "monitoring/map/uMapViewInterface.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

// The font cache fontconfig builds at the first text drawn is kept for the
// life of the process (as tests/lsan.supp says for the test programs).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // Fonts are looked up and cached at the first text drawn: here, so no
    // input pays for it.
    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.drawText(0, 8, QStringLiteral("A"));
    return 0;
}

namespace {

// The picture objects are painted on.
constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 120;

// A view that shows no menu and cancels every dialog.
class QuietView : public TMapViewInterface {
public:
    int PopupObjectMenu(const TMapMenuModel&, QPoint) override { return -1; }
    bool EditObjectProperties(TObjectDialogKind, TObjectProperties&) override { return false; }
};

// The map of the picture: a degree of longitude is 160 pixels wide.
inline TMapRect PictureRect()
{
    return TMapRect(43, 23, 43, 24, 42, 23, 42, 24, kPictureWidth, kPictureHeight);
}

}  // namespace
