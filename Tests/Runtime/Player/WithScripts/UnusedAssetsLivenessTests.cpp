/*
 * Checks that a script static field keeps an asset alive through a collection that counts managed
 * references, and not through one that ignores them. The Holder script class supplies that field,
 * and LinkLivenessTestClasses lets the test environment touch the class ahead of the shared engine
 * setup.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/UnusedAssetCollection.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace LivenessTests
{
void LinkLivenessTestClasses();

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

void LinkLivenessTestClasses()
{
    Holder::StaticClass();
}
} // namespace LivenessTests

TEST(UnusedAssetsLiveness, AnAssetAScriptStaticFieldHoldsSurvivesOnlyWhileManagedReferencesCount)
{
    TextAsset* held = NewObject<TextAsset>();
    TextAsset* wrappedOnly = NewObject<TextAsset>();
    // Kept for the lookups below, since the asset pointers may dangle after a collection.
    const int32_t heldID = held->GetInstanceID(), wrappedOnlyID = wrappedOnly->GetInstanceID();
    LivenessTests::Holder::s_Held = static_cast<TavixEngine::Object*>(GetScriptingObjectForNative(held));
    ASSERT_NE(LivenessTests::Holder::s_Held, nullptr);
    // A wrapper alone (held by its engine object) keeps nothing alive.
    ASSERT_NE(GetScriptingObjectForNative(wrappedOnly), nullptr);

    UnloadUnusedAssets(true);
    EXPECT_NE(FindRegisteredObject(heldID), nullptr);
    EXPECT_EQ(FindRegisteredObject(wrappedOnlyID), nullptr);

    // s_Held is not reset between the two collections, so the second result comes from the flag
    // and not from a lost reference.
    UnloadUnusedAssets(false);
    EXPECT_EQ(FindRegisteredObject(heldID), nullptr) << "without managed liveness the static field counts for nothing";
}
