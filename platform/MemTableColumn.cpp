#include "platform/MemTableColumn.h"

#include <QStringEncoder>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

bool IsText(TFieldType type)
{
    return type == TFieldType::String || type == TFieldType::Memo;
}

bool IsReal(TFieldType type)
{
    return type == TFieldType::Float || type == TFieldType::DateTime;
}

constexpr char16_t kFirstNonLatin1 = 0x100;
constexpr char16_t kFirstTwoByteUtf8 = 0x80;
constexpr char16_t kFirstThreeByteUtf8 = 0x800;
constexpr char16_t kFirstSurrogate = 0xD800;
constexpr char16_t kSurrogateCount = 0x800;

bool AllLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < kFirstNonLatin1; });
}

bool IsSurrogate(char16_t unit)
{
    return static_cast<char16_t>(unit - kFirstSurrogate) < kSurrogateCount;
}

// The text's length in UTF-8, or false when it holds a surrogate.
bool Utf8Length(QStringView text, size_t& bytes)
{
    size_t extra = 0;
    bool surrogate = false;
    // Without branches, so that the compiler can take many units at a time.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        extra += static_cast<size_t>(u >= kFirstTwoByteUtf8) + static_cast<size_t>(u >= kFirstThreeByteUtf8);
        surrogate |= IsSurrogate(u);
    }
    bytes = static_cast<size_t>(text.size()) + extra;
    return !surrogate;
}

// One unit, not a surrogate, in UTF-8; the number of bytes written.
int EncodeUnit(char16_t u, unsigned char* out)
{
    constexpr unsigned kTwoByteLead = 0xC0;
    constexpr unsigned kThreeByteLead = 0xE0;
    constexpr unsigned kFollowing = 0x80;
    constexpr unsigned kSixBits = 0x3F;
    if (u < kFirstTwoByteUtf8) {
        out[0] = static_cast<unsigned char>(u);
        return 1;
    }
    if (u < kFirstThreeByteUtf8) {
        out[0] = static_cast<unsigned char>(kTwoByteLead | (u >> 6));
        out[1] = static_cast<unsigned char>(kFollowing | (u & kSixBits));
        return 2;
    }
    out[0] = static_cast<unsigned char>(kThreeByteLead | (u >> 12));
    out[1] = static_cast<unsigned char>(kFollowing | ((u >> 6) & kSixBits));
    out[2] = static_cast<unsigned char>(kFollowing | (u & kSixBits));
    return 3;
}

// Whether `count` bytes of UTF-8 spell `text`, which is compared unit by
// unit as it would be written; a text with a surrogate is never kept so.
bool Utf8Equals(const char* bytes, size_t count, QStringView text)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    size_t at = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (IsSurrogate(u))
            return false;
        unsigned char unit[3];
        const int n = EncodeUnit(u, unit);
        if (at + static_cast<size_t>(n) > count || std::memcmp(in + at, unit, static_cast<size_t>(n)) != 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return at == count;
}

// Fresh bytes, none for 0; throws as operator new does.
void* AllocateBytes(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* out = std::malloc(bytes);
    if (out == nullptr)
        throw std::bad_alloc();
    return out;
}

// The bytes the UTF-8 encoder may write past a text's end.
constexpr size_t kEncoderSlack = 16;

// A field's room is estimated from this many records on, with this part of
// the estimate more.
constexpr size_t kRecordsBeforeEstimate = 64;
constexpr size_t kEstimateMarginDivisor = 16;

// Spare room a field gives back at the end of a batch, at least.
constexpr size_t kTrimmedRoom = 4096;

static_assert(sizeof(void*) != 8 || sizeof(TKeptText) == 24, "a kept text is its run and 8 bytes");

// Overwritten texts are moved out once they are this many characters and
// more than the live ones, so editing costs no more than twice the room.
constexpr size_t kCompactAfter = 64 * 1024;

}  // namespace

TMemTableColumn::TMemTableColumn(TFieldType type)
    : type_(type), text_(IsText(type)), numbers_(text_ ? nullptr : std::make_unique<TNumbers>())
{
}

TCharRun::~TCharRun()
{
    std::free(bytes);
}

TKeptText::TKeptText(const QString& text)
{
    if (text.isEmpty())
        return;
    const size_t bytes = static_cast<size_t>(text.size()) * sizeof(char16_t);
    void* copy = AllocateBytes(bytes);
    std::memcpy(copy, text.constData(), bytes);
    try {
        run_ = std::make_shared<const TCharRun>(copy, bytes);
    } catch (...) {
        std::free(copy);
        throw;
    }
    coding_ = Utf16;
}

