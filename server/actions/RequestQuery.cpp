/*
 * Splits a request's query into runs of text between the separators "&" and "=", then reads from
 * those runs the parameters, the user name and the password, whose values may hold separators. A
 * scrambled query takes its runs from the unscrambled code; a plain query is split and each run
 * percent-decoded. For a scrambled query the run spans of the credentials are kept, so
 * CredentialReadings can recombine the runs' other hex readings into candidate pairs, keeping only
 * text a user could type. DecodePercentCp1251 stands apart and decodes a value percent-encoded
 * over Windows-1251 bytes.
 */
#include "server/actions/RequestQuery.h"

#include "platform/CodePage1251.h"

#include <QUrl>
#include <algorithm>

namespace {

const QString kUsernameKey = QStringLiteral("username");
const QString kPasswordKey = QStringLiteral("password");
const QString kUserAgentKey = QStringLiteral("user_agent");

// A query as runs of text between the separators "&" and "=".
struct Runs {
    QStringList text;
    QString separators;  // separators[i] stands between text[i] and text[i + 1]

    // Run i is the key `name` of a parameter: it opens the query or follows
    // "&", and "=" follows it.
    bool IsKey(qsizetype i, const QString& name) const
    {
        // Example: in "a=username=x", run 1 is "username" but it follows "=", so it is no key.
        return text[i] == name && (i == 0 || separators[i - 1] == u'&') && i + 1 < text.size() &&
               separators[i] == u'=';
    }

    // Rebuilds runs first..last with their original separators between them, so a value that held
    // "&" or "=" comes back whole.
    QString Join(qsizetype first, qsizetype last) const
    {
        QString out;
        for (qsizetype i = first; i <= last; ++i) {
            if (i > first)
                out.append(separators[i - 1]);
            out.append(text[i]);
        }
        return out;
    }
};

// Parameters of runs [first, end): each "key=value" up to the next "&"; a
// value keeps any further "=".
void ReadParams(const Runs& runs, qsizetype first, qsizetype end, QMap<QString, QString>& params)
{
    qsizetype i = first;
    while (i < end) {
        const QString key = runs.text[i];
        qsizetype last = i;
        // Consecutive "=" separators are folded into the value, which ends at the next "&".
        // Example: "a=b=c&d" gives a = "b=c" and d = "".
        if (i + 1 < end && runs.separators[i] == u'=') {
            last = i + 1;
            while (last + 1 < end && runs.separators[last] == u'=')
                ++last;
        }
        // Empty keys are skipped, and the earlier of two equal keys wins.
        if (!key.isEmpty() && !params.contains(key))
            params.insert(key, last > i ? runs.Join(i + 1, last) : QString());
        i = last + 1;
    }
}

void ReadRuns(const Runs& runs, TRequestQuery& out)
{
    const qsizetype n = runs.text.size();
    qsizetype passwordKey = -1;
    // Only the first "password" key counts; any later one stays inside the password.
    for (qsizetype i = 0; i < n && passwordKey < 0; ++i)
        if (runs.IsKey(i, kPasswordKey))
            passwordKey = i;
    // Without a password the user name arrives as an ordinary parameter, and it is taken out of
    // params.
    if (passwordKey < 0) {
        ReadParams(runs, 0, n, out.params);
        if (out.params.contains(kUsernameKey)) {
            out.hasCredentials = true;
            out.username = out.params.take(kUsernameKey);
        }
        return;
    }
    out.hasCredentials = true;
    // The password runs to the last "&user_agent=", or to the end.
    qsizetype userAgentKey = -1;
    // Searched from the end, so a "&user_agent=" inside the password does not cut it short.
    // Example: "username=ann&password=a&b=c&user_agent=x" gives password runs 3..5, read back as
    // "a&b=c".
    for (qsizetype i = n - 1; i > passwordKey && userAgentKey < 0; --i)
        if (runs.IsKey(i, kUserAgentKey))
            userAgentKey = i;
    out.passwordFirst = passwordKey + 1;
    out.passwordLast = userAgentKey >= 0 ? userAgentKey - 1 : n - 1;
    out.password = runs.Join(out.passwordFirst, out.passwordLast);

    qsizetype usernameKey = -1;
    for (qsizetype i = passwordKey - 1; i >= 0 && usernameKey < 0; --i)
        if (runs.IsKey(i, kUsernameKey))
            usernameKey = i;
    // Without a user name key, params are read up to the password key, and the user name span
    // stays empty (first 0, last -1).
    const qsizetype before = usernameKey >= 0 ? usernameKey : passwordKey;
    if (usernameKey >= 0) {
        out.usernameFirst = usernameKey + 1;
        out.usernameLast = passwordKey - 1;
        out.username = runs.Join(out.usernameFirst, out.usernameLast);
    }
    // Runs between the user name key and the password key form the user name, and runs from the
    // password to the user agent form the password, so only the head and the tail give params.
    ReadParams(runs, 0, before, out.params);
    if (userAgentKey >= 0)
        ReadParams(runs, userAgentKey, n, out.params);
    // A repeated key in the head or the tail could otherwise slip into params.
    out.params.remove(kUsernameKey);
    out.params.remove(kPasswordKey);
}

}  // namespace

