/*
 * Tests a byte cipher keyed by three 16-bit words, along with its text, stream and file forms, and
 * a separate text scrambler that renders codes. Byte buffers go through EncryptBuffer and
 * DecryptBuffer via the Crypt helper. Text goes through EncryptText and DecryptText, and
 * TStreamEncipherer carries the cipher state across pieces, so pieced output must equal that of
 * the whole buffer. File tests use a per-test ScratchFolder, and they set a process file-size
 * limit to make a write fail partway. The scramble tests pin known codes, the length-mod-256 rule
 * and the characters a code may use.
 */
#include "core/cipher/EZCrypt.h"

#include "tests/support/lib/ScratchFolder.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gmock/gmock.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <vector>

namespace {

// Builds a byte array from small integers so that expected bytes above 0x7F can be written as hex
// numbers.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

QByteArray Crypt(const QByteArray& in, const TCipherKey& key, bool encrypt)
{
    // The output is sized to the input, and the same count n is passed as both input and output
    // count, since unequal counts are refused. EXPECT_TRUE only records a failed call, so the
    // zero-filled buffer is still returned.
    QByteArray out(in.size(), '\0');
    const auto* src = reinterpret_cast<const std::uint8_t*>(in.constData());
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    const auto n = static_cast<std::size_t>(in.size());
    EXPECT_TRUE(encrypt ? EncryptBuffer(src, n, dst, key, n) : DecryptBuffer(src, n, dst, key, n));
    return out;
}

QByteArray Encrypt(const QByteArray& in, const TCipherKey& key)
{
    return Crypt(in, key, true);
}

QByteArray Decrypt(const QByteArray& in, const TCipherKey& key)
{
    return Crypt(in, key, false);
}

// A function-local static, so the key list is built once and shared by every test that loops over
// it. It holds the built-in key and keys at both ends of the 16-bit range.
const std::vector<TCipherKey>& SeveralKeys()
{
    static const std::vector<TCipherKey> keys = {
        DefaultCipherKey(), {3, 7, 0x1234}, {65535, 65535, 65535}, {0, 0, 0}, {1, 0, 0x8000}};
    return keys;
}

QString RandomText(QRandomGenerator& rng, int length)
{
    // Any unit at all: U+0000, lone high and low surrogates, non-characters.
    QString text(length, Qt::Uninitialized);
    // rng.bounded(65536) yields 0 to 65535, so every 16-bit unit can occur.
    for (int i = 0; i < length; ++i)
        text[i] = QChar(static_cast<char16_t>(rng.bounded(65536)));
    return text;
}

TEST(EZCryptTest, BufferCipherMatchesHandComputedVectors)
{
    const struct {
        const char* name;
        TCipherKey key;
        QByteArray plain;
        QByteArray cipher;
    } cases[] = {
        {"small key", {3, 7, 0x1234}, QByteArray("AB"), Bytes({0x53, 0x43})},
        // The state wraps at 16 bits and feeds back the plaintext, not the output.
        {"all-ones key", {65535, 65535, 65535}, QByteArray("Hello"),
         Bytes({0xB7, 0x9A, 0x93, 0x93, 0x90})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encrypt(c.plain, c.key), c.cipher);
        EXPECT_EQ(Decrypt(c.cipher, c.key), c.plain);
    }
}

// The low byte 0x41 of "A" comes first and enciphers to 0x53, just as the first byte of "AB" does
// under the same key in the test above. The following zero high byte becomes 0x01, which gives the
// unit 0x0153.
TEST(EZCryptTest, TextCipherTakesEachUnitLowByteFirst)
{
    const TCipherKey key{3, 7, 0x1234};
    const QString cipher = EncryptText(QStringLiteral("A"), key);
    ASSERT_EQ(cipher.size(), 1);
    EXPECT_EQ(cipher.at(0).unicode(), 0x0153);
    EXPECT_EQ(DecryptText(cipher, key), QStringLiteral("A"));
}

TEST(EZCryptTest, UnequalCountsAreRefusedAndNothingIsWritten)
{
    const std::uint8_t in[3] = {1, 2, 3};
    std::uint8_t out[3] = {0xAA, 0xAA, 0xAA};
    EXPECT_FALSE(EncryptBuffer(in, 3, out, DefaultCipherKey(), 2));
    EXPECT_FALSE(DecryptBuffer(in, 2, out, DefaultCipherKey(), 3));
    // The out buffer was pre-filled with 0xAA so that a refused call that still wrote something
    // would show up here.
    EXPECT_THAT(out, testing::Each(0xAA));
}

TEST(EZCryptTest, StreamInPiecesGivesTheWholeBuffersBytes)
{
    // The state carries from one piece to the next: a cut anywhere, an
    // empty piece included, changes nothing.
    QRandomGenerator rng(20261216);
    QByteArray plain(1000, Qt::Uninitialized);
    for (char& c : plain)
        c = static_cast<char>(rng.bounded(256));
    const auto* src = reinterpret_cast<const std::uint8_t*>(plain.constData());
    for (const TCipherKey& key : SeveralKeys()) {
        const QByteArray whole = Encrypt(plain, key);
        // For 1000 bytes, a piece of 7 leaves a last piece of 6 and a piece of 999 leaves a last
        // piece of 1, so short tails are covered.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{999}}) {
            SCOPED_TRACE(piece);
            TStreamEncipherer stream(key);
            QByteArray out(plain.size(), '\0');
            auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
            stream.Encrypt(src, 0, dst);
            for (std::size_t at = 0; at < static_cast<std::size_t>(plain.size()); at += piece) {
                // min clamps the last piece to the bytes that remain.
                const std::size_t n = std::min(piece, static_cast<std::size_t>(plain.size()) - at);
                stream.Encrypt(src + at, n, dst + at);
            }
            EXPECT_EQ(out, whole);
        }
    }
}

