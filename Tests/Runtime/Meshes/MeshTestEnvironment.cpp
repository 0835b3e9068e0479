#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps, once for the test run, so that meshes can be made by type; the
// message table built as the player builds it, so renderers hear their transforms and meshes and
// filters hear components arrive; a job system for the node jobs.
class MeshEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Renderer::RegisterMessageHandlers(table);
        MeshRenderer::RegisterMessageHandlers(table);
        MeshFilter::RegisterMessageHandlers(table);
        TrailRenderer::RegisterMessageHandlers(table);
        table.BuildHandledBits();
        if (!JobSystemExists())
            CreateJobSystem(3);
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MeshEnvironment);
} // namespace
