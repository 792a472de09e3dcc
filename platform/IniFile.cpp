/*
 * Holds an INI file as a list of its lines, each kept verbatim and tagged once as a section
 * header, a key or other, so a rewrite reproduces every untouched line exactly. Each public call
 * loads that list afresh through LoadIni and ParseIni. Reads search the list and return. Writes go
 * through RewriteIni, which runs an edit callback on the list and, only when the callback reports
 * a change, formats the list and replaces the file. FindSection and FindKey compare names with
 * SameName and stop at the first match. lastError_ is the only state kept between calls.
 */
#include "platform/IniFile.h"

#include "platform/CodePage1251.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

enum class LineKind { Other, Section, Key };

// kind and name are derived from text by ClassifyLine; a line whose text changes must be rebuilt
// through ClassifyLine so they stay in step.
struct IniLine {
    QString text;  // the line as it stands in the file, without its line end
    LineKind kind = LineKind::Other;
    QString name;  // section or key name without blanks around it
};

struct IniText {
    QList<IniLine> lines;
    // Taken from the first line end only; FormatIni then uses it for every line.
    bool crLf = false;
};

// Decisions use a trimmed copy while text stays untouched, e.g. "  [ Main ] x" becomes a Section
// named "Main" yet is written back with its blanks and "x".
IniLine ClassifyLine(QString text)
{
    IniLine line{std::move(text), LineKind::Other, {}};
    const QString trimmed = TrimBlanks(line.text);
    if (trimmed.startsWith(u';'))
        return line;
    // A "[" line with no later "]" stays Other, and it returns here so it is never read as a key
    // even if it holds "=".
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = TrimBlanks(trimmed.mid(1, close - 1));
        }
        return line;
    }
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq > 0) {
        QString name = TrimBlanks(trimmed.left(eq));
        if (!name.isEmpty()) {
            line.kind = LineKind::Key;
            line.name = std::move(name);
        }
    }
    return line;
}

// Splits on CR LF, LF or a lone CR: "a\r\nb\nc" gives lines a, b and c with crLf true. Empty
// content gives no lines.
IniText ParseIni(const QString& content)
{
    IniText ini;
    bool firstEnd = true;
    qsizetype start = 0;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        // CR followed by LF is one line end, so i skips the LF and no empty line appears between
        // them.
        const bool crLf = c == u'\r' && i + 1 < content.size() && content.at(i + 1) == u'\n';
        if (firstEnd) {
            ini.crLf = crLf;
            firstEnd = false;
        }
        ini.lines.append(ClassifyLine(content.mid(start, i - start)));
        if (crLf)
            ++i;
        start = i + 1;
    }
    // A last line without a line end is still kept; a trailing line end adds no empty line.
    if (start < content.size())
        ini.lines.append(ClassifyLine(content.mid(start)));
    return ini;
}

// Every line gets an end, the last one too, so a file that lacked a final line end gains one on
// its first rewrite.
QByteArray FormatIni(const IniText& ini)
{
    const QString lineEnd = ini.crLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    for (const IniLine& line : ini.lines)
        out += line.text + lineEnd;
    return out.toUtf8();
}

// Letter case folded one UTF-16 unit at a time, never by the locale.
bool SameName(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Sizes already match, so units pair one to one; folding per unit keeps the result
        // independent of the locale.
        if (a.at(i).toCaseFolded() != b.at(i).toCaseFolded())
            return false;
    }
    return true;
}

// Adds the name unless the list holds it already in some letter case.
void AppendOnce(QStringList& names, const QString& name)
{
    if (std::none_of(names.cbegin(), names.cend(),
                     [&](const QString& n) { return SameName(n, name); }))
        names.append(name);
}

// Index of the first header of the section, or -1.
qsizetype FindSection(const IniText& ini, const QString& section)
{
    for (qsizetype i = 0; i < ini.lines.size(); ++i) {
        const IniLine& line = ini.lines.at(i);
        if (line.kind == LineKind::Section && SameName(line.name, section))
            return i;
    }
    return -1;
}

// One past the last line of the section that starts at `header`.
qsizetype SectionEnd(const IniText& ini, qsizetype header)
{
    // A section runs to the next header of any name, so a later duplicate header starts a block
    // that FindKey never searches.
    qsizetype end = header + 1;
    while (end < ini.lines.size() && ini.lines.at(end).kind != LineKind::Section)
        ++end;
    return end;
}

