#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Tests/Scripts/Support/SupportScriptsEnvironment.h"

namespace
{
// The support image with what the pieces need: the renderers' and the bodies' message handlers, the
// physics module for the fragments' bodies and a job system for the physics step.
class ExplosionEnvironment : public SupportScriptsEnvironment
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
        Collider::RegisterMessageHandlers(table);
        Rigidbody::RegisterMessageHandlers(table);
        table.BuildHandledBits();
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
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        SupportScriptsEnvironment::TearDown();
    }

private:
    PhysicsModule* m_Module = nullptr;
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ExplosionEnvironment);
} // namespace
