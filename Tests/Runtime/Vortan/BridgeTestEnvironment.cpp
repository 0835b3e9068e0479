/*
 * Registers one global GoogleTest environment whose manager the bridge tests share, and lets a
 * test work with a manager of its own for a while.
 */
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

#include <gtest/gtest.h>

#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"

namespace
{
// An empty and a missing image name among the images: the manager skips both.
class BridgeEnvironment : public ScriptEngineEnvironment
{
public:
    BridgeEnvironment() : ScriptEngineEnvironment({"BridgeTests.dll", "", "TavixEngine.dll", "Missing.dll"}) {}
    void SetUp() override
    {
        BridgeTests::LinkBridgeTestClasses();
        ScriptEngineEnvironment::SetUp();
    }
};

// Registered during static initialization, before the tests run; GoogleTest owns the object and
// deletes it, so this pointer only borrows it.
BridgeEnvironment* const s_Environment =
    static_cast<BridgeEnvironment*>(testing::AddGlobalTestEnvironment(new BridgeEnvironment));
} // namespace

VortanManager& BridgeTests::TestManager()
{
    return *s_Environment->Manager();
}

BridgeTests::ScopedVortanManager::ScopedVortanManager() : m_Manager(NewObject<VortanManager>())
{
}

BridgeTests::ScopedVortanManager::~ScopedVortanManager()
{
    DestroyAndFreeObject(m_Manager);
    // Comes last, so the slot ends up holding the environment's manager.
    SetManagerBySlot(kVortanManagerSlot, s_Environment->Manager());
}
