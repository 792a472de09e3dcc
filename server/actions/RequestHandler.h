#pragma once
// Answers the client's requests: reads the "m:" query, checks the user name
// and password that every request carries, notes the administrator as online
// and runs the action. The software updater's plain requests (the file list,
// the page of changes and the files) are answered from the updates folder
// without any login, and so are plain GETs of web tiles from the tiles folder. Independent of the HTTP library, so tests can call it
// directly.

#include "server/actions/HttpReply.h"
#include "server/store/Accounts.h"
#include "server/actions/LoginThrottle.h"
#include "server/actions/RequestLog.h"
#include "server/actions/RequestQuery.h"
#include "server/store/StorePool.h"
#include "server/actions/TileFiles.h"
#include "server/actions/UpdateFiles.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// Refusals of bad requests: non-empty, never holding a TAB, so the client
// never mistakes one for a login success or a table.
namespace Refusal {
QString MissingAction();
QString UnknownAction(const QString& action);
QString Undecodable(const QString& why);
QString NotScrambled();
QString ServerFailure();
// A login refused unchecked after too many failures: the wait, rounded up to
// whole seconds.
QString LoginThrottled(std::chrono::milliseconds wait);
}  // namespace Refusal

// The longest report name kept: the client's table of report properties
// holds names of up to 50 characters.
inline constexpr qsizetype kMostReportNameLength = 50;
// The longest report properties kept. Their eleven fields (four margins of a
// few digits, a font's face name of at most 31 characters, the orientation
// and five flags, each followed by "|") come to well under 200 characters; a
// thousand leaves room for any printer's units and keeps a stray text out.
inline constexpr qsizetype kMostReportPropertiesLength = 1000;

// Most readings of a user name and password tried against the accounts, and
// most of them checked by hashing (the costly step) in one request.
inline constexpr int kMaxCredentialReadings = 64;
inline constexpr int kMaxPasswordChecks = 8;

// How the handler checks logins and reports trouble; the defaults serve a
// real server.
struct THandlerSettings {
    // The work factor of the stand-in hash a login naming no account is checked
    // against: that of new hashes, so it costs what a wrong password costs.
    int dummyIterations = kDefaultPbkdf2Iterations;
    TLoginThrottleRules throttle;
    TLoginThrottle::Clock throttleClock;  // empty: the steady clock
    // Where a failed request and a failing activity write are reported;
    // empty: standard error.
    std::function<void(const QString&)> report;
};

class TRequestHandler {
public:
    // Without `updates` the file list is empty and no file is served.
    TRequestHandler(TStorePool& stores, TCredentialCache& credentials, TRequestLog* log = nullptr,
                    const TUpdateFiles* updates = nullptr, THandlerSettings settings = {});

    // The folder GETs of kTileDownloadPath are answered from; without one they
    // all get 404. Set before serving: requests read it unlocked.
    void ServeTiles(const TTileFiles* tiles) { tiles_ = tiles; }

    // Never throws; a store failure gives status 500 with a refusal text.
    THttpReply Handle(const THttpRequest& request);

    // Requests answered without noting their administrator as online: the
    // store failed, or another session held a lock the note would wait for.
    std::int64_t ActivitySkipped() const { return activitySkipped_.load(); }

private:
    THttpReply Answer(const THttpRequest& request, TRequestQuery& query, bool& decoded);
    // The account the credentials name, or none with the wait when the
    // login was refused unchecked.
    struct TLoginCheck {
        std::optional<TAdminAccount> account;
        std::chrono::milliseconds throttled{0};
    };
    TLoginCheck Authenticate(IServerStore& store, const TRequestQuery& query, const QString& address);
    // Notes the administrator as online. Best effort, never waiting for a
    // lock: a store that cannot be written is reported once (and again once
    // it works), and the request is still answered.
    void RecordActivity(IServerStore& store, const TAdminAccount& account, const TRequestQuery& query,
                        const QString& action);
    void Report(const QString& text) const;
    // A table reply takes the lease along when it is sent row by row.
    THttpReply RunAction(TStorePool::Lease& store, const QString& action, const TAdminAccount& account,
                         const TRequestQuery& query);
    THttpReply UpdateAnswer(const TRequestQuery& query) const;
    THttpReply UpdateDownload(const QString& encodedPath) const;
    THttpReply TileDownload(const QString& method, const QString& encodedPath) const;

    TStorePool& stores_;
    TCredentialCache& credentials_;
    TRequestLog* log_;
    const TUpdateFiles* updates_;
    const TTileFiles* tiles_ = nullptr;
    THandlerSettings settings_;
    TPasswordHash dummy_;
    TLoginThrottle throttle_;
    std::atomic<bool> activityFailing_{false};
    std::atomic<std::int64_t> activitySkipped_{0};
};
