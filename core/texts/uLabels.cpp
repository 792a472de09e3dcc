#include "core/texts/uLabels.h"

#include "platform/ProcessWide.h"

#include <QHash>
#include <QLocale>
#include <initializer_list>
#include <iterator>

namespace {

// One property of the table in declaration order: its name, its kind and, for
// a text, its default. The table is data walked by loops rather than a
// statement per property: hundreds of such statements made this one of the
// slowest sources of the sanitizer build to compile.
struct TPropertyRow {
    QStringView name;
    TTextKind kind;
    QStringView text;
};

#define HALVETORN_TABLE_VIEW(literal) QStringView(u"" literal, qsizetype(std::size(u"" literal) - 1))
#define HALVETORN_TEXT_ROW(name, text) {HALVETORN_TABLE_VIEW(#name), TTextKind::Text, HALVETORN_TABLE_VIEW(text)},
#define HALVETORN_LIST_ROW(name, ...) {HALVETORN_TABLE_VIEW(#name), TTextKind::List, QStringView()},
constexpr TPropertyRow kPropertyRows[] = {HALVETORN_APPLICATION_TEXTS(HALVETORN_TEXT_ROW, HALVETORN_LIST_ROW)};
#undef HALVETORN_TEXT_ROW
#undef HALVETORN_LIST_ROW
#undef HALVETORN_TABLE_VIEW

// A text of the table as a QString, without a copy: the table lasts as long as
// the process.
QString TableText(QStringView text)
{
    return QString::fromRawData(text.data(), text.size());
}

// Where a property lives: its kind and its slot among the texts or the lists.
struct TPropertySlot {
    TTextKind kind;
    std::size_t index;
};

const QHash<QString, TPropertySlot>& PropertiesByName()
{
    static const QHash<QString, TPropertySlot> byName = [] {
        QHash<QString, TPropertySlot> h;
        h.reserve(static_cast<qsizetype>(std::size(kPropertyRows)));
        std::size_t text = 0, list = 0;
        for (const TPropertyRow& row : kPropertyRows)
            h.insert(TableText(row.name), {row.kind, row.kind == TTextKind::Text ? text++ : list++});
        return h;
    }();
    return byName;
}

// The property of that name and kind, or null.
const TPropertySlot* FindSlot(const QString& name, TTextKind kind)
{
    const auto it = PropertiesByName().constFind(name);
    return it != PropertiesByName().cend() && it->kind == kind ? &*it : nullptr;
}

QStringList Entries(std::initializer_list<const char*> utf8)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(utf8.size()));
    for (const char* entry : utf8)
        list.append(QString::fromUtf8(entry));
    return list;
}

}  // namespace

TApplicationTexts::TApplicationTexts()
{
    InitVars();
}

const QList<TTextProperty>& TApplicationTexts::Properties()
{
    static const QList<TTextProperty> properties = [] {
        QList<TTextProperty> list;
        list.reserve(static_cast<qsizetype>(std::size(kPropertyRows)));
        for (const TPropertyRow& row : kPropertyRows)
            list.append({TableText(row.name), row.kind});
        return list;
    }();
    return properties;
}

bool TApplicationTexts::GetText(const QString& name, QString& value) const
{
    const TPropertySlot* slot = FindSlot(name, TTextKind::Text);
    if (slot)
        value = texts_[slot->index];
    return slot != nullptr;
}

bool TApplicationTexts::SetText(const QString& name, const QString& value)
{
    const TPropertySlot* slot = FindSlot(name, TTextKind::Text);
    if (slot)
        texts_[slot->index] = value;
    return slot != nullptr;
}

bool TApplicationTexts::GetList(const QString& name, QStringList& value) const
{
    const TPropertySlot* slot = FindSlot(name, TTextKind::List);
    if (slot)
        value = lists_[slot->index];
    return slot != nullptr;
}

bool TApplicationTexts::SetList(const QString& name, const QStringList& value)
{
    const TPropertySlot* slot = FindSlot(name, TTextKind::List);
    if (slot)
        lists_[slot->index] = value;
    return slot != nullptr;
}

void TApplicationTexts::InitVars()
{
    std::size_t text = 0;
    for (const TPropertyRow& row : kPropertyRows) {
        if (row.kind == TTextKind::Text)
            texts_[text++] = TableText(row.text);
    }
#define HALVETORN_NO_DEFAULT(name, ...)
#define HALVETORN_LIST_DEFAULT(name, ...) lists_[static_cast<std::size_t>(ListId::name)] = Entries({__VA_ARGS__});
    HALVETORN_APPLICATION_TEXTS(HALVETORN_NO_DEFAULT, HALVETORN_LIST_DEFAULT)
#undef HALVETORN_NO_DEFAULT
#undef HALVETORN_LIST_DEFAULT
}

QString TApplicationTexts::daydays(int n) const
{
    return n == 1 ? label_Day() : label_Days();
}

QString TApplicationTexts::ReasonName(int reason) const
{
    const QStringList& names = lists_[static_cast<std::size_t>(ListId::label_Reason)];
    return reason >= 0 && reason < names.size() ? names.at(reason) : QString();
}

TApplicationTexts& ApplicationTexts()
{
    static TApplicationTexts texts;
    return texts;
}

namespace {

// A fresh process has every text at its default.
[[maybe_unused]] const bool textsRegistered = RegisterProcessWideValue(
    {[] { return std::any(ApplicationTexts()); }, [] { ApplicationTexts().InitVars(); },
     [](const std::any& saved) {
         ApplicationTexts() = std::any_cast<const TApplicationTexts&>(saved);
     }});

}  // namespace

TDateNames UserDateNames()
{
    // Made again only when the locale changed: object lists format a date per row.
    thread_local QLocale madeFor;
    thread_local TDateNames names;
    const QLocale locale;
    if (!names.longMonths.isEmpty() && locale == madeFor)
        return names;
    constexpr int kMonths = 12;
    constexpr int kDays = 7;
    names = TDateNames();
    // Index 0 is a placeholder: month m and weekday d (1 = Sunday) index directly.
    names.longMonths = names.shortMonths = names.longDays = names.shortDays = QStringList{QString()};
    for (int m = 1; m <= kMonths; ++m) {
        names.longMonths << locale.monthName(m, QLocale::LongFormat);
        names.shortMonths << locale.monthName(m, QLocale::ShortFormat);
    }
    for (int d = 1; d <= kDays; ++d) {
        const int qtDay = d == 1 ? Qt::Sunday : d - 1;  // Qt counts from Monday
        names.longDays << locale.dayName(qtDay, QLocale::LongFormat);
        names.shortDays << locale.dayName(qtDay, QLocale::ShortFormat);
    }
    madeFor = locale;
    return names;
}

QString FormatDateTime(const QString& pattern, TDateTime value)
{
    return FormatDateTime(pattern, value, UserDateNames());
}
