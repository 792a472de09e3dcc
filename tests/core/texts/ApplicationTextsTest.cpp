/*
 * Checks TApplicationTexts, a table of named text and list properties with Bulgarian defaults.
 * These are read and written by name through GetText, GetList, SetText and SetList, and also
 * through one typed reader per property, which reads the same slot. Properties() lists every name
 * with its kind in declaration order, InitVars puts every default back, and ApplicationTexts()
 * returns one object shared by the process. The last test checks FormatDateTime, whose day and
 * month names come from the process locale set by ScopedLocale and not from these texts. Tests
 * that touch the shared object or the locale run inside ScopedProcessWideState and ScopedLocale
 * scopes.
 */
#include "core/texts/uLabels.h"

#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScopedLocale.h"
#include "tests/support/lib/ScopedProcessWideState.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// One expected default: the property name and its full text.
struct TextCase {
    const char* name;
    QString expected;
};

TEST(ApplicationTexts, DefaultsKeepLineBreaksQuotesAndEdgeBlanks)
{
    const TApplicationTexts texts;
    // The defaults keep embedded \r\n pairs, the quotes around %s, and leading or trailing blanks,
    // as " литра за " shows. Names are looked up exactly as written.
    const TextCase cases[] = {
        {"label_TheLogIsEmpty", QStringLiteral("Изтегленото събитие не съдържа полезна информация.")},
        {"label_CannotCompleteTheOperation",
         QStringLiteral("Проблем. Желаната операция не може да бъде направена.") + QStringLiteral("\r\n") +
             QStringLiteral("Сървър:") + QLatin1Char('"') + QStringLiteral("%s") + QLatin1Char('"') +
             QStringLiteral("\r\n") + QStringLiteral("Желаете ли нов опит?")},
        {"label_uEditHistoryEvent_DataCannotBeSaved_NewTry",
         QStringLiteral("Проблем. Данните не могат да бъдат запазени.\r\nСървър:\"%s\"\r\nЖелаете ли нов опит?")},
        {"label_MainUnit_CannotCreateFolder",
         QStringLiteral("Не може да бъде създадена папка \"%s\". Всички данни ще бъдат записвани в папката по "
                        "подразбиране.")},
        {"label_uUserForm_MoveUserToCategory",
         QStringLiteral("Наистина ли желаете да преместите абонат \"%s\" в група \"%s\"?")},
        {"label_uLogisticFunctions_HigherFuelComsumption_HigherThan",
         QStringLiteral("Повишен разход на гориво - повече от ")},
        {"label_uLogisticFunctions_LitersFor", QStringLiteral(" литра за ")},
        {"label_PDHU_ObjectsCount", QStringLiteral("Абонати - ")},
        {"label_CommandCannotBeSend_Server",
         QStringLiteral("Проблем при комуникация със сървъра. Командата не може да бъде изпратена.")},
        {"label_ULADM_DTatHHMM", QStringLiteral("d mmmm в hh:nnч.")},
        {"label_DateTimeFormatWOSec", QStringLiteral("hh:mm на d mmmm yyyy г.")},
        {"label_uPrintForm_InvalidRegionToCapture", QStringLiteral("Invalid region to capture. Check input values.")},
        {"label_Day", QStringLiteral("ден")},
        {"label_Days", QStringLiteral("дни")},
        // Texts nothing in the program reads start empty.
        {"label_SoftwareUpadterUnit_NoNewVersion", QString()},
        {"Label_InfoIsChangedDoYouWantToSave", QString()},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded with a non-empty value, so the empty defaults prove that GetText writes the out
        // value instead of leaving it alone.
        QString value = QStringLiteral("unset");
        ASSERT_TRUE(texts.GetText(QString::fromLatin1(c.name), value));
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(value.toUtf8(), c.expected.toUtf8());
    }
    // The typed readers give the same texts.
    EXPECT_EQ(texts.label_CannotCompleteTheOperation(), cases[1].expected);
    EXPECT_EQ(texts.label_PDHU_ObjectsCount(), QStringLiteral("Абонати - "));
}