QString TKeptText::ToString() const
{
    if (run_ == nullptr)
        return QString();
    const char* bytes = static_cast<const char*>(run_->bytes) + start_;
    switch (coding_) {
    case Latin1:
        return QString::fromLatin1(bytes, static_cast<qsizetype>(length_));
    case Utf8:
        return QString::fromUtf8(bytes, static_cast<qsizetype>(length_));
    case Utf16:
        break;
    }
    return QString(reinterpret_cast<const QChar*>(run_->bytes), static_cast<qsizetype>(run_->size / sizeof(char16_t)));
}

TMemTableColumn::~TMemTableColumn() = default;

void TMemTableColumn::Adopt(void* bytes)
{
    TTexts& t = *texts_;
    if (bytes == nullptr) {
        t.run.reset();
    } else {
        try {
            t.run = std::make_shared<TCharRun>(bytes);
        } catch (...) {
            std::free(bytes);
            throw;
        }
    }
    t.chars = bytes;
}

TMemTableColumn::TTexts& TMemTableColumn::Texts()
{
    if (!texts_)
        texts_ = std::make_unique<TTexts>();
    return *texts_;
}

TMemTableColumn::TMemTableColumn(TMemTableColumn&& other) noexcept
    : type_(other.type_),
      text_(other.text_),
      numbers_(std::move(other.numbers_)),
      blanks_(std::exchange(other.blanks_, 0)),
      blank_(other.blank_),
      reserved_(std::exchange(other.reserved_, 0)),
      texts_(std::move(other.texts_))
{
}

TMemTableColumn& TMemTableColumn::operator=(TMemTableColumn&& other) noexcept
{
    if (this != &other) {
        type_ = other.type_;
        text_ = other.text_;
        numbers_ = std::move(other.numbers_);
        blanks_ = std::exchange(other.blanks_, 0);
        blank_ = other.blank_;
        reserved_ = std::exchange(other.reserved_, 0);
        texts_ = std::move(other.texts_);
    }
    return *this;
}

TFieldValue TMemTableColumn::Get(size_t record) const
{
    if (!text_) {
        if (numbers_->nulls[record])
            return TFieldValue::Null(type_);
        TFieldValue value = TFieldValue::Zero(type_);
        if (IsReal(type_))
            value.float_ = std::bit_cast<double>(numbers_->wide[record]);
        else
            value.int_ = Number(record);
        return value;
    }
    const TSpan span = SpanOf(record);
    if (span.length == kNullLength)
        return TFieldValue::Null(type_);
    TFieldValue value = TFieldValue::Zero(type_);
    if (span.length == kLongLength)
        value.text_ = texts_->long_[span.start];
    else if (span.length == 0)
        return value;
    else if (texts_->utf8)
        value.text_ = QString::fromUtf8(Bytes(span), static_cast<qsizetype>(span.length));
    else
        value.text_ = QString::fromLatin1(Bytes(span), static_cast<qsizetype>(span.length));
    return value;
}

bool TMemTableColumn::Holds(size_t record, const TFieldValue& key) const
{
    if (key.type_ != type_)
        return false;
    if (!text_) {
        if (numbers_->nulls[record] || key.null_)
            return numbers_->nulls[record] && key.null_;
        if (IsReal(type_))
            return std::bit_cast<double>(numbers_->wide[record]) == key.float_;
        return Number(record) == key.int_;
    }
    const TSpan span = SpanOf(record);
    if (span.length == kNullLength || key.null_)
        return span.length == kNullLength && key.null_;
    if (span.length == 0)
        return key.text_.isEmpty();
    if (span.length == kLongLength)
        return texts_->long_[span.start] == key.text_;
    if (texts_->utf8)
        return Utf8Equals(Bytes(span), span.length, key.text_);
    return QLatin1StringView(Bytes(span), static_cast<qsizetype>(span.length)) == key.text_;
}

