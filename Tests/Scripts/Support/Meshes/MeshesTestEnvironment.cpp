#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Tests/Scripts/Support/SupportScriptsEnvironment.h"

namespace
{
// The support image with the mesh filter's message handlers and script messages by name.
class MeshesEnvironment : public SupportScriptsEnvironment
{
public:
    void SetUp() override
    {
        SupportScriptsEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        table.SetDefaultCallback(TypeOf<VortanBehaviour>(), &VortanBehaviour::HandleMessage, &VortanBehaviour::HandlesMessage);
        Renderer::RegisterMessageHandlers(table);
        MeshRenderer::RegisterMessageHandlers(table);
        MeshFilter::RegisterMessageHandlers(table);
        table.BuildHandledBits();
    }
    void TearDown() override
    {
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        SupportScriptsEnvironment::TearDown();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MeshesEnvironment);
} // namespace
