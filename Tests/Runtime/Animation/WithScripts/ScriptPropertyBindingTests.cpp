/*
 * Binds animation curves by attribute name to the fields of script behaviours and checks the value
 * type, curve kind and address that come back. Bind turns a behaviour's script ID and an attribute
 * into a GenericBinding, which BindFloatOrPPtr resolves from the root object's transform. The
 * tests also watch the registry's script tables, which are built per script class on first use and
 * dropped when the script method cache is reset. SetUp clears those tables, so the sizes a test
 * counts are its own.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Runtime/Animation/WithScripts/ScriptAssets.h"

namespace ScriptBindingTests
{
// Has a field for each outcome: weight, lit and skin can be bound, while count and partner are
// refused although they are registered in the same way.
class Animated : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Animated, TavixEngine::VortanBehaviour)

public:
    float weight = 0.0f;
    bool lit = false;
    int32_t count = 0;
    TavixEngine::Material* skin = nullptr;
    TavixEngine::VortanBehaviour* partner = nullptr;
};

// The same field names on another class, laid out differently.
class Twin : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Twin, TavixEngine::VortanBehaviour)

public:
    // In Animated weight comes first; here lit does, so an offset for weight taken from Animated's
    // table would point to the wrong place.
    bool lit = false;
    float weight = 0.0f;
};
} // namespace ScriptBindingTests

// Attributes are matched to fields by the names registered here, so a renamed field also needs its
// binding strings changed.
VORTAN_CLASS_BEGIN(ScriptBindingTests::Animated, "TavixEngine.dll", "AnimationTests", "Animated", kVortanTypeAttrPublic)
    VORTAN_FIELD(weight, kVortanFieldAttrPublic);
    VORTAN_FIELD(lit, kVortanFieldAttrPublic);
    VORTAN_FIELD(count, kVortanFieldAttrPublic);
    VORTAN_FIELD(skin, kVortanFieldAttrPublic);
    VORTAN_FIELD(partner, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ScriptBindingTests::Twin, "TavixEngine.dll", "AnimationTests", "Twin", kVortanTypeAttrPublic)
    VORTAN_FIELD(lit, kVortanFieldAttrPublic);
    VORTAN_FIELD(weight, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

using ScriptBindingTests::Animated;
using ScriptBindingTests::Twin;

namespace
{

class ScriptPropertyBinding : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = CreateGameObjectWithTransform("Root");
        m_RootID = m_Root->GetInstanceID();
        m_Root->Activate();
        m_Registry = &CreateAnimationBindingRegistry();
        ClearScriptPropertyTables();
    }
    void TearDown() override
    {
        // Looks the ID up instead of touching m_Root, since a test may have destroyed the object;
        // it is destroyed only if the ID still leads to the same pointer.
        if (FindRegisteredObject(m_RootID) == m_Root)
            DestroyObjectChecked(m_Root, false);
    }
    VortanBehaviour* AddScript(ScriptingClass* klass) { return m_Scripts.Add(m_Root, klass); }
    // Returns the bound value type, or kBoundValueNone if the field is refused, and fills out with
    // the kind, address and target. The behaviour needs a script asset, which AddScript provides,
    // because the binding names it by that asset's ID.
    int Bind(VortanBehaviour& behaviour, const char* attribute, bool pptr, BoundCurve& out)
    {
        GenericBinding binding;
        CreateGenericBinding(*m_Registry, "", ClassID::kVortanBehaviour, behaviour.GetScript().GetInstanceID(), attribute, pptr, binding);
        return BindFloatOrPPtr(binding, pptr, out);
    }
    // Separate from Bind so that a test can pass a binding it made itself, such as one that names
    // no script.
    int BindFloatOrPPtr(const GenericBinding& binding, bool pptr, BoundCurve& out)
    {
        Transform& transform = *m_Root->FindTransform();
        return pptr ? BindPPtrCurve(*m_Registry, binding, transform, out) : BindFloatCurve(*m_Registry, binding, transform, out);
    }

    AnimationBindingRegistry* m_Registry = nullptr;
    GameObject* m_Root = nullptr;

private:
    int32_t m_RootID = 0;
    // Destroyed with the fixture, after TearDown has run, so the script assets outlive the
    // behaviours on the root that use them.
    ScriptAssets m_Scripts;
};
} // namespace

TEST_F(ScriptPropertyBinding, FloatBoolAndEngineReferenceFieldsBindOthersAreRefused)
{
    VortanBehaviour* behaviour = AddScript(Animated::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    // The script instance is viewed as its C++ class so that the expected addresses can be taken
    // straight from its fields.
    auto* script = reinterpret_cast<Animated*>(behaviour->GetInstance());
    ASSERT_NE(script, nullptr);

    struct Case
    {
        const char* attribute;
        bool pptr;
        // For a reference this is the class ID of the referenced type, so skin expects Material's
        // and not a general reference type.
        int expectedType;
        int32_t expectedKind;
        // Null for refused fields, and also for m_Enabled, which binds without exposing an
        // address.
        void* expectedAddress;
    };
    const Case cases[] = {
        {"weight", false, kBoundValueFloat, kBoundCurveFloatField, &script->weight},
        {"lit", false, kBoundValueBool, kBoundCurveBoolField, &script->lit},
        {"skin", true, Material::GetTypeStatic()->classID, kBoundCurveObjectReference, &script->skin},
        {"count", false, kBoundValueNone, kBoundCurveUnbound, nullptr},
        {"partner", true, kBoundValueNone, kBoundCurveUnbound, nullptr},  // a behaviour is no reference target
        {"weight", true, kBoundValueNone, kBoundCurveUnbound, nullptr},   // a float read as a reference
        {"skin", false, kBoundValueNone, kBoundCurveUnbound, nullptr},    // a reference read as a float
        {"m_Enabled", false, kBoundValueBool, 24, nullptr}, // the behaviour's own binding type
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        // A new curve for each case, so a refused bind cannot pass or fail on values left by the
        // one before.
        BoundCurve bound;
        EXPECT_EQ(Bind(*behaviour, c.attribute, c.pptr, bound), c.expectedType);
        EXPECT_EQ(bound.kind, c.expectedKind);
        EXPECT_EQ(bound.valuePtr, c.expectedAddress);
        if (c.expectedType != kBoundValueNone)
        {
            EXPECT_EQ(bound.target, behaviour);
        }
    }

    // Same attribute and component class as a bind that works; only the script ID is 0.
    GenericBinding unknownScript;
    CreateGenericBinding(*m_Registry, "", ClassID::kVortanBehaviour, 0, "weight", false, unknownScript);
    BoundCurve bound;
    EXPECT_EQ(BindFloatOrPPtr(unknownScript, false, bound), kBoundValueNone) << "no script named: nothing to find";
}

TEST_F(ScriptPropertyBinding, TablesArePerScriptClassAndGoWithTheScriptCacheReset)
{
    VortanBehaviour* first = AddScript(Animated::StaticClass());
    VortanBehaviour* second = AddScript(Animated::StaticClass());
    VortanBehaviour* twin = AddScript(Twin::StaticClass());
    BoundCurve bound;
    ASSERT_EQ(Bind(*first, "weight", false, bound), kBoundValueFloat);
    ASSERT_EQ(Bind(*second, "weight", false, bound), kBoundValueFloat);
    // Two behaviours were bound but they share the class Animated, so there is one table. Twin
    // then adds the second.
    EXPECT_EQ(m_Registry->scriptTables.size(), 1u) << "a second behaviour of the class reuses its table";
    ASSERT_EQ(Bind(*twin, "weight", false, bound), kBoundValueFloat);
    EXPECT_EQ(bound.valuePtr, &reinterpret_cast<Twin*>(twin->GetInstance())->weight) << "the twin's own layout";
    EXPECT_EQ(m_Registry->scriptTables.size(), 2u);

    // Fires the reset callbacks directly, without reloading any script, so the existing behaviours
    // can be bound again afterwards.
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Invoke();
    EXPECT_TRUE(m_Registry->scriptTables.empty()) << "a reloaded class may have moved its fields";
    ASSERT_EQ(Bind(*twin, "lit", false, bound), kBoundValueBool);
    EXPECT_EQ(bound.valuePtr, &reinterpret_cast<Twin*>(twin->GetInstance())->lit);
    // Only Twin has been bound since the reset, so the count is 1 and not 2; Animated's table
    // would return with its next bind.
    EXPECT_EQ(m_Registry->scriptTables.size(), 1u) << "rebuilt on the next bind";
}
