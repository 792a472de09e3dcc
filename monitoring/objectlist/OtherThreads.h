#pragma once
// The last positions of one object, fetched from the server on a worker thread
// so that the object list window can draw its recent track without waiting.
// A load sends one request with a copy of the request settings taken on the
// GUI thread and touches nothing else; its result reaches the GUI thread by a
// queued signal, which a receiver that has gone never gets.

#include "app/data/UsersDataObject.h"
#include "app/net/ZelkNetLib.h"

#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// The action and the number of positions asked for.
inline constexpr QLatin1StringView kLast100Action{"gprs_get_last_100"};
constexpr int kLast100Requested = 50;

// The request of an object's last positions. The uid is URL-encoded, so no
// character of it can end its parameter.
QString Last100Request(const QString& uid);

// One load on its own thread: the request, then ParseLast100Reply. Once
// started it runs to its end unless it is cancelled; a cancelled load reports
// nothing. Destroying it cancels it and waits for its thread.
class TLoadUser100CoordThread : public QThread {
    Q_OBJECT
public:
    TLoadUser100CoordThread(const QString& uid, const TRequestContext& settings,
                            QObject* parent = nullptr);
    ~TLoadUser100CoordThread() override;

    // Any thread: gives up the request at once.
    void Cancel() { cancel_ = true; }
    bool IsCancelled() const { return cancel_; }

    const QString uid;  // the object's device uid
    // The result, written by the thread: read it only after `finished`.
    TUser100Coord data;

signals:
    // Emitted on the load's thread when the load ran to its end.
    void loaded(const QString& uid, const TUser100Coord& data);

protected:
    void run() override;

private:
    const TRequestContext settings_;
    std::atomic<bool> cancel_{false};
};

// The loads a window started. Each frees itself when it has ended; destroying
// the owner cancels the loads still running and waits for their threads, so
// no load outlives its window or the application.
class TUser100CoordLoads : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(const QString& uid, const TUser100Coord& data)>;

    explicit TUser100CoordLoads(QObject* parent = nullptr);
    ~TUser100CoordLoads() override;

    // GUI thread: starts a load of `uid` with the request settings as they are
    // now. `done` runs on `context`'s thread when the load has ended, unless
    // `context` is destroyed first or the load is cancelled.
    void Start(const QString& uid, const QObject* context, TDone done);

    // The loads not yet freed.
    int Running() const { return static_cast<int>(loads_.size()); }

private:
    QList<TLoadUser100CoordThread*> loads_;
};