void TMemTableColumn::Grow(size_t more)
{
    TTexts& t = *texts_;
    if (t.used + more <= t.capacity)
        return;
    constexpr size_t kFirstRoom = 256;
    size_t capacity = std::max({kFirstRoom, t.capacity * 2, t.used + more});
    // A field that knows how many records come (room reserved for them) and
    // has seen enough of them takes room for the rest at their length so
    // far, and a little more, instead of doubling: a loaded table then holds
    // little spare room, and the run is moved far fewer times.
    const size_t records = Size();
    const size_t expected = std::max(t.spans.capacity(), reserved_);
    if (records >= kRecordsBeforeEstimate && expected > records) {
        const size_t rest = t.used / records * (expected - records);
        const size_t estimate = t.used + more + rest + rest / kEstimateMarginDivisor;
        // Texts longer than those before them grow it by a quarter at least.
        capacity = std::max({estimate, t.capacity + t.capacity / 4, t.used + more});
    }
    if (RunShared()) {
        // Kept texts read the bytes as they are: the field goes on in new ones.
        void* chars = AllocateBytes(capacity);
        if (t.used > 0)
            std::memcpy(chars, t.chars, t.used);
        Adopt(chars);
    } else {
        // realloc: a large run grows in place or is remapped, never held twice.
        void* chars = std::realloc(t.chars, capacity);
        if (chars == nullptr)
            throw std::bad_alloc();
        if (t.run != nullptr)
            t.run->bytes = chars;
        else
            Adopt(chars);
        t.chars = chars;
    }
    t.capacity = capacity;
}

void TMemTableColumn::ToUtf8()
{
    TTexts& t = *texts_;
    // The live texts, each a character a byte, written again in UTF-8 into
    // room of their new size; overwritten ones are left behind.
    const auto* latin1 = static_cast<const unsigned char*>(t.chars);
    size_t bytes = 0;
    for (const TSpan& span : t.spans)
        if (InRun(span))
            for (size_t i = span.start; i < span.start + span.length; ++i)
                bytes += latin1[i] < kFirstTwoByteUtf8 ? 1 : 2;
    auto* out = static_cast<unsigned char*>(AllocateBytes(bytes));
    size_t at = 0;
    for (TSpan& span : t.spans) {
        if (!InRun(span))
            continue;
        const size_t start = at;
        for (size_t i = span.start; i < span.start + span.length; ++i)
            at += static_cast<size_t>(EncodeUnit(latin1[i], out + at));
        if (at - start >= kLongLength) {
            // Too long to say in UTF-8: kept whole instead.
            t.long_.push_back(
                QString::fromLatin1(reinterpret_cast<const char*>(latin1) + span.start,
                                    static_cast<qsizetype>(span.length)));
            span = TSpan{t.long_.size() - 1, kLongLength};
            at = start;
            continue;
        }
        span.start = start;
        span.length = at - start;
    }
    Adopt(out);
    t.used = t.capacity = at;
    t.dropped = 0;
    t.utf8 = true;
}

TMemTableColumn::TSpan TMemTableColumn::Place(const TFieldValue& value)
{
    if (value.null_)
        return TSpan{0, kNullLength};
    const QString& text = value.text_;
    if (text.isEmpty())
        return TSpan{0, 0};
    TTexts& t = Texts();
    const auto keepWhole = [&t, &text] {
        t.long_.push_back(text);
        return TSpan{t.long_.size() - 1, kLongLength};
    };
    if (static_cast<size_t>(text.size()) >= kLongLength)
        return keepWhole();
    if (!t.utf8 && !AllLatin1(text))
        ToUtf8();
    size_t bytes = static_cast<size_t>(text.size());
    if (t.utf8 && (!Utf8Length(text, bytes) || bytes >= kLongLength))
        return keepWhole();
    // The encoder may store a vector's width at a time: room past the end.
    Grow(bytes + (t.utf8 ? kEncoderSlack : 0));
    const size_t start = t.used;
    auto* out = static_cast<unsigned char*>(t.chars) + start;
    if (t.utf8) {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        encoder.appendToBuffer(reinterpret_cast<char*>(out), text);
    } else {
        const QChar* in = text.constData();
        for (size_t i = 0; i < bytes; ++i)
            out[i] = static_cast<unsigned char>(in[i].unicode());
    }
    t.used += bytes;
    return TSpan{start, bytes};
}

void TMemTableColumn::Forget(TSpan span)
{
    if (span.length == kLongLength)
        texts_->long_[span.start] = QString();
    else if (span.length != kNullLength)
        texts_->dropped += span.length;
}

