#pragma once
// The page buttons and the "n of m" text shared by our print previews.

class QLabel;
class QPrintPreviewWidget;
class QToolButton;

// Shows `page`, held within the preview's pages, enables the previous and
// next buttons where there is a page to go to, writes "n of m", and returns
// the page shown.
int ShowPreviewPage(QPrintPreviewWidget& box, int page, QToolButton& prev, QToolButton& next,
                    QLabel& text);
