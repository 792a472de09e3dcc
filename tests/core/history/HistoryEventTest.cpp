#include "tests/core/history/HistoryInterpretationHarness.h"
#include "tests/support/core/CarEventDump.h"

#include "core/history/BulkEvents.h"
#include "core/records/DeviceRecordParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

namespace {

using namespace history_test;

// The texts of an event record a history's entry does not keep.
const char* const kTextsNotKept[] = {
    "gps.speed",   "gps.ns",        "gps.ew",        "gps.utc",        "added_sql",
    "statbyte",    "analog",        "fuel",
    "mk2header",   "mk2flags",      "msg_type",      "msg_reason",     "cb_kmmeter_str",
    "cb_tmpr_1_str", "cb_tmpr_2_str", "cb_oboroti_str", "termo_ID1",    "termo_ID2",
    "termo_VAL1",  "termo_VAL2",    "protocol",      "cryptedID",      "inType",
    "gsmSRC",      "MK2Info",       "AXValues",      "GPS0",           "GPS1",
    "CHKSUM",      "compSTR",       "allCELLS",      "driverPHONE",    "nearPlace",
    "gsm_info.TIMESTAMP", "gsm_info.NETINFO", "gsm_info.AZIMUTH", "gsm_info.CELLID",
    "gsm_info.OPERATORINFO", "gsm_info.NET_REG_STAT", "gsm_info.RSSI", "gsm_info.BER",
    "last_gps.valid", "last_gps.lat", "last_gps.lon", "last_gps.speed", "last_gps.direction",
    "last_gps.ns", "last_gps.ew", "last_gps.utc", "src",
};

bool Kept(const char* name)
{
    return std::none_of(std::begin(kTextsNotKept), std::end(kTextsNotKept),
                        [name](const char* other) { return std::strcmp(name, other) == 0; });
}

// A parsed full record with every text set, each to a text of its own.
TCarEvent EveryFieldSet()
{
    TCarEvent e;
    TCarEvent previous;
    previous.tip = kNotValidTip;
    ParseRecordByType(1, Profile(), Record(0).Text(), e, true, previous);
    const std::vector<std::pair<const char*, std::function<QString&(TCarEvent&)>>> texts = {
        {"driverREMOTE", [](TCarEvent& x) -> QString& { return x.driverREMOTE; }},
        {"driverDBID", [](TCarEvent& x) -> QString& { return x.driverDBID; }},
        {"driverNAME", [](TCarEvent& x) -> QString& { return x.driverNAME; }},
        {"inCitySTR", [](TCarEvent& x) -> QString& { return x.inCitySTR; }},
        {"d_sensor1_org", [](TCarEvent& x) -> QString& { return x.d_sensor1_org; }},
        {"d_sensor2_org", [](TCarEvent& x) -> QString& { return x.d_sensor2_org; }},
        {"gps.ns", [](TCarEvent& x) -> QString& { return x.gps.ns; }},
        {"gps.ew", [](TCarEvent& x) -> QString& { return x.gps.ew; }},
        {"cb_tank_str", [](TCarEvent& x) -> QString& { return x.cb_tank_str; }},
        {"termo_VAL1", [](TCarEvent& x) -> QString& { return x.termo_VAL1; }},
        {"src", [](TCarEvent& x) -> QString& { return x.rare.Edit().src; }},
        {"nearPlace", [](TCarEvent& x) -> QString& { return x.rare.Edit().nearPlace; }},
    };
    for (const auto& [name, text] : texts)
        text(e) = QStringLiteral("set ") + QString::fromLatin1(name);
    e.r_fuel = 12.5;
    e.cb_fuel_OUT = 3.25;
    e.termometer[3] = -7;
    return e;
}

}  // namespace

// A history's entry keeps every number of the record and the texts its
// readers take; the record made back from it has those and leaves every
// other text empty. A text missed on either way would be lost from the
// report (a driver's name, a sensor counter) without any error.
TEST(HistoryEvent, KeepsEveryNumberAndTheTextsItsReadersTake)
{
    const TCarEvent record = EveryFieldSet();
    const TEventFields before = CarEventFields(record);
    const TEventFields fresh = CarEventFields(TCarEvent{});

    TCarEvent moved = record;
    const THistoryEvent copied(record);
    const THistoryEvent taken(std::move(moved));
    EXPECT_EQ(taken, copied);

    const TEventFields after = CarEventFields(copied.ToCarEvent());
    ASSERT_EQ(after.size(), before.size());
    int keptTexts = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        if (Kept(before[i].name)) {
            EXPECT_EQ(after[i].value, before[i].value);
            keptTexts += before[i].value.isEmpty() ? 0 : 1;
        } else {
            EXPECT_EQ(after[i].value, fresh[i].value);
        }
    }
    // The record had something in each of the fields checked as kept.
    EXPECT_EQ(keptTexts, static_cast<int>(before.size() - std::size(kTextsNotKept)));
}

