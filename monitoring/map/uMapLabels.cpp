/*
 * Fills a TMapTexts with its default texts and exposes every text and list field through two
 * static name tables. The constructor calls InitTexts, so a new instance is complete. A reader of
 * a language file can then look a key up in TextProperties or ListProperties and write through the
 * member pointer into any instance. The menu caption lists, their tag lists and menu_actions_array
 * are kept apart but meet by position and by tag: the nth caption gets the nth tag, and a tag is
 * an index into menu_actions_array.
 */
#include "monitoring/map/uMapLabels.h"

TMapTexts::TMapTexts()
{
    // Defaults come only from InitTexts; the constructor holds no values of its own.
    InitTexts();
}

void TMapTexts::InitTexts()
{
    // Plain assignments, so a second call puts every default back over texts that were loaded by
    // name.
    label_SetupButton = QStringLiteral("Настройка на яркостта");
    label_ZoomButton = QStringLiteral("Режим лупа");
    label_DistanceEvents = QStringLiteral("Измерване на площ и разстояние");
    label_RemoveEvents = QStringLiteral("Премахни събитията от картата");
    label_ZoomInMap = QStringLiteral("Увеличи мащаба");
    label_ZoomOutMap = QStringLiteral("Намали мащаба");
    label_ZoomBest = QStringLiteral("Най-детайлна карта");
    label_ZoomWorst = QStringLiteral("Най-груба карта");
    label_Details = QStringLiteral("Легенда");
    label_Draw = QStringLiteral("Добави обект");
    label_Max = QStringLiteral("max");
    label_Min = QStringLiteral("min");
    label_Minus = QStringLiteral("-");
    label_Plus = QStringLiteral("+");
    label_Actual = QStringLiteral("1:1");
    label_ObjMenuShowGPS = QStringLiteral("Покажи GPS");
    label_ObjMenuHideGPS = QStringLiteral("Скрий GPS");
    label_ObjMenuShowCell = QStringLiteral("Покажи Клетка");
    label_ObjMenuHideCell = QStringLiteral("Скрий Клетка");
    label_map_MAP = QStringLiteral("Изглед - Google Maps");
    label_map_SAT = QStringLiteral("Изглед - Сателитна снимка");
    label_map_REL = QStringLiteral("Изглед - Релеф");
    label_map_OPS = QStringLiteral("Изглед - Open Street");
    label_DistanceFirst = QStringLiteral("Кликни за добавяне на точка");
    label_Legend_Caption = QStringLiteral("Легенда");
    label_MapObjAdd_Caption = QStringLiteral("Характеристики на обекта");
    label_MapObjAdd_Title = QStringLiteral("Наименование на обекта");
    label_MapObjAdd_Color = QStringLiteral("Цвят на обекта");
    label_MapObjAdd_Radius = QStringLiteral("Радиус (метри)");
    label_MapObjAdd_Width = QStringLiteral("Ширина (метри)");
    label_MapObjAdd_Object = QStringLiteral("Обект");
    label_MapObjAdd_Regeon = QStringLiteral("Район");
    label_MapObjAdd_Track = QStringLiteral("Път");
    label_Map_Dist_DistMode = QStringLiteral("Разстояние");
    label_Map_Dist_AreaMode = QStringLiteral("Площ");
    label_Map_Dist_LabelMerniEd = QStringLiteral("Единици:");
    label_Map_Dist_newDistance = QStringLiteral("нов");
    // A replacement value needs the same markers between its lines to keep them on separate lines
    // in the panel.
    label_Map_Dist_merniEdinici = QStringLiteral("метър{#13}{#10}хектар");
    // Seven captions that match the seven tags below position by position. The "-" entry is the
    // separator, and its tag 2 indexes the "-" entry of menu_actions_array.
    label_ObjMenuItems = QStringList{
        QStringLiteral("Премахни от картата"),
        QStringLiteral("Защити от премахване"),
        QStringLiteral("-"),
        QStringLiteral("Увеличи мащаба"),
        QStringLiteral("Намали мащаба"),
        QStringLiteral("Покажи в детайлна карта"),
        QStringLiteral("Покажи в оптимална карта"),
    };
    // Tags are menu_actions_array indexes written as text: tag "0" leads to
    // "MenuOnRemoveEventClick" and tag "6" to "MenuOnWorstMapClick". A caption added above needs a
    // tag here at the same position.
    label_ObjMenuItemTags = QStringList{
        QStringLiteral("0"),
        QStringLiteral("1"),
        QStringLiteral("2"),
        QStringLiteral("3"),
        QStringLiteral("4"),
        QStringLiteral("5"),
        QStringLiteral("6"),
    };
    label_ObjUserObjItems = QStringList{
        QStringLiteral("Редакция на обекта"),
        QStringLiteral("Премахни от картата"),
        QStringLiteral("-"),
        QStringLiteral("Увеличи мащаба"),
        QStringLiteral("Намали мащаба"),
        QStringLiteral("Покажи в детайлна карта"),
        QStringLiteral("Покажи в оптимална карта"),
    };
    // The first caption carries tag "9", which indexes the tenth entry, "MenuOnEditEventClick".
    // The second carries "0", the remove handler, so the protect handler at index 1 is not
    // reachable from this menu.
    label_ObjUserObjItemsTags = QStringList{
        QStringLiteral("9"),
        QStringLiteral("0"),
        QStringLiteral("2"),
        QStringLiteral("3"),
        QStringLiteral("4"),
        QStringLiteral("5"),
        QStringLiteral("6"),
    };
    // Indexes 7 and 8 appear in neither tag list above, and index 2 holds "-" to line up with the
    // separator's tag. Reordering this list changes which handler every tag reaches, in both
    // menus.
    menu_actions_array = QStringList{
        QStringLiteral("MenuOnRemoveEventClick"),
        QStringLiteral("MenuOnProtectClick"),
        QStringLiteral("-"),
        QStringLiteral("MenuOnZoomInClick"),
        QStringLiteral("MenuOnZoomOutClick"),
        QStringLiteral("MenuOnBestMapClick"),
        QStringLiteral("MenuOnWorstMapClick"),
        QStringLiteral("MenuOnShowGPSClick"),
        QStringLiteral("MenuOnShowCELLClick"),
        QStringLiteral("MenuOnEditEventClick"),
    };
}