TEST(EZCryptTest, RandomBuffersAndTextsComeBackUnderEveryKey)
{
    QRandomGenerator rng(20150527);
    for (const TCipherKey& key : SeveralKeys()) {
        SCOPED_TRACE(testing::Message() << "key " << key.multiplier << "/" << key.increment << "/"
                                        << key.initialState);
        for (int length : {1, 2, 17, 1000}) {
            QByteArray plain(length, '\0');
            for (char& b : plain)
                b = static_cast<char>(rng.bounded(256));
            EXPECT_EQ(Decrypt(Encrypt(plain, key), key), plain);

            QString text = RandomText(rng, length);
            // For length 1 the next line overwrites this unit, so that case ciphers only the NUL.
            text[0] = QChar(0xD800);  // a lone high surrogate at the start
            text[length - 1] = QChar(u'\0');
            const QString cipher = EncryptText(text, key);
            // The text cipher must keep the unit count even when surrogates stand unpaired.
            EXPECT_EQ(cipher.size(), text.size());
            EXPECT_EQ(DecryptText(cipher, key), text);
        }
    }
}

TEST(EZCryptTest, EveryKeyWordMattersAndTheLastUnitIsCiphered)
{
    const TCipherKey key{0x1357, 0x2468, 0x0F0F};
    const QString text = QStringLiteral("Пловдив, ул. Васил Левски 12");
    const QString cipher = EncryptText(text, key);
    EXPECT_EQ(EncryptText(QString(), key), QString());

    TCipherKey others[] = {key, key, key};
    // Flipping bit 0 of the multiplier and increment and bit 8 of the initial state checks that a
    // one-bit change in any key word spoils decryption.
    others[0].multiplier ^= 1;
    others[1].increment ^= 1;
    others[2].initialState ^= 0x100;
    for (const TCipherKey& other : others)
        EXPECT_NE(DecryptText(cipher, other), text);

    QString changed = text;
    changed[changed.size() - 1] = QChar(u'3');
    const QString changedCipher = EncryptText(changed, key);
    // Changing only the last unit leaves every earlier cipher unit equal, because state flows
    // forward only. The last unit must still differ, which shows the final unit is enciphered.
    EXPECT_EQ(changedCipher.left(text.size() - 1), cipher.left(text.size() - 1));
    EXPECT_NE(changedCipher.back(), cipher.back());
}

