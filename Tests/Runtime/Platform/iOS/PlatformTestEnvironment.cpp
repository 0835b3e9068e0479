#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine's classes for the run: the VR registry reads the build settings object.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
} // namespace
