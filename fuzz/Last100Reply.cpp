// The last-positions reply reader on arbitrary text: never more than the record
// holds, every stored time a moment of 2000-2099 and every coordinate a finite
// number of degrees, and exactly the records of the reply stored when it names
// no problem.
#include "FuzzSupport.h"

#include "monitoring/objectlist/Last100Reply.h"
#include "platform/TDateTime.h"

#include <cmath>

namespace {

// Three degree digits and a fraction below 1.67 (minutes scaled to degrees).
constexpr double kMostDegrees = 1001;

// The records ExtractToken takes from the reply: a trailing "|" ends the last one.
qsizetype RecordCount(const QString& reply)
{
    qsizetype n = reply.count(u'|') + 1;
    if (reply.isEmpty() || reply.endsWith(u'|'))
        --n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString reply = FuzzText(data + 1, size - 1, (data[0] & 0x01) != 0);
    QString problem;
    const TUser100Coord positions = ParseLast100Reply(reply, &problem);

    FuzzCheck(positions.count >= 0 && positions.count <= kUser100CoordSize);
    const TDateTime first = EncodeDate(2000, 1, 1);
    const TDateTime last = EncodeDate(2100, 1, 1);
    for (int i = 0; i < positions.count; ++i) {
        const TDateTime at = positions.added_DT[i];
        FuzzCheck(std::isfinite(at) && at >= first && at < last);
        for (const double degrees :
             {positions.coordinates[i].latuide, positions.coordinates[i].longtuide})
            FuzzCheck(std::isfinite(degrees) && std::abs(degrees) < kMostDegrees);
    }
    const qsizetype records = RecordCount(reply);
    if (problem.isEmpty()) {
        FuzzCheck(positions.count == std::min<qsizetype>(records, kUser100CoordSize));
    } else {
        FuzzCheck(problem.startsWith(QStringLiteral("record ")));
        FuzzCheck(positions.count < records);
    }
    return 0;
}
