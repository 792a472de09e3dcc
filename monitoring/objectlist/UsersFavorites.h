#pragma once
// The favourites groups of the object list: groups of object ids the user
// keeps beside the categories, stored in section "usersform" of the main
// settings file and packed into one favourites text.
//
// Favourites text: the number of groups, then for each group "|", its title,
// ";" and its ids, each id followed by ",": "2|Trucks;15,22,|Vans;".
// Settings: "fav_<i>" the title of group i, "favorites_<i>" its ids text and
// "favorites" the ids text of group 0 (i from 0).

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QAction;

inline const QString kUsersFormSection = QStringLiteral("usersform");
inline const QString kFavoritesTitleKey = QStringLiteral("fav_");
inline const QString kFavoritesIdsKey = QStringLiteral("favorites_");
inline const QString kFavoritesFirstIdsKey = QStringLiteral("favorites");
// The name the favourites text is handed to the administrator options under.
inline const QString kFavoritesOption = QStringLiteral("favorites");

// One favourites group; its tree node's id is -(index + 1), as is its menu
// item's tag.
struct TFavoritesRec {
    QStringList List;  // object ids as decimal texts, one per entry
    QString Title;
    QAction* Menu = nullptr;  // the group's item of the object menu; null until made
};

// The node id of group `index`, and the group of a node id (-1 for an id
// that is no favourites group).
int FavoritesNodeId(int index);
int FavoritesIndexOfNodeId(int nodeId);

// Reads a favourites text: the part before the first "|" is the number of
// groups (1 when empty, no number or negative; 0 gives no group); each next
// part up to "|" splits at its first ";" into title and ids; an empty title
// becomes "Фаворити-<i>"; the ids text's "," end entries, so a trailing ","
// adds none. Missing parts give empty groups. The count is capped at
// kMaxFavoritesGroups.
constexpr int kMaxFavoritesGroups = 1000;
std::vector<TFavoritesRec> ParseFavoritesText(const QString& text);

// The ids text of a group: each id followed by ",".
QString FavoritesIdsText(const QStringList& ids);
// The favourites text of the groups.
QString FavoritesText(const std::vector<TFavoritesRec>& groups);

// The favourites text made from the settings the groups are saved to:
// `read(key)` gives a key's value, or nothing when the key is missing. The
// count is the number of consecutive "fav_<i>" keys from 0 (at least 1);
// "|" and ";" in stored titles and "|" in stored ids are dropped, as they
// would split the text.
QString FavoritesTextFromSettings(const std::function<std::optional<QString>(const QString& key)>& read);
// Writes the groups' keys through `write(key, value)`; false when a write failed.
bool WriteFavoritesSettings(const std::vector<TFavoritesRec>& groups,
                            const std::function<bool(const QString& key, const QString& value)>& write);

// Whether `selCats` is one favourites group (a negative number n) and
// `userID` is an entry of group -n - 1.
bool favoritesCheck(const std::vector<TFavoritesRec>& groups, const QString& selCats, const QString& userID);

// The ids of the group `selCats` names alone; null when it names none.
const QStringList* SelectedFavorites(const std::vector<TFavoritesRec>& groups, const QString& selCats);

// Adds the id to the group when it is not there, else removes it.
void ToggleFavorite(TFavoritesRec& group, int id);

// A new group title as typed, without "|" and ";" (they would split the
// favourites text); empty means no change.
QString FavoritesTitleFromInput(const QString& typed);
