#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// The engine's classes and the script runtime with the engine image (which holds this suite's own
// script classes), the script manager in its slot, the message table with the camera and renderer
// handlers, and job workers for the culling and render jobs.
class CamerasScriptsEnvironment : public ScriptEngineEnvironment
{
public:
    CamerasScriptsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        ScriptEngineEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Camera::RegisterMessageHandlers(table);
        Renderer::RegisterMessageHandlers(table);
        MeshRenderer::RegisterMessageHandlers(table);
        MeshFilter::RegisterMessageHandlers(table);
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
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new CamerasScriptsEnvironment);
} // namespace