bool ReadRequestQuery(const QString& text, TRequestQuery& out, QString* error)
{
    out = TRequestQuery();
    Runs runs;
    if (text.startsWith(kScrambledQueryMarker)) {
        // out was already reset, so on failure the caller also gets an empty query besides the
        // error.
        if (!UnscrambleRequestQuery(text.mid(kScrambledQueryMarker.size()), out.code, error))
            return false;
        out.scrambled = true;
        runs.text = out.code.readings;
        runs.separators = out.code.separators;
    } else {
        QString piece;
        for (QChar c : text) {
            // Split before percent-decoding, so an encoded "%26" or "%3D" stays inside its value.
            if (c == u'&' || c == u'=') {
                runs.text.append(QUrl::fromPercentEncoding(piece.toUtf8()));
                runs.separators.append(c);
                piece.clear();
            } else {
                piece.append(c);
            }
        }
        runs.text.append(QUrl::fromPercentEncoding(piece.toUtf8()));
    }
    ReadRuns(runs, out);
    return true;
}

bool IsTypedText(const QString& text)
{
    bool latin1 = false;
    bool cyrillic = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Latin-1 letters and Cyrillic letters may each stand beside printable ASCII, but not
        // together in one text; an empty text passes.
        if (u >= 0xA0 && u <= 0xFF)
            latin1 = true;
        else if (u >= 0x400 && u <= 0x45F)
            cyrillic = true;
        else if (u < 0x20 || u > 0x7E)
            return false;
    }
    return !(latin1 && cyrillic);
}

QList<QPair<QString, QString>> CredentialReadings(const TRequestQuery& q, int limit)
{
    QList<QPair<QString, QString>> pairs;
    if (limit <= 0)
        return pairs;
    // The likeliest pair comes first whenever limit is positive; a plain query gets no other
    // reading.
    pairs.append({q.username, q.password});
    if (!q.scrambled)
        return pairs;

    // Every run of the two values with its typed readings; the spans hold
    // whole runs and the separators between them.
    QList<qsizetype> runIndex;
    // runIndex lists the user name's runs, then the password's. readings is indexed the same way
    // and holds each run's typed readings, or its likeliest reading when none is typed.
    for (qsizetype i = q.usernameFirst; i <= q.usernameLast; ++i)
        runIndex.append(i);
    for (qsizetype i = q.passwordFirst; i <= q.passwordLast; ++i)
        runIndex.append(i);
    QList<QStringList> readings;
    for (qsizetype i : runIndex) {
        QStringList typed = ReadHexRun(q.code.runs[i], limit, TRunUnits::Cyrillic);
        typed.removeIf([](const QString& reading) { return !IsTypedText(reading); });
        if (typed.isEmpty())
            typed.append(q.code.readings[i]);
        readings.append(typed);
    }

    auto spanText = [&](qsizetype first, qsizetype last, const QList<qsizetype>& choice,
                        qsizetype offset) {
        QString out;
        for (qsizetype i = first; i <= last; ++i) {
            if (i > first)
                out.append(q.code.separators[i - 1]);
            // offset shifts into readings and choice for the password, since the user name's runs
            // come first.
            out.append(readings[offset + i - first][choice[offset + i - first]]);
        }
        return out;
    };
    const qsizetype usernameRuns = q.usernameLast - q.usernameFirst + 1;
    // choice works like an odometer over the runs' readings. Example: one user name run with 2
    // readings and one password run with 3 give 6 combinations: (0,0), (0,1), (0,2), (1,0) and so
    // on.
    QList<qsizetype> choice(runIndex.size(), 0);
    for (;;) {
        const QPair<QString, QString> pair{
            spanText(q.usernameFirst, q.usernameLast, choice, 0),
            spanText(q.passwordFirst, q.passwordLast, choice, usernameRuns)};
        // Checked before appending, so at most limit pairs come back; a combination equal to one
        // already held is skipped and not counted.
        if (pairs.size() >= limit)
            break;
        if (!pairs.contains(pair))
            pairs.append(pair);
        // Next combination, the last run turning fastest.
        qsizetype k = choice.size() - 1;
        while (k >= 0 && choice[k] + 1 >= readings[k].size()) {
            choice[k] = 0;
            --k;
        }
        if (k < 0)
            break;
        ++choice[k];
    }
    return pairs;
}

QString DecodePercentCp1251(const QString& value)
{
    const auto hexDigit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        return -1;
    };
    QString out;
    out.reserve(value.size());
    QByteArray bytes;
    // Bytes are gathered until a character above 0x7F, then decoded together.
    const auto flush = [&] {
        if (!bytes.isEmpty())
            out += DecodeCp1251(bytes);
        bytes.clear();
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // Example: "%C0b" gives the bytes 0xC0 and 'b', which are decoded as Windows-1251 in one
        // flush.
        if (c == u'%' && i + 2 < value.size() && hexDigit(value[i + 1]) >= 0 && hexDigit(value[i + 2]) >= 0) {
            bytes.append(static_cast<char>(hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2])));
            i += 2;
        } else if (c.unicode() < 0x80) {
            bytes.append(static_cast<char>(c.unicode()));
        } else {
            flush();
            out += c;
        }
    }
    flush();
    return out;
}
