#include "monitoring/objectlist/OtherThreads.h"

#include "monitoring/objectlist/Last100Reply.h"
#include "platform/Numbers.h"

QString Last100Request(const QString& uid)
{
    return QStringLiteral("?action=") + kLast100Action + QStringLiteral("&uid=") + UrlEncode(uid) +
           QStringLiteral("&count=") + IntToStr(kLast100Requested);
}

TLoadUser100CoordThread::TLoadUser100CoordThread(const QString& uid,
                                                 const TRequestContext& settings, QObject* parent)
    : QThread(parent), uid(uid), settings_(settings)
{
}

TLoadUser100CoordThread::~TLoadUser100CoordThread()
{
    Cancel();
    wait();
}

void TLoadUser100CoordThread::run()
{
    // A POST of the scrambled query with the login parameters.
    const QString reply =
        HttpRequest(settings_, Last100Request(uid), {}, {}, true, false, false, {}, &cancel_);
    if (cancel_)
        return;
    data = ParseLast100Reply(reply);
    emit loaded(uid, data);
}

TUser100CoordLoads::TUser100CoordLoads(QObject* parent) : QObject(parent) {}

TUser100CoordLoads::~TUser100CoordLoads()
{
    // Every request gives up first, so the waits below are short.
    for (TLoadUser100CoordThread* load : loads_)
        load->Cancel();
    qDeleteAll(loads_);
}

void TUser100CoordLoads::Start(const QString& uid, const QObject* context, TDone done)
{
    auto* load = new TLoadUser100CoordThread(uid, RequestContext);
    loads_.append(load);
    // Both are queued: the load emits on its own thread.
    if (context && done)
        connect(load, &TLoadUser100CoordThread::loaded, context, std::move(done));
    connect(load, &QThread::finished, this, [this, load] {
        loads_.removeOne(load);
        delete load;
    });
    load->start();
}
