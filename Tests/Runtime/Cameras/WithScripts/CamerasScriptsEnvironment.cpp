#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/RenderingScriptEnvironment.h"

namespace
{
// The engine image (which holds this suite's own script classes) with the camera and renderer handlers.
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new RenderingScriptEnvironment({"TavixEngine.dll"}, [] {}));
} // namespace
