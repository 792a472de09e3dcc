// Prints the bodies of the client's login and objects requests, as the client
// posts them ("m:" and the scrambled query), one per line: the login first,
// then the objects list. The server benchmark (scripts/bench-server.sh) sends
// them. The queries come from the client's own code: the login dialog's
// query, the data module's objects request with its field list, and the
// request layer's credentials and scrambling.
//
//   bench_request_bodies USER PASSWORD

#include "app/data/uDataUnit.h"
#include "app/login/LoginSession.h"
#include "app/net/ZelkNetLib.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// The request body: what follows the "?" of the address the client builds.
QString Body(const TLoginRecord& login, const QString& query)
{
    const QString address = BuildRequestUrl(login, QStringLiteral("/cgi-bin/s.cgi"), query, QString(),
                                            QString(), false, false);
    return address.mid(address.indexOf(u'?') + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_request_bodies USER PASSWORD\n");
        return 2;
    }
    const TLoginRecord login{QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                             QStringLiteral("bg")};
    const TDM dm;
    for (const QString& query : {QString(kLoginQuery), dm.getRequest(QStringLiteral("users"))})
        std::printf("%s\n", Body(login, query).toUtf8().constData());
    return 0;
}
