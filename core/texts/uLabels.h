#pragma once
// The application texts: every user-visible text the code shows by name
// (messages, progress texts, value names, month and weekday names, event
// reason and language names), each with its Bulgarian default. A language file
// may replace any of them by property name, so the set is also readable and
// writable by name in declaration order.

#include "core/texts/uLabelsTable.h"
#include "platform/DelphiFormat.h"
#include "platform/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>

enum class TTextKind { Text, List };

// One property as the name-based readers and writers see it.
struct TTextProperty {
    QString name;
    TTextKind kind;
};

class TApplicationTexts {
#define HALVETORN_TEXT_ID(name, ...) name,
#define HALVETORN_NO_ID(name, ...)
    enum class TextId : std::size_t { HALVETORN_APPLICATION_TEXTS(HALVETORN_TEXT_ID, HALVETORN_NO_ID) Count };
    enum class ListId : std::size_t { HALVETORN_APPLICATION_TEXTS(HALVETORN_NO_ID, HALVETORN_TEXT_ID) Count };
#undef HALVETORN_TEXT_ID
#undef HALVETORN_NO_ID

public:
    static constexpr std::size_t kTextCount = static_cast<std::size_t>(TextId::Count);
    static constexpr std::size_t kListCount = static_cast<std::size_t>(ListId::Count);

    // Every text and list at its default.
    TApplicationTexts();

    // One reader per property, named after it; each hands out a copy.
#define HALVETORN_TEXT_READER(name, ...) \
    QString name() const { return texts_[static_cast<std::size_t>(TextId::name)]; }
#define HALVETORN_LIST_READER(name, ...) \
    QStringList name() const { return lists_[static_cast<std::size_t>(ListId::name)]; }
    HALVETORN_APPLICATION_TEXTS(HALVETORN_TEXT_READER, HALVETORN_LIST_READER)
#undef HALVETORN_TEXT_READER
#undef HALVETORN_LIST_READER

    // All properties in declaration order with their kind.
    static const QList<TTextProperty>& Properties();

    // By name (letter for letter, case included). Each returns false, and leaves
    // value or the object untouched, when no property of that kind has the name.
    bool GetText(const QString& name, QString& value) const;
    bool SetText(const QString& name, const QString& value);
    bool GetList(const QString& name, QStringList& value) const;
    bool SetList(const QString& name, const QStringList& value);

    // Returns every text and every list to its default.
    void InitVars();

    // label_Day for exactly one day, label_Days otherwise.
    QString daydays(int n) const;

    // The display name of the event reason with this ordinal; "" for ordinals
    // the list has no entry for (the last reasons have none).
    QString ReasonName(int reason) const;

private:
    std::array<QString, kTextCount> texts_;
    std::array<QStringList, kListCount> lists_;
};

// The one application-texts object of the process, made on first use and kept
// to the end of the run.
TApplicationTexts& ApplicationTexts();

// Month and weekday names for FormatDateTime as the user's locale writes them
// (Qt's default locale, the system's unless the process chose another). The
// month and weekday lists of the application texts are texts of their own:
// no date format reads them.
TDateNames UserDateNames();

// FormatDateTime with the names of UserDateNames(): under a Bulgarian locale
// "d mmmm yyyy" gives "2 юли 2015".
QString FormatDateTime(const QString& pattern, TDateTime value);
