/*
 * Checks how an animation curve's path, class and attribute name are turned into a binding and
 * then into a live value on real game objects. Binding() has the registry settle customType and
 * attribute; BindFloatCurve or BindPPtrCurve then resolves the result against a Transform and
 * fills a BoundCurve, whose kind, target, valuePtr and binding the tests inspect. The by-number
 * lookups take no registry argument, so registrations are state shared between tests and must be
 * left as they were found.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/gaitmor/HumanCurveNames.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Runtime/Animation/AnimatedHierarchy.h"

namespace
{

// A root with one child on real game objects; the registry the engine start made.
class AnimationBindingRegistryTest : public testing::Test
{
protected:
    // The hierarchy is a member and so already exists here, which is what makes Root() usable as
    // the child's parent. The registry is held by address only; the fixture never deletes it.
    void SetUp() override
    {
        m_Child = m_Hierarchy.Add("Child", Root());
        m_Registry = &CreateAnimationBindingRegistry();
    }
    // Destroys root and child while the test is still finishing. Destroy() clears its root
    // pointer, so the second call from the hierarchy's destructor does nothing.
    void TearDown() override { m_Hierarchy.Destroy(); }

    // Goes through the root object on each call, so it must not be used after TearDown.
    Transform* Root() { return m_Hierarchy.Root(); }
    // Only builds the description of a curve; no object is looked up until the caller passes a
    // Transform to a Bind function. The path is relative to the root: "Child" for the child, an
    // empty path for the root itself.
    GenericBinding Binding(const char* path, int32_t classID, const char* attribute, bool pptr = false)
    {
        GenericBinding binding;
        CreateGenericBinding(*m_Registry, path, classID, 0, attribute, pptr, binding);
        return binding;
    }
    template <class T>
    T* Add(Transform& transform)
    {
        // The class id and the cast both come from T, so the unchecked cast cannot name a
        // different class from the one requested.
        return static_cast<T*>(AddComponentUnchecked(transform.GetGameObjectPtr(), T::GetTypeStatic()->classID));
    }

    AnimationBindingRegistry* m_Registry = nullptr;
    // Not owned: the child goes away with the root in TearDown.
    Transform* m_Child = nullptr;

private:
    // googletest constructs a new fixture for each test, so components added in one test are not
    // seen by the next.
    AnimatedHierarchy m_Hierarchy{"Root"};
};
} // namespace

TEST_F(AnimationBindingRegistryTest, NativeFieldsActiveStatesAndRefusals)
{
    struct Case
    {
        const char* name;
        // Chooses the path text and the transform together, so the two always agree.
        bool onChild;
        int32_t classID;
        const char* attribute;
        // What BindFloatCurve returns; kBoundValueNone means the curve was refused.
        int expectedType;
        int32_t expectedKind;
    };
    // The two m_IsActive rows differ only in the object: the child's state binds as a bool, the
    // root's is refused. Among the light's fields the byte m_Enabled binds, while the int m_Type
    // does not.
    const Case cases[] = {
        {"a transform's float field", true, ClassID::kTransform, "m_LocalPosition.y", kBoundValueFloat, kBoundCurveFloatField},
        {"a child's active state", true, ClassID::kGameObject, "m_IsActive", kBoundValueBool, kBoundCurveActiveState},
        {"the root's active state", false, ClassID::kGameObject, "m_IsActive", kBoundValueNone, kBoundCurveUnbound},
        {"a game object's other field", true, ClassID::kGameObject, "m_Layer", kBoundValueNone, kBoundCurveUnbound},
        {"a behaviour's bool-flagged byte", true, Light::GetTypeStatic()->classID, "m_Enabled", kBoundValueBool, kBoundCurveBoolField},
        {"an int field", true, Light::GetTypeStatic()->classID, "m_Type", kBoundValueNone, kBoundCurveUnbound},
        {"a field that does not exist", true, ClassID::kTransform, "m_NoSuchField", kBoundValueNone, kBoundCurveUnbound},
        {"a class the object does not carry", true, MeshRenderer::GetTypeStatic()->classID, "m_Enabled", kBoundValueNone,
         kBoundCurveUnbound},
        {"a class beyond the native tables", true, 400, "m_Enabled", kBoundValueNone, kBoundCurveUnbound},
    };
    // The light must be there before the loop, or its rows would be refused for a missing
    // component instead of for the field's type. No MeshRenderer is added, which the "does not
    // carry" row depends on.
    Add<Light>(*m_Child);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform& transform = c.onChild ? *m_Child : *Root();
        GenericBinding binding = Binding(c.onChild ? "Child" : "", c.classID, c.attribute);
        binding.customType = 0; // the field itself, not the light's own binding
        // New for each row, so no pointer from an accepted row can reach a refused one.
        BoundCurve bound;
        EXPECT_EQ(BindFloatCurve(*m_Registry, binding, transform, bound), c.expectedType);
        EXPECT_EQ(bound.kind, c.expectedKind);
        if (c.expectedType == kBoundValueNone)
        {
            EXPECT_EQ(bound.valuePtr, nullptr);
        }
    }
}

TEST_F(AnimationBindingRegistryTest, AFieldBindsToTheLiveValue)
{
    Light* light = Add<Light>(*m_Child);
    GenericBinding enabled = Binding("Child", Light::GetTypeStatic()->classID, "m_Enabled");
    enabled.customType = 0;
    BoundCurve bound;
    // ASSERT rather than EXPECT, because the write below goes through valuePtr, which is null when
    // the bind is refused.
    ASSERT_EQ(BindFloatCurve(*m_Registry, enabled, *m_Child, bound), kBoundValueBool);
    EXPECT_EQ(bound.target, light);
    *static_cast<uint8_t*>(bound.valuePtr) = 0;
    EXPECT_FALSE(light->GetEnabled()) << "the pointer is the field's own storage";

    BoundCurve active;
    ASSERT_EQ(BindFloatCurve(*m_Registry, Binding("Child", ClassID::kGameObject, "m_IsActive"), *m_Child, active), kBoundValueBool);
    // For an active state the target is the game object, not a component on it.
    EXPECT_EQ(active.target, m_Child->GetGameObjectPtr());
}

TEST_F(AnimationBindingRegistryTest, RegisteredBindingsClaimTheirClassesAndDerivedOnes)
{
    Light* light = Add<Light>(*m_Child);
    const GenericBinding colour = Binding("Child", Light::GetTypeStatic()->classID, "m_Color.g");
    EXPECT_EQ(colour.customType, 25) << "the light's binding type";
    BoundCurve bound;
    ASSERT_EQ(BindFloatCurve(*m_Registry, colour, *m_Child, bound), kBoundValueFloat);
    EXPECT_EQ(bound.kind, 25);
    EXPECT_EQ(bound.target, light);
    // Stops the test before the dereference below.
    ASSERT_NE(bound.binding, nullptr);
    // Set after the bind, so the value read next cannot have been captured while binding. The four
    // channels differ, so 0.7 can only be the green one.
    light->SetColor(ColorRGBAf(0.1f, 0.7f, 0.3f, 1.0f));
    EXPECT_FLOAT_EQ(bound.binding->GetFloatValue(bound.Property()), 0.7f);

    // A mesh renderer is a renderer: the renderer's material property binding answers for it.
    Add<MeshRenderer>(*m_Child);
    // The material binding is registered for class 25, not for the mesh renderer's own id, so this
    // match has to go through the base class.
    const GenericBinding material = Binding("Child", MeshRenderer::GetTypeStatic()->classID, "material._Color.r");
    EXPECT_EQ(material.customType, 22);
    BoundCurve materialBound;
    EXPECT_EQ(BindFloatCurve(*m_Registry, material, *m_Child, materialBound), kBoundValueFloat);
    EXPECT_EQ(materialBound.kind, 22);

    const GenericBinding unknown = Binding("Child", Light::GetTypeStatic()->classID, "m_NotALightProperty");
    EXPECT_EQ(unknown.customType, 0) << "no binding claims it: left to the type tree";
}

TEST_F(AnimationBindingRegistryTest, HumanoidNamesOnTheAnimatorBecomeMuscleIndices)
{
    const int index = 10;
    const char* name = gaitmor::human::HumanCurveName(index);
    ASSERT_NE(name, nullptr);
    const GenericBinding muscle = Binding("", ClassID::kAnimator, name);
    EXPECT_EQ(muscle.customType, kBoundCurveHumanMuscle);
    // For a muscle the attribute holds the index itself, here 10, in place of the hash of the
    // name.
    EXPECT_EQ(muscle.attribute, uint32_t(index));
    EXPECT_TRUE(IsHumanoidMuscleBinding(muscle));

    const GenericBinding reference = Binding("", ClassID::kAnimator, name, true);
    EXPECT_EQ(reference.customType, 0) << "an object-reference curve is never a muscle";
    EXPECT_EQ(reference.attribute, TextHash(name));
    EXPECT_FALSE(IsHumanoidMuscleBinding(reference));

    const GenericBinding parameter = Binding("", ClassID::kAnimator, "Speed");
    EXPECT_FALSE(IsHumanoidMuscleBinding(parameter));
    BoundCurve bound;
    EXPECT_EQ(BindFloatCurve(*m_Registry, parameter, *Root(), bound), kBoundValueFloat) << "an animator parameter";
    // An animator parameter is the case where a usable value type comes with an unbound kind, so
    // kind alone does not tell a refused curve from an accepted one.
    EXPECT_EQ(bound.kind, kBoundCurveUnbound);
}

TEST_F(AnimationBindingRegistryTest, TheLandedEntryKeepsTheSearchOrderAndTheLookupsByType)
{
    EXPECT_EQ(GetAnimationBindingClassID(25), Light::GetTypeStatic()->classID);
    EXPECT_NE(GetAnimationBinding(26), nullptr) << "the renderer's generic property binding";
    // The count is itself the first number past the end: slots run from 0 to 30.
    EXPECT_FALSE(RegisterAnimationBinding(ClassID::kTransform, kMaxAnimationBindingTypes, nullptr)) << "31 slots";
    EXPECT_EQ(GetAnimationBinding(-1), nullptr);
    const size_t pairs = m_Registry->classBindings.size();
    // Registers the light's present binding again under its own number, so the shared registry is
    // unchanged for later tests.
    IAnimationBinding* light = GetAnimationBinding(25);
    ASSERT_TRUE(RegisterAnimationBinding(Light::GetTypeStatic()->classID, 25, light));
    EXPECT_EQ(m_Registry->classBindings.size(), pairs) << "registering a type again replaces its pair";
}

TEST_F(AnimationBindingRegistryTest, StoredIdsOutsideTheTablesAreLeftUnbound)
{
    Add<Light>(*m_Child);
    BoundCurve bound;
    const GenericBinding negative = Binding("Child", -1, "m_Enabled");
    EXPECT_EQ(negative.customType, 0) << "no registered class is searched";
    EXPECT_EQ(BindFloatCurve(*m_Registry, negative, *m_Child, bound), kBoundValueNone);
    // Starts as a valid light colour binding, so the customType written in the loop is the only
    // thing wrong with it.
    GenericBinding custom = Binding("Child", Light::GetTypeStatic()->classID, "m_Color.r");
    for (const uint8_t type : {uint8_t(kMaxAnimationBindingTypes), uint8_t(200), uint8_t(19)})
    {
        SCOPED_TRACE(int(type));
        custom.customType = type; // beyond the slots, or a free slot
        EXPECT_EQ(BindFloatCurve(*m_Registry, custom, *m_Child, bound), kBoundValueNone);
        EXPECT_EQ(BindPPtrCurve(*m_Registry, custom, *m_Child, bound), kBoundValueNone);
    }
}

// Uses no fixture: it reads the registrations through the global lookups without creating a
// hierarchy.
TEST(AnimationBindingTypes, TheRegisteringModulesUseTheRegistrysNumbers)
{
    struct Registration
    {
        int bindingType;
        int classID;
    };
    // blend shapes, renderer material slots, material properties, sprites, script behaviours, lights,
    // the renderer's generic properties, rect transforms, line and trail widths
    const Registration registrations[] = {{20, 137}, {21, 25}, {22, 25}, {23, 212}, {24, 114},
                                          {25, 108}, {26, 25}, {28, 224}, {29, 120}, {30, 96}};
    // Bindings 21, 22 and 26 all belong to class 25, so a class id alone does not pick out one
    // binding.
    for (const Registration& r : registrations)
    {
        SCOPED_TRACE(r.bindingType);
        EXPECT_NE(GetAnimationBinding(r.bindingType), nullptr);
        EXPECT_EQ(GetAnimationBindingClassID(r.bindingType), r.classID);
    }
    // Muscle curves carry this number as their customType, yet no binding object stands behind it.
    EXPECT_EQ(GetAnimationBinding(kBoundCurveHumanMuscle), nullptr) << "reserved for the animator's muscles";
}
