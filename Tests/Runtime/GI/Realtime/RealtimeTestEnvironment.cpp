#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine's classes: the runtime manager's tests build lightmap settings, probes, lights and textures.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
} // namespace
