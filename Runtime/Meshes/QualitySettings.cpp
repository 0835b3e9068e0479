#include "Runtime/Meshes/QualitySettings.h"

#include "Runtime/Objects/ManagerSlots.h"

TAVIX_IMPLEMENT_OBJECT(QualitySettings, 47)

QualitySettings* GetQualitySettingsPtr()
{
    return DynamicObjectCast<QualitySettings>(GetManagerBySlot(kQualitySettingsSlot));
}

const QualitySetting& GetCurrentQualityLevel()
{
    static const QualitySetting kDefaultLevel;
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent() : kDefaultLevel;
}

float GetCurrentShadowDistance()
{
    return GetCurrentQualityLevel().shadowDistance;
}

bool GetSoftVegetationEnabled()
{
    return GetCurrentQualityLevel().softVegetation;
}
