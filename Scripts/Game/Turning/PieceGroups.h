#pragma once

#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector3.h"

// The group drag controller's companions: a piece's group as it was at start, and the home of an
// object that slides out during turns, kept in step with the turns of the piece it sits on.
namespace Game
{
class ParentCache : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ParentCache, TavixEngine::VortanBehaviour)

public:
    void Awake();

    TavixEngine::Transform* cachedParent = nullptr;
};

class PivotHomeOffset : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PivotHomeOffset, TavixEngine::VortanBehaviour)

public:
    static constexpr float kFactorMin = 0.5f, kFactorMax = 1.5f;

    void Start();
    void OnTurnReleased();

    TavixEngine::Vector3 homeOffset;
    float randomFactor = 0.0f;
    TavixEngine::Transform* pivot = nullptr;
    float lastPivotYaw = 0.0f;
};
} // namespace Game
