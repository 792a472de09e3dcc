/*
 * Encodes values so line breaks survive a one-line profile entry, moves the application texts to
 * and from one section by walking their property table, and writes single keys while logging each
 * change into a per-day log. Every write made by LangTransferTexts goes through LangWriteKey, so
 * each written value is trimmed and logged. UTF-16 files are handled two ways: TLanguageFile reads
 * them through a UTF-8 temporary copy, and ConvertUtf16FileToUtf8 rewrites a file as UTF-8 before
 * any key is written into it.
 */
#include "core/texts/LangFiles.h"

#include "core/texts/uLabels.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/SafeFile.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Markers for CR and LF inside a stored value; LangDecodeText matches them in any letter case.
const QString kCr = QStringLiteral("{#13}");
const QString kLf = QStringLiteral("{#10}");

// A list's text as the stored language files hold it: every entry followed by
// CR LF.
QString ListText(const QStringList& list)
{
    QString text;
    // e.g. {"a","b"} gives "a\r\nb\r\n"; TextLines turns this back into two lines because the
    // final line end opens no further line.
    for (const QString& entry : list)
        text += entry + QStringLiteral("\r\n");
    return text;
}

// Lines of a text as a list's text is cut: CR LF, CR and LF each end a line,
// and a final line end opens no further line.
QStringList TextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // CR followed by LF is one line end, so "a\r\nb" gives two lines with no empty one between
        // them.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end becomes the last line; an empty text gives an empty list.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString TrimSpaces(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // Only the space character is trimmed, not tabs.
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.mid(from, to - from);
}

bool IsUtf16(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

QString DecodeUtf16(const QByteArray& bytes)
{
    QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE);
    return decoder.decode(bytes);
}

}  // namespace

QString LangEncodeText(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    out.replace(QLatin1Char('\r'), kCr);
    out.replace(QLatin1Char('\n'), kLf);
    // The slash is added after the replacements, so decoding strips exactly this one.
    return QLatin1Char('/') + out;
}

QString LangDecodeText(const QString& text)
{
    QString out = text;
    out.replace(kCr, QStringLiteral("\r"), Qt::CaseInsensitive);
    out.replace(kLf, QStringLiteral("\n"), Qt::CaseInsensitive);
    if (out.startsWith(QLatin1Char('/')))
        out.remove(0, 1);
    return out;
}

QString JoinComponentPath(const QString& prefix, const QString& name)
{
    return prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name;
}

bool LangTransferTexts(IniFile& ini, const QString& section, TApplicationTexts& texts, bool write)
{
    bool ok = true;
    for (const TTextProperty& property : TApplicationTexts::Properties()) {
        if (property.kind == TTextKind::Text) {
            QString current;
            texts.GetText(property.name, current);
            if (write) {
                // The write comes before "&& ok", so one failure does not stop later properties
                // from being written.
                ok = LangWriteKey(ini, section, property.name, LangEncodeText(current)) && ok;
                continue;
            }
            const QString value = LangDecodeText(ini.ReadString(section, property.name, QString()));
            // An empty or missing key keeps the current text.
            if (!value.isEmpty())
                texts.SetText(property.name, value);
        } else {
            QStringList current;
            texts.GetList(property.name, current);
            if (write) {
                ok = LangWriteKey(ini, section, property.name, LangEncodeText(ListText(current))) && ok;
                continue;
            }
            const QString value = LangDecodeText(ini.ReadString(section, property.name, QString()));
            if (!value.isEmpty())
                texts.SetList(property.name, TextLines(value));
        }
    }
    return ok;
}

bool LangWriteKey(IniFile& ini, const QString& section, const QString& key, const QString& value)
{
    // Returns true without touching the file or the log.
    if (value.isEmpty())
        return true;
    TLanguageFile previous(ini.FileName() + QStringLiteral(".old"));
    const QString day = FormatDateTime(QStringLiteral("yyyy_mm_dd"), Now(), TDateNames());
    IniFile log(QFileInfo(ini.FileName()).absolutePath() + QLatin1Char('/') + day + QStringLiteral(".ini"));

    const QString old = previous.Ini().ReadString(section, key, QString());
    const QString trimmed = TrimSpaces(value);
    bool ok = true;
    // The trimmed value is compared, so a change only in blanks at the ends is not logged.
    if (old != trimmed) {
        if (!old.isEmpty())
            ok = log.WriteString(section, QStringLiteral("modif-") + key,
                                 QStringLiteral("o:") + old + QStringLiteral(" n:") + trimmed);
        else
            ok = log.WriteString(section, QStringLiteral("added-") + key, trimmed);
    }
    // On a failed conversion the key is not written, though the log entry may already be.
    if (!ConvertUtf16FileToUtf8(ini.FileName()))
        return false;
    return ini.WriteString(section, key, trimmed) && ok;
}

void SetLanguage(QString& lang, bool force)
{
    Q_UNUSED(lang);
    Q_UNUSED(force);
}

QString LanguageFileName(const QString& programFolder, const QString& lang)
{
    // No separator is added, so programFolder must end with one.
    return programFolder + QStringLiteral("lang/") + lang + QStringLiteral(".ini");
}

TLanguageFile::TLanguageFile(const QString& fileName)
{
    QByteArray bytes;
    if (ReadWholeFile(fileName, bytes) && IsUtf16(bytes)) {
        // The copy is a member because ini_ reads it. copy_ is declared first, so ini_ is
        // destroyed before the temporary file.
        copy_ = std::make_unique<QTemporaryFile>();
        // If the copy cannot be opened, the original file is read as it is.
        if (copy_->open()) {
            copy_->write(DecodeUtf16(bytes).toUtf8());
            copy_->flush();
            ini_ = std::make_unique<IniFile>(copy_->fileName());
            return;
        }
    }
    ini_ = std::make_unique<IniFile>(fileName);
}

bool ConvertUtf16FileToUtf8(const QString& fileName)
{
    QByteArray bytes;
    // An unreadable or non-UTF-16 file counts as success, with nothing to convert.
    if (!ReadWholeFile(fileName, bytes) || !IsUtf16(bytes))
        return true;
    // The rewrite keeps the file's permissions.
    return WriteFileAtomically(fileName, DecodeUtf16(bytes).toUtf8(), QFileInfo(fileName).permissions());
}
