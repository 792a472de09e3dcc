/*
 * Converts favourites groups between three forms: the packed favourites text, the "usersform"
 * settings keys and the in-memory TFavoritesRec list. ParseFavoritesText reads the text and
 * FavoritesText writes it. FavoritesTextFromSettings rebuilds a text from stored keys, so settings
 * go through the same parser. WriteFavoritesSettings stores the groups back. SelectedFavorites and
 * favoritesCheck turn a selection string that names one group into that group's id list, using the
 * negative node ids from FavoritesNodeId.
 */
#include "monitoring/objectlist/UsersFavorites.h"

#include "core/texts/uLabels.h"
#include "platform/Numbers.h"

namespace {

// Titles lose both "|" and ";". Ids lose only "|": a ";" in the ids comes after the part's first
// ";", so it stays inside the ids text.
QString WithoutSeparators(QString text, bool titleToo)
{
    text.remove(u'|');
    if (titleToo)
        text.remove(u';');
    return text;
}

}  // namespace

int FavoritesNodeId(int index)
{
    // Index 0 gives -1 and index 2 gives -3, so a group's id is never 0, the main group's id.
    return -(index + 1);
}

int FavoritesIndexOfNodeId(int nodeId)
{
    // This is the inverse of FavoritesNodeId: -3 gives 2, and 0 or any positive id gives -1.
    return nodeId < 0 ? -nodeId - 1 : -1;
}

std::vector<TFavoritesRec> ParseFavoritesText(const QString& text)
{
    QString rest = text;
    // Each call takes the text up to the next "|". Once no "|" is left, `rest` becomes empty, so
    // later calls return empty parts and missing groups come out empty.
    auto nextPart = [&rest]() {
        const qsizetype bar = rest.indexOf(u'|');
        QString part = bar < 0 ? rest : rest.left(bar);
        rest = bar < 0 ? QString() : rest.mid(bar + 1);
        return part;
    };
    // A count that is no number (or below 0) gives one group; 0 gives none.
    int count = 1;
    if (!TryStrToInt(nextPart(), count) || count < 0)
        count = 1;
    count = std::min(count, kMaxFavoritesGroups);

    std::vector<TFavoritesRec> groups(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString part = nextPart();
        const qsizetype semicolon = part.indexOf(u';');
        TFavoritesRec& group = groups[static_cast<size_t>(i)];
        group.Title = semicolon < 0 ? part : part.left(semicolon);
        const QString ids = semicolon < 0 ? QString() : part.mid(semicolon + 1);
        if (group.Title.isEmpty())
            group.Title = ApplicationTexts().label_uDataUnit_FavoritesGroup() + u'-' + QString::number(i);
        if (!ids.isEmpty()) {
            // A trailing "," leaves an empty last entry, which is removed: "15,22," gives "15" and
            // "22". An empty middle entry, as in "15,,22", is kept.
            group.List = ids.split(u',');
            if (ids.endsWith(u','))
                group.List.removeLast();
        }
    }
    return groups;
}

QString FavoritesIdsText(const QStringList& ids)
{
    QString text;
    for (const QString& id : ids)
        text += id + u',';
    return text;
}

QString FavoritesText(const std::vector<TFavoritesRec>& groups)
{
    // An empty vector writes "0", which parses back to no groups.
    QString text = QString::number(groups.size());
    for (const TFavoritesRec& group : groups)
        text += u'|' + group.Title + u';' + FavoritesIdsText(group.List);
    return text;
}

QString FavoritesTextFromSettings(const std::function<std::optional<QString>(const QString& key)>& read)
{
    std::vector<QString> titles;
    while (static_cast<int>(titles.size()) < kMaxFavoritesGroups) {
        const std::optional<QString> title = read(kFavoritesTitleKey + QString::number(titles.size()));
        if (!title)
            break;
        titles.push_back(*title);
    }
    // With no "fav_0" key there is still one group: its empty title gets the default name when
    // parsed, and its ids are read from "favorites_0".
    const size_t count = std::max<size_t>(titles.size(), 1);
    QString text = QString::number(count);
    for (size_t i = 0; i < count; ++i) {
        const QString title = i < titles.size() ? titles[i] : QString();
        const QString ids = read(kFavoritesIdsKey + QString::number(i)).value_or(QString());
        text += u'|' + WithoutSeparators(title, true) + u';' + WithoutSeparators(ids, false);
    }
    return text;
}

bool WriteFavoritesSettings(const std::vector<TFavoritesRec>& groups,
                            const std::function<bool(const QString& key, const QString& value)>& write)
{
    bool written = true;
    for (size_t i = 0; i < groups.size(); ++i) {
        const QString ids = FavoritesIdsText(groups[i].List);
        // The call comes before `&& written`, so each key is still written after an earlier write
        // failed.
        written = write(kFavoritesTitleKey + QString::number(i), groups[i].Title) && written;
        written = write(kFavoritesIdsKey + QString::number(i), ids) && written;
        if (i == 0)
            written = write(kFavoritesFirstIdsKey, ids) && written;
    }
    return written;
}

const QStringList* SelectedFavorites(const std::vector<TFavoritesRec>& groups, const QString& selCats)
{
    int n = 0;
    // Only a whole negative number names a group. "3", "-1,5" and text give null.
    if (!TryStrToInt(selCats, n) || n >= 0)
        return nullptr;
    const int index = FavoritesIndexOfNodeId(n);
    if (index < 0 || index >= static_cast<int>(groups.size()))
        return nullptr;
    return &groups[static_cast<size_t>(index)].List;
}

bool favoritesCheck(const std::vector<TFavoritesRec>& groups, const QString& selCats, const QString& userID)
{
    const QStringList* ids = SelectedFavorites(groups, selCats);
    return ids != nullptr && ids->contains(userID);
}

void ToggleFavorite(TFavoritesRec& group, int id)
{
    const QString text = QString::number(id);
    // removeAll also drops duplicate entries of the id.
    if (group.List.contains(text))
        group.List.removeAll(text);
    else
        group.List.append(text);
}

QString FavoritesTitleFromInput(const QString& typed)
{
    return WithoutSeparators(typed, true);
}