TEST(EZCryptTest, KeyWordsAreCutToSixteenBits)
{
    // Each word keeps its low 16 bits: 0x12345 becomes 0x2345, -1 becomes 0xFFFF, and 65536 + 7
    // becomes 7.
    const TCipherKey key = JoinCipherKey(0x12345, -1, 65536 + 7);
    EXPECT_EQ(key.multiplier, 0x2345);
    EXPECT_EQ(key.increment, 0xFFFF);
    EXPECT_EQ(key.initialState, 7);

    const TCipherKey builtIn = DefaultCipherKey();
    EXPECT_EQ(builtIn.multiplier, kDefaultKey0);
    EXPECT_EQ(builtIn.increment, kDefaultKey1);
    EXPECT_EQ(builtIn.initialState, kDefaultKey2);
}

TEST(EZCryptTest, StoredCipherTextKeepsEveryUnit)
{
    const QString text = QString(QChar(u'\0')) + QChar(0xDC00) + QChar(0xD83D) + QChar(u'я');
    const QByteArray bytes = TextToUtf16LeBytes(text);
    // Each unit is written low byte first, so 0xDC00 becomes 00 DC and U+044F "я" becomes 4F 04.
    // Unpaired surrogates and NUL pass through unchanged.
    EXPECT_EQ(bytes, Bytes({0x00, 0x00, 0x00, 0xDC, 0x3D, 0xD8, 0x4F, 0x04}));
    QString back;
    ASSERT_TRUE(Utf16LeBytesToText(bytes, back));
    EXPECT_EQ(back, text);

    back = QStringLiteral("untouched");
    // An odd byte count cannot form whole units, so it is refused and the output string keeps its
    // earlier value.
    EXPECT_FALSE(Utf16LeBytesToText(bytes.left(3), back));
    EXPECT_EQ(back, QStringLiteral("untouched"));
}

class EZCryptFileTest : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so each test gets a fresh folder.
    ScratchFolder folder_;
    const TCipherKey key_{0x4321, 0x8765, 0xCAFE};
};

TEST_F(EZCryptFileTest, FilesComeBackThroughAnotherFileAndInPlace)
{
    QRandomGenerator rng(42);
    // The sizes are empty, a single byte, and a size that is not a multiple of 4096.
    for (int size : {0, 1, 4096 + 3}) {
        SCOPED_TRACE(size);
        QByteArray plain(size, '\0');
        for (char& b : plain)
            b = static_cast<char>(rng.bounded(256));
        const QString original = folder_.Put(QStringLiteral("list.usrs"), plain);
        const QString copy = folder_.PathOf(QStringLiteral("copy"));

        ASSERT_TRUE(EncryptFileTo(original, copy, key_));
        EXPECT_EQ(ScratchFolder::Contents(copy), Encrypt(plain, key_));
        // The enciphered copy is created with owner-only permissions 0600.
        EXPECT_EQ(ScratchFolder::ModeOf(copy), 0600u);
        EXPECT_EQ(ScratchFolder::Contents(original), plain);

        // Source and destination are the same path here, which ciphers the file in place.
        ASSERT_TRUE(EncryptFileTo(original, original, key_));
        EXPECT_EQ(ScratchFolder::Contents(original), Encrypt(plain, key_));
        ASSERT_TRUE(DecryptFileTo(original, original + QStringLiteral("_decr"), key_));
        EXPECT_EQ(ScratchFolder::Contents(original + QStringLiteral("_decr")), plain);
    }
}