void TMemTableColumn::Append(TFieldValue&& value)
{
    if (text_) {
        const TSpan span = Place(value);
        const bool blank = span.length == 0 || span.length == kNullLength;
        if (SpanCount() == 0 && blank && (blanks_ == 0 || span.length == blank_.length)) {
            blank_ = span;
            ++blanks_;
            return;
        }
        EndBlanks();
        texts_->spans.push_back(span);
        return;
    }
    numbers_->nulls.push_back(value.null_);
    if (NarrowNumbers())
        numbers_->narrow.push_back(0);
    else
        numbers_->wide.push_back(0);
    SetNumber(numbers_->nulls.size() - 1, value);
}

void TMemTableColumn::Set(size_t record, TFieldValue&& value)
{
    if (!text_) {
        numbers_->nulls[record] = value.null_;
        SetNumber(record, value);
        return;
    }
    EndBlanks();
    TTexts& t = *texts_;
    Forget(t.spans[record]);
    // Null while the new text is placed: its old bytes are no live text.
    t.spans[record] = TSpan{0, kNullLength};
    t.spans[record] = Place(value);
    if (t.dropped >= kCompactAfter && t.dropped * 2 > t.used)
        Compact();
}

void TMemTableColumn::SetNumber(size_t record, const TFieldValue& value)
{
    if (NarrowNumbers())
        numbers_->narrow[record] = value.null_ ? 0 : static_cast<std::int32_t>(value.int_);
    else
        numbers_->wide[record] = value.null_ ? 0 : (IsReal(type_) ? std::bit_cast<std::int64_t>(value.float_) : value.int_);
}

void TMemTableColumn::EndBlanks()
{
    TTexts& t = Texts();
    if (!t.spans.empty())
        return;
    t.spans.reserve(std::max(reserved_, blanks_ + 1));
    t.spans.assign(blanks_, blank_);
    blanks_ = 0;
}

void TMemTableColumn::Compact()
{
    TTexts& t = *texts_;
    void* chars = AllocateBytes(t.used - t.dropped);
    size_t at = 0;
    for (TSpan& span : t.spans) {
        if (!InRun(span))
            continue;
        std::memcpy(static_cast<char*>(chars) + at, Bytes(span), span.length);
        span.start = at;
        at += span.length;
    }
    Adopt(chars);
    t.used = t.capacity = at;
    t.dropped = 0;
}

void TMemTableColumn::Reserve(size_t records)
{
    if (text_) {
        // A run of blanks takes its room when it ends, if it ever does.
        if (blanks_ > 0 || SpanCount() == 0)
            reserved_ = std::max(reserved_, records);
        else
            texts_->spans.reserve(records);
    } else {
        if (NarrowNumbers())
            numbers_->narrow.reserve(records);
        else
            numbers_->wide.reserve(records);
        numbers_->nulls.reserve(records);
    }
}

void TMemTableColumn::TrimRoom()
{
    if (!texts_)
        return;
    TTexts& t = *texts_;
    const size_t spare = t.capacity - t.used;
    if (t.used == 0 || RunShared() || spare < kTrimmedRoom)
        return;
    // Shrinking in place: nothing is moved.
    void* chars = std::realloc(t.chars, t.used);
    if (chars == nullptr)
        return;  // the room stays
    t.run->bytes = chars;
    t.chars = chars;
    t.capacity = t.used;
}

TKeptText TMemTableColumn::Keep(size_t record) const
{
    if (!text_)
        return TKeptText(Get(record).AsString());
    const TSpan span = SpanOf(record);
    if (span.length == kNullLength || span.length == 0)
        return TKeptText();
    if (span.length == kLongLength)
        return TKeptText(texts_->long_[span.start]);
    TKeptText kept;
    kept.run_ = texts_->run;
    kept.start_ = span.start;
    kept.length_ = span.length;
    kept.coding_ = texts_->utf8 ? TKeptText::Utf8 : TKeptText::Latin1;
    return kept;
}

void TMemTableColumn::Clear()
{
    // The room stays, as a table emptied is mostly filled again.
    if (numbers_) {
        numbers_->wide.clear();
        numbers_->narrow.clear();
        numbers_->nulls.clear();
    }
    blanks_ = 0;
    reserved_ = 0;
    if (!texts_)
        return;
    // Bytes kept texts share are left to them.
    if (RunShared()) {
        Adopt(nullptr);
        texts_->capacity = 0;
    }
    texts_->spans.clear();
    texts_->used = 0;
    texts_->dropped = 0;
    texts_->long_.clear();
}
