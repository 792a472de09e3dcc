#pragma once
// Language files: "<program folder>/lang/<code>.ini", a section "Messages"
// keyed by the names of the application texts and one section per window
// class keyed by component paths ("Button1.Caption"). This unit holds the
// value encoding, the transfer of the application texts and the keyed write
// with its change log; the window walker is in core/ui/LangForms.h.
//
// Files are read as UTF-8, as UTF-16 when they start with its byte-order mark,
// and otherwise as Windows-1251; whatever is written is UTF-8.

#include "platform/IniFile.h"

#include <QString>
#include <QTemporaryFile>
#include <memory>

class TApplicationTexts;

// "" stays ""; otherwise CR -> "{#13}", LF -> "{#10}" and a leading "/" that
// keeps leading blanks from being trimmed by the profile-file reader.
QString LangEncodeText(const QString& text);
// "{#13}" -> CR and "{#10}" -> LF (any letter case), then one leading "/" is
// removed.
QString LangDecodeText(const QString& text);

// prefix + "." + name, or name alone when the prefix is empty.
QString JoinComponentPath(const QString& prefix, const QString& name);

// Reads or writes every text and list of `texts` in one section. Reading
// replaces a property only when its decoded value is not empty; a list value is
// cut into lines. Writing goes through LangWriteKey. False when a write failed.
bool LangTransferTexts(IniFile& ini, const QString& section, TApplicationTexts& texts, bool write);

// Writes one key and notes the change in the day's log "yyyy_mm_dd.ini" in the
// language file's folder: "added-" + key = value when the previous version of
// the file (its name + ".old") has no value, "modif-" + key = "o:" + old +
// " n:" + value when it has a different one. The value loses its blanks at
// both ends first; an empty value writes nothing. False when a write failed.
bool LangWriteKey(IniFile& ini, const QString& section, const QString& key, const QString& value);

// Switching the language: this edition keeps Bulgarian and returns at once,
// leaving `lang` and the application texts as they are.
void SetLanguage(QString& lang, bool force);

// The language file of a code: ProgramFolder + "lang/" + code + ".ini".
QString LanguageFileName(const QString& programFolder, const QString& lang);

// A language file opened for reading. The profile-file reader knows UTF-8 and
// Windows-1251 only, so a UTF-16 file is read through a UTF-8 copy.
class TLanguageFile {
public:
    explicit TLanguageFile(const QString& fileName);
    IniFile& Ini() { return *ini_; }

private:
    std::unique_ptr<QTemporaryFile> copy_;
    std::unique_ptr<IniFile> ini_;
};

// Rewrites a UTF-16 file (with byte-order mark) as UTF-8 before anything is
// written into it; other files are left alone. False when the rewrite failed.
bool ConvertUtf16FileToUtf8(const QString& fileName);
