/*
 * Checks the default texts of TMapTexts. Each text is reached through TextProperties(), a table of
 * names with pointers to members, and each menu list through ListProperties(). The tests cover the
 * Bulgarian defaults, the line-by-line alignment of the two menus with their tags, tags as indices
 * into menu_actions_array, and InitTexts putting every text and list back after they were changed.
 */
#include "monitoring/map/uMapLabels.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct TextCase {
    const char* name;
    const char* value;
};
// One line of the two menus: the ordinary object menu's item and tag, then the user object menu's
// item and tag.
struct ListRow {
    int line;
    const char* objMenuItem;
    const char* objMenuItemTag;
    const char* userObjItem;
    const char* userObjItemTag;
};

// Searches the property table by exact name with strcmp and returns the address of that member in
// texts, or null if no name matches.
const QString* TextNamed(const TMapTexts& texts, const char* name)
{
    for (const TMapTexts::TextProperty& p : TMapTexts::TextProperties())
        if (std::strcmp(p.name, name) == 0)
            return &(texts.*p.text);
    return nullptr;
}

// Looking each name up through TextNamed checks both the text and that the property table holds
// that name.
TEST(MapTexts, EveryTextHasItsBulgarianDefaultUnderItsPropertyName)
{
    // The stored defaults, letter for letter.
    const TextCase texts[] = {
        {"label_SetupButton", "Настройка на яркостта"},
        {"label_ZoomButton", "Режим лупа"},
        {"label_DistanceEvents", "Измерване на площ и разстояние"},
        {"label_RemoveEvents", "Премахни събитията от картата"},
        {"label_ZoomInMap", "Увеличи мащаба"},
        {"label_ZoomOutMap", "Намали мащаба"},
        {"label_ZoomBest", "Най-детайлна карта"},
        {"label_ZoomWorst", "Най-груба карта"},
        {"label_Details", "Легенда"},
        {"label_Draw", "Добави обект"},
        {"label_Max", "max"},
        {"label_Min", "min"},
        {"label_Minus", "-"},
        {"label_Plus", "+"},
        {"label_Actual", "1:1"},
        {"label_ObjMenuShowGPS", "Покажи GPS"},
        {"label_ObjMenuHideGPS", "Скрий GPS"},
        {"label_ObjMenuShowCell", "Покажи Клетка"},
        {"label_ObjMenuHideCell", "Скрий Клетка"},
        {"label_map_MAP", "Изглед - Google Maps"},
        {"label_map_SAT", "Изглед - Сателитна снимка"},
        {"label_map_REL", "Изглед - Релеф"},
        {"label_map_OPS", "Изглед - Open Street"},
        {"label_DistanceFirst", "Кликни за добавяне на точка"},
        {"label_Legend_Caption", "Легенда"},
        {"label_MapObjAdd_Caption", "Характеристики на обекта"},
        {"label_MapObjAdd_Title", "Наименование на обекта"},
        {"label_MapObjAdd_Color", "Цвят на обекта"},
        {"label_MapObjAdd_Radius", "Радиус (метри)"},
        {"label_MapObjAdd_Width", "Ширина (метри)"},
        {"label_MapObjAdd_Object", "Обект"},
        {"label_MapObjAdd_Regeon", "Район"},
        {"label_MapObjAdd_Track", "Път"},
        {"label_Map_Dist_DistMode", "Разстояние"},
        {"label_Map_Dist_AreaMode", "Площ"},
        {"label_Map_Dist_LabelMerniEd", "Единици:"},
        {"label_Map_Dist_newDistance", "нов"},
        {"label_Map_Dist_merniEdinici", "метър{#13}{#10}хектар"},
    };
    // A freshly built TMapTexts holds the defaults.
    const TMapTexts mapTexts;
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.name);
        const QString* text = TextNamed(mapTexts, c.name);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, QString::fromUtf8(c.value));
    }
    // Every text property is in the table above, and no name comes twice.
    EXPECT_EQ(TMapTexts::TextProperties().size(), std::size(texts));
}