// Index of the key's first line in the section's first occurrence, or -1.
qsizetype FindKey(const IniText& ini, const QString& section, const QString& key)
{
    const qsizetype header = FindSection(ini, section);
    if (header < 0)
        return -1;
    const qsizetype end = SectionEnd(ini, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const IniLine& line = ini.lines.at(i);
        if (line.kind == LineKind::Key && SameName(line.name, key))
            return i;
    }
    return -1;
}

QString ValueOf(const IniLine& line)
{
    // Key lines always hold "=", and a key name cannot hold one, so this is the first "=" after
    // the name. Example: k = "  a " gives "  a ", while 'x" keeps its quotes.
    QString value = TrimBlanks(line.text.mid(line.text.indexOf(u'=') + 1));
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

// Leaves `ini` empty when the file is missing or cannot be read.
bool LoadIni(const QString& fileName, IniText& ini, QString* error)
{
    // Reset first so a failed read leaves no partial content; a missing file succeeds as empty,
    // which lets a write create it.
    ini = IniText{};
    if (!QFileInfo::exists(fileName))
        return true;
    QByteArray bytes;
    if (!ReadWholeFile(fileName, bytes, error))
        return false;
    ini = ParseIni(DecodeUtf8OrCp1251ByLine(bytes));
    return true;
}

// A missing or unreadable file reads as empty.
IniText LoadForReading(const QString& fileName)
{
    IniText ini;
    // The error is dropped: for reads an unreadable file is the same as an empty one.
    LoadIni(fileName, ini, nullptr);
    return ini;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Why a key cannot be written under these names, or "" when it can.
QString WriteRefusal(const QString& section, const QString& key, const QString& value)
{
    // Each check keeps a written line reading back as meant: "=" in a key would split it
    // elsewhere, ";" would make a comment, "[" a header, a line break extra lines.
    if (section.isEmpty())
        return QStringLiteral("the section name is empty");
    if (HasLineBreak(section))
        return QStringLiteral("the section name holds a line break");
    if (key.isEmpty())
        return QStringLiteral("the key name is empty");
    if (HasLineBreak(key) || key.contains(u'=') || key.startsWith(u';') || key.startsWith(u'['))
        return QStringLiteral(
            "the key name holds a line break or \"=\", or starts with \";\" or \"[\"");
    if (HasLineBreak(value))
        return QStringLiteral("the value holds a line break");
    return {};
}

// Reads the file, lets `edit` change it and writes it back whole when `edit`
// reports a change. A file that exists but cannot be read is never replaced:
// that would lose everything in it.
bool RewriteIni(const QString& fileName, QFileDevice::Permissions newFilePermissions,
                QString& error, const std::function<bool(IniText&)>& edit)
{
    error.clear();
    IniText ini;
    // A failed read returns before the edit runs, so an unreadable file is never replaced.
    if (!LoadIni(fileName, ini, &error))
        return false;
    // No change reported: success without touching the file, with the error already cleared.
    if (!edit(ini))
        return true;
    const QFileInfo info(fileName);
    // An existing file keeps its own permissions; only a new one gets the constructor's.
    const QFileDevice::Permissions permissions =
        info.exists() ? info.permissions() : newFilePermissions;
    return WriteFileAtomically(fileName, FormatIni(ini), permissions, &error);
}

// Sets one key of the parsed file: a changed key keeps its place, a new one
// goes after the last key of its section, a new section at the end.
void SetKey(IniText& ini, const QString& sectionName, const QString& keyName, const QString& value)
{
    // A missing section is appended with a blank line before it, unless the file is empty or
    // already ends in a blank line.
    const qsizetype header = FindSection(ini, sectionName);
    if (header < 0) {
        if (!ini.lines.isEmpty() && !TrimBlanks(ini.lines.last().text).isEmpty())
            ini.lines.append(ClassifyLine(QString()));
        ini.lines.append(ClassifyLine(u'[' + sectionName + u']'));
        ini.lines.append(ClassifyLine(keyName + u'=' + value));
        return;
    }
    const qsizetype end = SectionEnd(ini, header);
    // Starting at the header puts a key into a section without keys directly after its header,
    // ahead of its comments and blank lines.
    qsizetype lastKey = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        IniLine& line = ini.lines[i];
        if (line.kind != LineKind::Key)
            continue;
        if (SameName(line.name, keyName)) {
            // Rebuilt from the name as spelt in the file, so the spacing around "=" is lost: "
            // Width = 5" becomes "Width=7".
            line = ClassifyLine(line.name + u'=' + value);
            return;
        }
        lastKey = i;
    }
    // Comments or blank lines after the section's last key stay after the new key.
    ini.lines.insert(lastKey + 1, ClassifyLine(keyName + u'=' + value));
}

}  // namespace

