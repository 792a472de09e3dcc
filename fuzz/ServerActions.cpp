// Our server's monitoring actions on arbitrary parameters: the first byte
// picks the action, the rest is its query after "action=...&", sent as the
// demo administrator (type 1) or as a clerk without rights, scrambled as the
// client sends it, against a seeded SQLite store in a temporary folder. Every
// reply is a refusal (one line, no TAB, no "Done"), "Done." or the action's
// own format; writes by the clerk change nothing.
#include "FuzzSupport.h"

#include "core/cipher/RequestCodec.h"
#include "server/actions/MonitoringActions.h"
#include "server/actions/RequestHandler.h"
#include "server/seed/DemoSeed.h"
#include "server/store/SqliteServerStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

// Few iterations: the fuzzer checks the actions, not the password hash.
constexpr int kIterations = 1000;
// The store is copied afresh from the seeded file after this many inputs, so
// the outbox and fields the writes add never grow without end.
constexpr int kInputsPerStore = 5000;

const char* const kActions[] = {"gprs_get_last_100",      "ab_get_event_table",       "vt_gprs_profile",
                                "vt_update_gprs_profile", "vt_gprs_command",          "send_sms_to_user",
                                "abf_save_users_fields",  "ab_move_user_in_category", "ab_get_track_history",
                                "ab_get_schedule_objects"};
constexpr std::size_t kActionCount = sizeof(kActions) / sizeof(kActions[0]);
const QString kClientTail = QStringLiteral("&user_agent=HALVETORN1&lang=bg&app_ver=6.98&app=halvetorn&text_only=yes");

class TServer {
public:
    TServer()
    {
        seeded_ = dir_.filePath(QStringLiteral("seeded.db"));
        {
            // Closed before the first copy, so the copy holds everything seeded.
            TSqliteServerStore store(seeded_);
            SeedDemoData(store, EncodeDateTime(2026, 12, 12, 16, 20, 0), kIterations);
            TAdminAccount clerk;
            clerk.id = 30;
            clerk.username = QStringLiteral("clerk");
            clerk.password = HashPassword(QStringLiteral("pw"), kIterations);
            store.SaveAdmin(clerk);
            QList<std::int64_t> fleet;
            for (const TDemoVehicle& v : DemoFleet())
                fleet.append(v.id);
            store.SetAdminObjects(clerk.id, fleet);
        }
        Renew();
    }

    // Before each input.
    void Next()
    {
        if (++inputs_ % kInputsPerStore == 0)
            Renew();
    }
    THttpReply Handle(const QString& query)
    {
        THttpRequest r;
        r.method = QStringLiteral("POST");
        r.target = QStringLiteral("/script.php");
        r.body = (QStringLiteral("m:") + ScrambleRequestQuery(query)).toUtf8();
        return handler_->Handle(r);
    }
    // What the clerk's refused writes must leave alone.
    QString Written()
    {
        TSqliteServerStore& store = *current_;
        QString text;
        for (std::int64_t id : {std::int64_t(1001), kDemoVt310Id}) {
            text += IntToStr(store.QueuedCommands(id).size()) + u',' + IntToStr(store.ObjectFields(id, 1).size()) +
                    u',' + IntToStr(store.VisibleObject(kDemoAdminId, id)->categoryId) + u';';
        }
        return text;
    }

private:
    void Renew()
    {
        handler_.reset();
        pool_.reset();
        current_.reset();
        const QString path = dir_.filePath(QStringLiteral("store-") + IntToStr(++stores_) + QStringLiteral(".db"));
        QFile::remove(dir_.filePath(QStringLiteral("store-") + IntToStr(stores_ - 1) + QStringLiteral(".db")));
        FuzzCheck(QFile::copy(seeded_, path));
        current_ = std::make_unique<TSqliteServerStore>(path);
        pool_ = std::make_unique<TStorePool>(
            [path]() -> std::unique_ptr<IServerStore> { return std::make_unique<TSqliteServerStore>(path); });
        handler_ = std::make_unique<TRequestHandler>(*pool_, credentials_);
    }

    QTemporaryDir dir_;
    QString seeded_;
    int inputs_ = 0;
    int stores_ = 0;
    TCredentialCache credentials_;
    std::unique_ptr<TSqliteServerStore> current_;
    std::unique_ptr<TStorePool> pool_;
    std::unique_ptr<TRequestHandler> handler_;
};

// The shape of each read's answer when it is not refused.
bool ReadShapeHolds(std::size_t action, const QString& reply)
{
    static const QRegularExpression position(QStringLiteral("^\\d{6},\\d{6},-?\\d{4}\\.\\d{3},-?\\d{5}\\.\\d{3}$"));
    switch (action) {
    case 0: {
        if (reply.isEmpty())
            return true;
        const QStringList items = reply.split(u'|');
        if (items.size() > kMaxLastPositions)
            return false;
        for (const QString& item : items)
            if (!position.match(item).hasMatch())
                return false;
        return true;
    }
    case 1:
        for (const QString& line : reply.split(u'\n'))
            if (line.startsWith(QLatin1String("{N}")) ? line.contains(u'\t') : line.count(u'\t') != 1)
                return false;
        return reply.startsWith(QLatin1String("{N}"));
    case 2:
        return !reply.contains(u'\n') && !reply.contains(u'{');
    case 8:
        for (const QString& line : reply.split(u'\n', Qt::SkipEmptyParts))
            if (line.count(u'\t') != 4)
                return false;
        return true;
    case 9:
        for (const QString& line : reply.split(u'\n', Qt::SkipEmptyParts))
            if (line.count(u'\t') != 8)
                return false;
        return true;
    default:
        return false;  // a write answers "Done." or a refusal
    }
}

// Seeding the store takes seconds (the whole demo history): done once here,
// before the first input, so it never counts against an input's time limit.
TServer* Server = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static TServer server;
    Server = &server;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TServer& server = *Server;
    if (size < 1)
        return 0;
    const std::size_t action = data[0] % kActionCount;
    const bool clerk = (data[0] / kActionCount) % 2 == 1;
    // The fuzzed part never names an account: the credentials are the ones chosen here.
    QString params = FuzzText(data + 1, size - 1, (data[0] & 0x80) != 0);
    for (const QString& key : {QStringLiteral("username"), QStringLiteral("password"), QStringLiteral("user_agent")})
        params.remove(key);
    server.Next();
    const QString credentials =
        clerk ? QStringLiteral("&username=clerk&password=pw") : QStringLiteral("&username=demo&password=demo");
    const QString before = clerk ? server.Written() : QString();
    const THttpReply reply = server.Handle(QStringLiteral("action=") + QLatin1String(kActions[action]) + u'&' + params +
                                           credentials + kClientTail);
    FuzzCheck(reply.status == 200 && !reply.bodyWriter);
    const QString text = QString::fromUtf8(reply.body);
    if (text.startsWith(QLatin1String("Refused: "))) {
        FuzzCheck(!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(QLatin1String("Done")));
    } else if (text == QLatin1String("Done.")) {
        FuzzCheck(action >= 3 && action <= 7 && !clerk);
    } else {
        FuzzCheck(ReadShapeHolds(action, text));
    }
    if (clerk && action >= 3 && action <= 7)
        FuzzCheck(server.Written() == before);
    return 0;
}
