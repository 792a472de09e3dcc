/*
 * Keeps one list of values for the whole process, each with save, reset and restore callbacks, so
 * all of them can be saved, reset and later put back together.
 */
#include "platform/ProcessWide.h"

#include <utility>

namespace {

// Filled before main and only read afterwards.
std::vector<TProcessWideValue>& Registered()
{
    // A function-local static is built on first use, so registrations made before main find the
    // list ready.
    static std::vector<TProcessWideValue> values;
    return values;
}

}  // namespace

bool RegisterProcessWideValue(TProcessWideValue value)
{
    Registered().push_back(std::move(value));
    return true;
}

std::vector<std::any> SaveProcessWide()
{
    std::vector<std::any> saved;
    saved.reserve(Registered().size());
    for (const TProcessWideValue& value : Registered())
        saved.push_back(value.save());
    return saved;
}

void ResetProcessWide()
{
    for (const TProcessWideValue& value : Registered())
        value.reset();
}

void RestoreProcessWide(const std::vector<std::any>& saved)
{
    for (size_t i = saved.size(); i-- > 0;)
        Registered()[i].restore(saved[i]);
}
