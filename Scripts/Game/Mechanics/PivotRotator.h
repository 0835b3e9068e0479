#pragma once

#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Scripts/EngineApi/Transform.h"

// A marker that hangs under one part of a structure and, on each step, moves to a neighbouring part
// of its own layer with a quarter turn; the search alternates between the horizontal and the
// vertical axis.
namespace Game
{
class PivotRotator : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PivotRotator, TavixEngine::VortanBehaviour)

public:
    using TransformList = System::Collections::Generic::List<TavixEngine::Transform*>;
    static constexpr float kNeighbourDistance = 1.06f;
    static constexpr float kLayerScale = 10.0f; // the layer test holds to a tenth of a unit
    static constexpr float kStepTurnDegrees = -90.0f;

    // Whether a part at partPosition is a neighbour of the pivot in the layer of a marker at
    // markerPosition with up direction up. Inline: the walk over every part of a structure calls it.
    static bool IsNeighbour(TavixEngine::Vector3 pivotPosition, TavixEngine::Vector3 markerPosition, TavixEngine::Vector3 up,
                            TavixEngine::Vector3 partPosition)
    {
        if (TavixEngine::Vector3::Distance(pivotPosition, partPosition) >= kNeighbourDistance)
            return false;
        if (Nearest(up.z) != 0.0)
            return LayerCell(partPosition.z) == LayerCell(markerPosition.z);
        if (Nearest(up.x) != 0.0)
            return LayerCell(partPosition.x) == LayerCell(markerPosition.x);
        if (Nearest(up.y) != 0.0)
            return LayerCell(partPosition.y) == LayerCell(markerPosition.y);
        return false;
    }
    // The coordinate on the layer axis to a tenth, scaled in float as the marker's own coordinate is.
    static float LayerCell(float coordinate) { return NearestFloat(coordinate * kLayerScale); }

    void TakeParts();
    void CollectAndStep();
    void Step();

    TransformList* allParts = nullptr;
    TransformList* nearParts = nullptr;
    bool checkX = true;
    bool checkY = true;

private:
    TavixEngine::Transform* FirstNear(bool (*beyond)(TavixEngine::Vector3 part, TavixEngine::Vector3 pivot), TavixEngine::Vector3 pivot);
};
} // namespace Game
