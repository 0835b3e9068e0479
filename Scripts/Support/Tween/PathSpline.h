#pragma once

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Vector3.h"

namespace Support
{
// The control points of a path tween, a private copy of the padded array the setup hands over.
class PathSpline : public System::Object
{
    VORTAN_CLASS(PathSpline, System::Object)

public:
    // Copies the array (NullReferenceException for null).
    explicit PathSpline(System::ArrayOf<TavixEngine::Vector3>* controlPoints);
    // The point at fraction t of the sections (equal in t, not in length): points[1] at 0, the last
    // waypoint at 1.
    TavixEngine::Vector3 PointAt(float t);

    System::ArrayOf<TavixEngine::Vector3>* points;
};
} // namespace Support
