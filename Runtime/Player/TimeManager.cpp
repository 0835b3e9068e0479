/*
 * Implements the time manager's object type and its typed lookup by slot.
 */
#include "Runtime/Player/TimeManager.h"

#include "Runtime/Objects/ManagerSlots.h"

TAVIX_IMPLEMENT_OBJECT(TimeManager, 5)

TimeManager* GetTimeManagerPtr()
{
    return DynamicObjectCast<TimeManager>(GetManagerBySlot(kTimeManagerSlot));
}
