/*
 * Puts the requested page within the preview's range, then sets the buttons and the label to match
 * that page.
 */
#include "platform/widgets/PreviewPages.h"

#include <QLabel>
#include <QPrintPreviewWidget>
#include <QToolButton>

int ShowPreviewPage(QPrintPreviewWidget& box, int page, QToolButton& prev, QToolButton& next,
                    QLabel& text)
{
    // A preview with no pages still counts as one, so qBound never gets a maximum below its
    // minimum.
    const int count = qMax(1, box.pageCount());
    page = qBound(1, page, count);
    box.setCurrentPage(page);
    next.setEnabled(page < count);
    prev.setEnabled(page > 1);
    text.setText(QStringLiteral("%1 of %2").arg(page).arg(count));
    return page;
}
