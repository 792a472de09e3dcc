#include "platform/MemTableColumn.h"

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

bool AllLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Overwritten texts are moved out once they are this many characters and
// more than the live ones, so editing costs no more than twice the room.
constexpr size_t kCompactAfter = 64 * 1024;

}  // namespace

TMemTableColumn::TMemTableColumn(TFieldType type) : type_(type), text_(IsText(type)) {}

TMemTableColumn::~TMemTableColumn()
{
    std::free(chars_);
}

TMemTableColumn::TMemTableColumn(TMemTableColumn&& other) noexcept
    : type_(other.type_), text_(other.text_), numbers_(std::move(other.numbers_)),
      nulls_(std::move(other.nulls_)), spans_(std::move(other.spans_)),
      blanks_(std::exchange(other.blanks_, 0)), blank_(other.blank_),
      reserved_(std::exchange(other.reserved_, 0)), chars_(std::exchange(other.chars_, nullptr)), used_(std::exchange(other.used_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), dropped_(std::exchange(other.dropped_, 0)),
      wide_(std::exchange(other.wide_, false)), long_(std::move(other.long_))
{
}

TMemTableColumn& TMemTableColumn::operator=(TMemTableColumn&& other) noexcept
{
    if (this != &other) {
        std::free(chars_);
        type_ = other.type_;
        text_ = other.text_;
        numbers_ = std::move(other.numbers_);
        nulls_ = std::move(other.nulls_);
        spans_ = std::move(other.spans_);
        blanks_ = std::exchange(other.blanks_, 0);
        blank_ = other.blank_;
        reserved_ = std::exchange(other.reserved_, 0);
        chars_ = std::exchange(other.chars_, nullptr);
        used_ = std::exchange(other.used_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        dropped_ = std::exchange(other.dropped_, 0);
        wide_ = std::exchange(other.wide_, false);
        long_ = std::move(other.long_);
    }
    return *this;
}

QStringView TMemTableColumn::Text(TSpan span) const
{
    if (span.length == kLongLength)
        return long_[span.start];
    if (span.length == 0)
        return {};
    // Only for a long text or a wide run: a Latin-1 run is no QStringView.
    return QStringView(static_cast<const char16_t*>(chars_) + span.start, static_cast<qsizetype>(span.length));
}

TFieldValue TMemTableColumn::Get(size_t record) const
{
    if (!text_) {
        if (nulls_[record])
            return TFieldValue::Null(type_);
        TFieldValue value = TFieldValue::Zero(type_);
        if (IsReal(type_))
            value.float_ = std::bit_cast<double>(numbers_[record]);
        else
            value.int_ = numbers_[record];
        return value;
    }
    const TSpan span = SpanOf(record);
    if (span.length == kNullLength)
        return TFieldValue::Null(type_);
    TFieldValue value = TFieldValue::Zero(type_);
    if (span.length == kLongLength)
        value.text_ = long_[span.start];
    else if (span.length == 0)
        return value;
    else if (wide_)
        value.text_ = Text(span).toString();
    else
        value.text_ = QString::fromLatin1(static_cast<const char*>(chars_) + span.start,
                                          static_cast<qsizetype>(span.length));
    return value;
}

bool TMemTableColumn::Holds(size_t record, const TFieldValue& key) const
{
    if (key.type_ != type_)
        return false;
    if (!text_) {
        if (nulls_[record] || key.null_)
            return nulls_[record] && key.null_;
        if (IsReal(type_))
            return std::bit_cast<double>(numbers_[record]) == key.float_;
        return numbers_[record] == key.int_;
    }
    const TSpan span = SpanOf(record);
    if (span.length == kNullLength || key.null_)
        return span.length == kNullLength && key.null_;
    if (span.length == kLongLength || wide_)
        return Text(span) == QStringView(key.text_);
    return QLatin1StringView(static_cast<const char*>(chars_) + span.start, static_cast<qsizetype>(span.length))
           == key.text_;
}

void TMemTableColumn::Grow(size_t more)
{
    if (used_ + more <= capacity_)
        return;
    constexpr size_t kFirstRoom = 256;
    const size_t capacity = std::max({kFirstRoom, capacity_ * 2, used_ + more});
    // realloc: a large run grows in place or is remapped, never held twice.
    void* chars = std::realloc(chars_, capacity * (wide_ ? 2 : 1));
    if (chars == nullptr)
        throw std::bad_alloc();
    chars_ = chars;
    capacity_ = capacity;
}

void TMemTableColumn::Widen()
{
    if (capacity_ > 0) {
        void* chars = std::realloc(chars_, capacity_ * 2);
        if (chars == nullptr)
            throw std::bad_alloc();
        chars_ = chars;
    }
    // From the last character back, so none is overwritten before it is read.
    const auto* narrow = static_cast<const unsigned char*>(chars_);
    auto* wide = static_cast<char16_t*>(chars_);
    for (size_t i = used_; i-- > 0;)
        wide[i] = narrow[i];
    wide_ = true;
}

TMemTableColumn::TSpan TMemTableColumn::Place(const TFieldValue& value)
{
    if (value.null_)
        return TSpan{0, kNullLength};
    const QString& text = value.text_;
    const size_t length = static_cast<size_t>(text.size());
    if (length >= kLongLength) {
        long_.push_back(text);
        return TSpan{long_.size() - 1, kLongLength};
    }
    if (length == 0)
        return TSpan{0, 0};
    if (!wide_ && !AllLatin1(text))
        Widen();
    Grow(length);
    const size_t start = used_;
    if (wide_) {
        std::memcpy(static_cast<char16_t*>(chars_) + start, text.constData(), length * sizeof(char16_t));
    } else {
        auto* out = static_cast<unsigned char*>(chars_) + start;
        const QChar* in = text.constData();
        for (size_t i = 0; i < length; ++i)
            out[i] = static_cast<unsigned char>(in[i].unicode());
    }
    used_ += length;
    return TSpan{start, length};
}

void TMemTableColumn::Forget(TSpan span)
{
    if (span.length == kLongLength)
        long_[span.start] = QString();
    else if (span.length != kNullLength)
        dropped_ += span.length;
}

void TMemTableColumn::Append(TFieldValue&& value)
{
    if (text_) {
        const TSpan span = Place(value);
        const bool blank = span.length == 0 || span.length == kNullLength;
        if (spans_.empty() && blank && (blanks_ == 0 || span.length == blank_.length)) {
            blank_ = span;
            ++blanks_;
            return;
        }
        EndBlanks();
        spans_.push_back(span);
        return;
    }
    nulls_.push_back(value.null_);
    numbers_.push_back(value.null_ ? 0 : (IsReal(type_) ? std::bit_cast<std::int64_t>(value.float_) : value.int_));
}

void TMemTableColumn::Set(size_t record, TFieldValue&& value)
{
    if (!text_) {
        nulls_[record] = value.null_;
        numbers_[record] = value.null_ ? 0 : (IsReal(type_) ? std::bit_cast<std::int64_t>(value.float_) : value.int_);
        return;
    }
    EndBlanks();
    Forget(spans_[record]);
    spans_[record] = Place(value);
    if (dropped_ >= kCompactAfter && dropped_ * 2 > used_)
        Compact();
}

void TMemTableColumn::EndBlanks()
{
    if (!spans_.empty())
        return;
    spans_.reserve(std::max(reserved_, blanks_ + 1));
    spans_.assign(blanks_, blank_);
    blanks_ = 0;
}

void TMemTableColumn::Compact()
{
    const size_t width = wide_ ? 2 : 1;
    size_t live = used_ - dropped_;
    void* chars = live == 0 ? nullptr : std::malloc(live * width);
    if (live != 0 && chars == nullptr)
        throw std::bad_alloc();
    size_t at = 0;
    for (TSpan& span : spans_) {
        if (span.length == kNullLength || span.length == kLongLength || span.length == 0)
            continue;
        std::memcpy(static_cast<char*>(chars) + at * width, static_cast<const char*>(chars_) + span.start * width,
                    span.length * width);
        span.start = at;
        at += span.length;
    }
    std::free(chars_);
    chars_ = chars;
    used_ = capacity_ = at;
    dropped_ = 0;
}

void TMemTableColumn::Reserve(size_t records)
{
    if (text_) {
        // A run of blanks takes its room when it ends, if it ever does.
        if (blanks_ > 0 || spans_.empty())
            reserved_ = std::max(reserved_, records);
        else
            spans_.reserve(records);
    } else {
        numbers_.reserve(records);
        nulls_.reserve(records);
    }
}

void TMemTableColumn::Clear()
{
    // The room stays, as a table emptied is mostly filled again.
    numbers_.clear();
    nulls_.clear();
    spans_.clear();
    blanks_ = 0;
    reserved_ = 0;
    used_ = 0;
    dropped_ = 0;
    long_.clear();
}
