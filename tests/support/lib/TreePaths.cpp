#include "tests/support/lib/TreePaths.h"

namespace {

QString Below(const char* top, QStringView relative)
{
    return QString::fromUtf8(top).append(QLatin1Char('/')).append(relative);
}

}  // namespace

QString SourcePath(QStringView relative)
{
    return Below(HALVETORN_SOURCE_DIR, relative);
}

QString BinaryPath(QStringView relative)
{
    return Below(HALVETORN_BINARY_DIR, relative);
}
