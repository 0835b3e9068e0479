/*
 * Keeps one shared list of pointers to wind area records; it does not own them, so a record must
 * unregister before it dies.
 */
#include "Runtime/Particles/WindAreaList.h"

#include <algorithm>

namespace
{
dynamic_array<WindArea*>& WindAreas()
{
    static dynamic_array<WindArea*> areas(MemoryLabel::Particles);
    return areas;
}
} // namespace

const dynamic_array<WindArea*>& GetWindAreaList()
{
    return WindAreas();
}

void RegisterWindArea(WindArea& area)
{
    dynamic_array<WindArea*>& areas = WindAreas();
    // Registering twice keeps one entry, so one unregister is enough.
    if (std::find(areas.begin(), areas.end(), &area) == areas.end())
        areas.push_back(&area);
}

void UnregisterWindArea(WindArea& area)
{
    dynamic_array<WindArea*>& areas = WindAreas();
    const auto at = std::find(areas.begin(), areas.end(), &area);
    if (at != areas.end())
    {
        // An area that was not registered is ignored.
        const size_t index = static_cast<size_t>(at - areas.begin());
        areas.erase(index, index + 1);
    }
}
