/*
 * Keeps the icons taken from each style in a hidden QObject child of that style, one map per
 * style, so each icon is read from the style only once. AddToolButton uses this map for the icons
 * of the buttons it creates.
 */
#include "platform/widgets/ToolButton.h"

#include <QBoxLayout>
#include <QHash>
#include <QObject>
#include <QToolButton>
#include <QWidget>

namespace {

// The icons a style gave, a child of the style: it goes with the style.
class TStandardIcons : public QObject {
public:
    explicit TStandardIcons(QStyle* style) : QObject(style) {}
    QHash<int, QIcon> icons;
};

}  // namespace

QIcon StandardIcon(const QWidget* widget, QStyle::StandardPixmap which)
{
    QStyle* style = widget->style();
    // Only direct children are searched, so only a map made for this very style is found.
    auto* cache = style->findChild<TStandardIcons*>(QString(), Qt::FindDirectChildrenOnly);
    if (cache == nullptr)
        cache = new TStandardIcons(style);
    auto it = cache->icons.constFind(which);
    // An icon not yet in the map is asked of the style once and stored. Later calls return the
    // stored one.
    if (it == cache->icons.cend())
        it = cache->icons.insert(which, style->standardIcon(which));
    return *it;
}

QToolButton* AddToolButton(QBoxLayout* tools, const char* name, const QString& hint,
                           QStyle::StandardPixmap icon)
{
    // The layout's widget is the button's parent and also supplies the style for its icon.
    QWidget* bar = tools->parentWidget();
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(StandardIcon(bar, icon));
    b->setAutoRaise(true);
    tools->addWidget(b);
    return b;
}
