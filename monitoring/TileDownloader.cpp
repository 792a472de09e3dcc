/*
 * Builds the HTTP exchanges that fetch map tiles. CurrentTileDownloadSettings takes the proxy and
 * CA file from RequestContext. TileExchange turns those settings and a URL into one exchange
 * bounded by the tile deadline. MakeTileFetcher wraps that in a callable that runs the exchange
 * and copies the response into a TTileFetchResult.
 */
#include "monitoring/TileDownloader.h"

#include <algorithm>

TTileDownloadSettings CurrentTileDownloadSettings(bool useSettingsProxy)
{
    TTileDownloadSettings settings;
    settings.useSettingsProxy = useSettingsProxy;
    settings.proxy = RequestContext.MyProxy;
    settings.caFile = RequestContext.CaFile;
    return settings;
}

THttpExchange TileExchange(const TTileDownloadSettings& settings, const QString& url)
{
    THttpExchange exchange;
    // The client's own headers; the proxy only when the switch asks for it.
    TMyProxy proxy = settings.useSettingsProxy ? settings.proxy : TMyProxy();
    ConfigureHttpClient(exchange, proxy);
    if (!settings.useSettingsProxy)
        exchange.proxyMode = TProxyMode::Environment;
    exchange.url = AddressBytes(url);
    exchange.caFile = settings.caFile;
    exchange.timeouts.deadlineMs = kTileDownloadDeadlineMs;
    // ConfigureHttpClient's connect timeout is capped at the tile deadline, so connecting alone
    // cannot outlast the whole download.
    exchange.timeouts.connectMs = std::min(exchange.timeouts.connectMs, kTileDownloadDeadlineMs);
    return exchange;
}

TTileFetcher MakeTileFetcher(const TTileDownloadSettings& settings)
{
    // The settings are captured by value, so the fetcher works without the caller's settings
    // object; the cancel flag is only pointed to while one exchange runs.
    return [settings](const QString& url, const std::atomic<bool>& cancel) {
        THttpExchange exchange = TileExchange(settings, url);
        exchange.cancel = &cancel;
        const THttpResponse response = PerformHttpExchange(exchange);
        TTileFetchResult result;
        result.ok = response.ok;
        result.status = response.status;
        result.body = response.body;
        result.error = response.error;
        return result;
    };
}
