#pragma once

// The scene's wind areas as the particle systems read them: records registered by whatever owns
// them (none in the engine yet; tests register records directly). Main thread only.

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

class GameObject;

enum WindAreaMode : int32_t
{
    kWindAreaDirectional = 0,
    kWindAreaSpherical = 1,
};

struct WindArea
{
    int32_t mode = kWindAreaDirectional;
    float radius = 0.0f;
    float strength = 0.0f;
    float turbulence = 0.0f;
    float pulseMagnitude = 0.0f;
    float pulseFrequency = 0.0f;
    // Its transform places and aims the area; an area whose object is gone blows nowhere.
    PPtr<GameObject> gameObject;
};

// The registered areas in registration order; an area stays registered until it unregisters.
const dynamic_array<WindArea*>& GetWindAreaList();
void RegisterWindArea(WindArea& area);
void UnregisterWindArea(WindArea& area);
