#pragma once
// What tells the server's two databases apart in the text of a statement:
// placeholders, the types of columns and parameters, the order of texts and
// row locks. The stores' statements are written once, in StoreStatements.cpp,
// in the form below, and each store runs them as its dialect writes them.
//
// A statement is written with
//   ?N        the N-th parameter ("?N" in SQLite, "$N" in PostgreSQL);
//   ?N::type  a parameter whose type PostgreSQL must be told (the cast is
//             dropped for SQLite, which takes a value of any type);
//   {word}    one of the words of Word() below.

#include <initializer_list>
#include <string>
#include <string_view>

enum class TSqlKind { Sqlite, Postgres };

class TSqlDialect {
public:
    explicit TSqlDialect(TSqlKind kind) : kind_(kind) {}

    TSqlKind Kind() const { return kind_; }
    bool IsPostgres() const { return kind_ == TSqlKind::Postgres; }

    // The statement in this dialect. Throws std::logic_error for a word it
    // does not know: statements are ours, so that is a fault of the program.
    std::string Sql(std::string_view text) const;

    // "INSERT INTO table(c1, ...) VALUES(?1, ...)" in this dialect. A column
    // is written as its name, with "::type" when PostgreSQL must be told the
    // parameter's type; `firstValue`, when given, stands in place of ?1.
    std::string Insert(std::string_view table, std::initializer_list<std::string_view> columns,
                       std::string_view firstValue = {}) const;
    // Insert followed by "ON CONFLICT(key) DO UPDATE SET c = excluded.c" for
    // every column that is neither in the key ("a, b") nor `kept`.
    std::string Upsert(std::string_view table, std::initializer_list<std::string_view> columns,
                       std::string_view key, std::string_view kept = {}, std::string_view firstValue = {}) const;
    // Insert followed by an update of the column `updated` alone.
    std::string UpsertOne(std::string_view table, std::initializer_list<std::string_view> columns,
                          std::string_view key, std::string_view updated) const;

    // The text of one {word}; empty when the dialect has nothing for it.
    // Column types: {int64} (a 64-bit integer), {real}, {text_c} (a text
    // ordered by its code points), {hex} (bytes kept as hex text), {bytes},
    // {identity} (a key the database numbers). Table tails: {without_rowid},
    // {partitioned_by_ts}. In statements: {collate_c} (after a text in ORDER
    // BY: order by code points), {tab} (the TAB character), {greatest} (the
    // larger of two values), {lock_row} (after a SELECT of one row: locked
    // against other writers until the transaction ends).
    std::string_view Word(std::string_view word) const;

private:
    TSqlKind kind_;
};
