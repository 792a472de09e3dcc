#pragma once
// Settings, window-position and language files in INI form, with the rules the
// program's files have always been read and written by:
//
// - Section and key names ignore letter case (unit by unit, the same in every
//   locale; Cyrillic folds too) and blanks around them.
// - The first of duplicate sections, and the first of duplicate keys within
//   it, is the one read and changed; later duplicates stay in the file unseen.
// - A value is the text after the first "=", without blanks around it; one
//   pair of enclosing matching quotes ("..." or '...') is then removed, so
//   quotes keep blanks that would otherwise be trimmed. A key present with an
//   empty value reads as "", not as the default.
// - A key line needs a non-empty name before its "=". Lines starting with ";"
//   are comments; they, blank lines and any other lines are kept as they are
//   and never read as keys. Lines before the first section belong to none.
// - A section header is "[" + name + "]"; anything after the last "]" is
//   ignored.
//
// Every call opens the file anew, because other windows and processes write it
// too: reads see the file as it is now, and each write reads it, changes one
// thing and replaces it whole through a temporary file (nothing half-written
// is ever left). A missing file, or one that cannot be read, reads as empty.
// A write keeps every other line and their order; a changed key keeps its
// place; a new key goes after the last key of its section; a new section goes
// at the end, after a blank line.
//
// Each line is read as UTF-8 when it is valid UTF-8, otherwise as
// Windows-1251 (a byte-order mark is dropped): a file that is UTF-8 but for
// one line, typed in an old editor or damaged, keeps every other line's
// letters, and writing it back loses none of them. Lines end with CR LF, LF
// or CR. It is written as UTF-8 without a byte-order mark, with CR LF line ends when its
// first line ended so and LF otherwise (new files get LF). A new file gets the
// permissions given to the constructor (owner read/write by default); an
// existing one keeps its own.
//
// Writes never throw: they return false, leave the file as it was and say why
// in LastError(). A write is refused when it would break the file's form: a
// value or name holding a line break, an empty name, a key name holding "="
// or starting with ";" or "[". Values are single lines; callers that keep
// several lines in one value encode the line breaks themselves.

#include "platform/SafeFile.h"

#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

// One value of a batch write.
struct TIniValue {
    QString section;
    QString key;
    QString value;
};

class IniFile {
public:
    explicit IniFile(QString fileName,
                     QFileDevice::Permissions newFilePermissions = kPrivateFilePermissions);

    const QString& FileName() const { return fileName_; }

    // The key's value, or `def` when the section or the key is absent.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // The value as a decimal integer; `def` when absent or not a number.
    int ReadInteger(const QString& section, const QString& key, int def) const;

    bool WriteString(const QString& section, const QString& key, const QString& value);
    // Writes the values in order in one replacement of the file, so a reader
    // sees all of them or none; a refused value refuses the whole batch.
    bool WriteStrings(const QList<TIniValue>& values);
    bool WriteInteger(const QString& section, const QString& key, int value);

    // Key names of the section in file order, each once, as spelt in the file.
    QStringList ReadSection(const QString& section) const;
    // Section names in file order, each once, as spelt in the file.
    QStringList ReadSections() const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    // Removes every line of the key in the section (duplicates too, so an older
    // value never comes back). Nothing to remove is not an error.
    bool DeleteKey(const QString& section, const QString& key);
    // Removes the section's header and all its lines; every section of that
    // name goes, so a hidden duplicate never takes its place. Nothing to
    // remove is not an error.
    bool EraseSection(const QString& section);

    // Why the last write failed; empty after a write that succeeded.
    const QString& LastError() const { return lastError_; }

private:
    QString fileName_;
    QFileDevice::Permissions newFilePermissions_;
    QString lastError_;
};
