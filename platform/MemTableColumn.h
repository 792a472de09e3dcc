#pragma once
// The values of one field of an in-memory table, record after record, kept
// compact: a number in 8 bytes (an integer in 4), a text as 8 bytes of place and length into
// one run of bytes that the whole field shares, one byte a character while
// every character of the field is Latin-1, and UTF-8 from the first one that
// is not (a profile line of mostly Latin letters with a few Cyrillic words
// then costs little more than a byte a character). An empty cell costs its 8
// bytes and nothing more, and a field that has held only empty texts (or
// only nulls) so far keeps just their count and none of the room for texts,
// so a wide sheet of mostly blank columns stays small.

#include "platform/FieldValue.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The bytes a field keeps its texts in, freed when neither the field nor a
// kept text needs them.
struct TCharRun {
    explicit TCharRun(void* bytes_, size_t size_ = 0) : bytes(bytes_), size(size_) {}
    ~TCharRun();
    TCharRun(const TCharRun&) = delete;
    TCharRun& operator=(const TCharRun&) = delete;
    void* bytes;
    size_t size;  // bytes, for a run of one kept text only
};

class TMemTableColumn {
public:
    explicit TMemTableColumn(TFieldType type);
    ~TMemTableColumn();
    TMemTableColumn(TMemTableColumn&& other) noexcept;
    TMemTableColumn& operator=(TMemTableColumn&& other) noexcept;
    TMemTableColumn(const TMemTableColumn&) = delete;
    TMemTableColumn& operator=(const TMemTableColumn&) = delete;

    TFieldType Type() const { return type_; }
    size_t Size() const
    {
        return text_ ? blanks_ + SpanCount() : (numbers_ ? numbers_->nulls.size() : 0);
    }

    // The value of a record, of the field's type (null when it holds none).
    TFieldValue Get(size_t record) const;
    // Whether the record holds `key`, a value of the field's type, without
    // making the record's value (TFieldValue::operator== on it otherwise).
    bool Holds(size_t record, const TFieldValue& key) const;
    // A value of the field's type (any text for a text field) for a new
    // record at the end, or in place of a record's value.
    void Append(TFieldValue&& value);
    void Set(size_t record, TFieldValue&& value);
    // The record's value as text, sharing the field's bytes.
    TKeptText Keep(size_t record) const;

    void Reserve(size_t records);
    // Gives back the room past the texts kept, once a batch of records is in.
    void TrimRoom();
    // Drops every value; their room stays for the next ones.
    void Clear();

private:
    // Where a record's text lies in the bytes. A length of kNullLength
    // stands for null; kLongLength for a text kept whole in `long_` at index
    // `start`: one too long to say in 24 bits, or one holding a surrogate
    // (UTF-8 says a lone one not at all, and such texts are rare).
    struct TSpan {
        std::uint64_t start : 40;
        std::uint64_t length : 24;
    };
    static constexpr std::uint64_t kNullLength = (std::uint64_t{1} << 24) - 1;
    static constexpr std::uint64_t kLongLength = kNullLength - 1;

    TSpan Place(const TFieldValue& value);
    TSpan SpanOf(size_t record) const { return record < blanks_ ? blank_ : texts_->spans[record]; }
    // Whether the span's text lies in the field's bytes.
    static bool InRun(TSpan span) { return span.length != 0 && span.length != kNullLength && span.length != kLongLength; }
    // Before the first span is kept: the leading run of blanks gets its spans.
    void EndBlanks();
    const char* Bytes(TSpan span) const
    {
        return static_cast<const char*>(texts_->chars) + span.start;
    }
    void Forget(TSpan span);
    // Room for `more` bytes past the used ones.
    void Grow(size_t more);
    // Every text kept in UTF-8 from now on.
    void ToUtf8();
    // Moves the texts of the records together, dropping those overwritten.
    void Compact();
    // Takes `bytes` (malloc'd, or null) as the field's bytes; a kept text
    // keeps the bytes it shares.
    void Adopt(void* bytes);
    // Whether a kept text shares the bytes: then nothing in them may change.
    bool RunShared() const
    {
        return texts_ && texts_->run != nullptr && texts_->run.use_count() > 1;
    }

    TFieldType type_;
    bool text_;
    // Numbers: integers as they are, reals by their bits; which are null.
    // Integers and Booleans fit 4 bytes (the table refuses any other value).
    // Only a field of numbers has them: a wide sheet's many text fields do
    // not carry their room.
    struct TNumbers {
        std::vector<std::int64_t> wide;
        std::vector<std::int32_t> narrow;
        std::vector<bool> nulls;
    };
    std::unique_ptr<TNumbers> numbers_;
    bool NarrowNumbers() const { return type_ == TFieldType::Integer || type_ == TFieldType::Boolean; }
    std::int64_t Number(size_t record) const { return NarrowNumbers() ? numbers_->narrow[record] : numbers_->wide[record]; }
    void SetNumber(size_t record, const TFieldValue& value);
    // The first `blanks_` records hold `blank_` (an empty text or null) and
    // have no span; while there are any, the texts hold no spans.
    size_t blanks_ = 0;
    TSpan blank_{0, 0};
    size_t reserved_ = 0;  // records asked for while in the run of blanks
    // Texts: one span per record into `chars` (Latin-1, or UTF-8 by `utf8`).
    // A text field has them from its first text that is not blank: a wide
    // sheet's columns that hold nothing keep only their count of blanks.
    struct TTexts {
        std::vector<TSpan> spans;
        std::shared_ptr<TCharRun> run;
        void* chars = nullptr;  // run's bytes
        size_t used = 0;        // bytes, live or overwritten
        size_t capacity = 0;    // bytes
        size_t dropped = 0;     // bytes of overwritten texts
        bool utf8 = false;
        std::vector<QString> long_;
    };
    std::unique_ptr<TTexts> texts_;
    // The texts, made when the field has none yet.
    TTexts& Texts();
    size_t SpanCount() const { return texts_ ? texts_->spans.size() : 0; }
};
