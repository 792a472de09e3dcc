#pragma once
// The checks a server's reply passes before it is read as a table: whether it
// can be one at all, and the cleaning of a table reply before a load.

#include <QString>
#include <QStringList>

// False for a reply that cannot be a table of `fieldCount` fields: it holds a
// control character other than TAB, CR and LF, or U+FFFD (bytes its charset
// could not read: binary garbage), or its first non-blank line starts with "<"
// (a web page), or has no TAB although two or more fields were asked for. An
// empty reply is an empty table.
bool IsTableReply(const QString& reply, int fieldCount);

// A table reply made ready for a load. False for a reply that is no table of
// `fieldCount` fields: its first non-blank line is a web page's or a
// refusal's, as for IsTableReply, or it is binary garbage: more than
// kGarbageMarks of its characters, and more than one in kGarbageShare of them,
// are control characters other than TAB, CR and LF, or U+FFFD. Otherwise the
// reply loads, rows with such characters too: their control characters are
// removed, a U+FFFD (a byte the reply's charset could not read) stays where it
// stands, and `cleaned` gets a line for each such row (at most
// kCleanedRowsLogged, then one for the rest): "row N (\"first value\"): ...",
// rows counted from 1 over the non-empty lines as the table reader counts its
// records.
inline constexpr qsizetype kGarbageMarks = 64;
inline constexpr qsizetype kGarbageShare = 16;
inline constexpr int kCleanedRowsLogged = 20;
bool CleanTableReply(QString& reply, int fieldCount, QStringList& cleaned);
