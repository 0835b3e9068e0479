#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Tests/Common/EngineClassesEnvironment.h"
#include "Tests/Runtime/Physics2D/Physics2DTestColliders.h"

namespace
{
// The engine start's class steps, once for the test run, with the message table built as the player
// builds it: the message senders need created components, systems hear their transforms. The 2D
// module's manager runs over the 2D suite's test colliders.
class ParticlesEnvironment : public EngineClassesEnvironment
{
public:
    void RegisterTestClasses() override { RegisterPhysics2DTestClasses(); }
    void TearDown() override
    {
        CleanupPhysics2DManager();
        EngineClassesEnvironment::TearDown();
    }
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        ParticleSystem::RegisterMessageHandlers(table);
        ParticleSystemRenderer::RegisterMessageHandlers(table);
        table.BuildHandledBits();
        InitializePhysics2DManager();
    }
};

testing::Environment* const s_ParticlesEnvironment = testing::AddGlobalTestEnvironment(new ParticlesEnvironment);
} // namespace
