/*
 * Tests writing animated values into the fields of live scripts, into a game object's active state
 * and into object references, and the notice a script gets after its properties change. The
 * fixture builds two children with one script apiece; a test binds attribute names to curves,
 * writes values through the setters or ApplyFloatCurves, and reads back the fields and a shared
 * list of notices. A notice may destroy an object in the middle of an apply, which the last test
 * uses to take away a curve's target.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/gaitmor/BoundValueApply.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Runtime/Animation/WithScripts/ScriptAssets.h"

namespace ApplyTests
{
std::vector<int32_t>& Told()
{
    static std::vector<int32_t> s_Told;
    return s_Told;
}

// Notes each property-write notification by its tag; destroys the game object destroyID names when told.
class Notified : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Notified, TavixEngine::VortanBehaviour)

public:
    float weight = 0.0f;
    float other = 0.0f;
    bool flag = false;
    TavixEngine::Material* skin = nullptr;
    int32_t tag = 0;
    int32_t destroyID = 0;

    void OnDidApplyAnimationProperties()
    {
        Told().push_back(tag);
        if (destroyID == 0)
            return;
        if (::Object* doomed = FindRegisteredObject(destroyID))
            DestroyObjectChecked(doomed, false);
        // Cleared after one use, so later notices in the same test do no more than add the tag.
        destroyID = 0;
    }
};
} // namespace ApplyTests

// Curves bind to fields by registered name. tag and destroyID are not registered; the tests set
// them straight from C++.
VORTAN_CLASS_BEGIN(ApplyTests::Notified, "TavixEngine.dll", "AnimationTests", "Notified", kVortanTypeAttrPublic)
    VORTAN_FIELD(weight, kVortanFieldAttrPublic);
    VORTAN_FIELD(other, kVortanFieldAttrPublic);
    VORTAN_FIELD(flag, kVortanFieldAttrPublic);
    VORTAN_FIELD(skin, kVortanFieldAttrPublic);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using ApplyTests::Notified;
using ApplyTests::Told;
using namespace gaitmor;

namespace
{

// "Root" with children "A" and "B", each carrying a Notified script tagged 1 and 2.
class BoundValueApply : public testing::Test
{
protected:
    void SetUp() override
    {
        Told().clear();
        m_Root = CreateGameObjectWithTransform("Root");
        // Kept apart from the pointer so that TearDown can ask whether the root still exists
        // without reading through m_Root.
        m_RootID = m_Root->GetInstanceID();
        m_Root->Activate();
        for (int i = 0; i < 2; ++i)
        {
            GameObject* child = CreateGameObjectWithTransform(i == 0 ? "A" : "B");
            child->FindTransform()->SetParent(m_Root->FindTransform());
            child->Activate();
            m_Children[i] = child;
            m_Behaviours[i] = m_Scripts.Add(child, Notified::StaticClass());
            Script(i).tag = i + 1;
        }
    }
    void TearDown() override
    {
        // Bindings go before the objects they point at. Tests that bind curves one by one leave
        // m_Bindings null.
        DestroyControllerBindings(m_Bindings, m_Allocator);
        if (FindRegisteredObject(m_RootID) == m_Root)
            DestroyObjectChecked(m_Root, false);
    }

    // Views the script instance's memory as the C++ class, so it holds only while the behaviour is
    // alive.
    Notified& Script(int i) { return *reinterpret_cast<Notified*>(m_Behaviours[i]->GetInstance()); }
    // Describes the attribute by path, class and script, then resolves it against the child's
    // transform. The expectation is not fatal: if nothing binds, the test is marked failed but the
    // curve is still returned.
    BoundCurve Bind(int child, const char* attribute, bool pptr = false, int32_t classID = ClassID::kVortanBehaviour)
    {
        AnimationBindingRegistry& registry = CreateAnimationBindingRegistry();
        GenericBinding binding;
        const int32_t script = classID == ClassID::kVortanBehaviour ? m_Behaviours[child]->GetScript().GetInstanceID() : 0;
        CreateGenericBinding(registry, child == 0 ? "A" : "B", classID, script, attribute, pptr, binding);
        BoundCurve curve;
        Transform& transform = *m_Children[child]->FindTransform();
        const int type = pptr ? BindPPtrCurve(registry, binding, transform, curve) : BindFloatCurve(registry, binding, transform, curve);
        EXPECT_NE(type, kBoundValueNone) << attribute;
        return curve;
    }
    // A value array of count floats (and as many ints).
    ValueArray& Values(uint32_t count)
    {
        ValueArrayConstant* constant = CreateUniformValueArrayConstant(kFloatType, count, m_Allocator);
        ValueArray* values = CreateValueArray(*constant, m_Allocator);
        ValueArrayConstant* ints = CreateUniformValueArrayConstant(kIntType, count, m_Allocator);
        ValueArray* intValues = CreateValueArray(*ints, m_Allocator);
        // A uniform constant holds one type, so the ints are built as a second array and their
        // count and pointer are hung onto the first. Both come from m_Allocator, so the shared
        // storage lasts as long as the fixture.
        values->m_IntCount = intValues->m_IntCount;
        values->m_IntValues.Set(intValues->m_IntValues.Get());
        return *values;
    }

    memory::ChainedAllocator m_Allocator{1 << 16};
    ControllerBindings* m_Bindings = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Children[2] = {};
    VortanBehaviour* m_Behaviours[2] = {};

private:
    int32_t m_RootID = 0;
    ScriptAssets m_Scripts;
};
} // namespace

TEST_F(BoundValueApply, BoolsAndActiveStatesAreTrueOutsideAThousandth)
{
    BoundCurve flag = Bind(0, "flag");
    BoundCurve active = Bind(1, "m_IsActive", false, ClassID::kGameObject);
    struct Case
    {
        float value;
        bool on;
    };
    // 0.0005 is within a thousandth of 0 and reads as false; 0.002 and -0.002 are outside on
    // either side. The flag goes false, true, false, true, so the first write changes nothing and
    // the other three do.
    for (const Case& c : {Case{0.0005f, false}, Case{0.002f, true}, Case{0.0005f, false}, Case{-0.002f, true}})
    {
        SCOPED_TRACE(c.value);
        const bool before = Script(0).flag;
        EXPECT_EQ(gaitmor::SetBoundFloatValue(flag, c.value), before != c.on) << "a change is reported";
        EXPECT_EQ(Script(0).flag, c.on);
        EXPECT_EQ(GetBoundFloatValue(flag), c.on ? 1.0f : 0.0f);
        EXPECT_FALSE(gaitmor::SetBoundFloatValue(active, c.value)) << "activation reports no change";
        EXPECT_EQ(m_Children[1]->IsActive(), c.on);
    }
}

TEST_F(BoundValueApply, EachChangedTargetIsToldOncePerRunOfItsCurves)
{
    BoundCurve curves[] = {Bind(0, "weight"), Bind(0, "other"), Bind(1, "weight"), Bind(0, "flag")};
    ControllerBindings bindings;
    bindings.floatCurves = curves;
    bindings.floatCurveCount = 4;
    ValueArray& values = Values(4);
    // Frame 0 changes all four curves: two for A, one for B, one for A, so A is told twice with B
    // between. Frame 1 repeats it and tells nobody. Frame 2 changes just A's other, 2 to 5. Frame
    // 3 puts other back to 2 and moves B's weight from 3 to 4.
    const float frames[][4] = {{1, 2, 3, 1}, {1, 2, 3, 1}, {1, 5, 3, 1}, {1, 2, 4, 1}};
    const std::vector<int32_t> expected[] = {{1, 2, 1}, {}, {1}, {1, 2}};
    for (int f = 0; f < 4; ++f)
    {
        SCOPED_TRACE(f);
        for (int i = 0; i < 4; ++i)
            values.m_FloatValues[i] = frames[f][i];
        Told().clear();
        ApplyFloatCurves(bindings, values);
        EXPECT_EQ(Told(), expected[f]) << "unchanged curves tell nobody and do not break a run";
    }
    EXPECT_EQ(Script(0).other, 2.0f);
    EXPECT_EQ(Script(1).weight, 4.0f);
}

TEST_F(BoundValueApply, ReferencesToNoLiveObjectStoreNull)
{
    Material* material = NewObject<Material>();
    BoundCurve skin = Bind(0, "skin", true);
    EXPECT_TRUE(gaitmor::SetBoundPPtrValue(skin, material->GetInstanceID()));
    EXPECT_EQ(Script(0).skin, reinterpret_cast<TavixEngine::Material*>(GetScriptingObjectForNative(material)));
    EXPECT_EQ(GetBoundPPtrValue(skin), material->GetInstanceID());
    EXPECT_FALSE(gaitmor::SetBoundPPtrValue(skin, material->GetInstanceID()));
    // No live object is expected under this ID, so null is stored; the field held the material
    // before, hence a change. Writing 0 afterwards finds null already there and reports none.
    EXPECT_TRUE(gaitmor::SetBoundPPtrValue(skin, 987654)) << "a reference was stored: null is a change";
    EXPECT_EQ(Script(0).skin, nullptr);
    EXPECT_EQ(GetBoundPPtrValue(skin), 0);
    EXPECT_FALSE(gaitmor::SetBoundPPtrValue(skin, 0));
    DestroyAndFreeObject(material);
}

TEST_F(BoundValueApply, ATargetDestroyedByAScriptDuringTheApplyIsNeverWrittenOrToldAgain)
{
    // The first curve's target, told when the second curve's change is met, destroys the second's
    // game object: its curve is zeroed at once.
    AnimationBindingRegistry& registry = CreateAnimationBindingRegistry();
    GenericBinding curves[2];
    for (int child : {0, 1})
        CreateGenericBinding(registry, child == 0 ? "A" : "B", ClassID::kVortanBehaviour, m_Behaviours[child]->GetScript().GetInstanceID(),
                             "weight", false, curves[child]);
    // the layout a controller's clips would give two float curves
    AnimationSet animation;
    animation.floatCount = 2;
    animation.values = CreateUniformValueArrayConstant(kFloatType, 2, m_Allocator);
    ClipBindingSet set;
    set.floatBindingCount = 2;
    set.floatBindings = curves;
    set.animationSet = &animation;
    m_Bindings = BindControllerToHierarchy(set, m_Root->FindTransform(), nullptr, nullptr, false, m_Allocator);
    ASSERT_NE(m_Bindings, nullptr);
    ASSERT_EQ(m_Bindings->floatCurveCount, 2u);
    // The order of the bound curves is not taken for granted: the target of curve 0 decides which
    // child is told first.
    const int firstTarget = m_Bindings->floatCurves[0].target == m_Behaviours[0] ? 0 : 1;
    // whichever is told first destroys the other
    Script(firstTarget).destroyID = m_Children[1 - firstTarget]->GetInstanceID();

    ValueArray& values = *m_Bindings->boundValues->values;
    // Both weights start at 0, so 7 is a change for both curves. Curve 0 is written; meeting curve
    // 1 ends its run, and the notice destroys the other child before curve 1 is written.
    values.m_FloatValues[0] = 7;
    values.m_FloatValues[1] = 7;
    ApplyFloatCurves(*m_Bindings, values);
    EXPECT_EQ(Told(), (std::vector<int32_t>{firstTarget + 1})) << "the destroyed target is not told";
    EXPECT_EQ(m_Bindings->floatCurves[1].kind, kBoundCurveUnbound);
    EXPECT_EQ(m_Bindings->floatCurves[1].target, nullptr);

    Told().clear();
    // 8 differs from 7, so curve 0 changes and its script is told again, while the unbound curve 1
    // is passed over. destroyID is 0 by now, so nothing more is destroyed.
    values.m_FloatValues[0] = 8;
    values.m_FloatValues[1] = 8;
    ApplyFloatCurves(*m_Bindings, values);
    EXPECT_EQ(Told(), (std::vector<int32_t>{firstTarget + 1}));
    EXPECT_EQ(Script(firstTarget).weight, 8.0f);
}