// Limits the size of any file this process writes, as a full disk would.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        // The previous limit is saved so the destructor can restore it. SIGXFSZ is ignored so that
        // a write past the limit fails with an error instead of ending the process.
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        // Only the soft limit is lowered; the hard limit keeps its earlier value, which lets the
        // restore succeed.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        // The limit is restored before the handler, which is the reverse of the order they were
        // set in.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(EZCryptFileTest, FailureLeavesTheFilesWholeAndSaysWhy)
{
    const QByteArray content(64 * 1024, 'c');
    const QString original = folder_.Put(QStringLiteral("list.grps"), content);

    QString error;
    // A missing source must fail with a message and must leave the existing destination untouched.
    EXPECT_FALSE(EncryptFileTo(folder_.PathOf(QStringLiteral("missing")), original, key_, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ScratchFolder::Contents(original), content);

    // The disk fills up while the file is ciphered in place.
    {
        // A 4096-byte cap against 64 KiB of content makes the in-place write fail partway.
        ScopedFileSizeLimit full(4096);
        error.clear();
        EXPECT_FALSE(EncryptFileTo(original, original, key_, &error));
    }
    // These checks run after the block ends, once the size limit has been lifted.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ScratchFolder::Contents(original), content);
    // Only the original entry may remain, so nothing written during the failed run is left behind.
    EXPECT_EQ(folder_.Entries(), QStringList{QStringLiteral("list.grps")});
}

TEST(EZCryptScrambleTest, CodesOfKnownTexts)
{
    const struct {
        QString text;
        QString code;
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("SEAOA7A9")},
        {QStringLiteral("admin"), QStringLiteral("SEA7ABBOBWB8")},
        {QString(), QString()},
        // Raised units: (222 + 1 + 1 + 64) AND 255 = 32 stays, 28 becomes 60.
        {QString(QChar(0x00DE)), QStringLiteral("SEWQ")},
        {QString(QChar(0x00DA)), QStringLiteral("SETC")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ScrambleToCode(c.text), c.code);
    }
}

TEST(EZCryptScrambleTest, OnlyTheFirstLengthMod256UnitsChange)
{
    // A length that is a multiple of 256 gives an empty result, both as text and as a code.
    EXPECT_EQ(ScrambleText(QString(256, QChar(u'x'))), QString());
    EXPECT_EQ(ScrambleToCode(QString(512, QChar(u'x'))), QString());

    const QString text(300, QChar(u'x'));
    const QString scrambled = ScrambleText(text);
    // 300 mod 256 is 44, so units 0 to 43 change. The result gets a leading 0x1E unit, which makes
    // 301 units and shifts the unchanged tail by one position.
    ASSERT_EQ(scrambled.size(), 301);
    EXPECT_EQ(scrambled.at(0).unicode(), 0x1E);
    EXPECT_EQ(scrambled.mid(45), text.mid(44));
    for (int i = 1; i <= 44; ++i)
        EXPECT_NE(scrambled.at(i), QChar(u'x')) << i;
}

TEST(EZCryptScrambleTest, ScramblingTwiceGivesTheTextBackWhereNothingWrapped)
{
    for (const QString& text : {QStringLiteral("abc"), QStringLiteral("Admin_01"),
                                QStringLiteral("http://example.test/")}) {
        SCOPED_TRACE(text.toStdString());
        // These are short ASCII texts, so the second pass undoes the first.
        EXPECT_EQ(ScrambleText(ScrambleText(text)), text);
    }
}

TEST(EZCryptScrambleTest, ReverseDirectionKeepsTheSignedRemainder)
{
    // A marked text whose unit is below the bias: 10 - 1 - 1 - 96 = -88,
    // stored as 65536 - 88 = 0xFFA8, which the code writes with four digits.
    const QString marked = QString(QChar(0x1E)) + QChar(10);
    const QString back = ScrambleText(marked);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.at(0).unicode(), 65536 - 88);
    EXPECT_EQ(ScrambleToCode(marked), QStringLiteral("FFA8"));
}

TEST(EZCryptScrambleTest, CodesUseOnlyTheirAlphabet)
{
    QRandomGenerator rng(7);
    const QRegularExpression alphabet(QStringLiteral("^[6-9A-FQSWTRO]*$"));
    for (int length : {1, 5, 255, 257, 300}) {
        SCOPED_TRACE(length);
        const QString code = ScrambleToCode(RandomText(rng, length));
        EXPECT_TRUE(alphabet.match(code).hasMatch()) << code.toStdString();
        // The "SE" prefix is checked only for lengths below 256, since longer texts are not
        // required to start with it.
        if (length < 256) {
            EXPECT_TRUE(code.startsWith(QStringLiteral("SE")));
        }
    }
}

}  // namespace
