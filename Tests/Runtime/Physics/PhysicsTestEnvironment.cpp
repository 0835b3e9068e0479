#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Tests/Common/EngineClassesEnvironment.h"
#include "Tests/Runtime/Physics/PhysicsMessageProbe.h"

namespace
{
// The engine start's class steps with the message probe (the physics module starts with the
// PhysicsManager class), a job system, the message table with the colliders', bodies' and probe's handlers, and the
// converting reader's conversions.
class PhysicsEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        RegisterClass_PhysicsMessageProbe();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        RegisterDefaultConversions();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Collider::RegisterMessageHandlers(table);
        MeshCollider::RegisterMessageHandlers(table);
        Rigidbody::RegisterMessageHandlers(table);
        PhysicsMessageProbe::RegisterMessageHandlers(table);
        table.BuildHandledBits();
        // The module object the player's module start installs: meshes cook their collision meshes through it.
        if (GetIPhysics() == nullptr)
        {
            m_Module = TAVIX_NEW(PhysicsModule, MemoryLabel::Physics);
            SetIPhysics(m_Module);
        }
        // The step runs as a job while the main thread waits and helps, as in the player.
        CreateJobSystem(2);
    }
    void TearDown() override
    {
        DestroyJobSystem();
        EngineClassesEnvironment::TearDown();
        if (m_Module != nullptr)
        {
            SetIPhysics(nullptr);
            TAVIX_DELETE(m_Module, MemoryLabel::Physics);
        }
    }

private:
    PhysicsModule* m_Module = nullptr;
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PhysicsEnvironment);
} // namespace
