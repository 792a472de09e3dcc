#pragma once
// The program's two own encodings. A keyed byte-stream cipher with plaintext
// feedback protects the offline copies and the reply cache; a keyless,
// length-dependent scrambler turns user names, server addresses and request
// texts into values safe as file names and stored settings. Files written by
// one build must be readable by every other, so both are fixed bit for bit.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The file cipher's 48-bit key: multiplier, increment and initial state.
struct TCipherKey {
    std::uint16_t multiplier = 0;
    std::uint16_t increment = 0;
    std::uint16_t initialState = 0;
};

// Built-in values of the settings Key0, Key1 and Key2. Never change them: every
// offline copy and cache file written under the old words would decrypt to
// garbage, without any error.
constexpr std::uint16_t kDefaultKey0 = 0x6F4B;  // multiplier
constexpr std::uint16_t kDefaultKey1 = 0x3C2D;  // increment
constexpr std::uint16_t kDefaultKey2 = 0xA17E;  // initial state

// Joins the three settings words into a key; each is cut to its low 16 bits.
TCipherKey JoinCipherKey(std::int64_t key0, std::int64_t key1, std::int64_t key2);
// The key of the built-in words.
TCipherKey DefaultCipherKey();

// The file cipher over bytes that come piece by piece: the pieces enciphered
// in order give the bytes EncryptBuffer gives over them joined.
class TStreamEncipherer {
public:
    explicit TStreamEncipherer(const TCipherKey& key) : key_(key), state_(key.initialState) {}
    // `in` and `out` may be the same buffer.
    void Encrypt(const std::uint8_t* in, std::size_t count, std::uint8_t* out);

private:
    TCipherKey key_;
    std::uint16_t state_;
};

// Both refuse unequal counts (false, nothing written). `in` and `out` may be
// the same buffer.
bool EncryptBuffer(const std::uint8_t* in, std::size_t inCount, std::uint8_t* out,
                   const TCipherKey& key, std::size_t outCount);
bool DecryptBuffer(const std::uint8_t* in, std::size_t inCount, std::uint8_t* out,
                   const TCipherKey& key, std::size_t outCount);

// Ciphers the text's UTF-16 units, each low byte first. The result has the
// input's length and may hold any 16-bit unit, U+0000 and lone surrogates
// included: store it with TextToUtf16LeBytes, never through UTF-8 or a
// NUL-terminated string.
QString CryptText(const QString& text, const TCipherKey& key, bool encrypt);
QString EncryptText(const QString& text, const TCipherKey& key);
QString DecryptText(const QString& text, const TCipherKey& key);

// Every unit as two bytes, low byte first, and back. An odd byte count is not
// a stored text: false, `text` untouched.
QByteArray TextToUtf16LeBytes(const QString& text);
bool Utf16LeBytesToText(const QByteArray& bytes, QString& text);

// Ciphers a whole file into `target` (which may be `source`). The target is
// replaced in one rename, so a failure leaves it whole; nothing is written when
// the source cannot be read. `error` (when given) says why it failed.
bool CryptFile(const QString& source, const QString& target, const TCipherKey& key,
               bool encrypt, QString* error = nullptr);
bool EncryptFileTo(const QString& source, const QString& target, const TCipherKey& key,
                   QString* error = nullptr);
bool DecryptFileTo(const QString& source, const QString& target, const TCipherKey& key,
                   QString* error = nullptr);

// Keyless toggle: a text not starting with U+001E gains it and has its first
// (length mod 256) units shifted; a text starting with it is shifted back
// (lossy where the forward shift wrapped). A length that is a multiple of 256
// gives "".
QString ScrambleText(const QString& text);
// ScrambleText written as hexadecimal digits with 0-5 replaced by letters:
// only 6-9, A-F, Q, S, W, T, R and O. "" when the text's length is a multiple
// of 256 (the empty text too): a caller that names a file or folder after the
// code must treat "" as "no name" (the reply cache names it by a hash instead).
QString ScrambleToCode(const QString& text);

// Writes `unit` as at least two hexadecimal digits (three or four when it
// needs them), most significant first, taking the digit characters 0-F from
// the 16 of `digits`. Returns the position after the last one written; `out`
// needs room for four.
QChar* WriteUnitHex(QChar* out, char16_t unit, const char* digits);