// The driver, the flow counters and the tank reading an entry carries are
// held in a block that neighbouring entries share while the texts are the
// same. Each entry must still read its own texts: a change to one entry
// leaves its neighbour as it was, and two entries that differ in any one of
// those texts are not equal.
TEST(HistoryEvent, CarriedTextsAreSharedOnlyWhileTheyAreTheSame)
{
    TCarEvent record;
    record.driverREMOTE = QStringLiteral("A1");
    record.driverNAME = QStringLiteral("Иван");
    record.d_sensor1_org = QStringLiteral("0040");
    record.d_sensor2_org = QStringLiteral("0001");
    const THistoryEvent first(record);
    THistoryEvent second(record, &first);
    EXPECT_TRUE(second.carried.SharesBlockWith(first.carried));

    second.carried.SetFlowCounters(QStringLiteral("000000040"), QStringLiteral("000000001"));
    EXPECT_FALSE(second.carried.SharesBlockWith(first.carried));
    EXPECT_EQ(first.d_sensor1_org(), QStringLiteral("0040"));
    EXPECT_EQ(second.d_sensor1_org(), QStringLiteral("000000040"));
    EXPECT_EQ(second.driverNAME(), QStringLiteral("Иван"));
    // Back to the neighbour's counters: one block again.
    second.carried.SetFlowCounters(first.d_sensor1_org(), first.d_sensor2_org(), &first.carried);
    EXPECT_TRUE(second.carried.SharesBlockWith(first.carried));
    // The same with the town the trip calculation sets.
    second.carried.SetTown(QStringLiteral("Варна"), &first.carried);
    EXPECT_FALSE(second.carried.SharesBlockWith(first.carried));
    EXPECT_TRUE(first.inCitySTR().isNull());
    EXPECT_EQ(second.inCitySTR(), QStringLiteral("Варна"));
    THistoryEvent third(record, &second);
    third.carried.SetTown(QStringLiteral("Варна"), &second.carried);
    EXPECT_TRUE(third.carried.SharesBlockWith(second.carried));

    // A null text and an empty one read back as they were set.
    TCarEvent empty = record;
    empty.driverDBID = QLatin1String("");
    const THistoryEvent emptyId(empty, &first);
    EXPECT_FALSE(emptyId.carried.SharesBlockWith(first.carried));
    EXPECT_TRUE(first.driverDBID().isNull());
    EXPECT_FALSE(emptyId.driverDBID().isNull());
    EXPECT_TRUE(THistoryEvent(TCarEvent{}).driverDBID().isNull());

    const std::pair<const char*, std::function<QString&(THistoryCarriedTexts&)>> texts[] = {
        {"driverREMOTE", [](THistoryCarriedTexts& x) -> QString& { return x.driverREMOTE; }},
        {"driverDBID", [](THistoryCarriedTexts& x) -> QString& { return x.driverDBID; }},
        {"driverNAME", [](THistoryCarriedTexts& x) -> QString& { return x.driverNAME; }},
        {"d_sensor1_org", [](THistoryCarriedTexts& x) -> QString& { return x.d_sensor1_org; }},
        {"d_sensor2_org", [](THistoryCarriedTexts& x) -> QString& { return x.d_sensor2_org; }},
        {"cb_tank_str", [](THistoryCarriedTexts& x) -> QString& { return x.cb_tank_str; }},
        {"inCitySTR", [](THistoryCarriedTexts& x) -> QString& { return x.inCitySTR; }},
    };
    const THistoryEvent unshared(record);
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        THistoryEvent changed = first;
        ASSERT_EQ(changed, first);
        text(changed.carried.Edit()) += u'x';
        EXPECT_NE(changed, first);
        EXPECT_NE(changed, unshared);
        // The copy it was made from reads as before.
        EXPECT_EQ(first, unshared);
        EXPECT_EQ(first.ToCarEvent(), record);
    }
}

// The raw readings are held in the entry itself while they are short
// Latin-1 texts, and apart otherwise; either way each reads back exactly as
// it was set, a copy changed later leaves its original as it was, and
// equality compares the texts whatever way they are held.
TEST(HistoryEvent, RawReadingsReadBackAsSetHoweverTheyAreHeld)
{
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"null", QString()},
        {"empty", QStringLiteral("")},
        {"two hex digits", QStringLiteral("3C")},
        {"as long as fits", QStringLiteral("0FA0")},
        {"one longer", QStringLiteral("0FA01")},
        {"beyond Latin-1", QStringLiteral("Ж")},
        {"Latin-1", QStringLiteral("\u00ff")},
    };
    const THistoryReadings::TWhich kinds[] = {THistoryReadings::AxStatus, THistoryReadings::Battery,
                                               THistoryReadings::Accumulator, THistoryReadings::Analog2};
    for (const Case& c : cases) {
        for (const THistoryReadings::TWhich which : kinds) {
            SCOPED_TRACE(std::string(c.name) + " in reading " + std::to_string(which));
            THistoryReadings readings;
            for (const THistoryReadings::TWhich other : kinds)
                readings.Set(other, QStringLiteral("A") + QString::number(other));
            readings.Set(which, c.text);
            EXPECT_EQ(readings.Get(which), c.text);
            EXPECT_EQ(readings.Get(which).isNull(), c.text.isNull());
            for (const THistoryReadings::TWhich other : kinds) {
                if (other != which) {
                    EXPECT_EQ(readings.Get(other), QStringLiteral("A") + QString::number(other));
                }
            }

            THistoryReadings copy = readings;
            EXPECT_EQ(copy, readings);
            copy.Set(which, QStringLiteral("ЖЖЖЖЖ"));
            EXPECT_NE(copy, readings);
            EXPECT_EQ(readings.Get(which), c.text);

            // The same texts set on readings held the other way.
            THistoryReadings apart;
            apart.Set(which == THistoryReadings::AxStatus ? THistoryReadings::Battery
                                                          : THistoryReadings::AxStatus,
                      QStringLiteral("a long reading"));
            for (const THistoryReadings::TWhich other : kinds)
                apart.Set(other, readings.Get(other));
            EXPECT_EQ(apart, readings);
            EXPECT_EQ(readings, apart);
        }
    }
}
