#pragma once
// A typed value of the in-memory table (platform/MemTable.h): a field's type
// and one value of it, or a key to look one up. The table and the columns that
// keep its records (platform/MemTableColumn.h) both hold them.

#include "platform/TDateTime.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

enum class TFieldType {
    String,    // short text with a declared size
    Memo,      // text of any length
    Integer,   // 32 bits
    LargeInt,  // 64 bits
    Float,
    Boolean,
    DateTime,  // TDateTime
};

// One value of a table, or a key to look one up. It reads as any type: a value
// that does not convert gives the type's empty value ("" / 0 / 0.0 / false),
// never an error. A null value reads as the empty value too.
class TFieldValue {
public:
    TFieldValue() noexcept : text_() {}  // null
    TFieldValue(const QString& text) : type_(TFieldType::String), null_(false), text_(text) {}
    TFieldValue(QString&& text) noexcept : type_(TFieldType::String), null_(false), text_(std::move(text)) {}
    TFieldValue(const char* text) : TFieldValue(QString::fromUtf8(text)) {}
    TFieldValue(int value) noexcept : type_(TFieldType::Integer), null_(false), int_(value) {}
    TFieldValue(long value) noexcept : type_(TFieldType::LargeInt), null_(false), int_(value) {}
    TFieldValue(long long value) noexcept : type_(TFieldType::LargeInt), null_(false), int_(value) {}
    TFieldValue(double value) noexcept : type_(TFieldType::Float), null_(false), float_(value) {}
    TFieldValue(bool value) noexcept : type_(TFieldType::Boolean), null_(false), int_(value ? 1 : 0) {}
    TFieldValue(const TFieldValue& other);
    TFieldValue(TFieldValue&& other) noexcept { ConstructFrom(std::move(other)); }
    TFieldValue& operator=(const TFieldValue& other);
    TFieldValue& operator=(TFieldValue&& other) noexcept
    {
        if (this == &other)
            return *this;
        if (HoldsText(type_) && HoldsText(other.type_)) {
            type_ = other.type_;
            null_ = other.null_;
            text_ = std::move(other.text_);
        } else {
            DestroyText();
            ConstructFrom(std::move(other));
        }
        return *this;
    }
    ~TFieldValue() { DestroyText(); }
    static TFieldValue FromDateTime(TDateTime value);
    static TFieldValue Null(TFieldType type);

    TFieldType Type() const { return type_; }
    bool IsNull() const { return null_; }

    // Integers in decimal, reals in the shortest "." form, Booleans as
    // "True"/"False", date-times as "yyyy-mm-dd hh:nn:ss".
    QString AsString() const;
    // Reals round half to even, date-times give their whole days, values
    // beyond the range are clamped; a text must read as a decimal integer.
    int AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    // Numbers are true when not 0; a text when it is "True" in any letter case
    // or reads as a non-zero integer.
    bool AsBoolean() const;
    // Numbers are days; a text must be "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss".
    TDateTime AsDateTime() const;

    // This value converted into a field of the given type. Returns false, and
    // leaves `out` alone, when it does not fit: a text that is not a number
    // for a number field, an integer beyond 32 bits for an Integer field, a
    // non-finite real for an integer field, a date-time for a Boolean. An
    // empty text gives null for every field that is not a text.
    bool ConvertTo(TFieldType type, TFieldValue& out) const;

    // Same type and value (both null counts as equal); texts compare exactly.
    bool operator==(const TFieldValue& other) const;

private:
    friend class MemTable;
    friend class TMemTableColumn;
    static bool HoldsText(TFieldType type) { return type == TFieldType::String || type == TFieldType::Memo; }
    static bool HoldsReal(TFieldType type) { return type == TFieldType::Float || type == TFieldType::DateTime; }
    // A value of `type` with a zero number or an empty text.
    TFieldValue(TFieldType type, bool null) noexcept : type_(type), null_(null), int_(0)
    {
        if (HoldsText(type))
            new (&text_) QString();
        else if (HoldsReal(type))
            float_ = 0.0;
    }
    static TFieldValue Zero(TFieldType type) { return TFieldValue(type, false); }
    void DestroyText()
    {
        if (HoldsText(type_))
            text_.~QString();
    }
    // Takes over `other`'s type and value into storage that holds no text.
    void ConstructFrom(const TFieldValue& other);
    void ConstructFrom(TFieldValue&& other) noexcept
    {
        type_ = other.type_;
        null_ = other.null_;
        if (HoldsText(type_))
            new (&text_) QString(std::move(other.text_));
        else if (HoldsReal(type_))
            float_ = other.float_;
        else
            int_ = other.int_;
    }

    TFieldType type_ = TFieldType::String;
    bool null_ = true;
    // Which member lives follows the type: the text for String and Memo, the
    // integer for Integer, LargeInt and Boolean, the real for Float and
    // DateTime; they share the room.
    union {
        std::int64_t int_;
        double float_;
        QString text_;
    };
};

class TMemTableColumn;
struct TCharRun;

// A text of a table's record taken out without a copy of its characters:
// it shares the bytes its field keeps its texts in, which the field writes
// nothing over while any text is kept from them (a table emptied or moved
// together starts on fresh bytes). Cheap to keep for many records.
class TKeptText {
public:
    TKeptText() = default;
    // A text that lies in no table, kept in bytes of its own.
    explicit TKeptText(const QString& text);
    QString ToString() const;
    bool IsEmpty() const { return run_ == nullptr; }

private:
    friend class TMemTableColumn;
    enum TCoding : std::uint64_t { Latin1, Utf8, Utf16 };
    std::shared_ptr<const TCharRun> run_;  // null: an empty text
    // Packed into 8 bytes: a cache keeps several for every object.
    std::uint64_t start_ : 38 = 0;          // bytes into the run
    std::uint64_t length_ : 24 = 0;         // bytes; a UTF-16 text is the whole run
    std::uint64_t coding_ : 2 = Latin1;
};
