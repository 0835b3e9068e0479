#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"

namespace
{
VortanManager* g_Manager = nullptr;

// The player's order: classes registered and numbered, the script runtime started, then the script
// manager loaded from the global managers (here: made and loaded in place).
class BridgeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        BridgeTests::LinkBridgeTestClasses();
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        InitManagerSlotTypes();

        const char* const arguments[] = {"", nullptr};
        ASSERT_TRUE(StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments));

        g_Manager = NewObject<VortanManager>();
        g_Manager->GetAssemblyNames() = {"BridgeTests.dll", "", "TavixEngine.dll", "Missing.dll"};
        g_Manager->OnAfterLoad(0);
    }
    void TearDown() override
    {
        DestroyAndFreeObject(g_Manager);
        g_Manager = nullptr;
        ShutdownScriptingRuntime();
        GetTypeRegistry().CallCleanupCallbacks();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new BridgeEnvironment);
} // namespace

VortanManager& BridgeTests::TestManager()
{
    return *g_Manager;
}

BridgeTests::ScopedVortanManager::ScopedVortanManager() : m_Manager(NewObject<VortanManager>())
{
}

BridgeTests::ScopedVortanManager::~ScopedVortanManager()
{
    DestroyAndFreeObject(m_Manager);
    SetManagerBySlot(kVortanManagerSlot, g_Manager);
}
