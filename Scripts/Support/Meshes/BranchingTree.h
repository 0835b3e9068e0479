#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector3.h"

namespace Support
{
// How a branching tree grows; stored with its component.
class BranchSettings : public System::Object
{
    VORTAN_CLASS(BranchSettings, System::Object)

public:
    float branchAngle = 15.0f;     // degrees each child turns away from its parent
    float minScale = 0.05f;        // a smaller segment grows no children
    float scaleLoss = 0.05f;       // fixed part of the scale lost per level
    float angleJitter = 5.0f;      // random turn added to each child, either way
    float scaleLossJitter = 0.1f;  // random part of the scale lost per level
    int32_t maxDepth = 15;         // segments at this depth grow no children; the root is depth 0
};

// A flat two-way branching tree of segment copies in the x-y plane, grown depth-first at start and
// again whenever regrow is set.
class BranchingTree : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(BranchingTree, TavixEngine::VortanBehaviour)

public:
    // Room for every segment a tree can have, so appending never grows the list.
    static constexpr int32_t kSegmentCapacity = 1000000;

    BranchingTree() : settings(VortanNew<BranchSettings>()) {}

    void Start();
    void Update();
    void Grow(int32_t depth, TavixEngine::Vector3 position, float angle, float scale);

    TavixEngine::GameObject* segmentPrefab = nullptr;
    TavixEngine::Vector3 growDirection = TavixEngine::Vector3(0.0f, 1.0f, 0.0f);
    BranchSettings* settings;
    bool regrow = false;
    TavixEngine::Transform* root = nullptr;
    System::Collections::Generic::List<TavixEngine::GameObject*>* segments = nullptr;
};
} // namespace Support
