#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Tests/Common/EngineClassesEnvironment.h"

namespace
{
// The engine start's class steps (the physics module starts with the PhysicsManager class), the
// message table with the colliders' handlers, and the converting reader's conversions.
class PhysicsEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        RegisterDefaultConversions();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Collider::RegisterMessageHandlers(table);
        table.BuildHandledBits();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PhysicsEnvironment);
} // namespace
