#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/FlareLayer.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Tests/Common/EngineClassesEnvironment.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

std::function<void(Tavix::Component&)> g_FlareLayerOnPreCull;
std::function<void(Tavix::Component&)> g_FlareLayerOnPreRender;
std::function<void(Tavix::Component&)> g_FlareLayerOnPostRender;

namespace
{
void FlareLayerOnPreCull(Tavix::Component* receiver, int, MessageData*)
{
    if (g_FlareLayerOnPreCull)
        g_FlareLayerOnPreCull(*receiver);
}

void FlareLayerOnPreRender(Tavix::Component* receiver, int, MessageData*)
{
    if (g_FlareLayerOnPreRender)
        g_FlareLayerOnPreRender(*receiver);
}

void FlareLayerOnPostRender(Tavix::Component* receiver, int, MessageData*)
{
    if (g_FlareLayerOnPostRender)
        g_FlareLayerOnPostRender(*receiver);
}

// The engine start's class steps, once for the test run, with the message table built as the player
// builds it: cameras hear their transforms move. A job system with workers runs the culling jobs in
// parallel, mesh renderers hear their transforms, meshes and filters, and a flare layer hears
// "OnPreCull", "OnPreRender" and "OnPostRender" for the tests that act from inside a cull or a render.
class CamerasEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Camera::RegisterMessageHandlers(table);
        Light::RegisterMessageHandlers(table);
        Renderer::RegisterMessageHandlers(table);
        MeshRenderer::RegisterMessageHandlers(table);
        MeshFilter::RegisterMessageHandlers(table);
        table.AddMessageCallback(TypeOf<FlareLayer>(), EngineMessages::OnPreCull, &FlareLayerOnPreCull, nullptr);
        table.AddMessageCallback(TypeOf<FlareLayer>(), EngineMessages::OnPreRender, &FlareLayerOnPreRender, nullptr);
        table.AddMessageCallback(TypeOf<FlareLayer>(), EngineMessages::OnPostRender, &FlareLayerOnPostRender, nullptr);
        table.BuildHandledBits();
        if (!JobSystemExists())
            CreateJobSystem(3);
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new CamerasEnvironment);
} // namespace
