/*
 * Provides the GI settings in force, falling back to defaults without lightmap settings, and
 * collects the renderers that are not persistent.
 */
#include "Runtime/GI/GISettings.h"

#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Object.h"

namespace
{
constexpr uint32_t kRealtimeEnvironmentLighting = 0;
} // namespace

void GISettings::Reset()
{
    m_BounceScale = 1.0f;
    m_IndirectOutputScale = 1.0f;
    m_AlbedoBoost = 1.0f;
    m_TemporalCoherenceThreshold = 1.0f;
    m_EnvironmentLightingMode = kRealtimeEnvironmentLighting;
    m_EnableBakedLightmaps = true;
    m_EnableRealtimeLightmaps = true;
}

bool GISettings::UsesRealtimeLighting() const
{
    // With baked lightmaps on, mode 1 answers false; with them off the mode no longer matters.
    return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == kRealtimeEnvironmentLighting || !m_EnableBakedLightmaps);
}

GISettings& GetGISettings()
{
    if (LightmapSettings* settings = GetLightmapSettings())
        return settings->GetGISettings();
    // No scene settings loaded: a record with the defaults.
    static GISettings s_Settings;
    // The fallback is one shared object, so a change made through the reference is seen by later
    // callers.
    return s_Settings;
}

void CollectRuntimeRenderers(dynamic_array<Object*>& out)
{
    dynamic_array<Object*> found(MemoryLabel::TempAlloc);
    // A separate list keeps the filter away from entries already in out.
    Object::FindObjectsOfType(TypeOf<Renderer>(), found, false);
    out.reserve(out.size() + found.size());
    for (Object* object : found)
    {
        if (!object->IsPersistent())
            out.push_back(object);
    }
}
