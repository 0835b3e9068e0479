/*
 * Holds the single motion, location and heading readings and hands out references, which stay
 * valid because a reset assigns over the same objects.
 */
#include "Runtime/Platform/iOS/MotionState.h"

namespace
{
MotionState s_Motion;
LocationState s_Location;
HeadingState s_Heading;
} // namespace

MotionState& GetMotionState()
{
    return s_Motion;
}

LocationState& GetLocationState()
{
    return s_Location;
}

HeadingState& GetHeadingState()
{
    return s_Heading;
}

void ResetMotionState()
{
    s_Motion = MotionState{};
    s_Location = LocationState{};
    s_Heading = HeadingState{};
}
