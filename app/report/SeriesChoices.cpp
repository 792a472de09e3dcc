/*
 * Turns a login name into a settings-file variant and a chart/series key. It then writes one
 * series' on/off choice through IniFile into the file SettingsFileName gives for that variant, in
 * a section named by the object's uid. Every write goes to the sanitised name, so login names
 * differing only in case share a file.
 */
#include "app/report/SeriesChoices.h"

#include "app/settings/uSettings.h"
#include "platform/IniFile.h"

namespace {

const QString kFilePrefix = QStringLiteral("pa.");
const QString kKeyPrefix = QStringLiteral("PDH.");
const QString kParentFolder = QStringLiteral("..");
constexpr QChar kReplacement = u'_';
// Characters that cannot stand in a file name here or on the file systems
// the data folder may lie on.
const QString kUnsafeCharacters = QStringLiteral("/\\<>:\"|?*");

bool IsControl(QChar c)
{
    // Code points below 0x20 count, and so does anything Qt classes as a control character, such
    // as 0x7F.
    return c.unicode() < 0x20 || c.category() == QChar::Other_Control;
}

}  // namespace

QString SeriesChoicesFileVariant(const QString& loginName)
{
    const QString lower = loginName.toLower();
    QString name;
    name.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower.at(i);
        // A valid surrogate pair is kept whole; a lone surrogate falls to the next branch and
        // becomes "_".
        if (c.isHighSurrogate() && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
            name += c;
            name += lower.at(++i);
        } else if (c.isSurrogate() || IsControl(c) || kUnsafeCharacters.contains(c)) {
            name += kReplacement;
        } else {
            name += c;
        }
    }
    // Repeats until no ".." is left: "a...b" becomes "a_.b".
    while (name.contains(kParentFolder))
        name.replace(kParentFolder, QString(kReplacement));
    return kFilePrefix + name;
}

QString SeriesChoiceKey(const QString& chartName, const QString& seriesName)
{
    return kKeyPrefix + chartName + u'.' + seriesName;
}

bool StoreSeriesChoice(const QString& loginName, const QString& uid, const QString& chartName,
                       const QString& seriesName, bool active, QString* error)
{
    IniFile ini(SettingsFileName(SeriesChoicesFileVariant(loginName)));
    const bool written = ini.WriteString(uid, SeriesChoiceKey(chartName, seriesName),
                                         active ? QStringLiteral("1") : QStringLiteral("0"));
    if (!written && error != nullptr)
        *error = ini.LastError();
    return written;
}
