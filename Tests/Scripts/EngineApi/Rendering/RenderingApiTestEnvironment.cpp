#include "Runtime/Cameras/Light.h"
#include "Runtime/Physics/Collider.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/RenderingScriptEnvironment.h"

namespace
{
// The engine image with the camera, light, renderer and collider handlers (the physics module starts
// with the engine's classes), and job workers for the culling and physics jobs.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new RenderingScriptEnvironment(
    {"TavixEngine.dll"},
    [] {},
    {&Light::RegisterMessageHandlers, &Collider::RegisterMessageHandlers}));
} // namespace
