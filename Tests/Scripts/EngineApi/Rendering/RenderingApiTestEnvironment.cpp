#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Physics/Collider.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// The engine's classes (the physics module starts with them) and the script runtime over the engine
// image, the script manager in its slot, the message table with the camera, light, renderer and
// collider handlers, and job workers for the culling and physics jobs.
class RenderingApiEnvironment : public ScriptEngineEnvironment
{
public:
    RenderingApiEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        VortanCorlib::LinkCoreLibrary();
        ScriptEngineEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Camera::RegisterMessageHandlers(table);
        Light::RegisterMessageHandlers(table);
        Renderer::RegisterMessageHandlers(table);
        MeshRenderer::RegisterMessageHandlers(table);
        MeshFilter::RegisterMessageHandlers(table);
        Collider::RegisterMessageHandlers(table);
        table.BuildHandledBits();
        if (!JobSystemExists())
            CreateJobSystem(3);
    }
    void TearDown() override
    {
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        ScriptEngineEnvironment::TearDown();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new RenderingApiEnvironment);
} // namespace
