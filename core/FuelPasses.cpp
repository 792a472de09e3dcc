#include "core/FuelPasses.h"

void FuelPasses(TBulkEventsStructure&, const TUserInfo&)
{
    // The passes are being written; until then the readings stay as decoded.
}
