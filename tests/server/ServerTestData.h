#pragma once
// Small fixtures for the server's tests: a store in a temporary folder and
// accounts hashed with few iterations.

#include "platform/Numbers.h"
#include "server/SqliteServerStore.h"

#include <QTemporaryDir>
#include <memory>

// Few iterations: the tests check the scheme, not its cost.
inline constexpr int kTestIterations = 1000;

inline TAdminAccount TestAdmin(std::int64_t id, const QString& username, const QString& password,
                               int type = 4)
{
    TAdminAccount a;
    a.id = id;
    a.username = username;
    a.password = HashPassword(password, kTestIterations);
    a.name = QStringLiteral("Име ") + username;
    a.type = type;
    return a;
}

inline TTrackedObject TestObject(std::int64_t id, const QString& model, std::int64_t category = 0)
{
    TTrackedObject o;
    o.id = id;
    o.uid = QStringLiteral("U") + IntToStr(id);
    o.model = model;
    o.categoryId = category;
    return o;
}

class TTestDatabase {
public:
    TTestDatabase() : path_(dir_.filePath(QStringLiteral("server.db"))) {}
    const QString& Path() const { return path_; }
    std::unique_ptr<TSqliteServerStore> Open() const
    {
        return std::make_unique<TSqliteServerStore>(path_);
    }

private:
    QTemporaryDir dir_;
    QString path_;
};
