/*
 * Implements the keyed byte cipher, its text and file wrappers, and the keyless scrambler with its
 * hex code. Each cipher byte is the plain byte XOR the state's high byte, and the state then
 * advances from the plain byte, so both directions share NextState and advance in step. Text is
 * ciphered through its UTF-16LE bytes. A file is read whole, ciphered in memory and then written
 * in one piece. ScrambleText is a self-inverse toggle keyed on a leading U+001E, and
 * ScrambleToCode writes its units as lettered hex digits.
 */
#include "core/cipher/EZCrypt.h"

#include "platform/SafeFile.h"

namespace {

// Written first by the forward direction; a text that starts with it is taken down the reverse
// path instead.
constexpr char16_t kScrambleMark = 0x001E;
// Only length modulo this many units is shifted: a 300-unit text has its first 44 units shifted
// and the rest copied unchanged.
constexpr int kScramblePeriod = 256;
constexpr int kScrambleBias = 64;
// The forward direction lifts results below a blank; the reverse direction
// uses a bias of 96 for units under the forward bias.
constexpr int kLowestScrambled = 32;
constexpr int kReverseLowBias = 96;

// The state step: the plaintext byte plus the state's low byte, modulo 256,
// times the multiplier plus the increment, modulo 65536. Done in 32 bits so
// the product never overflows.
inline std::uint16_t NextState(std::uint16_t state, std::uint8_t plain, const TCipherKey& key)
{
    const std::uint32_t mixed = (static_cast<std::uint32_t>(plain) + (state & 0xFFu)) & 0xFFu;
    return static_cast<std::uint16_t>((mixed * key.multiplier + key.increment) & 0xFFFFu);
}

}  // namespace

// Negative or wide values keep their low 16 bits only: -1 gives 0xFFFF and 0x12345 gives 0x2345.
TCipherKey JoinCipherKey(std::int64_t key0, std::int64_t key1, std::int64_t key2)
{
    const auto low16 = [](std::int64_t v) {
        return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFFu);
    };
    return TCipherKey{low16(key0), low16(key1), low16(key2)};
}

TCipherKey DefaultCipherKey()
{
    return JoinCipherKey(kDefaultKey0, kDefaultKey1, kDefaultKey2);
}

void TStreamEncipherer::Encrypt(const std::uint8_t* in, std::size_t count, std::uint8_t* out)
{
    // The state lives in state_ between calls, so later pieces continue exactly where the previous
    // piece stopped.
    std::uint16_t state = state_;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t plain = in[i];
        // With state 0xA17E and plain 0x41, the output is 0x41 ^ 0xA1 = 0xE0. The next step then
        // mixes (0x41 + 0x7E) & 0xFF = 0xBF.
        out[i] = static_cast<std::uint8_t>(plain ^ (state >> 8));
        state = NextState(state, plain, key_);
    }
    state_ = state;
}

bool EncryptBuffer(const std::uint8_t* in, std::size_t inCount, std::uint8_t* out,
                   const TCipherKey& key, std::size_t outCount)
{
    if (inCount != outCount)
        return false;
    TStreamEncipherer(key).Encrypt(in, inCount, out);
    return true;
}

bool DecryptBuffer(const std::uint8_t* in, std::size_t inCount, std::uint8_t* out,
                   const TCipherKey& key, std::size_t outCount)
{
    if (inCount != outCount)
        return false;
    // Starts from the same initial state as encryption and recovers the plain byte before
    // advancing. Because in[i] is read before out[i] is written, one buffer can serve as both.
    std::uint16_t state = key.initialState;
    for (std::size_t i = 0; i < inCount; ++i) {
        const auto plain = static_cast<std::uint8_t>(in[i] ^ (state >> 8));
        out[i] = plain;
        state = NextState(state, plain, key);
    }
    return true;
}

QByteArray TextToUtf16LeBytes(const QString& text)
{
    // Two bytes per unit, low byte first: 'A' (0x0041) becomes 41 00.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    auto* dst = reinterpret_cast<std::uint8_t*>(bytes.data());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *dst++ = static_cast<std::uint8_t>(u & 0xFFu);
        *dst++ = static_cast<std::uint8_t>(u >> 8);
    }
    return bytes;
}

bool Utf16LeBytesToText(const QByteArray& bytes, QString& text)
{
    if (bytes.size() % 2 != 0)
        return false;
    QString out(bytes.size() / 2, Qt::Uninitialized);
    const auto* src = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < out.size(); ++i, src += 2)
        dst[i] = QChar(static_cast<char16_t>(src[0] | (src[1] << 8)));
    text = out;
    return true;
}

