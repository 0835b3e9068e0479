#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Objects/ManagerSlots.h"

TAVIX_IMPLEMENT_OBJECT(PlayerSettings, 129)

PlayerSettings* GetPlayerSettingsFromSlotTable()
{
    return DynamicObjectCast<PlayerSettings>(GetManagerBySlot(kPlayerSettingsSlot));
}
