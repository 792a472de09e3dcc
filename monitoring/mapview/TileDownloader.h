#pragma once
// Downloads of web tiles through the project's HTTP exchange, on the web-tile
// source's worker threads: TLS always verified, no Referer, the client's own
// User-Agent, redirects taken as failures and a 20 s limit on the whole
// exchange. The proxy is the settings' one when the switch
// `indy_download_maps` is on, else the environment's. A download stops as
// soon as its answer passes kMaxTileBytes.

#include "app/net/HttpTransport.h"
#include "app/net/ZelkNetLib.h"
#include "monitoring/map/uGoogleMapStructure.h"

#include <QString>

// The whole exchange of one tile, connecting included.
constexpr int kTileDownloadDeadlineMs = 20000;

// The largest tile answer taken: a tile is at most kMaxTileSide pixels a
// side, and even stored without compression at 4 bytes a pixel its picture
// is 1 MB; twice that leaves room for any picture format's overhead.
constexpr qint64 kMaxTileBytes = 2 * qint64(kMaxTileSide) * kMaxTileSide * 4;

// What every tile download of one source uses; taken on the GUI thread.
struct TTileDownloadSettings {
    bool useSettingsProxy = false;  // `indy_download_maps`
    TMyProxy proxy;                 // the settings' proxy (used only with the switch)
    QString caFile;                 // extra CA certificates, as the server requests use
};

// The request layer's current proxy and certificates (GUI thread).
TTileDownloadSettings CurrentTileDownloadSettings(bool useSettingsProxy);
// The exchange that fetches `url`.
THttpExchange TileExchange(const TTileDownloadSettings& settings, const QString& url);
// A fetcher any worker thread may run; it keeps its own copy of the settings.
// An answer announced or arriving larger than kMaxTileBytes ends the
// download at once and fails it.
TTileFetcher MakeTileFetcher(const TTileDownloadSettings& settings);
