#include "Runtime/Foundation/Curves/ActiveColorSpace.h"

#include "Runtime/Player/PlayerSettings.h"

int GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsFromSlotTable();
    if (settings == nullptr)
        return kNoColorSpace;
    return settings->GetColorSpaceSetting();
}
