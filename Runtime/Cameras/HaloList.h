#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

// One light's halo as the halo renderer reads it.
struct HaloEntry
{
    Vector3f position;     // world space
    Vector3f viewPosition; // written by the camera each frame
    ColorRGBA32 color;
    float radius;
    int32_t handle;
    uint32_t layerMask;
};

// The halos of the lights that draw one, in the order they were added. Handles count up from the last
// entry's, so a removed light's handle is not handed out again while later entries remain. Created and
// destroyed with the camera registry; main thread only.
class HaloList
{
public:
    HaloList();

    // The new entry's handle (never 0).
    int32_t AddHalo();
    // Erases the first entry with handle, keeping the order of the others.
    void RemoveHalo(int32_t handle);
    // The entry with handle, or null.
    HaloEntry* Find(int32_t handle);

    dynamic_array<HaloEntry>& GetEntries() { return m_Entries; }
    const dynamic_array<HaloEntry>& GetEntries() const { return m_Entries; }

private:
    dynamic_array<HaloEntry> m_Entries;
};

void CreateHaloList();
void DestroyHaloList();
// Null outside the camera registry's lifetime.
HaloList* GetHaloList();
