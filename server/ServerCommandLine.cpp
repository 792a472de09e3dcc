#include "server/ServerCommandLine.h"

#include "platform/Numbers.h"
#include "server/http/HttpPeerAddress.h"
#include "server/actions/UpdateFiles.h"

#include <utility>

namespace {

constexpr int kMaxPort = 65535;

}  // namespace

QString ServerUsageText()
{
    return QStringLiteral(
        "usage: halvetorn-server --db FILE|URI [--port N] [--host ADDR] "
        "[--tls-cert FILE --tls-key FILE] [--log FILE [--log-max-bytes N]] [--updates DIR] "
        "[--public-url URL] [--tiles DIR]\n"
        "                        [--max-connections N] [--max-connections-per-address N]\n"
        "                        [--trusted-proxy ADDR]\n"
        "       halvetorn-server --db FILE|URI --seed-demo [--demo-objects N]\n"
        "--db takes an SQLite file or a PostgreSQL URI (postgresql://user@host:port/database)\n"
        "--max-connections caps the connections open at once (4096); --max-connections-per-address\n"
        "  those from one IPv4 address or IPv6 /64 network (512). Behind a reverse proxy every\n"
        "  connection comes from the proxy: give both the same number there, and the proxy's\n"
        "  address as --trusted-proxy so requests name their client by its X-Forwarded-For.\n");
}

bool ParseServerCommandLine(const QStringList& args, TServerCommandLine& out, QString* error)
{
    out = TServerCommandLine();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    bool serving = false;
    bool logMaxGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--seed-demo")) {
            out.seedDemo = true;
            continue;
        }
        QString* target = nullptr;
        QString portText;
        QString objectsText;
        QString logMaxText;
        QString publicUrlText;
        QString connectionsText;
        QString perAddressText;
        if (option == QLatin1String("--db"))
            target = &out.database;
        else if (option == QLatin1String("--host"))
            target = &out.listen.host;
        else if (option == QLatin1String("--port"))
            target = &portText;
        else if (option == QLatin1String("--tls-cert"))
            target = &out.listen.tlsCertificate;
        else if (option == QLatin1String("--tls-key"))
            target = &out.listen.tlsKey;
        else if (option == QLatin1String("--log"))
            target = &out.logFile;
        else if (option == QLatin1String("--log-max-bytes"))
            target = &logMaxText;
        else if (option == QLatin1String("--updates"))
            target = &out.updatesFolder;
        else if (option == QLatin1String("--tiles"))
            target = &out.tilesFolder;
        else if (option == QLatin1String("--public-url"))
            target = &publicUrlText;
        else if (option == QLatin1String("--demo-objects"))
            target = &objectsText;
        else if (option == QLatin1String("--trusted-proxy"))
            target = &out.listen.trustedProxy;
        else if (option == QLatin1String("--max-connections"))
            target = &connectionsText;
        else if (option == QLatin1String("--max-connections-per-address"))
            target = &perAddressText;
        else
            return fail(QStringLiteral("unknown option ") + option);
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
            return fail(option + QStringLiteral(" needs a value"));
        *target = args[++i];
        if (target != &out.database && target != &objectsText)
            serving = true;
        if (target == &portText) {
            int port = -1;
            if (!TryStrToInt(portText, port) || port < 0 || port > kMaxPort)
                return fail(QStringLiteral("--port needs a number from 0 to 65535"));
            out.listen.port = port;
        }
        if (target == &logMaxText) {
            std::int64_t bytes = 0;
            if (!TryStrToInt64(logMaxText, bytes) || bytes < kMinLogMaxBytes)
                return fail(QStringLiteral("--log-max-bytes needs a number of bytes from ") +
                            IntToStr(kMinLogMaxBytes));
            out.logMaxBytes = bytes;
            logMaxGiven = true;
        }
        if (target == &publicUrlText) {
            QString why;
            if (!ReadPublicUrl(publicUrlText, out.publicUrl, &why))
                return fail(why);
        }
        for (auto [text, cap] : {std::pair{&connectionsText, &out.limits.connections},
                                 std::pair{&perAddressText, &out.limits.connectionsPerAddress}}) {
            if (target != text)
                continue;
            int connections = 0;
            if (!TryStrToInt(*text, connections) || connections < 1 || connections > kMaxConnectionsOption)
                return fail(option + QStringLiteral(" needs a number from 1 to ") +
                            IntToStr(kMaxConnectionsOption));
            *cap = connections;
        }
        if (target == &out.listen.trustedProxy &&
            (target->contains(u',') || ForwardedClientAddress(target->toStdString()).empty()))
            return fail(QStringLiteral("--trusted-proxy needs an IP address"));
        if (target == &objectsText) {
            int objects = 0;
            if (!TryStrToInt(objectsText, objects) || objects < 1 || objects > kMaxDemoObjects)
                return fail(QStringLiteral("--demo-objects needs a number from 1 to ") +
                            IntToStr(kMaxDemoObjects));
            out.demoObjects = objects;
        }
    }
    if (out.database.isEmpty())
        return fail(QStringLiteral("--db FILE or --db postgresql://... is required"));
    if (out.seedDemo && serving)
        return fail(
            QStringLiteral("--seed-demo takes no other options than --db and --demo-objects"));
    if (out.demoObjects > 0 && !out.seedDemo)
        return fail(QStringLiteral("--demo-objects goes with --seed-demo"));
    if (logMaxGiven && out.logFile.isEmpty())
        return fail(QStringLiteral("--log-max-bytes goes with --log"));
    if (out.limits.connectionsPerAddress > out.limits.connections)
        return fail(QStringLiteral("--max-connections-per-address cannot be above --max-connections (") +
                    IntToStr(out.limits.connections) + u')');
    if (out.listen.tlsCertificate.isEmpty() != out.listen.tlsKey.isEmpty())
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    return true;
}