TEST(MapTexts, TheMenuListsAreAlignedLineByLine)
{
    const ListRow rows[] = {
        {0, "Премахни от картата", "0", "Редакция на обекта", "9"},
        {1, "Защити от премахване", "1", "Премахни от картата", "0"},
        {2, "-", "2", "-", "2"},
        {3, "Увеличи мащаба", "3", "Увеличи мащаба", "3"},
        {4, "Намали мащаба", "4", "Намали мащаба", "4"},
        {5, "Покажи в детайлна карта", "5", "Покажи в детайлна карта", "5"},
        {6, "Покажи в оптимална карта", "6", "Покажи в оптимална карта", "6"},
    };
    const TMapTexts texts;
    ASSERT_EQ(texts.label_ObjMenuItems.size(), qsizetype(std::size(rows)));
    ASSERT_EQ(texts.label_ObjMenuItemTags.size(), qsizetype(std::size(rows)));
    ASSERT_EQ(texts.label_ObjUserObjItems.size(), qsizetype(std::size(rows)));
    ASSERT_EQ(texts.label_ObjUserObjItemsTags.size(), qsizetype(std::size(rows)));
    for (const ListRow& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(texts.label_ObjMenuItems[row.line], QString::fromUtf8(row.objMenuItem));
        EXPECT_EQ(texts.label_ObjMenuItemTags[row.line], QString::fromUtf8(row.objMenuItemTag));
        EXPECT_EQ(texts.label_ObjUserObjItems[row.line], QString::fromUtf8(row.userObjItem));
        EXPECT_EQ(texts.label_ObjUserObjItemsTags[row.line], QString::fromUtf8(row.userObjItemTag));
    }
}

TEST(MapTexts, HandlerNamesAreIndexedByMenuTag)
{
    const TMapTexts texts;
    // The position in this list is the tag number; for example, tag 9 is MenuOnEditEventClick and
    // tag 2, the separator, is "-".
    const QStringList expected{
        QStringLiteral("MenuOnRemoveEventClick"), QStringLiteral("MenuOnProtectClick"), QStringLiteral("-"),
        QStringLiteral("MenuOnZoomInClick"),      QStringLiteral("MenuOnZoomOutClick"), QStringLiteral("MenuOnBestMapClick"),
        QStringLiteral("MenuOnWorstMapClick"),    QStringLiteral("MenuOnShowGPSClick"), QStringLiteral("MenuOnShowCELLClick"),
        QStringLiteral("MenuOnEditEventClick"),
    };
    EXPECT_EQ(texts.menu_actions_array, expected);
    // Every tag of both menus names a handler (the separator's tag names "-").
    for (const QStringList* tags : {&texts.label_ObjMenuItemTags, &texts.label_ObjUserObjItemsTags})
        for (const QString& tag : *tags) {
            // Each tag must read as a whole number.
            bool ok = false;
            const int index = tag.toInt(&ok);
            ASSERT_TRUE(ok) << tag.toStdString();
            // Only the upper bound is checked; no tag in the table above is negative.
            EXPECT_LT(index, texts.menu_actions_array.size());
        }
}

// Every text is overwritten with "x" and every list gets an extra line; InitTexts must restore
// them all to what a fresh TMapTexts holds.
TEST(MapTexts, InitTextsPutsChangedTextsAndListsBack)
{
    TMapTexts texts;
    const TMapTexts defaults;
    for (const TMapTexts::TextProperty& p : TMapTexts::TextProperties())
        texts.*p.text = QStringLiteral("x");
    for (const TMapTexts::ListProperty& p : TMapTexts::ListProperties())
        (texts.*p.list) << QStringLiteral("extra");
    texts.InitTexts();
    for (const TMapTexts::TextProperty& p : TMapTexts::TextProperties())
        EXPECT_EQ(texts.*p.text, defaults.*p.text) << p.name;
    for (const TMapTexts::ListProperty& p : TMapTexts::ListProperties())
        EXPECT_EQ(texts.*p.list, defaults.*p.list) << p.name;
    // Exactly five lists are reset, so a list added without a table entry would fail here.
    EXPECT_EQ(TMapTexts::ListProperties().size(), 5u);
}

}  // namespace
