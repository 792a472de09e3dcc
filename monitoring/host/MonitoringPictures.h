#pragma once
// The monitoring windows' pictures, drawn at run time: the object list's
// status icons, the service icons, the 32 x 32 object icons the list picks by
// the object's icon number, and the dashboard's lamp pictures. Each list is
// drawn once, on first use, and shared.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QVector>

// Pictures of one size addressed by index.
struct TImageList {
    QSize size;
    QVector<QImage> images;

    int Width() const { return size.width(); }
    int Count() const { return int(images.size()); }
};

// The indexes of the status icons (TabloWhiteImages).
constexpr int kIgnitionOffImage = 0;
constexpr int kIgnitionOnImage = 1;
constexpr int kEngineOffImage = 2;
constexpr int kEngineOnImage = 3;
constexpr int kGpsValidImage = 4;
constexpr int kGpsInvalidImage = 5;
// Battery voltage in band k (1..6) is kBatteryBandImage + k; accumulator
// voltage in band k is kAccumulatorBandImage + k.
constexpr int kBatteryBandImage = 5;
constexpr int kAccumulatorBandImage = 11;
constexpr int kVoltageBands = 6;
constexpr int kAccumulatorNoBandImage = 18;
constexpr int kBatteryNoBandImage = 19;
// Digital inputs that are on, by the colour class of their "on" colour.
constexpr int kInputGreenImage = 20;
constexpr int kInputBlueImage = 21;
constexpr int kInputUnusedImage = 22;  // no colour class gives it
constexpr int kInputYellowImage = 23;
constexpr int kInputRedImage = 24;
constexpr int kInputMagentaImage = 25;
constexpr int kInputCyanImage = 26;
constexpr int kInputWhiteImage = 27;  // also every input that is off
constexpr int kStatusImageCount = 28;
constexpr int kStatusImageSide = 20;

constexpr int kServiceImageSide = 16;
constexpr int kCarImageSide = 32;

// The 28 status icons, 20 x 20.
const TImageList& TabloWhiteImages();
// The service icons, 16 x 16, by a service's icon number.
const TImageList& ServiceModuleImages();
// The object icons, 32 x 32, by the object's icon number: vehicle silhouettes
// in a few colours.
const TImageList& CarImages32x32x256();

// A copy of one picture of a list; a null image when the list has none at
// that index.
QImage ImageListBitmap(const TImageList& list, int index);

// The dashboard lamp's two pictures, `side` square. Their corners are filled
// with the colour the lamp shows as transparent: #808000 around the lit
// picture, #C0C0C0 around the dark one.
constexpr QRgb kLedOnTransparent = 0xFF808000;
constexpr QRgb kLedOffTransparent = 0xFFC0C0C0;
QImage LedOnPicture(const QColor& color, int side = 16);
QImage LedOffPicture(int side = 16);
