#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps, once for the test run, with the message table built as the player
// builds it: the message senders need created components, systems hear their transforms.
class ParticlesEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        ParticleSystem::RegisterMessageHandlers(table);
        ParticleSystemRenderer::RegisterMessageHandlers(table);
        table.BuildHandledBits();
    }
};

testing::Environment* const s_ParticlesEnvironment = testing::AddGlobalTestEnvironment(new ParticlesEnvironment);
} // namespace
