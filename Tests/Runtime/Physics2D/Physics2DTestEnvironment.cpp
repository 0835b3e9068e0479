#include <gtest/gtest.h>

#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Tests/Runtime/Physics2D/Physics2DMessageProbe.h"
#include "Tests/Runtime/Physics2D/Physics2DTestColliders.h"

namespace
{
// The engine start's class steps with the test colliders (the 2D settings' class initialisation
// starts the module and its world), the converting reader's conversions, the module's manager, and
// the two managers the step reads: the time manager and the 2D settings in their slots.
class Physics2DEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        RegisterPhysics2DTestClasses();
        RegisterPhysics2DProbeClasses();
        GetTypeRegistry().InitializeAllTypes();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        GetTypeRegistry().CallInitializeCallbacks();
        TestJoint2D::RegisterMessageHandlers(table);
        Physics2DMessageProbe::RegisterMessageHandlers(table);
        table.BuildHandledBits();
        RegisterDefaultConversions();
        InitializePhysics2DManager();
        m_Time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        m_Settings = NewObject<Physics2DSettings>();
        SetManagerBySlot(kPhysics2DSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        SetManagerBySlot(kPhysics2DSettingsSlot, nullptr);
        SetManagerBySlot(kTimeManagerSlot, nullptr);
        DestroyAndFreeObject(m_Settings);
        DestroyAndFreeObject(m_Time);
        CleanupPhysics2DManager();
        GetMessageDispatchTable().Clear();
        GetTypeRegistry().CallCleanupCallbacks();
    }

private:
    TimeManager* m_Time = nullptr;
    Physics2DSettings* m_Settings = nullptr;
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Physics2DEnvironment);
} // namespace
