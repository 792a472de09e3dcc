#include "platform/widgets/ToolButton.h"

#include <QBoxLayout>
#include <QToolButton>
#include <QWidget>

QToolButton* AddToolButton(QBoxLayout* tools, const char* name, const QString& hint,
                           QStyle::StandardPixmap icon)
{
    QWidget* bar = tools->parentWidget();
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(bar->style()->standardIcon(icon));
    b->setAutoRaise(true);
    tools->addWidget(b);
    return b;
}