QString CryptText(const QString& text, const TCipherKey& key, bool encrypt)
{
    // The byte count passed in equals the count passed out, so the buffer call succeeds. The even
    // byte count it keeps lets the bytes be read back as text.
    QByteArray bytes = TextToUtf16LeBytes(text);
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    const auto n = static_cast<std::size_t>(bytes.size());
    const bool done = encrypt ? EncryptBuffer(data, n, data, key, n)
                              : DecryptBuffer(data, n, data, key, n);
    QString result;
    if (done)
        Utf16LeBytesToText(bytes, result);
    return result;
}

QString EncryptText(const QString& text, const TCipherKey& key)
{
    return CryptText(text, key, true);
}

QString DecryptText(const QString& text, const TCipherKey& key)
{
    return CryptText(text, key, false);
}

bool CryptFile(const QString& source, const QString& target, const TCipherKey& key,
               bool encrypt, QString* error)
{
    QByteArray content;
    // Returns before the target is opened, so a source that cannot be read leaves the target as it
    // was.
    if (!ReadWholeFile(source, content, error))
        return false;
    auto* data = reinterpret_cast<std::uint8_t*>(content.data());
    const auto n = static_cast<std::size_t>(content.size());
    const bool done = encrypt ? EncryptBuffer(data, n, data, key, n)
                              : DecryptBuffer(data, n, data, key, n);
    // The whole source is in memory before the target is touched, and the
    // target is replaced in one rename: ciphering a file in place never loses it.
    return done && WriteFileAtomically(target, content, kPrivateFilePermissions, error);
}

bool EncryptFileTo(const QString& source, const QString& target, const TCipherKey& key,
                   QString* error)
{
    return CryptFile(source, target, key, true, error);
}

bool DecryptFileTo(const QString& source, const QString& target, const TCipherKey& key,
                   QString* error)
{
    return CryptFile(source, target, key, false, error);
}

QString ScrambleText(const QString& text)
{
    // A 256-unit text gives 0 here and hence "".
    const int length = static_cast<int>(text.size() % kScramblePeriod);
    if (length == 0)
        return QString();

    if (text.at(0).unicode() != kScrambleMark) {
        QString out;
        out.reserve(text.size() + 1);
        out.append(QChar(kScrambleMark));
        for (int i = 1; i <= length; ++i) {
            // The result wraps to 8 bits. For "A": 0x41 + 1 + 1 + 64 = 131 (0x83), so the output
            // is U+001E U+0083.
            int v = (text.at(i - 1).unicode() + length + i + kScrambleBias) & 0xFF;
            if (v < kLowestScrambled)
                v += kLowestScrambled;
            out.append(QChar(static_cast<char16_t>(v)));
        }
        // Units past the shifted prefix are copied as they are.
        out.append(QStringView(text).mid(length));
        return out;
    }

    // Reverse direction: only the units after the mark that the forward
    // direction counted take part; anything beyond them is dropped.
    QString t = text.mid(1, length - 1);
    // Undoing the "A" example: t is U+0083, length2 = 1, and 131 - 1 - 1 - 64 = 65 gives 'A'.
    const int length2 = static_cast<int>(t.size() % kScramblePeriod);
    for (int i = 1; i <= length2; ++i) {
        const int c = t.at(i - 1).unicode();
        const int v = c >= kScrambleBias ? c - length2 - i - kScrambleBias
                                         : c - length2 - i - kReverseLowBias;
        const int r = v % kScramblePeriod;  // keeps the sign of v
        // A negative remainder is wrapped into the 16-bit range.
        t[i - 1] = QChar(static_cast<char16_t>(r < 0 ? 65536 + r : r));
    }
    return t;
}

QChar* WriteUnitHex(QChar* out, char16_t unit, const char* digits)
{
    // 0x41 needs two digits, 0x430 three and 0x1234 four. A unit such as 0x1E still gets two
    // digits.
    const int count = unit > 0xFFF ? 4 : unit > 0xFF ? 3 : 2;
    for (int shift = (count - 1) * 4; shift >= 0; shift -= 4)
        *out++ = QLatin1Char(digits[(unit >> shift) & 0xF]);
    return out;
}

QString ScrambleToCode(const QString& text)
{
    // Upper-case hex with 0-5 written as q, s, w, t, r, o, then all upper-cased.
    static constexpr char kCodeDigits[] = "QSWTRO6789ABCDEF";
    const QString scrambled = ScrambleText(text);
    // Four digits is the most one unit can need; the string is cut to the digits actually written
    // afterwards. For "A" the scrambled units 0x1E and 0x83 become "SE" and "8T", giving "SE8T".
    QString code(scrambled.size() * 4, Qt::Uninitialized);
    QChar* end = code.data();
    for (const QChar c : scrambled)
        end = WriteUnitHex(end, c.unicode(), kCodeDigits);
    code.truncate(end - code.constData());
    return code;
}
