/*
 * Registers a static container's record with the init/cleanup registry, passing the record's
 * address as the callbacks' user data.
 */
#include "Runtime/Foundation/Startup/StaticContainer.h"

#include <cstring>

namespace
{
void CopyName(char (&destination)[32], const char* source)
{
    if (source == nullptr)
        source = "";
    strncpy(destination, source, sizeof(destination) - 1);
    // strncpy writes no terminator when the source fills all 31 characters it may copy.
    destination[sizeof(destination) - 1] = '\0';
}
}

void RegisterStaticContainerRecord(StaticContainerRecord& record, const char* name, const char* areaName,
                                   InitCleanupCallback create, InitCleanupCallback destroy, int createMode, int order)
{
    CopyName(record.name, name);
    CopyName(record.areaName, areaName);
    // The other modes still register their cleanup, with a null init that RunInit skips.
    const InitCleanupCallback init = createMode == kStaticContainerCreateAtInit ? create : nullptr;
    AddInitCleanupCallbacks(init, destroy, order, &record);
}
