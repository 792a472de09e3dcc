#pragma once
// The maker's own domain: servers under it are the maker's own, and a few
// requests and reply rules apply only to the other servers. The domain is a
// setting so that a site running its own servers can name theirs, or none.

#include "app/settings/uSettingsKeys.h"

#include <QString>

// The setting's value (SettingsKeys::MakerDomain) from the settings file, blanks trimmed.
QString MakerDomainSetting();

// True when the host of `serverAddress` (a scheme, user and port may come
// with it) is `domain` or lies under it, letter case ignored. An empty domain
// names no server.
bool IsMakerServer(const QString& serverAddress, const QString& domain);
