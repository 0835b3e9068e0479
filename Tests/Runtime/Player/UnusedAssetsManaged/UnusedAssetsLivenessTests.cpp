/*
 * Checks that unloading unused assets spares an object reached from a script static field while
 * managed references count, and frees it once they do not. A global environment registers the
 * native types, starts the script runtime and maps a native base type to the script Object class
 * before the test runs. The test then wraps two text assets, stores one wrapper in the static
 * field and collects twice, with that field left set in between.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/UnusedAssetCollection.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace LivenessTests
{
// Script code that keeps an engine object in a static field.
class Holder : public System::Object
{
    VORTAN_CLASS(Holder, System::Object)

public:
    static TavixEngine::Object* s_Held;
};
TavixEngine::Object* Holder::s_Held = nullptr;

VORTAN_CLASS_BEGIN(Holder, "LivenessTests.dll", "LivenessTests", "Holder", kVortanTypeAttrPublic)
    VORTAN_STATIC_FIELD(s_Held, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
} // namespace LivenessTests

namespace
{
VortanManager* g_Manager = nullptr;

// The engine's classes, the script runtime and the engine's script image, as the player has them.
// A suite of its own: a collection frees every object nothing reaches.
class ManagedLivenessEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        LivenessTests::Holder::StaticClass();
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        InitManagerSlotTypes();
        const char* const arguments[] = {"", nullptr};
        // A failed start leaves SetUp at this line, so no manager is created and g_Manager stays
        // null.
        ASSERT_TRUE(StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments));
        g_Manager = NewObject<VortanManager>();
        g_Manager->GetAssemblyNames() = {"TavixEngine.dll", "LivenessTests.dll"};
        g_Manager->OnAfterLoad(0);
        g_Manager->ClearNativeTypeClasses();
        g_Manager->SetClassForNativeType(TypeOf<EditorExtension>(), TavixEngine::Object::StaticClass());
    }
    void TearDown() override
    {
        // The static field is cleared while the runtime still runs, so it does not outlast the
        // wrapper it points at. The rest is taken down in the reverse order of SetUp.
        LivenessTests::Holder::s_Held = nullptr;
        DestroyAndFreeObject(g_Manager);
        ShutdownScriptingRuntime();
        GetTypeRegistry().CallCleanupCallbacks();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ManagedLivenessEnvironment);
} // namespace

TEST(UnusedAssetsLiveness, AnAssetAScriptStaticFieldHoldsSurvivesOnlyWhileManagedReferencesCount)
{
    TextAsset* held = NewObject<TextAsset>();
    TextAsset* wrappedOnly = NewObject<TextAsset>();
    // The IDs are read while both assets live: a collection may free them, after which the
    // pointers must not be used and lookups go by ID.
    const int32_t heldID = held->GetInstanceID(), wrappedOnlyID = wrappedOnly->GetInstanceID();
    LivenessTests::Holder::s_Held = static_cast<TavixEngine::Object*>(GetScriptingObjectForNative(held));
    ASSERT_NE(LivenessTests::Holder::s_Held, nullptr);
    // A wrapper alone (held by its engine object) keeps nothing alive.
    ASSERT_NE(GetScriptingObjectForNative(wrappedOnly), nullptr);

    UnloadUnusedAssets(true);
    EXPECT_NE(FindRegisteredObject(heldID), nullptr);
    EXPECT_EQ(FindRegisteredObject(wrappedOnlyID), nullptr);

    // The field still points at the wrapper here, so the flag alone decides the different outcome.
    UnloadUnusedAssets(false);
    EXPECT_EQ(FindRegisteredObject(heldID), nullptr) << "without managed liveness the static field counts for nothing";
}