const std::vector<TMapTexts::TextProperty>& TMapTexts::TextProperties()
{
    // A function-local static, built once on the first call and shared afterward. Each entry pairs
    // a key with a pointer to member, so one table serves every instance; the keys match the field
    // names character for character.
    static const std::vector<TextProperty> properties{
        {"label_SetupButton", &TMapTexts::label_SetupButton},
        {"label_ZoomButton", &TMapTexts::label_ZoomButton},
        {"label_DistanceEvents", &TMapTexts::label_DistanceEvents},
        {"label_RemoveEvents", &TMapTexts::label_RemoveEvents},
        {"label_ZoomInMap", &TMapTexts::label_ZoomInMap},
        {"label_ZoomOutMap", &TMapTexts::label_ZoomOutMap},
        {"label_ZoomBest", &TMapTexts::label_ZoomBest},
        {"label_ZoomWorst", &TMapTexts::label_ZoomWorst},
        {"label_Details", &TMapTexts::label_Details},
        {"label_Draw", &TMapTexts::label_Draw},
        {"label_Max", &TMapTexts::label_Max},
        {"label_Min", &TMapTexts::label_Min},
        {"label_Minus", &TMapTexts::label_Minus},
        {"label_Plus", &TMapTexts::label_Plus},
        {"label_Actual", &TMapTexts::label_Actual},
        {"label_ObjMenuShowGPS", &TMapTexts::label_ObjMenuShowGPS},
        {"label_ObjMenuHideGPS", &TMapTexts::label_ObjMenuHideGPS},
        {"label_ObjMenuShowCell", &TMapTexts::label_ObjMenuShowCell},
        {"label_ObjMenuHideCell", &TMapTexts::label_ObjMenuHideCell},
        {"label_map_MAP", &TMapTexts::label_map_MAP},
        {"label_map_SAT", &TMapTexts::label_map_SAT},
        {"label_map_REL", &TMapTexts::label_map_REL},
        {"label_map_OPS", &TMapTexts::label_map_OPS},
        {"label_DistanceFirst", &TMapTexts::label_DistanceFirst},
        {"label_Legend_Caption", &TMapTexts::label_Legend_Caption},
        {"label_MapObjAdd_Caption", &TMapTexts::label_MapObjAdd_Caption},
        {"label_MapObjAdd_Title", &TMapTexts::label_MapObjAdd_Title},
        {"label_MapObjAdd_Color", &TMapTexts::label_MapObjAdd_Color},
        {"label_MapObjAdd_Radius", &TMapTexts::label_MapObjAdd_Radius},
        {"label_MapObjAdd_Width", &TMapTexts::label_MapObjAdd_Width},
        {"label_MapObjAdd_Object", &TMapTexts::label_MapObjAdd_Object},
        {"label_MapObjAdd_Regeon", &TMapTexts::label_MapObjAdd_Regeon},
        {"label_MapObjAdd_Track", &TMapTexts::label_MapObjAdd_Track},
        {"label_Map_Dist_DistMode", &TMapTexts::label_Map_Dist_DistMode},
        {"label_Map_Dist_AreaMode", &TMapTexts::label_Map_Dist_AreaMode},
        {"label_Map_Dist_LabelMerniEd", &TMapTexts::label_Map_Dist_LabelMerniEd},
        {"label_Map_Dist_newDistance", &TMapTexts::label_Map_Dist_newDistance},
        {"label_Map_Dist_merniEdinici", &TMapTexts::label_Map_Dist_merniEdinici},
    };
    return properties;
}

const std::vector<TMapTexts::ListProperty>& TMapTexts::ListProperties()
{
    // The lists sit in their own table because their member pointers have the QStringList type, so
    // a reader must look a key up in both tables to cover every field.
    static const std::vector<ListProperty> properties{
        {"label_ObjMenuItems", &TMapTexts::label_ObjMenuItems},
        {"label_ObjMenuItemTags", &TMapTexts::label_ObjMenuItemTags},
        {"label_ObjUserObjItems", &TMapTexts::label_ObjUserObjItems},
        {"label_ObjUserObjItemsTags", &TMapTexts::label_ObjUserObjItemsTags},
        {"menu_actions_array", &TMapTexts::menu_actions_array},
    };
    return properties;
}
