/*
 * Checks how a series choice is stored in a settings file for each login. SeriesChoicesFileVariant
 * maps a login name to a lower-case suffix starting with "pa.". StoreSeriesChoice writes one key
 * per chart and series under the object's section of the file named Process.SettingsStem plus that
 * suffix plus ".ini". The fixture points Process at a fresh data folder inside a scratch folder,
 * so the tests can list exactly which files appear.
 */
#include "app/report/SeriesChoices.h"

#include "app/settings/uSettings.h"
#include "platform/IniFile.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The settings files of a scratch data folder.
class SeriesChoicesTest : public testing::Test {
protected:
    // Members are built before this body runs, so the scratch folder exists when the data folder
    // is made inside it. The trailing slash makes the stem the folder followed by a file-name
    // prefix.
    SeriesChoicesTest()
    {
        QDir(scratch_.Path()).mkpath(QStringLiteral("data"));
        Process.DataFolder = scratch_.PathOf(QStringLiteral("data")) + u'/';
        Process.SettingsStem = Process.DataFolder + QStringLiteral("halvetorn");
    }

    QStringList DataFiles() const
    {
        return QDir(Process.DataFolder).entryList(QDir::Files | QDir::Hidden);
    }
    // This lists the scratch folder itself, one level above the data folder, so a file written
    // outside the data folder shows up.
    QStringList ScratchEntries() const
    {
        return QDir(scratch_.Path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    ScopedProcessState state_;
    ScratchFolder scratch_;
};

}  // namespace

TEST(SeriesChoicesFile, LoginNameBecomesASafeLowerCaseFileName)
{
    // Letters are lower-cased. A pair of dots and each slash, back slash, control or reserved
    // character become one underscore each, while a single dot stays: "x...y" gives x_.y, and
    // "../../etc/x" gives four underscores before etc_x.
    struct Case {
        const char* name;
        const char* login;
        const char* variant;
    } cases[] = {
        {"plain", "Demo", "pa.demo"},
        {"Cyrillic", "ДЕМО Иванов", "pa.демо иванов"},
        {"single dots stay", "Ivan.Petrov", "pa.ivan.petrov"},
        {"parent folders", "../../etc/x", "pa.____etc_x"},
        {"back slash", "Иван\\Петров", "pa.иван_петров"},
        {"dots in a row", "x...y", "pa.x_.y"},
        {"control characters", "a\tb\nc\x7f", "pa.a_b_c_"},
        {"characters a file name cannot hold", "<>:\"|?*", "pa._______"},
        {"empty", "", "pa."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeriesChoicesFileVariant(QString::fromUtf8(c.login)),
                  QString::fromUtf8(c.variant));
    }
    // A character outside the basic plane is a surrogate pair and survives whole. A lone high
    // surrogate is replaced like any other unusable character.
    const QString pair = QString::fromUtf8("a\xF0\x9F\x8C\xA1");  // a thermometer sign
    EXPECT_EQ(SeriesChoicesFileVariant(pair), QStringLiteral("pa.") + pair);
    const QString broken = QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b");
    EXPECT_EQ(SeriesChoicesFileVariant(broken), QStringLiteral("pa.a_b"));
}

TEST_F(SeriesChoicesTest, ChoiceIsStoredUnderTheObjectInTheUsersFile)
{
    QString error;
    ASSERT_TRUE(StoreSeriesChoice(QStringLiteral("Demo"), QStringLiteral("U1"),
                                  QStringLiteral("TempSensorsChart"), QStringLiteral("tsch1"),
                                  false, &error))
        << error.toStdString();
    ASSERT_TRUE(StoreSeriesChoice(QStringLiteral("Demo"), QStringLiteral("U1"),
                                  QStringLiteral("TempSensorsChart"), QStringLiteral("tsch_avg"),
                                  true, &error))
        << error.toStdString();
    // Demo and DEMO map to the same pa.demo file, so all three choices land in one file. Sections
    // are grouped by object with a blank line between them, and the flag is written as 0 or 1
    // under PDH.chart.series.
    ASSERT_TRUE(StoreSeriesChoice(QStringLiteral("DEMO"), QStringLiteral("U2"),
                                  QStringLiteral("TempSensorsChart"), QStringLiteral("tsch1"), true,
                                  &error))
        << error.toStdString();

    EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("halvetorn.pa.demo.ini")});
    const QByteArray text =
        ScratchFolder::Contents(Process.SettingsStem + QStringLiteral(".pa.demo.ini")).value();
    EXPECT_EQ(text, QByteArray("[U1]\n"
                               "PDH.TempSensorsChart.tsch1=0\n"
                               "PDH.TempSensorsChart.tsch_avg=1\n"
                               "\n"
                               "[U2]\n"
                               "PDH.TempSensorsChart.tsch1=1\n"));

    // A second choice of the same series replaces the first.
    ASSERT_TRUE(StoreSeriesChoice(QStringLiteral("demo"), QStringLiteral("U1"),
                                  QStringLiteral("TempSensorsChart"), QStringLiteral("tsch1"), true,
                                  &error));
    // Reading back through IniFile checks the stored value rather than the file's layout.
    EXPECT_EQ(IniFile(Process.SettingsStem + QStringLiteral(".pa.demo.ini"))
                  .ReadString(QStringLiteral("U1"), QStringLiteral("PDH.TempSensorsChart.tsch1"),
                              QString()),
              QStringLiteral("1"));
}

TEST_F(SeriesChoicesTest, LoginNameNeverLeadsOutOfTheDataFolder)
{
    QString error;
    ASSERT_TRUE(StoreSeriesChoice(QStringLiteral("../../x"), QStringLiteral("U1"),
                                  QStringLiteral("TempSensorsChart"), QStringLiteral("tsch1"), true,
                                  &error))
        << error.toStdString();
    // Only the sanitised file appears in the data folder, and the scratch folder holds nothing
    // besides data.
    EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("halvetorn.pa.____x.ini")});
    EXPECT_EQ(ScratchEntries(), QStringList{QStringLiteral("data")});
}

TEST_F(SeriesChoicesTest, FailedWriteNamesTheFile)
{
    // The stem now points into a folder that does not exist. The store must fail, name the full
    // file path in the error and leave the folder uncreated.
    Process.SettingsStem = scratch_.PathOf(QStringLiteral("missing/halvetorn"));
    QString error;
    EXPECT_FALSE(StoreSeriesChoice(QStringLiteral("Demo"), QStringLiteral("U1"),
                                   QStringLiteral("TempSensorsChart"), QStringLiteral("tsch1"),
                                   true, &error));
    EXPECT_TRUE(error.contains(scratch_.PathOf(QStringLiteral("missing/halvetorn.pa.demo.ini"))))
        << error.toStdString();
    EXPECT_FALSE(QDir(scratch_.PathOf(QStringLiteral("missing"))).exists());
}
