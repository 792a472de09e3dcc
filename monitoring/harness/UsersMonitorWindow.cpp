#include "monitoring/harness/UsersMonitorWindow.h"

#include "app/data/uDataUnit.h"
#include "monitoring/harness/TestScreenshot.h"
#include "monitoring/objectlist/uUsersForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

bool ClickMainGroup(TUsersForm& form)
{
    TCatTreeView* tree = form.CategoryTree();
    const auto* nodes = qobject_cast<const TCatTreeModel*>(tree->model());
    if (nodes == nullptr)
        return false;
    const QModelIndex main = nodes->IndexOfNode(nodes->MainNode());
    const QRect rect = tree->visualRect(main);
    if (!main.isValid() || rect.isEmpty())
        return false;
    QWidget* viewport = tree->viewport();
    const QPointF at = rect.center();
    const QPointF global = viewport->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    return true;
}

std::unique_ptr<QWidget> OpenUsersWindow(const TMonitorCommandLine&, QString* error)
{
    if (DM == nullptr || !DM->UsersCache) {
        *error = QStringLiteral("the objects are not loaded");
        return nullptr;
    }
    auto window = std::make_unique<TUsersForm>();
    window->resize(kUsersWindowWidth, kUsersWindowHeight);
    TUsersForm* form = window.get();
    // The click waits for the window's first events, so the tree is laid out.
    QObject::connect(form, &TUsersForm::started, form,
                     [form] { QTimer::singleShot(0, form, [form] { ClickMainGroup(*form); }); });
    auto pictured = std::make_shared<bool>(false);
    QObject::connect(form, &TUsersForm::listRebuilt, form, [form, pictured] {
        if (*pictured || TestScreenshotFile().isEmpty())
            return;
        *pictured = true;
        QTimer::singleShot(0, form, [form] {
            // The count's label has grown: its layout is settled before the picture.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Cards whose captions wrap to more lines grow once painted: one
            // paint first, so the picture shows every card at its height.
            form->grab();
            QCoreApplication::sendPostedEvents(form, QEvent::MetaCall);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            SaveTestScreenshotAndQuit(*form);
        });
    });
    return window;
}
