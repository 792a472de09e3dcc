// The favourites text on arbitrary input: never more groups than the cap and
// none only for a count of 0, every group titled, no id entry holding a ","
// (the separator), and reading back what the groups write gives the same
// groups. The same holds for a text made from arbitrary settings keys.
#include "FuzzSupport.h"

#include "monitoring/objectlist/UsersFavorites.h"
#include "platform/Numbers.h"

#include <QMap>

namespace {

void CheckGroups(const std::vector<TFavoritesRec>& groups)
{
    FuzzCheck(groups.size() <= size_t(kMaxFavoritesGroups));
    for (const TFavoritesRec& group : groups) {
        FuzzCheck(!group.Title.isEmpty());
        FuzzCheck(!group.Title.contains(u'|') && !group.Title.contains(u';'));
        for (const QString& id : group.List)
            FuzzCheck(!id.contains(u',') && !id.contains(u'|'));
    }
    const std::vector<TFavoritesRec> back = ParseFavoritesText(FavoritesText(groups));
    FuzzCheck(back.size() == groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        FuzzCheck(back[i].Title == groups[i].Title);
        FuzzCheck(back[i].List == groups[i].List);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString text = FuzzText(data + 1, size - 1, (data[0] & 0x01) != 0);
    const std::vector<TFavoritesRec> parsed = ParseFavoritesText(text);
    CheckGroups(parsed);
    int count = -1;
    FuzzCheck(!parsed.empty() || (TryStrToInt(text.section(u'|', 0, 0), count) && count == 0));

    // The same text cut at line ends into the settings keys, in order:
    // fav_0, favorites_0, fav_1, ...
    QMap<QString, QString> ini;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size() && i < 64; ++i)
        ini.insert((i % 2 == 0 ? kFavoritesTitleKey : kFavoritesIdsKey) + QString::number(i / 2), lines[i]);
    const QString fromKeys = FavoritesTextFromSettings([&](const QString& key) -> std::optional<QString> {
        if (!ini.contains(key))
            return std::nullopt;
        return ini.value(key);
    });
    const std::vector<TFavoritesRec> groups = ParseFavoritesText(fromKeys);
    CheckGroups(groups);
    FuzzCheck(groups.size() == size_t(std::max<qsizetype>(1, (std::min<qsizetype>(lines.size(), 64) + 1) / 2)));
    return 0;
}
