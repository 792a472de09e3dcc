/*
 * Tests the text helpers of the trip report. They cover the shown place name taken from a
 * "route|object" setting, the report titles read from events around the pass bounds, the no-trip
 * message and a date interval text. Tests that write month names switch to a Bulgarian locale with
 * ScopedLocale and stop if it cannot be taken, because the month names come from the locale.
 */
#include "app/report/TripReportTexts.h"

#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScopedLocale.h"

#include <gtest/gtest.h>

namespace {

// A trip whose date event (y2 - 2) lies on the day before the arrival event
// (y2 - 1), and whose events before and after the bounds have other times,
// so each title part shows which event it was read from.
TBulkEventsStructure OvernightTrip()
{
    // Events 0, 2 and 5 carry times no title part should show, so a title that reads a wrong index
    // fails visibly.
    const TDateTime times[] = {
        EncodeDateTime(2024, 5, 13, 7, 0, 0, 0),    // 0
        EncodeDateTime(2024, 5, 13, 8, 5, 0, 0),    // 1: y1 - 1, departure
        EncodeDateTime(2024, 5, 13, 15, 30, 0, 0),  // 2
        EncodeDateTime(2024, 5, 13, 23, 58, 0, 0),  // 3: y2 - 2, the date
        EncodeDateTime(2024, 5, 14, 0, 5, 0, 0),    // 4: y2 - 1, arrival
        EncodeDateTime(2024, 5, 14, 1, 0, 0, 0),    // 5
    };
    TBulkEventsStructure bulk;
    for (TDateTime t : times) {
        TBulkSubStructure e;
        e.CarEvents.addedDT = t;
        bulk.bss.push_back(e);
    }
    return bulk;
}
// With these bounds the title reads departure from event 1, the date from event 3 and arrival from
// event 4.
constexpr int kOvernightY1 = 2;
constexpr int kOvernightY2 = 5;

TUserInfo Refrigerator()
{
    // The title joins model and registration with a comma and no blank.
    TUserInfo ui;
    ui.model = QStringLiteral("Рефрижератор 1");
    ui.reg_number = QStringLiteral("СА1234ВС");
    return ui;
}

TAdminOptions ReportPlaces(const char* departure, const char* arrival)
{
    TAdminOptions admin;
    admin.adminOBJ1 = QString::fromUtf8(departure);
    admin.adminOBJ2 = QString::fromUtf8(arrival);
    return admin;
}

}  // namespace

TEST(TripReportTexts, ShownPlaceNameIsTheTextAfterTheFirstBar)
{
    struct Case {
        const char* name;
        const char* place;
        const char* shown;
    } cases[] = {
        {"route and object", "База|Склад", "Склад"},
        {"blanks kept", "База | Склад ", " Склад "},
        {"later bars belong to the name", "База|Склад|2", "Склад|2"},
        {"no bar", "Склад", ""},
        {"bar at the end", "База|", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceDisplayName(QString::fromUtf8(c.place)), QString::fromUtf8(c.shown));
    }
}

TEST(TripReportTexts, TitlesReadTheDateAndTimesFromTheirEvents)
{
    struct Case {
        const char* name;
        const char* departure;
        const char* arrival;
        const char* title;
    } cases[] = {
        {"both places with routes", "База|Склад", "База|Магазин",
         "за температурния режим на Рефрижератор 1,СА1234ВС за 13 май 2024\r"
         "Час на тръгване от \"Склад\" - 08:05 на 13.05\r"
         "Час на пристигане в \"Магазин\" - 00:05 на 14.05"},
        {"departure without a bar", "Склад", "База|Магазин",
         "за температурния режим на Рефрижератор 1,СА1234ВС за 13 май 2024\r"
         "Час на тръгване от \"\" - 08:05 на 13.05\r"
         "Час на пристигане в \"Магазин\" - 00:05 на 14.05"},
    };
    // The month as the user's locale writes it.
    const ScopedLocale locale("bg_BG.UTF-8");
    // Without the locale the month would be written in another language, so the test stops instead
    // of comparing.
    ASSERT_TRUE(locale.Took());
    const TBulkEventsStructure bulk = OvernightTrip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TTripTitles> titles =
            TripTitlesForPass(Refrigerator(), bulk, kOvernightY1, kOvernightY2, ReportPlaces(c.departure, c.arrival));
        ASSERT_TRUE(titles.has_value());
        EXPECT_EQ(titles->bigTitle, QStringLiteral("Справка"));
        EXPECT_EQ(titles->title, QString::fromUtf8(c.title));
    }
}

TEST(TripReportTexts, TitlesNeedEveryEventTheyReadFrom)
{
    struct Case {
        const char* name;
        int y1;
        int y2;
    } cases[] = {
        {"first event number 0", 0, kOvernightY2},
        {"arrival past the history", kOvernightY1, 7},
        {"date event before the history", kOvernightY1, 1},
    };
    const TBulkEventsStructure bulk = OvernightTrip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(TripTitlesForPass(Refrigerator(), bulk, c.y1, c.y2,
                                       ReportPlaces("База|Склад", "База|Магазин"))
                         .has_value());
    }
    // Bounds 1 and 6 read events 0, 4 and 5, which all exist; empty place settings still give
    // titles.
    EXPECT_TRUE(TripTitlesForPass(Refrigerator(), bulk, 1, 6, ReportPlaces("", "")).has_value());
}

TEST(TripReportTexts, NoTripMessageNamesBothPlaces)
{
    struct Case {
        const char* name;
        const char* departure;
        const char* arrival;
        const char* message;
    } cases[] = {
        {"both places with routes", "База|Склад", "База|Магазин",
         "Избраният автомобил не се е движил по маршрута \"Склад\" ... \"Магазин\" за последните 3 "
         "дни."},
        {"departure without a bar", "Склад", "База|Магазин",
         "Избраният автомобил не се е движил по маршрута \"\" ... \"Магазин\" за последните 3 "
         "дни."},
        {"no places", "", "",
         "Избраният автомобил не се е движил по маршрута \"\" ... \"\" за последните 3 дни."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoTripMessage(ReportPlaces(c.departure, c.arrival)), QString::fromUtf8(c.message));
    }
}

TEST(TripReportTexts, IntervalTextShortensTheEndOnOneDay)
{
    struct Case {
        const char* name;
        TDateTime dt1;
        TDateTime dt2;
        const char* text;
    } cases[] = {
        {"same day", EncodeDateTime(2024, 5, 13, 8, 5, 0, 0),
         EncodeDateTime(2024, 5, 13, 10, 20, 0, 0), "10:20 до 08:05 на 13 май 2024 г."},
        {"next day", EncodeDateTime(2024, 5, 12, 23, 50, 0, 0),
         EncodeDateTime(2024, 5, 13, 0, 10, 0, 0),
         "00:10 на 13 май 2024 г. до 23:50 на 12 май 2024 г."},
        {"end at midnight", EncodeDateTime(2024, 5, 13, 8, 5, 0, 0),
         EncodeDateTime(2024, 5, 14, 0, 0, 0, 0),
         "00:00 на 14 май 2024 г. до 08:05 на 13 май 2024 г."},
        {"same time", EncodeDateTime(2015, 7, 2, 9, 7, 30, 0),
         EncodeDateTime(2015, 7, 2, 9, 7, 30, 0), "09:07 до 09:07 на 2 юли 2015 г."},
    };
    const ScopedLocale locale("bg_BG.UTF-8");
    ASSERT_TRUE(locale.Took());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateTimeToStrIntervalMY(c.dt1, c.dt2), QString::fromUtf8(c.text));
    }
}
