#pragma once

#include <cstdint>

#include "Runtime/Objects/GameManager.h"

// One quality level. Only the shadow fields that lighting reads exist so far, with the values of the
// built-in "Fastest" level; the rest of the level, the level list and the stored form arrive with the
// renderers.
struct QualitySetting
{
    int32_t shadows = 0;          // 0 disable, 1 hard only, 2 all
    int32_t shadowResolution = 0; // 0 .. 3
    int32_t shadowProjection = 1; // 0 close fit, 1 stable fit
    float shadowDistance = 15.0f;
    bool softVegetation = false;
};

// The quality levels of the player (manager slot 11). For now it holds the current level only, which
// is neither stored nor loaded.
class QualitySettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(QualitySettings, GlobalGameManager)

public:
    QualitySettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    const QualitySetting& GetCurrent() const { return m_Current; }
    QualitySetting& GetCurrentMutable() { return m_Current; }
    // Stores max(distance, 0) in the current level (a NaN stores 0).
    void SetShadowDistance(float distance) { m_Current.shadowDistance = distance > 0.0f ? distance : 0.0f; }

private:
    QualitySetting m_Current;
};

// The manager in slot 11, or null.
QualitySettings* GetQualitySettingsPtr();
// The current level; the built-in defaults while no manager is loaded.
const QualitySetting& GetCurrentQualityLevel();
float GetCurrentShadowDistance();
// The current level's "softVegetation" flag.
bool GetSoftVegetationEnabled();
