#include "monitoring/mapview/TileDownloader.h"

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
    exchange.timeouts.connectMs = std::min(exchange.timeouts.connectMs, kTileDownloadDeadlineMs);
    return exchange;
}

TTileFetcher MakeTileFetcher(const TTileDownloadSettings& settings)
{
    return [settings](const QString& url, const std::atomic<bool>& cancel) {
        THttpExchange exchange = TileExchange(settings, url);
        // The exchange's own flag: set when the source gives up, and as soon
        // as the answer is larger than a tile can be.
        std::atomic<bool> stop{cancel.load()};
        bool tooLarge = false;
        exchange.cancel = &stop;
        exchange.onProgress = [&stop, &tooLarge](qint64 expected, qint64 received) {
            if (expected > kMaxTileBytes || received > kMaxTileBytes) {
                tooLarge = true;
                stop = true;
            }
        };
        const THttpResponse response = PerformHttpExchange(exchange, [&stop, &cancel] {
            if (cancel)
                stop = true;
        });
        TTileFetchResult result;
        result.status = response.status;
        // The whole answer may have come before the progress told of it.
        if (tooLarge || response.body.size() > kMaxTileBytes) {
            result.error = QStringLiteral("tile answer larger than %1 bytes").arg(kMaxTileBytes);
            return result;
        }
        result.ok = response.ok;
        result.body = response.body;
        result.error = response.error;
        return result;
    };
}
