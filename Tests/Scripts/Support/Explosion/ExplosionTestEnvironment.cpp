#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Scripts/Support/SupportSceneEnvironment.h"

namespace
{
// The support image with what the pieces need: the renderers' and the bodies' message handlers, the
// physics module for the fragments' bodies and a job system for the physics step.
class ExplosionEnvironment : public SupportSceneEnvironment
{
public:
    void SetUp() override
    {
        SupportSceneEnvironment::SetUp();
        if (GetIPhysics() == nullptr)
        {
            m_Module = TAVIX_NEW(PhysicsModule, MemoryLabel::Physics);
            SetIPhysics(m_Module);
        }
        if (!JobSystemExists())
            CreateJobSystem(2);
    }
    void TearDown() override
    {
        DestroyJobSystem();
        if (m_Module != nullptr)
        {
            SetIPhysics(nullptr);
            TAVIX_DELETE(m_Module, MemoryLabel::Physics);
            m_Module = nullptr;
        }
        SupportSceneEnvironment::TearDown();
    }

protected:
    void MoreHandlers(MessageDispatchTable& table) override
    {
        Collider::RegisterMessageHandlers(table);
        Rigidbody::RegisterMessageHandlers(table);
    }

private:
    PhysicsModule* m_Module = nullptr;
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ExplosionEnvironment);
} // namespace
