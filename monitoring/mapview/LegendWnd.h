#pragma once
// The legend window of the map view: a small sizeable frame in the view's
// top right corner showing the current map set's legend page, with its
// caption and a close button. Closing it destroys it. A legend that lies in a
// local file is shown in place; a legend at a web address ("://") is offered
// as a link that opens the desktop's browser.

#include "monitoring/map/uMapLabels.h"

#include <QFrame>
#include <QString>

class QLabel;
class QTextBrowser;
class QToolButton;

class TLegendWnd : public QFrame {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 284;
    static constexpr int kClientHeight = 261;

    TLegendWnd(QWidget* parent, const TMapTexts& labels);

    // Shows the legend at `loc` (a file path or an address) unless it is the
    // one shown already.
    void LoadLegend(const QString& loc);
    // The caption: "Легенда - " and the map's title. Until it is given, the
    // caption is the texts' `label_Legend_Caption`.
    void SetMapTitle(const QString& title);
    // Sets the caption (the window title and the caption line).
    void SetCaption(const QString& caption);
    QString Caption() const;

    QString lastLOC;  // the legend shown; empty before the first
    TMapTexts map_labels;
    QLabel* CaptionLabel;
    QToolButton* CloseButton;
    QTextBrowser* WebBrowser;
};
