#pragma once

#include "Runtime/Objects/Behaviour.h"

// Lets the camera of its game object draw lens flares: while enabled the camera has a brightness per
// flare in the flare manager. No stored fields of its own.
class FlareLayer : public Behaviour
{
    TAVIX_DECLARE_OBJECT(FlareLayer, Behaviour)

public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;
};
