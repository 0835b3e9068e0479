#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/SupportScripts.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
// The engine and support images over the script runtime, the camera and renderer handlers in the
// message table, and job workers for the culling and render jobs.
class ImageEffectsEnvironment : public ScriptEngineEnvironment
{
public:
    ImageEffectsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", Support::kImageName}) {}
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        Support::LinkSupportScripts();
        VortanCorlib::LinkCoreLibrary();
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

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ImageEffectsEnvironment);
} // namespace
