#pragma once
// Windows-1251, the 8-bit code page of the system's Cyrillic texts, with a
// table of our own (Qt 6 has no portable codec for it).

#include <QByteArray>
#include <QString>

// Bytes 0x00-0x7F are ASCII; 0x98, undefined in the code page, maps to U+0098.
QString DecodeCp1251(const QByteArray& bytes);
// Units the code page cannot hold become "?".
QByteArray EncodeCp1251(const QString& text);

bool IsValidUtf8(const QByteArray& bytes);
// UTF-8 when the bytes start with a UTF-8 byte-order mark (dropped; invalid
// bytes after it become U+FFFD) or are valid UTF-8, otherwise Windows-1251.
QString DecodeUtf8OrCp1251(const QByteArray& bytes);
