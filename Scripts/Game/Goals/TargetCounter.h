#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine::UI
{
class Text;
}

// Counts a level's targets down: the tagged objects at start plus an extra, shown as a row of marks.
// Each done target takes a mark away; at zero the completion object comes on. The optional alignment
// check compares the watched objects and the character with the level's central axes.
namespace Game
{
class TargetCounter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TargetCounter, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kMarkFontSize = 28;
    static constexpr int32_t kMaxRemainingForCheck = 4;
    static constexpr float kCheckDelaySeconds = 0.5f;
    static constexpr float kAxisBand = 0.5f;
    // The level's floor sits half a unit up: its y axis is at 0.5.
    static constexpr float kAxisHeight = 0.5f;
    // |y| × 10 rounds to 5 for heights about the floor's middle.
    static constexpr float kHeightTenths = 10.0f;
    static constexpr double kOnAxisTenths = 5.0;

    void Start();
    void Decrement();
    void CheckComplete();
    void Complete();
    VortanCoroutine CheckAlignment();

    // Whether a position is away from all three central axes (more than half a unit from each).
    static bool IsOffAxes(TavixEngine::Vector3 p);
    // Whether the character's position rounds onto an axis (halves to even).
    static bool IsOnAxis(TavixEngine::Vector3 t);

    bool checkOnDecrement = false;
    TavixEngine::Transform* tapOwnerTransform = nullptr;
    System::ArrayOf<TavixEngine::GameObject*>* watchedObjects = nullptr;
    int32_t remaining = 0;
    int32_t extraCount = 0;
    TavixEngine::Component* completionObject = nullptr;
    TavixEngine::UI::Text* markText = nullptr;
    TavixEngine::GameObject* completionTarget = nullptr;

private:
    void RebuildMarks(bool findOwner);
};

// What the counter's completion reaches: switches its scene-set object on. Running again leaves it on.
class CompletionSwitch : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(CompletionSwitch, TavixEngine::VortanBehaviour)

public:
    void Complete();

    TavixEngine::GameObject* switchedObject = nullptr;
    int32_t completions = 0;
};
} // namespace Game
