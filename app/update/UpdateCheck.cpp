/*
 * Turns the update script's text reply into a plan of files to fetch and builds the request
 * addresses. PlanUpdate runs ParseUpdateList, which splits the reply with ForEachReplyLine and
 * passes each listed path through CheckUpdatePath. Each accepted entry is then checked again
 * against the program folder and compared with the local file by UpdateReasonFor, which uses
 * LocalFileStamp. Refused lines become notes in skipped rather than errors, so one bad line never
 * stops the rest.
 */
#include "app/update/UpdateCheck.h"

#include "app/net/ZelkNetLib.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/ProcessDateTime.h"
#include "platform/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Field numbers of a list line, after the ">".
constexpr int kPathField = 0;
// Fields come from splitting the text after ">" on tabs; missing trailing fields read as empty.
constexpr int kUrlField = 1;
constexpr int kStampField = 2;
constexpr int kSizeField = 3;

// C0 controls, DEL and the C1 range all count as control characters.
bool IsControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// The path as a note may show it: control characters become "?".
QString Printable(const QString& text)
{
    // A tab in a name, for example, shows as "?".
    QString out = text;
    for (QChar& c : out) {
        if (IsControl(c))
            c = QLatin1Char('?');
    }
    return out;
}

QString SkippedNote(const QString& listed, const QString& why)
{
    return Printable(listed) + QStringLiteral(" - skipped: ") + why;
}

// Calls `take` with each line of the reply in order (lines end at CR, LF or
// CR LF) until it answers false.
template <typename Take>
void ForEachReplyLine(const QString& reply, Take take)
{
    // i runs one past the end, so the text after the last break is handed over as a final line.
    qsizetype start = 0;
    const qsizetype n = reply.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && reply[i] != QLatin1Char('\r') && reply[i] != QLatin1Char('\n'))
            continue;
        if (!take(QStringView(reply).mid(start, i - start)))
            return;
        // A CR directly followed by LF is one break: "a\r\nb" gives "a" and "b", while "a\n\nb"
        // gives "a", "" and "b".
        if (i + 1 < n && reply[i] == QLatin1Char('\r') && reply[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
}

}  // namespace

bool CheckUpdatePath(const QString& listed, QString& relative, QString& why)
{
    relative.clear();
    for (const QChar c : listed) {
        if (IsControl(c)) {
            why = QStringLiteral("control character in the name");
            return false;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            why = QStringLiteral("quote in the name");
            return false;
        }
        // The instruction file separates its fields with "|".
        if (c == QLatin1Char('|')) {
            why = QStringLiteral("\"|\" in the name");
            return false;
        }
    }
    QString path = listed;
    // From here on "\" and "/" are the same separator: "sub\.\x.dll" becomes "sub/x.dll".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/'))) {
        why = QStringLiteral("absolute path");
        return false;
    }
    // Only an ASCII letter followed by ":" at the start counts as a drive, as in "c:x".
    if (path.size() >= 2 && path[1] == QLatin1Char(':') &&
        ((path[0] >= QLatin1Char('A') && path[0] <= QLatin1Char('Z')) ||
         (path[0] >= QLatin1Char('a') && path[0] <= QLatin1Char('z')))) {
        why = QStringLiteral("drive letter");
        return false;
    }
    QStringList kept;
    // SkipEmptyParts drops doubled separators and "." steps are dropped too, so "a//./b" keeps "a"
    // and "b".
    for (const QString& step : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("..")) {
            why = QStringLiteral("\"..\" step");
            return false;
        }
        if (step != QLatin1String("."))
            kept.append(step);
    }
    // An empty path, or one made only of "." steps such as "./", names the folder itself.
    if (kept.isEmpty()) {
        why = QStringLiteral("no file name");
        return false;
    }
    relative = kept.join(QLatin1Char('/'));
    return true;
}

TUpdateList ParseUpdateList(const QString& reply)
{
    TUpdateList list;
    int counted = 0;
    ForEachReplyLine(reply, [&list, &counted](QStringView line) {
        // Lines of one character, or not starting with ">", are not counted at all.
        if (line.size() <= 1 || !line.startsWith(QLatin1Char('>')))
            return true;
        // The count includes lines refused later, so 10001 ">" lines make the list too long even
        // if most of them would be skipped.
        if (++counted > kMaxUpdateListEntries) {
            // Discards everything gathered so far and stops reading.
            list = TUpdateList();
            list.tooLong = true;
            return false;
        }
        // Splitting always yields at least one field, so the path field exists; value() reads the
        // others as empty when they are missing.
        const QStringList fields = line.mid(1).toString().split(QLatin1Char('\t'));
        const QString listed = fields[kPathField];
        TUpdateListEntry entry;
        QString why;
        if (!CheckUpdatePath(listed, entry.path, why)) {
            list.skipped.append(SkippedNote(listed, why));
            return true;
        }
        entry.url = fields.value(kUrlField);
        // The address is used as given; it is refused only when empty or when it carries a control
        // character.
        if (entry.url.isEmpty() || std::any_of(entry.url.cbegin(), entry.url.cend(), IsControl)) {
            list.skipped.append(SkippedNote(listed, QStringLiteral("no valid download address")));
            return true;
        }
        // The stamp must parse, while the size below falls back to 0.
        if (!TryStrToInt64(fields.value(kStampField), entry.stamp)) {
            list.skipped.append(SkippedNote(listed, QStringLiteral("time stamp is not a number")));
            return true;
        }
        entry.size = StrToInt64Def(fields.value(kSizeField), 0);
        list.entries.append(entry);
        return true;
    });
    return list;
}