IniFile::IniFile(QString fileName, QFileDevice::Permissions newFilePermissions)
    : fileName_(std::move(fileName)), newFilePermissions_(newFilePermissions)
{
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const IniText ini = LoadForReading(fileName_);
    // Trimmed here as the parsed names are, so blanks around the arguments never affect the match.
    const qsizetype at = FindKey(ini, TrimBlanks(section), TrimBlanks(key));
    return at < 0 ? def : ValueOf(ini.lines.at(at));
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    return StrToIntDef(ReadString(section, key, QString()), def);
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    return WriteStrings({{section, key, value}});
}

bool IniFile::WriteStrings(const QList<TIniValue>& values)
{
    // Every value is checked before the file is read; one refusal stops the whole batch with no
    // write and sets lastError_.
    QList<TIniValue> trimmed;
    trimmed.reserve(values.size());
    for (const TIniValue& v : values) {
        TIniValue t{TrimBlanks(v.section), TrimBlanks(v.key), v.value};
        const QString refusal = WriteRefusal(t.section, t.key, t.value);
        if (!refusal.isEmpty()) {
            lastError_ = QStringLiteral("Cannot write ") + fileName_ + QStringLiteral(": ") + refusal;
            return false;
        }
        trimmed.append(std::move(t));
    }
    // Values apply in order, so a later value for the same key wins. An empty batch reports no
    // change and writes nothing.
    return RewriteIni(fileName_, newFilePermissions_, lastError_, [&](IniText& ini) {
        for (const TIniValue& v : trimmed)
            SetKey(ini, v.section, v.key, v.value);
        return !trimmed.isEmpty();
    });
}

bool IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, IntToStr(value));
}

QStringList IniFile::ReadSection(const QString& section) const
{
    const IniText ini = LoadForReading(fileName_);
    QStringList keys;
    const qsizetype header = FindSection(ini, TrimBlanks(section));
    if (header < 0)
        return keys;
    const qsizetype end = SectionEnd(ini, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const IniLine& line = ini.lines.at(i);
        // AppendOnce keeps the first spelling of keys that differ only in letter case.
        if (line.kind == LineKind::Key)
            AppendOnce(keys, line.name);
    }
    return keys;
}

QStringList IniFile::ReadSections() const
{
    const IniText ini = LoadForReading(fileName_);
    QStringList sections;
    for (const IniLine& line : ini.lines) {
        if (line.kind == LineKind::Section)
            AppendOnce(sections, line.name);
    }
    return sections;
}

bool IniFile::SectionExists(const QString& section) const
{
    return FindSection(LoadForReading(fileName_), TrimBlanks(section)) >= 0;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindKey(LoadForReading(fileName_), TrimBlanks(section), TrimBlanks(key)) >= 0;
}

bool IniFile::DeleteKey(const QString& section, const QString& key)
{
    const QString sectionName = TrimBlanks(section);
    const QString keyName = TrimBlanks(key);
    return RewriteIni(fileName_, newFilePermissions_, lastError_, [&](IniText& ini) {
        const qsizetype header = FindSection(ini, sectionName);
        if (header < 0)
            return false;
        bool removed = false;
        qsizetype end = SectionEnd(ini, header);
        // After a removal i stays put, since the next line has moved into it, and end shrinks to
        // keep marking the section's last line. Only the first occurrence of the section is
        // scanned.
        for (qsizetype i = header + 1; i < end;) {
            const IniLine& line = ini.lines.at(i);
            if (line.kind == LineKind::Key && SameName(line.name, keyName)) {
                ini.lines.removeAt(i);
                --end;
                removed = true;
            } else {
                ++i;
            }
        }
        return removed;
    });
}

bool IniFile::EraseSection(const QString& section)
{
    const QString sectionName = TrimBlanks(section);
    return RewriteIni(fileName_, newFilePermissions_, lastError_, [&](IniText& ini) {
        bool removed = false;
        // The section is looked up again after each removal because indices shift; two "[A]"
        // blocks are removed one after the other.
        for (qsizetype header = FindSection(ini, sectionName); header >= 0;
             header = FindSection(ini, sectionName)) {
            // Removes the header and every line up to the next header, comments and blank lines
            // included.
            ini.lines.remove(header, SectionEnd(ini, header) - header);
            removed = true;
        }
        return removed;
    });
}
