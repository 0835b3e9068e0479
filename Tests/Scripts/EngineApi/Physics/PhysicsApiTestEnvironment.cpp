#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Runtime/Physics2D/Physics2DTestColliders.h"

namespace
{
// The script runtime over the engine image, with what the physics step needs as the player starts it:
// the message table with the colliders', bodies' and script behaviours' handlers, the physics module
// object, a job system for the step, and the 2D module's manager over the 2D suite's test colliders.
class PhysicsApiEnvironment : public ScriptEngineEnvironment
{
public:
    PhysicsApiEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void RegisterTestClasses() override { RegisterPhysics2DTestClasses(); }
    void SetUp() override
    {
        ScriptEngineEnvironment::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        table.SetDefaultCallback(TypeOf<VortanBehaviour>(), &VortanBehaviour::HandleMessage, &VortanBehaviour::HandlesMessage);
        Collider::RegisterMessageHandlers(table);
        MeshCollider::RegisterMessageHandlers(table);
        Rigidbody::RegisterMessageHandlers(table);
        table.BuildHandledBits();
        if (GetIPhysics() == nullptr)
        {
            m_Module = TAVIX_NEW(PhysicsModule, MemoryLabel::Physics);
            SetIPhysics(m_Module);
        }
        CreateJobSystem(2);
        InitializePhysics2DManager();
    }
    void TearDown() override
    {
        CleanupPhysics2DManager();
        DestroyJobSystem();
        if (m_Module != nullptr)
        {
            SetIPhysics(nullptr);
            TAVIX_DELETE(m_Module, MemoryLabel::Physics);
            m_Module = nullptr;
        }
        ScriptEngineEnvironment::TearDown();
    }

private:
    PhysicsModule* m_Module = nullptr;
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PhysicsApiEnvironment);
} // namespace
