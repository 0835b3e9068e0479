#pragma once

// The realtime and baked GI switches of a scene's lightmap settings, and the collection of the
// renderers made at run time (their lightmap indices move when lightmaps are removed). Main thread.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;

struct GISettings
{
    GISettings() { Reset(); }
    void Reset();
    // Realtime lightmaps on, and either the environment is lit in realtime (mode 0) or nothing is baked.
    bool UsesRealtimeLighting() const;
    // The stored form (GISceneMappingTransfer.h).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float m_BounceScale;
    float m_IndirectOutputScale;
    float m_AlbedoBoost;
    float m_TemporalCoherenceThreshold;
    uint32_t m_EnvironmentLightingMode;
    bool m_EnableBakedLightmaps;
    bool m_EnableRealtimeLightmaps;
};

// The record of the current scene's lightmap settings (a defaults record while none is loaded).
GISettings& GetGISettings();

// Appends every live renderer that was not loaded from a file (persistent bit clear), in the order
// the object registry yields them. out keeps its own label.
void CollectRuntimeRenderers(dynamic_array<Object*>& out);
