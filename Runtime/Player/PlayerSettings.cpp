#include "Runtime/Player/PlayerSettings.h"

TAVIX_IMPLEMENT_OBJECT(PlayerSettings, 129)

PlayerSettings* GetPlayerSettingsFromSlotTable()
{
    return nullptr;
}
