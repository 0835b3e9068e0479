#include "Runtime/Player/PlayerSettings.h"

PlayerSettings* GetPlayerSettingsFromSlotTable()
{
    return nullptr;
}
