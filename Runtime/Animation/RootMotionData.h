#pragma once

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The argument of "OnAnimatorMoveBuiltin": one frame's root motion. The first receiver that applies it
// sets handled, so that no one else moves the root again.
struct RootMotionData
{
    Vector3f deltaPosition = Vector3f::zero;
    Quaternionf targetRotation = Quaternionf::identity;
    float gravityWeight = 0.0f;
    bool handled = false;
};
