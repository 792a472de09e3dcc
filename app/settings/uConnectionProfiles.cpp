/*
 * Converts a connection profile between its record and its settings line of '|'-terminated fields,
 * giving defaults to missing or unreadable fields. It also provides helpers that read a line's id
 * without parsing the whole line and that move the server text between its stored form and its
 * request address. strToConnectionRecord and ConnectionRecordToSTR use the same field order, so a
 * record survives a round trip except for proxy_basic_auth, which the line does not carry.
 */
#include "app/settings/uConnectionProfiles.h"

#include "app/settings/uSettingsKeys.h"
#include "platform/DelphiFormat.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

constexpr QLatin1StringView kPlainScheme{"http://"};
constexpr QLatin1StringView kSchemeMark{"://"};

// Field numbers of the line, counted from 0.
enum TConnectionField {
    cfTitle, cfId, cfEventServer, cfEventPort, cfCheckInterval, cfOffLineInterval,
    cfServer, cfScript, cfProxyAddress, cfProxyPort, cfProxyUser, cfProxyPassword,
    cfUpdateUrl, cfVoiceUpload, cfVoiceUrl, cfHistoryUpload, cfHistoryUrl, cfBasicAuth,
};
static_assert(cfBasicAuth + 1 == kConnectionFieldCount);

// Only an empty text takes the default; a text of blanks is kept as it is.
QString OrDefault(const QString& text, QLatin1StringView def)
{
    return text.isEmpty() ? QString(def) : text;
}

}  // namespace

bool ConnectionFlag(const QString& text)
{
    return text == QLatin1StringView("1") || SameTextAscii(text, QStringLiteral("TRUE"))
        || SameTextAscii(text, QStringLiteral("YES"));
}

QString ConnectionFlagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

TConnectionRecord strToConnectionRecord(const QString& st)
{
    // Every field ends with '|', so a full line splits into 19 parts with the last one empty; a
    // shorter line leaves the later fields absent, and the lambda gives an empty string for them.
    const QStringList fields = st.split(kConnectionFieldEnd);
    const auto field = [&fields](TConnectionField n) {
        return n < fields.size() ? fields[n] : QString();
    };

    TConnectionRecord rec;
    rec.title = field(cfTitle);
    rec.id = field(cfId);
    rec.event_SocketServer = OrDefault(field(cfEventServer), kMakerServerHost);
    rec.event_SocketPort = StrToIntDef(field(cfEventPort), kDefaultEventPort);
    rec.event_SocketCheckInterval = StrToIntDef(field(cfCheckInterval), kDefaultEventCheckInterval);
    rec.event_SocketCheckOffLineInterval =
        StrToIntDef(field(cfOffLineInterval), kDefaultEventOffLineInterval);
    rec.proxy_remote_server = OrDefault(field(cfServer), kMakerServerAddress);
    rec.proxy_remote_script = OrDefault(field(cfScript), kDefaultRemoteScript);
    rec.proxy_Address = field(cfProxyAddress);
    // An absent or unreadable proxy port becomes 0, which ApplyConnectionRecord turns back into an
    // empty port text.
    rec.proxy_Port = StrToIntDef(field(cfProxyPort), 0);
    rec.proxy_Username = field(cfProxyUser);
    rec.proxy_Password = field(cfProxyPassword);
    rec.softwareUpdateURL = CutAtQuery(OrDefault(field(cfUpdateUrl), kMakerUpdateUrl));
    rec.vrHave_to_upload = ConnectionFlag(field(cfVoiceUpload));
    rec.vrUpload_url = field(cfVoiceUrl);
    rec.historyForm_upload = ConnectionFlag(field(cfHistoryUpload));
    rec.historyForm_upload_URL = field(cfHistoryUrl);
    rec.basic_auth = ConnectionFlag(field(cfBasicAuth));
    return rec;
}

QString ConnectionRecordToSTR(const TConnectionRecord& rec)
{
    const QString fields[kConnectionFieldCount] = {
        rec.title,
        rec.id,
        rec.event_SocketServer,
        IntToStr(rec.event_SocketPort),
        IntToStr(rec.event_SocketCheckInterval),
        IntToStr(rec.event_SocketCheckOffLineInterval),
        rec.proxy_remote_server,
        rec.proxy_remote_script,
        rec.proxy_Address,
        IntToStr(rec.proxy_Port),
        rec.proxy_Username,
        rec.proxy_Password,
        rec.softwareUpdateURL,
        ConnectionFlagText(rec.vrHave_to_upload),
        rec.vrUpload_url,
        ConnectionFlagText(rec.historyForm_upload),
        rec.historyForm_upload_URL,
        ConnectionFlagText(rec.basic_auth),
    };
    QString line;
    for (const QString& f : fields) {
        line += f;
        line += kConnectionFieldEnd;
    }
    return line;
}

QString ConnectionLineId(const QString& line)
{
    // Only the second field is cut out: "Home|12|..." gives "12", "Home|12" gives "12", and a line
    // without any '|' gives "".
    const qsizetype titleEnd = line.indexOf(kConnectionFieldEnd);
    if (titleEnd < 0)
        return QString();
    const qsizetype idEnd = line.indexOf(kConnectionFieldEnd, titleEnd + 1);
    const qsizetype idStart = titleEnd + 1;
    return idEnd < 0 ? line.mid(idStart) : line.mid(idStart, idEnd - idStart);
}

int FindConnectionLine(const QStringList& lines, const QString& id)
{
    if (id.isEmpty())
        return -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (ConnectionLineId(lines[i]) == id)
            return static_cast<int>(i);
    }
    return -1;
}

QString NewConnectionId(TDateTime now)
{
    return FormatDateTime(QStringLiteral("ddmmyyyyhhnn"), now, TDateNames{});
}

QString ServerAddressOfProfile(const QString& stored)
{
    return stored.contains(kSchemeMark) ? stored : kPlainScheme + stored;
}

QString ProfileServerOfAddress(const QString& address)
{
    QString server = address;
    if (server.startsWith(kPlainScheme, Qt::CaseInsensitive))
        server.remove(0, kPlainScheme.size());
    while (server.endsWith(u'/'))
        server.chop(1);
    return server;
}

QString ScriptForServer(const QString& server, const QString& script)
{
    if (!server.endsWith(u'/') && !script.startsWith(u'/'))
        return u'/' + script;
    return script;
}

QString CutAtQuery(const QString& url)
{
    const qsizetype query = url.indexOf(u'?');
    return query < 0 ? url : url.left(query);
}
