#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

// One lens flare the flare renderer draws: filled by its owner (a light) each time the owner changes.
struct FlareSlot
{
    ColorRGBAf color;
    // The light's forward direction for a directional flare, else its world position.
    Vector3f position;
    int32_t flare;          // instance id of the flare asset
    uint32_t ignoreLayers;  // layers that do not hide the flare
    int32_t reserved;       // the owner's kind (6: a light)
    float brightness;
    float fadeSpeed;
    bool directional;
    bool active;
};

// The slots of the scene's lens flares. Slots are reused once inactive; an index stays its owner's
// until the owner clears the active flag. Created on first use; main thread only.
class FlareManager
{
public:
    FlareManager();

    // A free (or new) slot, marked active; its index.
    int32_t AddFlare();
    FlareSlot& GetSlot(int32_t index) { return m_Slots[static_cast<size_t>(index)]; }
    bool IsValidSlot(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < m_Slots.size(); }
    void SetActive(int32_t index, bool active);
    size_t GetSlotCount() const { return m_Slots.size(); }

private:
    dynamic_array<FlareSlot> m_Slots;
};

FlareManager& GetFlareManager();
// Frees the manager (engine clean-up); the next GetFlareManager makes a new one.
void DestroyFlareManager();
