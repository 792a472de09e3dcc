#pragma once
// A warning light drawn from two pictures: the "on" picture while active,
// the "off" one otherwise, each with its key colour transparent (#808000 in
// the "on" picture, #C0C0C0 in the "off" one), at (0, 0) and at the size of
// the "on" picture. The pictures are copied when assigned; a new picture or
// a new state repaints.

#include <QColor>
#include <QPixmap>
#include <QWidget>

// The transparent key colours of the two pictures.
inline const QColor kLedOnKeyColor{0x80, 0x80, 0x00};
inline const QColor kLedOffKeyColor{0xC0, 0xC0, 0xC0};

// A copy of `picture` whose pixels of exactly `key` are transparent.
QPixmap LedTransparentCopy(const QPixmap& picture, const QColor& key);
// A round lamp picture on its key colour: lit in `lamp` with a highlight when
// `on`, else dark grey. A colour key gives a one-bit mask, so the disc is
// drawn without antialiasing: a blended edge would keep a fringe of the key.
QPixmap DrawLedBitmap(QSize size, const QColor& lamp, bool on);

class TAMHLEDBMP : public QWidget {
    Q_OBJECT

public:
    // 16 x 16, dark, with two empty pictures.
    explicit TAMHLEDBMP(QWidget* parent = nullptr);

    bool LEDActive() const { return fLEDActive; }
    void SetLEDActive(bool active);
    const QPixmap& LEDBMPOn() const { return fLEDBMPOn; }
    void SetLEDBMPOn(const QPixmap& picture);
    const QPixmap& LEDBMPOff() const { return fLEDBMPOff; }
    void SetLEDBMPOff(const QPixmap& picture);

signals:
    // A click with the left button inside the light.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool fLEDActive = false;
    QPixmap fLEDBMPOff;
    QPixmap fLEDBMPOn;
    // The pictures with their key colour made transparent, made when assigned.
    QPixmap shownOff_;
    QPixmap shownOn_;
};
