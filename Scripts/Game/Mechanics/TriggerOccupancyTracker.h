#pragma once

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

// A trigger volume that knows which tracked pieces (the two group members and obstacles) stand in it,
// one entry per transform, and says whether any does.
namespace Game
{
class TriggerOccupancyTracker : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TriggerOccupancyTracker, TavixEngine::VortanBehaviour)

public:
    using TransformList = System::Collections::Generic::List<TavixEngine::Transform*>;

    void AddOccupant(TavixEngine::Collider* other);
    void RemoveOccupant(TavixEngine::Collider* other);
    static bool IsTracked(TavixEngine::Collider* other);

    bool occupied = false;
    TransformList* occupants = TransformList::New();
};
} // namespace Game
