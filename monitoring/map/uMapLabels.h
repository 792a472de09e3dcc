#pragma once
// The user-visible texts of the map view: button hints, zoom captions, the
// object menus with their tags and handler names, map-style captions, the
// property-dialog labels and the measuring-panel texts. Each text keeps its
// property name, the key a language file would address it by.

#include <QString>
#include <QStringList>

#include <vector>

class TMapTexts {
public:
    TMapTexts();
    // Sets every text and list to its Bulgarian default.
    void InitTexts();

    QString label_SetupButton;
    QString label_ZoomButton;
    QString label_DistanceEvents;
    QString label_RemoveEvents;
    QString label_ZoomInMap;
    QString label_ZoomOutMap;
    QString label_ZoomBest;
    QString label_ZoomWorst;
    QString label_Details;
    QString label_Draw;
    QString label_Max;
    QString label_Min;
    QString label_Minus;
    QString label_Plus;
    QString label_Actual;
    QString label_ObjMenuShowGPS;
    QString label_ObjMenuHideGPS;
    QString label_ObjMenuShowCell;
    QString label_ObjMenuHideCell;
    QString label_map_MAP;
    QString label_map_SAT;
    QString label_map_REL;
    QString label_map_OPS;
    QString label_DistanceFirst;
    QString label_Legend_Caption;
    QString label_MapObjAdd_Caption;
    QString label_MapObjAdd_Title;
    QString label_MapObjAdd_Color;
    QString label_MapObjAdd_Radius;
    QString label_MapObjAdd_Width;
    // The object menu: captions ("-" is a separator line) and, line by line,
    // their tags as texts.
    QStringList label_ObjMenuItems;
    QStringList label_ObjMenuItemTags;
    // The menu of user-drawn objects, likewise.
    QStringList label_ObjUserObjItems;
    QStringList label_ObjUserObjItemsTags;
    // Handler names indexed by menu tag: a menu read from text binds each item
    // to the object's handler of this name.
    QStringList menu_actions_array;
    QString label_MapObjAdd_Object;
    QString label_MapObjAdd_Regeon;
    QString label_MapObjAdd_Track;
    QString label_Map_Dist_DistMode;
    QString label_Map_Dist_AreaMode;
    QString label_Map_Dist_LabelMerniEd;
    QString label_Map_Dist_newDistance;
    // Lines separated by the markers "{#13}{#10}", which the measuring panel
    // turns into a line break.
    QString label_Map_Dist_merniEdinici;

    // The texts and lists by property name, in property order.
    struct TextProperty {
        const char* name;
        QString TMapTexts::*text;
    };
    struct ListProperty {
        const char* name;
        QStringList TMapTexts::*list;
    };
    static const std::vector<TextProperty>& TextProperties();
    static const std::vector<ListProperty>& ListProperties();
};