TEST(ApplicationTexts, ListsHaveTheirDefaultEntries)
{
    const TApplicationTexts texts;
    // mymonths has 13 entries so that month n sits at index n, January at 1 and December at 12.
    // dow_names and dow_longnames likewise keep a filler at 0 and Sunday at 1.
    EXPECT_EQ(texts.mymonths().size(), 13);
    EXPECT_EQ(texts.mymonths().at(1), QStringLiteral("Януари"));
    EXPECT_EQ(texts.mymonths().at(12), QStringLiteral("Декември"));
    EXPECT_EQ(texts.dow_names(), (QStringList{QStringLiteral("-"), QStringLiteral("Нед"), QStringLiteral("Пон"),
                                              QStringLiteral("Вт"), QStringLiteral("Ср"), QStringLiteral("Четв"),
                                              QStringLiteral("Пет"), QStringLiteral("Съб")}));
    EXPECT_EQ(texts.dow_longnames().at(1), QStringLiteral("Неделя"));
    EXPECT_EQ(texts.dow_longnames().at(7), QStringLiteral("Събота"));
    EXPECT_EQ(texts.label_HistoryTable().size(), 17);
    EXPECT_EQ(texts.label_HistoryTable().at(10), QStringLiteral("C°"));
    EXPECT_EQ(texts.label_HistoryTable().at(16), QStringLiteral("Нас.място"));
    EXPECT_EQ(texts.lang_Short(), (QStringList{QStringLiteral("bg"), QStringLiteral("en"), QStringLiteral("ge"),
                                               QStringLiteral("ru")}));
    // lang_Labels must have exactly as many entries as lang_Short.
    EXPECT_EQ(texts.lang_Labels().size(), texts.lang_Short().size());
    EXPECT_EQ(texts.label_CustomUploadDocs(),
              (QStringList{QStringLiteral("Обекти"), QStringLiteral("Командировки")}));
    EXPECT_EQ(texts.label_CustomUploadFields(),
              (QStringList{QStringLiteral("Обект|Номер;Обект|Техник"),
                           QStringLiteral("Командировка|Ком.заповед;Командировка|Дестинация;Командировка|Име")}));
    const QStringList reasons = texts.label_Reason();
    // 61 entries, at indexes 0 to 60; this is the range ReasonName keeps to.
    ASSERT_EQ(reasons.size(), 61);
    EXPECT_EQ(reasons.at(2), QStringLiteral("Позиция"));
    EXPECT_EQ(reasons.at(53), QStringLiteral("TСензор"));
    EXPECT_EQ(reasons.at(60), QStringLiteral("C"));
}

