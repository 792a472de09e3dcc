#pragma once
// Windows-1251, the 8-bit code page of the system's Cyrillic texts, with a
// table of our own (Qt 6 has no portable codec for it).

#include <QByteArray>
#include <QString>

#include <QByteArrayView>

// Bytes 0x00-0x7F are ASCII; 0x98, undefined in the code page, maps to U+0098.
QString DecodeCp1251(QByteArrayView bytes);
// Units the code page cannot hold become "?".
QByteArray EncodeCp1251(const QString& text);

// Checked piece by piece: the check never holds a decoded copy of the whole.
bool IsValidUtf8(QByteArrayView bytes);
// UTF-8 when the bytes start with a UTF-8 byte-order mark (dropped; invalid
// bytes after it become U+FFFD) or are valid UTF-8, otherwise Windows-1251.
QString DecodeUtf8OrCp1251(const QByteArray& bytes);
// The same choice made for each line on its own: a line that is valid UTF-8
// is read as UTF-8, any other as Windows-1251, so one line written by an old
// editor, or one damaged byte, costs no other line its letters. A UTF-8
// byte-order mark at the start is dropped. Lines end at CR or LF, which are
// the same bytes in both encodings and never inside a UTF-8 sequence; the
// line ends are kept as they are.
QString DecodeUtf8OrCp1251ByLine(QByteArrayView bytes);
