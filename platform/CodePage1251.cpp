/*
 * Converts between bytes and text in Windows-1251 through a fixed table for bytes 0x80-0xFF and
 * its lazily built inverse, and decides whether bytes are UTF-8. IsValidUtf8 runs Qt's stateless
 * UTF-8 decoder over pieces cut at character starts. The two fallback decoders drop a UTF-8
 * byte-order mark and then use that check on the whole buffer; the by-line form uses it again on
 * each line.
 */
#include "platform/CodePage1251.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

const QByteArrayView kByteOrderMark("\xEF\xBB\xBF");
// The bytes IsValidUtf8 decodes at a time, and the most continuation bytes
// one UTF-8 character has.
constexpr qsizetype kUtf8CheckPiece = 64 * 1024;
constexpr int kLongestUtf8Tail = 3;

// Unicode of bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Built once, on first use, by inverting kHighHalf, so the unit at index i maps back to byte 0x80
// + i; ASCII is not in it because the encoder handles ASCII first.
const std::unordered_map<char16_t, char>& ReverseTable()
{
    static const std::unordered_map<char16_t, char> table = [] {
        std::unordered_map<char16_t, char> t;
        for (size_t i = 0; i < kHighHalf.size(); ++i)
            t.emplace(kHighHalf[i], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}

}  // namespace

QString DecodeCp1251(QByteArrayView bytes)
{
    QString out;
    // Every byte yields exactly one UTF-16 unit, so the string is sized up front and filled
    // through a pointer; a high byte b reads kHighHalf[b - 0x80], e.g. 0xC0 reads index 0x40.
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *dst++ = u < 0x80 ? QChar(char16_t(u)) : QChar(kHighHalf[u - 0x80]);
    }
    return out;
}

QByteArray EncodeCp1251(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto& reverse = ReverseTable();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(static_cast<char>(u));
            continue;
        }
        const auto it = reverse.find(u);
        out.append(it != reverse.end() ? it->second : '?');
    }
    return out;
}

bool IsValidUtf8(QByteArrayView bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        // Example: the first piece would end at 65536; if bytes[65536] is a continuation byte, end
        // moves back, at most three times, until bytes[end] is not one. The end > start + 1 test
        // keeps each piece non-empty so the loop advances; empty input returns true.
        qsizetype end = std::min(bytes.size(), start + kUtf8CheckPiece);
        // A piece ends before a byte that starts a character, so no sequence
        // is cut in two; a longer run of continuation bytes is invalid anyway.
        for (int back = 0; back < kLongestUtf8Tail && end < bytes.size() && end > start + 1
                           && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80;
             ++back)
            --end;
        // A new stateless decoder judges each piece alone; the decoded text is not used, only
        // hasError.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(bytes.sliced(start, end - start));
        if (decoder.hasError())
            return false;
        start = end;
    }
    return true;
}

QString DecodeUtf8OrCp1251(const QByteArray& bytes)
{
    // A byte-order mark says the text was written as UTF-8: a damaged byte in
    // it becomes U+FFFD instead of turning every other letter into Windows-1251.
    if (bytes.startsWith(kByteOrderMark))
        return QString::fromUtf8(bytes.constData() + kByteOrderMark.size(),
                                 bytes.size() - kByteOrderMark.size());
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return DecodeCp1251(bytes);
}

QString DecodeUtf8OrCp1251ByLine(QByteArrayView bytes)
{
    if (bytes.startsWith(kByteOrderMark))
        bytes = bytes.sliced(kByteOrderMark.size());
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        // CR and LF each end a line on their own, so CR LF yields an empty line between them; the
        // break byte is appended unchanged as a Latin-1 character.
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArrayView line = bytes.sliced(start, end - start);
        text += IsValidUtf8(line) ? QString::fromUtf8(line) : DecodeCp1251(line);
        if (end < bytes.size())
            text += QLatin1Char(bytes[end]);
        start = end + 1;
    }
    return text;
}
