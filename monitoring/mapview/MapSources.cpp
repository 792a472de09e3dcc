/*
 * Builds the web-tile map source a map window shows, and finds the folder its tiles are cached in.
 * Setting values are read through one helper that falls back to each key's own default.
 * LoadMapStructure only forwards to LoadGoogleMapStructure, which sets the source up in a fixed
 * order: the download flag first, then addresses, fetcher and controls factory.
 */
#include "monitoring/mapview/MapSources.h"

#include "app/settings/uSettings.h"
#include "app/settings/uSettingsKeys.h"
#include "monitoring/mapview/TileDownloader.h"
#include "monitoring/mapview/TileMapControls.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString Setting(const TSettingKey& k)
{
    // Reads the key's section and key, with the key's own default `k.def` as the fallback.
    return GetIniValue(k.section, k.key, QString(), k.def);
}

}  // namespace

QString TileRootFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // No cache location on this system: the caller gets an empty path and no folder is made.
    if (cache.isEmpty())
        return QString();
    const QString root = cache + QStringLiteral("/Halvetorn/tiles/");
    // mkpath also succeeds when the folder is already there; only a failure to create it gives the
    // empty result.
    if (!QDir().mkpath(root))
        return QString();
    // The tiles show where the user looked: for the user alone.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
    return root;
}

TTileUrlTemplates TileUrlTemplatesFromSettings()
{
    TTileUrlTemplates templates;
    templates.map = Setting(SettingsKeys::TileUrlMap);
    templates.hybrid = Setting(SettingsKeys::TileUrlHybrid);
    templates.relief = Setting(SettingsKeys::TileUrlRelief);
    templates.openStreet = Setting(SettingsKeys::TileUrlOpenStreet);
    return templates;
}

std::unique_ptr<TMapStructure> LoadMapStructure(const QString& path)
{
    return LoadGoogleMapStructure(path);
}

std::unique_ptr<TGoogleMapStructure> LoadGoogleMapStructure(const QString& path)
{
    auto source = std::make_unique<TGoogleMapStructure>(path);
    // use_Indy must be set before the fetcher below is built, because the download settings are
    // chosen from it.
    source->use_Indy = IsYes(Setting(SettingsKeys::IndyDownloadMaps));
    source->setUrlTemplates(TileUrlTemplatesFromSettings());
    source->setFetcher(MakeTileFetcher(CurrentTileDownloadSettings(source->use_Indy)));
    // The controls are not made here: the source keeps this factory and runs it on the view that
    // asks for its controls.
    source->setControlsFactory([](TGoogleMapStructure& s) { AddTileMapControls(s); });
    return source;
}
