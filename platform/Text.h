#pragma once
// Text primitives with the conventions of the system: positions count from 1,
// nothing reads past a text, and upper-casing goes one UTF-16 unit at a time
// so a text never changes its length ("ß" stays one unit).

#include <QString>

// Up to `count` units from 1-based position `pos`; positions before 1 count
// from 1, past the end give "".
QString Copy1(const QString& text, qsizetype pos, qsizetype count);
// 1-based position of the first occurrence of `sub` in `text`, 0 when absent
// or when `sub` is empty.
qsizetype Pos1(const QString& sub, const QString& text);
// The unit at 1-based position `pos`, or a null QChar outside the text.
QChar CharAt1(const QString& text, qsizetype pos);

// Upper-cases every unit on its own (folds Cyrillic too; length unchanged).
QString UpperCaseUnits(const QString& text);
// Upper-cases a to z only.
QString AsciiUpperCase(const QString& text);
QString AsciiLowerCase(const QString& text);
// Equal when equal after upper-casing a to z.
bool SameTextAscii(const QString& a, const QString& b);

// Removes units up to and including U+0020 at both ends (control characters too).
QString TrimBlanks(const QString& text);
