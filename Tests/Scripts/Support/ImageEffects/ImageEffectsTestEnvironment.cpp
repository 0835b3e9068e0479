#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/ScriptImage.h"
#include "Tests/Common/RenderingScriptEnvironment.h"

namespace
{
// The engine and support images over the script runtime, with the camera and renderer handlers.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new RenderingScriptEnvironment(
    {"TavixEngine.dll", Support::kImage}, [] {}));
} // namespace
