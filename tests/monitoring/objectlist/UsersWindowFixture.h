#pragma once
// The object list window's tests over a small seeded data module: three
// categories, six objects (one without a node), a recording host, and the
// window shown and started as the user sees it.

#include "app/data/uDataUnit.h"
#include "monitoring/objectlist/uUsersForm.h"
#include "tests/monitoring/objectlist/UsersFormDriver.h"
#include "tests/support/lib/RecordingMonitoringHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

struct TSeedObject {
    int id;
    int category;
    const char* model;
    const char* reg;
    const char* gsm;
};

// Categories: 1 "Камиони" -> {11 "Хладилни"}, 2 "Бусове".
// Objects: 1 (1), 2 (11), 3 (2), 4 (0), 5 (99: no node), 6 (2).
inline const TSeedObject kObjects[] = {
    {1, 1, "Actros", "CA1001AB", "0888100001"},   {2, 11, "Atego", "CA2002AB", "0888100002"},
    {3, 2, "Sprinter", "PB3003KM", "0888100003"}, {4, 0, "Daily", "CB4004TT", "0899100004"},
    {5, 99, "Master", "E5005EE", "0888100005"},   {6, 2, "Transit", "PB6006KM", "0888100006"},
};

inline QList<int> Ids(const TUsersForm& form)
{
    QList<int> ids;
    for (const TFoundUserRow& row : UsersModel(form)->Rows())
        ids << row.id;
    return ids;
}

// Characters typed as the keyboard sends them, one press and release each
// (QTest's key clicks carry Latin-1 characters only).
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

class UsersWindow : public ::testing::Test {
protected:
    UsersWindow()
    {
        MemTable& categories = *dm_.dbCategory;
        const struct {
            int id, parent;
            const char* title;
        } cats[] = {{1, 0, "Камиони"}, {2, 0, "Бусове"}, {11, 1, "Хладилни"}};
        for (const auto& c : cats) {
            categories.Append();
            categories.FieldByName(QStringLiteral("id")).SetAsInteger(c.id);
            categories.FieldByName(QStringLiteral("parent")).SetAsInteger(c.parent);
            categories.FieldByName(QStringLiteral("title")).SetAsString(QString::fromUtf8(c.title));
            categories.Post();
        }
        MemTable& users = *dm_.dbUsers;
        for (const TSeedObject& o : kObjects) {
            users.Append();
            users.FieldByName(QStringLiteral("id")).SetAsInteger(o.id);
            users.FieldByName(QStringLiteral("uid"))
                .SetAsString(QStringLiteral("U") + QString::number(o.id));
            users.FieldByName(QStringLiteral("category")).SetAsInteger(o.category);
            users.FieldByName(QStringLiteral("model")).SetAsString(QLatin1String(o.model));
            users.FieldByName(QStringLiteral("reg_number")).SetAsString(QLatin1String(o.reg));
            users.FieldByName(QStringLiteral("gsm")).SetAsString(QLatin1String(o.gsm));
            users.Post();
        }
        dm_.doCreateUserCache();
        host_.dataModule = &dm_;
        host_.cache = dm_.UsersCache.get();
        host_.admin.adminTYPE = 1;
    }

    // A shown window after its start-up.
    std::unique_ptr<TUsersForm> Started()
    {
        auto form = std::make_unique<TUsersForm>(host_);
        // No server here: a test that wants the last positions fetched says so.
        form->user100Load = nullptr;
        StartUsersForm(*form);
        return form;
    }

    void ClickNode(TUsersForm& form, int id) { ClickCategoryNode(form, id); }

    void SelectRowOf(TUsersForm& form, int id)
    {
        const int row = UsersModel(form)->RowOfId(id);
        ASSERT_GE(row, 0);
        NewLook(form)->setCurrentIndex(UsersModel(form)->index(row, 0));
    }

    TDM dm_;
    RecordingMonitoringHost host_;
};