QString UpdateReasonText(TUpdateReason reason)
{
    switch (reason) {
    case TUpdateReason::MissingFile: return QStringLiteral("missing file");
    case TUpdateReason::DifferentDate: return QStringLiteral("different date");
    case TUpdateReason::DifferentSize: return QStringLiteral("different size");
    case TUpdateReason::UpToDate: break;
    }
    return QString();
}

std::int64_t LocalFileStamp(const QString& path)
{
    // Local time makes the digits comparable with the listed stamp; yyyyMMddHHmmss is fixed-width,
    // so numeric order matches time order.
    const QDateTime modified = QFileInfo(path).lastModified().toLocalTime();
    if (!modified.isValid())
        return 0;
    // Unparsable text yields 0, which is below any positive listed stamp.
    return StrToInt64Def(modified.toString(QStringLiteral("yyyyMMddHHmmss")), 0);
}

TUpdateReason UpdateReasonFor(const QString& localPath, std::int64_t stamp, std::int64_t size)
{
    const QFileInfo info(localPath);
    if (!info.exists())
        return TUpdateReason::MissingFile;
    // Only an older local file counts: a newer one with the listed size is up to date.
    if (LocalFileStamp(localPath) < stamp)
        return TUpdateReason::DifferentDate;
    if (info.size() != size)
        return TUpdateReason::DifferentSize;
    return TUpdateReason::UpToDate;
}

TUpdatePlan PlanUpdate(const QString& programFolder, const QString& reply)
{
    const TUpdateList list = ParseUpdateList(reply);
    TUpdatePlan plan;
    plan.skipped = list.skipped;
    plan.tooLong = list.tooLong;
    // root is the cleaned folder with exactly one trailing "/", so a sibling folder whose name
    // merely begins the same way fails the prefix test.
    const QString root = QDir::cleanPath(programFolder) + QLatin1Char('/');
    for (const TUpdateListEntry& entry : list.entries) {
        const QString localPath = programFolder + entry.path;
        // A last guard: whatever the list said, nothing outside the folder.
        if (!QDir::cleanPath(localPath).startsWith(root)) {
            plan.skipped.append(
                SkippedNote(entry.path, QStringLiteral("outside the program folder")));
            continue;
        }
        // A listed file whose local path is a folder is skipped rather than fetched over it.
        if (QFileInfo(localPath).isDir()) {
            plan.skipped.append(SkippedNote(entry.path, QStringLiteral("a folder here")));
            continue;
        }
        const TUpdateReason reason = UpdateReasonFor(localPath, entry.stamp, entry.size);
        if (reason == TUpdateReason::UpToDate)
            continue;
        plan.files.append({entry.path, localPath, entry.url, entry.size, reason});
    }
    return plan;
}

QStringList FilesToUpdateLines(const TUpdatePlan& plan)
{
    QStringList lines;
    lines.reserve(plan.files.size());
    for (const TFileToUpdate& file : plan.files)
        lines.append(file.path + QStringLiteral(" - ") + UpdateReasonText(file.reason));
    return lines;
}

bool NeedsRestartFor(const QString& localPath)
{
    const QString upper = AsciiUpperCase(localPath);
    // A match anywhere in the path counts, not only at its end.
    return upper.contains(QLatin1String(".EXE")) || upper.contains(QLatin1String(".DLL")) ||
           upper.contains(QLatin1String(".INI"));
}

QString UpdateCacheStamp()
{
    return ProcessDateTimeText(Now());
}

QString UpdateListUrl(const QString& updateUrl, const QString& cacheStamp)
{
    // Any "http" in the address counts, so "https" addresses pass unchanged.
    const QString base = updateUrl.contains(QLatin1String("http"))
                             ? updateUrl
                             : QStringLiteral("http://") + updateUrl;
    return base + QStringLiteral("?action=files&software=HALVETORN&ver=2&avoid_cashe=") +
           UrlEncode(cacheStamp);
}

QString ChangesPageUrl(const QString& updateUrl)
{
    QString address = updateUrl + QStringLiteral("?action=files&software=HALVETORN");
    // The address built above always holds "?", so "get_info=yes" is joined with "&".
    address += address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    address += QStringLiteral("get_info=yes");
    if (!address.contains(QLatin1String("http")))
        address = QStringLiteral("http://") + address;
    return address;
}

QString DownloadUrl(const QString& remote, const QString& cacheStamp)
{
    // A remote address that already has a query gets "&", otherwise "?".
    return remote + (remote.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("avoid_cashe=") + UrlEncode(cacheStamp);
}
