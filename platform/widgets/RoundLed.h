#pragma once
// A round lamp painted with antialiasing: a disc in its active or inactive
// colour inside a thin border, with a small highlight in its upper left.
// Colours keep their alpha: a lamp of colour 0xA0RRGGBB lets 0x5F/0xFF of
// what lies under it show through.

#include <QColor>
#include <QWidget>

class RoundLed : public QWidget {
    Q_OBJECT

public:
    // 14 x 14: green when lit, black when dark, grey border.
    explicit RoundLed(QWidget* parent = nullptr);

    void setActive(bool active);
    void setColors(const QColor& active, const QColor& inactive);
    void setBorderColor(const QColor& color);

    bool isActive() const { return active_; }
    QColor activeColor() const { return activeColor_; }
    QColor inactiveColor() const { return inactiveColor_; }
    QColor borderColor() const { return borderColor_; }
    // The colour the disc shows now.
    QColor currentColor() const { return active_ ? activeColor_ : inactiveColor_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = false;
    QColor activeColor_{Qt::green};
    QColor inactiveColor_{Qt::black};
    QColor borderColor_{Qt::gray};
};