TEST(ApplicationTexts, ReasonNameStaysInsideTheList)
{
    const TApplicationTexts texts;
    // ReasonName returns the entry at the given index, and an empty string for any index below 0
    // or past the list's end. So -1, 61, 63 and 1000 all give empty, while 0 gives "Unknown".
    const struct {
        int reason;
        QString expected;
    } cases[] = {
        {-1, QString()},
        {0, QStringLiteral("Unknown")},
        {2, QStringLiteral("Позиция")},
        {60, QStringLiteral("C")},
        {61, QString()},  // the reasons after the last entry have no name
        {63, QString()},
        {1000, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(texts.ReasonName(c.reason), c.expected);
    }
    // A shorter list from a language file is bounded just the same.
    TApplicationTexts shortened;
    // SetList replaces the whole list, so afterwards only index 0 exists and index 2 yields empty
    // rather than reading past the end.
    ASSERT_TRUE(shortened.SetList(QStringLiteral("label_Reason"), {QStringLiteral("Unknown")}));
    EXPECT_EQ(shortened.ReasonName(0), QStringLiteral("Unknown"));
    EXPECT_EQ(shortened.ReasonName(2), QString());
}

TEST(ApplicationTexts, DaydaysIsSingularForExactlyOne)
{
    TApplicationTexts texts;
    // daydays returns label_Day only for exactly 1, and label_Days for everything else, including
    // 0, negatives and 21.
    const struct {
        int n;
        QString expected;
    } cases[] = {{1, QStringLiteral("ден")}, {0, QStringLiteral("дни")}, {5, QStringLiteral("дни")},
                 {-1, QStringLiteral("дни")}, {21, QStringLiteral("дни")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(texts.daydays(c.n), c.expected);
    }
    // It reads the object's own texts, so a translation shows.
    ASSERT_TRUE(texts.SetText(QStringLiteral("label_Day"), QStringLiteral("day")));
    EXPECT_EQ(texts.daydays(1), QStringLiteral("day"));
}

TEST(ApplicationTexts, EveryPropertyIsReachableByItsNameAndKind)
{
    // Properties() is static, so one list describes every object.
    const QList<TTextProperty>& properties = TApplicationTexts::Properties();
    TApplicationTexts texts;
    QSet<QString> seen;
    int textCount = 0, listCount = 0;
    for (const TTextProperty& p : properties) {
        SCOPED_TRACE(p.name.toStdString());
        // Names must be unique even ignoring letter case, although lookup itself is
        // case-sensitive, as NamesAreKeptLetterForLetter shows.
        EXPECT_FALSE(seen.contains(p.name.toLower())) << "name not unique";
        seen.insert(p.name.toLower());
        QString text;
        QStringList list;
        // GetList does not know a text name, and GetText does not know a list name, so each name
        // answers for one kind only.
        if (p.kind == TTextKind::Text) {
            ++textCount;
            EXPECT_TRUE(texts.GetText(p.name, text));
            EXPECT_FALSE(texts.GetList(p.name, list));
            // A distinct value per name shows each name reaches its own slot.
            EXPECT_TRUE(texts.SetText(p.name, p.name));
        } else {
            ++listCount;
            EXPECT_TRUE(texts.GetList(p.name, list));
            // Every list has at least one default entry.
            EXPECT_FALSE(list.isEmpty());
            EXPECT_FALSE(texts.GetText(p.name, text));
            // Each list is set to a one-entry list holding its own name, for the same
            // one-slot-per-name check.
            EXPECT_TRUE(texts.SetList(p.name, {p.name}));
        }
    }
    // 452 texts and 9 lists make up the 461 properties counted in the order test.
    EXPECT_EQ(textCount, 452);
    EXPECT_EQ(listCount, 9);
    // The second pass reads every slot back after all the writes, so two names sharing one slot
    // would show the later name.
    for (const TTextProperty& p : properties) {
        SCOPED_TRACE(p.name.toStdString());
        QString text;
        QStringList list;
        if (p.kind == TTextKind::Text) {
            ASSERT_TRUE(texts.GetText(p.name, text));
            EXPECT_EQ(text, p.name);
        } else {
            ASSERT_TRUE(texts.GetList(p.name, list));
            EXPECT_EQ(list, QStringList{p.name});
        }
    }
    // The typed readers read the same slots as the names.
    EXPECT_EQ(texts.label_CannotCompleteTheOperation(), QStringLiteral("label_CannotCompleteTheOperation"));
    EXPECT_EQ(texts.label_DateTimeFormatWODMY(), QStringLiteral("label_DateTimeFormatWODMY"));
    EXPECT_EQ(texts.dow_today(), QStringLiteral("dow_today"));
    EXPECT_EQ(texts.label_DIGIN_LoadingGroupedReport(), QStringLiteral("label_DIGIN_LoadingGroupedReport"));
    EXPECT_EQ(texts.mymonths(), QStringList{QStringLiteral("mymonths")});
    EXPECT_EQ(texts.label_Reason(), QStringList{QStringLiteral("label_Reason")});
}

TEST(ApplicationTexts, NamesAreKeptLetterForLetter)
{
    const TApplicationTexts texts;
    // These misspellings, and the capital L, are the real property names and must stay as they
    // are.
    const char* present[] = {
        "label_uLogisticFunctions_HigherFuelComsumption_HigherThan",
        "label_CommandCannotBeSend_Server",
        "label_SoftwareUpadterUnit_NoNewVersion",
        "label_SoftwareUpadterUnit_CheckingForNewVersion",
        "label_SoftwareUpdaterUnit_Downloading",
        "Label_InfoIsChangedDoYouWantToSave",
        "label_HstoryEndOfData",
        "label_uLocalSavedHistoryDlg_LocallySavedHistoryes",
    };
    for (const char* name : present) {
        SCOPED_TRACE(name);
        QString value;
        EXPECT_TRUE(texts.GetText(QString::fromLatin1(name), value));
    }
    // Corrected spellings and other letter cases are not properties.
    const char* absent[] = {
        "label_uLogisticFunctions_HigherFuelConsumption_HigherThan",
        "label_CommandCannotBeSent_Server",
        "label_SoftwareUpdaterUnit_NoNewVersion",
        "label_InfoIsChangedDoYouWantToSave",
        "LABEL_TheLogIsEmpty",
        "",
    };
    // An unknown name returns false and leaves the caller's value untouched, for text and list
    // alike; the empty name is unknown too.
    for (const char* name : absent) {
        SCOPED_TRACE(name);
        QString value = QStringLiteral("kept");
        EXPECT_FALSE(texts.GetText(QString::fromLatin1(name), value));
        EXPECT_EQ(value, QStringLiteral("kept"));
        QStringList list{QStringLiteral("kept")};
        EXPECT_FALSE(texts.GetList(QString::fromLatin1(name), list));
        EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
    }
    TApplicationTexts writable;
    // SetText rejects an unknown name, and SetList rejects a name of the text kind, leaving that
    // text at its default.
    EXPECT_FALSE(writable.SetText(QStringLiteral("label_NoSuchText"), QStringLiteral("x")));
    EXPECT_FALSE(writable.SetList(QStringLiteral("label_TheLogIsEmpty"), {QStringLiteral("x")}));
    EXPECT_EQ(writable.label_TheLogIsEmpty(), texts.label_TheLogIsEmpty());
}

TEST(ApplicationTexts, DeclarationOrderPutsReadTextsThenListsThenTheRest)
{
    const QList<TTextProperty>& p = TApplicationTexts::Properties();
    // Indexes 0-64 hold 65 texts, 65-73 the 9 lists, and 74-460 the remaining 387 texts.
    ASSERT_EQ(p.size(), 461);
    EXPECT_EQ(p.at(0).name, QStringLiteral("label_CannotCompleteTheOperation"));
    EXPECT_EQ(p.at(64).name, QStringLiteral("label_DateTimeFormatWODMY"));
    EXPECT_EQ(p.at(65).name, QStringLiteral("mymonths"));
    EXPECT_EQ(p.at(73).name, QStringLiteral("label_Reason"));
    EXPECT_EQ(p.at(74).name, QStringLiteral("dow_today"));
    EXPECT_EQ(p.at(460).name, QStringLiteral("label_DIGIN_LoadingGroupedReport"));
    for (qsizetype i = 0; i < p.size(); ++i)
        EXPECT_EQ(p.at(i).kind, i >= 65 && i <= 73 ? TTextKind::List : TTextKind::Text) << p.at(i).name.toStdString();
}

TEST(ApplicationTexts, InitVarsRestoresEveryDefaultAndLeavesHandedOutCopiesAlone)
{
    TApplicationTexts texts;
    // A second, untouched object supplies the defaults to compare against.
    const TApplicationTexts pristine;
    ASSERT_TRUE(texts.SetText(QStringLiteral("label_Days"), QStringLiteral("days")));
    ASSERT_TRUE(texts.SetText(QStringLiteral("dow_yesterday"), QStringLiteral("yesterday")));
    ASSERT_TRUE(texts.SetList(QStringLiteral("mymonths"), {QStringLiteral("-"), QStringLiteral("January")}));
    // An empty label_Reason list is accepted, and InitVars restores it as well.
    ASSERT_TRUE(texts.SetList(QStringLiteral("label_Reason"), {}));
    // Lists come back by value, so this copy keeps the changed months after InitVars.
    const QStringList handedOut = texts.mymonths();
    // daydays reads the object's current label_Days, so it sees the change made above.
    EXPECT_EQ(texts.daydays(2), QStringLiteral("days"));

    texts.InitVars();

    for (const TTextProperty& p : TApplicationTexts::Properties()) {
        SCOPED_TRACE(p.name.toStdString());
        if (p.kind == TTextKind::Text) {
            QString now, initial;
            texts.GetText(p.name, now);
            pristine.GetText(p.name, initial);
            EXPECT_EQ(now, initial);
        } else {
            QStringList now, initial;
            texts.GetList(p.name, now);
            pristine.GetList(p.name, initial);
            EXPECT_EQ(now, initial);
        }
    }
    EXPECT_EQ(texts.label_Days(), QStringLiteral("дни"));
    EXPECT_EQ(texts.mymonths().at(1), QStringLiteral("Януари"));
    EXPECT_EQ(texts.ReasonName(2), QStringLiteral("Позиция"));
    EXPECT_EQ(handedOut, (QStringList{QStringLiteral("-"), QStringLiteral("January")}));
}

TEST(ApplicationTexts, TheProcessHasOneSharedObject)
{
    const ScopedProcessWideState state;
    // Each call returns the same object. A change made through one reference shows through
    // another, and InitVars on it restores the default for every caller.
    TApplicationTexts& texts = ApplicationTexts();
    EXPECT_EQ(&texts, &ApplicationTexts());
    EXPECT_EQ(texts.lang_Short().at(0), QStringLiteral("bg"));
    ASSERT_TRUE(ApplicationTexts().SetText(QStringLiteral("label_TheLogIsEmpty"), QStringLiteral("empty")));
    EXPECT_EQ(texts.label_TheLogIsEmpty(), QStringLiteral("empty"));
    texts.InitVars();
    EXPECT_EQ(ApplicationTexts().label_TheLogIsEmpty(),
              QStringLiteral("Изтегленото събитие не съдържа полезна информация."));
}

TEST(ApplicationDateFormat, NamesComeFromTheUsersLocaleAndMinutesFollowHours)
{
    // 2015-07-05 was a Sunday.
    const TDateTime sunday = EncodeDateTime(2015, 7, 5, 9, 7, 3);
    const TDateTime newYear = EncodeDateTime(2016, 1, 1, 0, 0, 0);
    // 0.0004 s before midnight of 2016-01-01. TDateTime counts in days, so the seconds are divided
    // by kSecondsPerDay.
    const TDateTime lastMoment = EncodeDate(2016, 1, 1) - 0.0004 / kSecondsPerDay;  // 23:59:59.9996
    const ScopedProcessWideState state;
    // The pattern letters are: yyyy year, mm month (or minutes right after hh), nn minutes, ss
    // seconds, d or dd day, ddd or dddd short or full weekday, and mmm or mmmm short or full
    // month. So "hh:mm" gives 09:07.
    const struct {
        QString pattern;
        TDateTime value;
        QString expected;
    } cases[] = {
        {QStringLiteral("yyyy-mm-dd hh:nn:ss"), sunday, QStringLiteral("2015-07-05 09:07:03")},
        {QStringLiteral("d mmmm yyyy"), sunday, QStringLiteral("5 юли 2015")},
        {QStringLiteral("hh:nn на dd.mm"), sunday, QStringLiteral("09:07 на 05.07")},
        {QStringLiteral("hh:mm на d mmmm yyyy г."), sunday, QStringLiteral("09:07 на 5 юли 2015 г.")},
        {QStringLiteral("d mmmm в hh:nnч."), sunday, QStringLiteral("5 юли в 09:07ч.")},
        {QStringLiteral("hh:mm"), sunday, QStringLiteral("09:07")},
        {QStringLiteral("dddd"), sunday, QStringLiteral("неделя")},
        {QStringLiteral("ddd"), sunday, QStringLiteral("нд")},
        {QStringLiteral("d mmm"), newYear, QStringLiteral("1 яну")},
        {QStringLiteral("dddd, d mmmm yyyy"), newYear, QStringLiteral("петък, 1 януари 2016")},
        {QStringLiteral("d mmmm yyyy hh:nn:ss"), EncodeDate(2015, 12, 31), QStringLiteral("31 декември 2015 00:00:00")},
        // Less than half a millisecond before midnight rounds into the next day, date included.
        {QStringLiteral("yyyy-mm-dd hh:nn:ss"), lastMoment, QStringLiteral("2016-01-01 00:00:00")},
    };
    {
        const ScopedLocale locale("bg_BG.UTF-8");
        // The test stops here when Took() reports that the locale could not be set.
        ASSERT_TRUE(locale.Took());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.pattern.toStdString());
            EXPECT_EQ(FormatDateTime(c.pattern, c.value), c.expected);
        }
        // The system's own patterns give the same.
        const TApplicationTexts& texts = ApplicationTexts();
        // Both stored patterns use the hh:mm and nn forms checked in the table above.
        EXPECT_EQ(FormatDateTime(texts.label_DateTimeFormatWOSec(), sunday), QStringLiteral("09:07 на 5 юли 2015 г."));
        EXPECT_EQ(FormatDateTime(texts.label_ULADM_DTatHHMM(), sunday), QStringLiteral("5 юли в 09:07ч."));

        // The month list of the application texts is a text of its own: no date reads it.
        QStringList months = texts.mymonths();
        months[7] = QStringLiteral("July");
        ASSERT_TRUE(ApplicationTexts().SetList(QStringLiteral("mymonths"), months));
        // After mymonths is changed in the shared texts, the formatted month still comes from the
        // locale.
        EXPECT_EQ(FormatDateTime(QStringLiteral("d mmmm yyyy"), sunday), QStringLiteral("5 юли 2015"));
    }
    // Another locale, its own names, in the next call.
    const ScopedLocale locale("C");
    ASSERT_TRUE(locale.Took());
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd, d mmmm yyyy"), newYear), QStringLiteral("Friday, 1 January 2016"));
}

}  // namespace
