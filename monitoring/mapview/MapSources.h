#pragma once
// The map sources a map window shows: the web-tile source with its settings,
// downloader and controls, and the folder its tiles are kept in.

#include "monitoring/map/uGoogleMapStructure.h"

#include <QString>

#include <memory>

// The tile folder "<XDG cache>/Halvetorn/tiles/" (the generic cache location:
// $XDG_CACHE_HOME, else ~/.cache), created with mode 0700 when missing; empty
// when it cannot be created.
QString TileRootFolder();
// The tile addresses of the settings (`tile_url_m`, `tile_url_y`,
// `tile_url_p`, `tile_url_opstr` of section `setup`), empty by default.
TTileUrlTemplates TileUrlTemplatesFromSettings();
// The map source of a map window: the web-tile source over `path`.
std::unique_ptr<TMapStructure> LoadMapStructure(const QString& path);
// A web-tile source over `path` (ending with "/"): the settings' addresses,
// downloads through the request layer's proxy when `indy_download_maps` is
// YES (any letter case) and the environment's otherwise, and the zoom panel
// and style buttons on the view that calls AddMapControls.
std::unique_ptr<TGoogleMapStructure> LoadGoogleMapStructure(const QString& path);
