#pragma once
// The values of one field of an in-memory table, record after record, kept
// compact: a number in 8 bytes, a text as 8 bytes of place and length into
// one run of characters that the whole field shares, one byte a character
// while every character of the field is Latin-1. An empty cell costs its 8
// bytes and nothing more, and a field that has held only empty texts (or
// only nulls) so far keeps just their count, so a wide sheet of mostly blank
// columns stays small.

#include "platform/FieldValue.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

class TMemTableColumn {
public:
    explicit TMemTableColumn(TFieldType type);
    ~TMemTableColumn();
    TMemTableColumn(TMemTableColumn&& other) noexcept;
    TMemTableColumn& operator=(TMemTableColumn&& other) noexcept;
    TMemTableColumn(const TMemTableColumn&) = delete;
    TMemTableColumn& operator=(const TMemTableColumn&) = delete;

    TFieldType Type() const { return type_; }
    size_t Size() const { return text_ ? blanks_ + spans_.size() : numbers_.size(); }

    // The value of a record, of the field's type (null when it holds none).
    TFieldValue Get(size_t record) const;
    // Whether the record holds `key`, a value of the field's type, without
    // making the record's value (TFieldValue::operator== on it otherwise).
    bool Holds(size_t record, const TFieldValue& key) const;
    // A value of the field's type (any text for a text field) for a new
    // record at the end, or in place of a record's value.
    void Append(TFieldValue&& value);
    void Set(size_t record, TFieldValue&& value);

    void Reserve(size_t records);
    // Drops every value; their room stays for the next ones.
    void Clear();

private:
    // Where a record's text lies in the characters. A length of kNullLength
    // stands for null; kLongLength for a text too long to say in 24 bits,
    // kept whole in `long_` at index `start`.
    struct TSpan {
        std::uint64_t start : 40;
        std::uint64_t length : 24;
    };
    static constexpr std::uint64_t kNullLength = (std::uint64_t{1} << 24) - 1;
    static constexpr std::uint64_t kLongLength = kNullLength - 1;

    TSpan Place(const TFieldValue& value);
    TSpan SpanOf(size_t record) const { return record < blanks_ ? blank_ : spans_[record]; }
    // Before the first span is kept: the leading run of blanks gets its spans.
    void EndBlanks();
    QStringView Text(TSpan span) const;
    void Forget(TSpan span);
    // Room for `more` characters past the used ones.
    void Grow(size_t more);
    // Every character kept two bytes wide from now on.
    void Widen();
    // Moves the texts of the records together, dropping those overwritten.
    void Compact();

    TFieldType type_;
    bool text_;
    // Numbers: integers as they are, reals by their bits; which are null.
    std::vector<std::int64_t> numbers_;
    std::vector<bool> nulls_;
    // Texts: one span per record into `chars_` (char or char16_t by `wide_`).
    std::vector<TSpan> spans_;
    // The first `blanks_` records hold `blank_` (an empty text or null) and
    // have no span; while there are any, `spans_` is empty.
    size_t blanks_ = 0;
    TSpan blank_{0, 0};
    size_t reserved_ = 0;  // records asked for while in the run of blanks
    void* chars_ = nullptr;
    size_t used_ = 0;      // characters, live or overwritten
    size_t capacity_ = 0;  // characters
    size_t dropped_ = 0;   // characters of overwritten texts
    bool wide_ = false;
    std::vector<QString> long_;
};
