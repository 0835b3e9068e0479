/*
 * Builds small transform trees, clones them through the different entry points and compares each
 * copy with its source: shape, names, references, flags, messages and pose. The fixture's scene
 * and a recursive shape comparison carry most tests, while the remap table that pairs source IDs
 * with copy IDs is tested alone. Every copy is handed to the fixture as soon as it is made,
 * because the fixture destroys tracked objects after the test. Tests that look at messages empty
 * the recorded events just before cloning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

namespace
{
// Poses go through sines, quaternion products and divisions by scale, so they are compared within
// this margin; plain copied fields are compared exactly.
constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Rotations q and -q are the same turn.
void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected, const char* what)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, so 1
    // means the same turn, and the absolute value folds -q onto q.
    EXPECT_NEAR(std::fabs(Dot(actual, expected)), 1.0f, kTolerance) << what;
}

// The axis must have length 1 and the angle is in radians, or the result is not a unit quaternion.
// A quarter turn about Y, 1.5707964, gives about (0, 0.7071, 0, 0.7071).
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

class CloneObjectTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        // Without this entry the probe would not record the children-changed message that the
        // parenting tests search for.
        table.AddMessageCallback(TypeOf<WakeProbe>(), EngineMessages::OnTransformChildrenChanged, &WakeProbe::HandleMessage,
                                 nullptr);
        // Comes after the callback is added, so that the bits are built from a table that already
        // holds it.
        table.BuildHandledBits();
    }

    // Lets the fixture destroy every object of a copied hierarchy after the test.
    void TrackHierarchy(Transform* root)
    {
        // Ends quietly for an object without a transform, as the callers pass on what
        // FindTransform returns.
        if (root == nullptr)
            return;
        GameObject* gameObject = root->GetGameObjectPtr();
        Track(gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            Track(gameObject->GetComponentPtrAtIndex(i));
        for (size_t i = 0; i < root->GetChildrenCount(); ++i)
            TrackHierarchy(root->GetChild(i));
    }
    // A clone call returns the copy of what it was given, so a component's copy stands for a whole
    // new tree: the walk starts at its game object. Only an object without a game object is
    // tracked by itself. Tests call this before their asserts, because a failing ASSERT leaves the
    // test at once and the copy would otherwise stay untracked.
    void TrackCopy(Object* copy)
    {
        if (GameObject* gameObject = DynamicObjectCast<GameObject>(copy))
            TrackHierarchy(gameObject->FindTransform());
        else if (Tavix::Component* component = DynamicObjectCast<Tavix::Component>(copy); component != nullptr &&
                                                                                         component->GetGameObjectPtr() != nullptr)
            TrackHierarchy(component->GetGameObjectPtr()->FindTransform());
        else if (copy != nullptr)
            Track(copy);
    }

    // Root (Transform, ExampleLamp) with children A (Transform, Camera) and B (Transform), and A with
    // a child C (Transform).
    void BuildScene()
    {
        // The order of creation fixes the child order the tests index by: below the root, A is
        // child 0 and B is child 1.
        m_Root = MakeGameObjectWithTransform("Root");
        m_Lamp = Add<ExampleLamp>(m_Root);
        m_A = MakeGameObjectWithTransform("A", m_Root);
        m_Camera = Add<Camera>(m_A);
        m_B = MakeGameObjectWithTransform("B", m_Root);
        m_C = MakeGameObjectWithTransform("C", m_A);
    }

    // Null until BuildScene runs; tests that make their own objects leave these unset.
    GameObject* m_Root = nullptr;
    GameObject* m_A = nullptr;
    GameObject* m_B = nullptr;
    GameObject* m_C = nullptr;
    ExampleLamp* m_Lamp = nullptr;
    Camera* m_Camera = nullptr;
};

// Same names, classes and child order below both transforms; no object shared.
void ExpectSameShape(Transform& source, Transform& copy)
{
    // A failed ASSERT leaves only this call, not the test or the outer levels of the recursion, so
    // callers carry on after it.
    ASSERT_NE(&source, &copy);
    GameObject& sourceObject = *source.GetGameObjectPtr();
    GameObject& copyObject = *copy.GetGameObjectPtr();
    EXPECT_NE(&sourceObject, &copyObject);
    // Copies are runtime objects and must carry negative instance IDs.
    EXPECT_LT(copyObject.GetInstanceID(), 0);
    // Has to stop here on a mismatch, since the loop below uses the source's count to index into
    // the copy; the child count is guarded in the same way.
    ASSERT_EQ(copyObject.GetComponentCount(), sourceObject.GetComponentCount()) << sourceObject.GetName();
    for (int i = 0; i < sourceObject.GetComponentCount(); ++i)
    {
        Tavix::Component* original = sourceObject.GetComponentPtrAtIndex(i);
        Tavix::Component* duplicate = copyObject.GetComponentPtrAtIndex(i);
        EXPECT_NE(original, duplicate);
        EXPECT_EQ(duplicate->GetType(), original->GetType());
        EXPECT_EQ(copyObject.GetComponentTypeIndexAtIndex(i), sourceObject.GetComponentTypeIndexAtIndex(i));
        // The copied component must point back to the copied game object; a link left unmapped
        // would still lead to the source.
        EXPECT_EQ(duplicate->GetGameObjectPtr(), &copyObject);
    }
    ASSERT_EQ(copy.GetChildrenCount(), source.GetChildrenCount());
    for (size_t i = 0; i < source.GetChildrenCount(); ++i)
    {
        EXPECT_EQ(copy.GetChild(i)->GetParent(), &copy);
        // Names are compared for children only, because the top object of a copy gains "(Clone)"
        // and would differ from its source.
        EXPECT_STREQ(copy.GetChild(i)->GetGameObjectPtr()->GetName(), source.GetChild(i)->GetGameObjectPtr()->GetName());
        ExpectSameShape(*source.GetChild(i), *copy.GetChild(i));
    }
}
} // namespace

TEST(TempRemapTable, FindsPairsBySourceIdOnceSorted)
{
    TempRemapTable table;
    const int32_t pairs[][2] = {{40, -12}, {-8, -14}, {7, -16}, {1000, -18}, {-300, -20}};
    for (const auto& pair : pairs)
        table.Add(pair[0], pair[1]);
    // Pairs go in unordered, and the lookups below are made only after this sort.
    table.Sort();
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].first, table[i].first);
    for (const auto& pair : pairs)
    {
        int32_t copy = 0;
        EXPECT_TRUE(table.Find(pair[0], copy)) << pair[0];
        EXPECT_EQ(copy, pair[1]);
    }
    // The sorted keys are -300, -8, 7, 40 and 1000. The misses lie below the first (-301), above
    // the last (1001), in a gap (0) and right next to a key (8 and 39).
    for (int32_t missing : {0, 8, -301, 1001, 39})
    {
        int32_t copy = 123;
        EXPECT_FALSE(table.Find(missing, copy)) << missing;
        // A miss must leave the output as it was, so callers can preset it with a fallback.
        EXPECT_EQ(copy, 123);
    }
}

TEST_F(CloneObjectTest, CloningAComponentCopiesItsWholeHierarchy)
{
    BuildScene();
    m_A->FindTransform()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    m_C->FindTransform()->SetLocalScale(Vector3f(2.0f, 3.0f, 4.0f));
    m_B->SetLayer(5);

    // The argument is a component, yet the whole tree of its game object is copied and the
    // matching component of the copy comes back.
    Object* copy = CloneSingle(m_Lamp);
    TrackCopy(copy);
    ExampleLamp* lampCopy = DynamicObjectCast<ExampleLamp>(copy);
    ASSERT_NE(lampCopy, nullptr);
    ASSERT_NE(lampCopy, m_Lamp);
    GameObject* rootCopy = lampCopy->GetGameObjectPtr();
    ASSERT_NE(rootCopy, nullptr);
    // The suffix goes to the copy's top object; the shape check below expects the children to keep
    // their plain names.
    EXPECT_STREQ(rootCopy->GetName(), "Root(Clone)");
    EXPECT_STREQ(m_Root->GetName(), "Root");
    EXPECT_EQ(rootCopy->FindTransform()->GetParent(), nullptr);
    ExpectSameShape(*m_Root->FindTransform(), *rootCopy->FindTransform());

    Transform* aCopy = rootCopy->FindTransform()->GetChild(0);
    ExpectNear(aCopy->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f), "child position");
    ExpectNear(aCopy->GetChild(0)->GetLocalScale(), Vector3f(2.0f, 3.0f, 4.0f), "grandchild scale");
    EXPECT_EQ(rootCopy->FindTransform()->GetChild(1)->GetGameObjectPtr()->GetLayer(), 5u);
    // The source tree is untouched.
    EXPECT_EQ(m_Root->FindTransform()->GetChildrenCount(), 2u);
    EXPECT_EQ(m_A->FindTransform()->GetParent(), m_Root->FindTransform());
}

TEST_F(CloneObjectTest, ReferencesIntoTheCopiedSetFollowTheCopies)
{
    BuildScene();
    GameObject* other = MakeGameObjectWithTransform("Other");
    Camera* outsideCamera = Add<Camera>(other);
    ExampleLamp* secondLamp = Add<ExampleLamp>(m_B);
    // This camera sits on A, inside the cloned tree, so the copied lamp must end up with the
    // camera of A's copy.
    m_Lamp->m_Camera = m_Camera;
    m_Lamp->m_Intensity = 2.5f;
    m_Lamp->m_Range = 42;
    // This camera belongs to an object outside the cloned tree and has no copy, so the reference
    // must stay as it is.
    secondLamp->m_Camera = outsideCamera;

    Object* copy = CloneSingle(m_Root);
    TrackCopy(copy);
    GameObject* rootCopy = DynamicObjectCast<GameObject>(copy);
    ASSERT_NE(rootCopy, nullptr);
    ExampleLamp* lampCopy = rootCopy->GetComponent<ExampleLamp>();
    ASSERT_NE(lampCopy, nullptr);
    GameObject* aCopy = rootCopy->FindTransform()->GetChild(0)->GetGameObjectPtr();
    GameObject* bCopy = rootCopy->FindTransform()->GetChild(1)->GetGameObjectPtr();

    EXPECT_EQ(static_cast<Camera*>(lampCopy->m_Camera), aCopy->GetComponent<Camera>());
    // Rules out that the check above passes merely because both sides are the source camera.
    EXPECT_NE(aCopy->GetComponent<Camera>(), m_Camera);
    EXPECT_EQ(lampCopy->m_Intensity, 2.5f);
    EXPECT_EQ(lampCopy->m_Range, 42);
    // Outside the set: unchanged.
    EXPECT_EQ(static_cast<Camera*>(bCopy->GetComponent<ExampleLamp>()->m_Camera), outsideCamera);
    // The sources keep their own references.
    EXPECT_EQ(static_cast<Camera*>(m_Lamp->m_Camera), m_Camera);
}

TEST_F(CloneObjectTest, CloningAChildCopiesOnlyItsSubtree)
{
    BuildScene();
    Object* copy = CloneSingle(m_A);
    TrackCopy(copy);
    GameObject* aCopy = DynamicObjectCast<GameObject>(copy);
    ASSERT_NE(aCopy, nullptr);
    EXPECT_STREQ(aCopy->GetName(), "A(Clone)");
    // A has a parent but its copy gets none: cloning without a parent puts the copy at the top
    // level, not beside its source.
    EXPECT_EQ(aCopy->FindTransform()->GetParent(), nullptr);
    ExpectSameShape(*m_A->FindTransform(), *aCopy->FindTransform());
    EXPECT_EQ(m_Root->FindTransform()->GetChildrenCount(), 2u);
}

TEST_F(CloneObjectTest, ObjectsOutsideAGameObjectAreCopiedAlone)
{
    ExampleLamp* lamp = MakeDetached<ExampleLamp>();
    lamp->m_Range = 7;
    // Nonzero on purpose, so that the 0 expected on the copy shows a reset and the 3 on the source
    // shows it was left alone.
    lamp->SetHideFlags(3);
    Object* copy = CloneSingle(lamp);
    TrackCopy(copy);
    ExampleLamp* lampCopy = DynamicObjectCast<ExampleLamp>(copy);
    ASSERT_NE(lampCopy, nullptr);
    EXPECT_NE(lampCopy, lamp);
    EXPECT_EQ(lampCopy->m_Range, 7);
    EXPECT_EQ(lampCopy->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(lampCopy->GetHideFlags(), 0u);
    EXPECT_EQ(lamp->GetHideFlags(), 3u);
}

TEST_F(CloneObjectTest, CopiesAreAwakenedWithClearedHideFlags)
{
    BuildScene();
    WakeProbe* probe = Add<WakeProbe>(m_A);
    m_Root->SetHideFlags(1);
    // Throws away what building the scene recorded, so the loop below judges only events caused by
    // the clone.
    TakeEvents();

    Object* copy = CloneSingle(m_Root);
    TrackCopy(copy);
    GameObject* rootCopy = DynamicObjectCast<GameObject>(copy);
    ASSERT_NE(rootCopy, nullptr);
    EXPECT_EQ(rootCopy->GetHideFlags(), 0u);
    EXPECT_EQ(rootCopy->GetComponent<ExampleLamp>()->GetHideFlags(), 0u);
    EXPECT_EQ(m_Root->GetHideFlags(), 1u);

    WakeProbe* probeCopy = rootCopy->FindTransform()->GetChild(0)->GetGameObjectPtr()->GetComponent<WakeProbe>();
    ASSERT_NE(probeCopy, nullptr);
    int copyAwakenings = 0;
    for (const WakeProbe::Event& event : TakeEvents())
    {
        // Cloning must not send the source's probe any event, whatever its kind.
        EXPECT_NE(event.instanceID, probe->GetInstanceID()) << event.what;
        if (event.what == "OnAfterLoad" && event.instanceID == probeCopy->GetInstanceID())
        {
            ++copyAwakenings;
            EXPECT_EQ(event.argument, 4);
        }
    }
    // Waking once matters as much as waking at all: a copy awakened twice would repeat its load
    // work.
    EXPECT_EQ(copyAwakenings, 1);
}

// Keeping the world pose means the copy's local values are recomputed against the parent. With the
// parent at (5, 0, 0) and scale 2, a source at (1, 2, 3) gets the local position (-2, 1, 1.5) and
// local scale 0.5. Both cases scale uniformly; with an uneven scale and the source's own rotation
// the result could be skewed, and no plain local scale would restore the world shape exactly.
TEST_F(CloneObjectTest, ParentedCloneKeepsItsWorldPoseUnderAScaledParent)
{
    struct Case
    {
        const char* name;
        Vector3f parentPosition;
        Quaternionf parentRotation;
        Vector3f parentScale;
    };
    const Case cases[] = {
        {"scaled by 2", Vector3f(5.0f, 0.0f, 0.0f), Quaternionf::identity, Vector3f(2.0f, 2.0f, 2.0f)},
        {"turned and scaled", Vector3f(-1.0f, 4.0f, 2.0f), AxisAngle(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f),
         Vector3f(2.0f, 2.0f, 2.0f)},
    };
    for (const Case& c : cases)
    {
        GameObject* parent = MakeGameObjectWithTransform("Parent");
        WakeProbe* parentProbe = Add<WakeProbe>(parent);
        Transform* parentTransform = parent->FindTransform();
        parentTransform->SetLocalPosition(c.parentPosition);
        parentTransform->SetLocalRotation(c.parentRotation);
        parentTransform->SetLocalScale(c.parentScale);

        GameObject* source = MakeGameObjectWithTransform("Source");
        Transform* sourceTransform = source->FindTransform();
        sourceTransform->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
        sourceTransform->SetLocalRotation(AxisAngle(Vector3f(1.0f, 0.0f, 0.0f), 0.5f));
        TakeEvents();

        Object* copy = CloneSingleWithParent(source, parentTransform, true);
        TrackCopy(copy);
        GameObject* copyObject = DynamicObjectCast<GameObject>(copy);
        ASSERT_NE(copyObject, nullptr) << c.name;
        Transform* copyTransform = copyObject->FindTransform();
        EXPECT_EQ(copyTransform->GetParent(), parentTransform) << c.name;
        // Each case makes its own parent, so the copy must be the only child; this also guards the
        // GetChild(0) below.
        ASSERT_EQ(parentTransform->GetChildrenCount(), 1u) << c.name;
        EXPECT_EQ(parentTransform->GetChild(0), copyTransform) << c.name;

        ExpectNear(copyTransform->GetPosition(), sourceTransform->GetPosition(), c.name);
        ExpectSameRotation(copyTransform->GetRotation(), sourceTransform->GetRotation(), c.name);
        ExpectNear(copyTransform->GetLossyScale(), Vector3f(1.0f, 1.0f, 1.0f), c.name);
        ExpectNear(copyTransform->GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f), c.name);

        // The new parent must hear that it gained a child. Matching the instance ID keeps events
        // of other probes from counting.
        bool told = false;
        for (const WakeProbe::Event& event : TakeEvents())
            told |= event.what == "OnTransformChildrenChanged" && event.instanceID == parentProbe->GetInstanceID();
        EXPECT_TRUE(told) << c.name;
    }
}

// Inverting a scale of 0 would divide by zero, so that axis is treated as 1. The offset from the
// parent is (2, 4, 6); divided by (1, 2, 2) it gives the local position (2, 2, 3), and the local
// scale becomes (1, 0.5, 0.5).
TEST_F(CloneObjectTest, ParentScaleOfZeroCountsAsOneWhenInverted)
{
    GameObject* parent = MakeGameObjectWithTransform("Parent");
    Transform* parentTransform = parent->FindTransform();
    parentTransform->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    parentTransform->SetLocalScale(Vector3f(0.0f, 2.0f, 2.0f));
    GameObject* source = MakeGameObjectWithTransform("Source");
    source->FindTransform()->SetLocalPosition(Vector3f(3.0f, 4.0f, 6.0f));

    Object* copy = CloneSingleWithParent(source, parentTransform, true);
    TrackCopy(copy);
    Transform* copyTransform = DynamicObjectCast<GameObject>(copy)->FindTransform();
    const Vector3f local = copyTransform->GetLocalPosition();
    const Vector3f scale = copyTransform->GetLocalScale();
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(scale.x));
    ExpectNear(local, Vector3f(2.0f, 2.0f, 3.0f), "local position");
    ExpectNear(scale, Vector3f(1.0f, 0.5f, 0.5f), "local scale");
}

// With the last argument false the local values are copied as they are, so the parent's scale of 2
// moves the world position from (1, 2, 3) to (2, 4, 6).
TEST_F(CloneObjectTest, ParentedCloneWithoutWorldPoseKeepsLocalValues)
{
    GameObject* parent = MakeGameObjectWithTransform("Parent");
    parent->FindTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    GameObject* source = MakeGameObjectWithTransform("Source");
    source->FindTransform()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));

    Object* copy = CloneSingleWithParent(source, parent->FindTransform(), false);
    TrackCopy(copy);
    Transform* copyTransform = DynamicObjectCast<GameObject>(copy)->FindTransform();
    ExpectNear(copyTransform->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f), "local position");
    ExpectNear(copyTransform->GetPosition(), Vector3f(2.0f, 4.0f, 6.0f), "world position");
}

TEST_F(CloneObjectTest, CloneUnderANodeOfItsOwnTreeCopiesTheSubtreeOnce)
{
    BuildScene();
    Transform* rootTransform = m_Root->FindTransform();
    // The new parent B is in the same tree as the source A but not below it, so A's own subtree
    // stays unchanged and can still be compared with the copy.
    Object* copy = CloneSingleWithParent(m_A, m_B->FindTransform(), false);
    TrackCopy(copy);
    GameObject* aCopy = DynamicObjectCast<GameObject>(copy);
    ASSERT_NE(aCopy, nullptr);
    EXPECT_EQ(aCopy->FindTransform()->GetParent(), m_B->FindTransform());
    ExpectSameShape(*m_A->FindTransform(), *aCopy->FindTransform());
    // One tree, one store: Root, A, C, B, A(Clone), C.
    EXPECT_EQ(CountSubtreeTransforms(*rootTransform), 6);
    // The copy must join the store of the tree it was put into rather than keep one of its own.
    EXPECT_EQ(rootTransform->GetHierarchyInternal(), aCopy->FindTransform()->GetHierarchyInternal());
    // Entry 0 belongs to the root and counts the root itself, hence 6 and not 5.
    EXPECT_EQ(rootTransform->GetHierarchyInternal()->deepChildCount[0], 6u);
    // Moving the root moves the copy with it.
    rootTransform->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    // No local position was set in this scene, so the root's offset of 10 reaches the copy
    // unchanged through B.
    ExpectNear(aCopy->FindTransform()->GetPosition(), Vector3f(10.0f, 0.0f, 0.0f), "copy follows its new ancestors");
}

TEST_F(CloneObjectTest, InstantiatePlacesTheCopyAtTheGivenWorldPose)
{
    BuildScene();
    GameObject* parent = MakeGameObjectWithTransform("Parent");
    WakeProbe* parentProbe = Add<WakeProbe>(parent);
    parent->FindTransform()->SetLocalPosition(Vector3f(0.0f, 10.0f, 0.0f));
    const Vector3f position(1.0f, 2.0f, 3.0f);
    const Quaternionf rotation = AxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 0.75f);
    TakeEvents();

    // Given a component, this returns a component, while the call below is given a game object and
    // returns one; the loop finds the transform either way.
    Object* single = InstantiateSingle(m_Lamp, position, rotation);
    TrackCopy(single);
    // The pose is in world space even with a parent: under a parent at (0, 10, 0) the copy must
    // still stand at (1, 2, 3), not at (1, 12, 3).
    Object* parented = InstantiateSingleWithParent(m_Root, parent->FindTransform(), position, rotation);
    TrackCopy(parented);

    for (Object* copy : {single, parented})
    {
        ASSERT_NE(copy, nullptr);
        Transform* transform = DynamicObjectCast<GameObject>(copy) != nullptr
                                   ? DynamicObjectCast<GameObject>(copy)->FindTransform()
                                   : DynamicObjectCast<Tavix::Component>(copy)->GetGameObjectPtr()->FindTransform();
        EXPECT_STREQ(transform->GetGameObjectPtr()->GetName(), "Root(Clone)");
        ExpectNear(transform->GetPosition(), position, "position");
        ExpectSameRotation(transform->GetRotation(), rotation, "rotation");
    }
    EXPECT_TRUE(DynamicObjectCast<ExampleLamp>(single) != nullptr);
    EXPECT_EQ(DynamicObjectCast<GameObject>(parented)->FindTransform()->GetParent(), parent->FindTransform());
    bool told = false;
    for (const WakeProbe::Event& event : TakeEvents())
        told |= event.what == "OnTransformChildrenChanged" && event.instanceID == parentProbe->GetInstanceID();
    EXPECT_TRUE(told);
}

// Large trees take the heap path for the index arrays.
TEST_F(CloneObjectTest, LargeHierarchiesCopyLikeSmallOnes)
{
    // Every second child has a leaf, so 3 children make 6 transforms, 260 make 391 and 520 make
    // 781.
    for (int childCount : {3, 260, 520})
    {
        GameObject* root = MakeGameObjectWithTransform("Big");
        for (int i = 0; i < childCount; ++i)
        {
            // Numbered names let the shape check notice children copied in the wrong order.
            GameObject* child = MakeGameObjectWithTransform(("child" + std::to_string(i)).c_str(), root);
            if (i % 2 == 0)
                MakeGameObjectWithTransform("leaf", child);
        }
        GameObject* parent = MakeGameObjectWithTransform("Parent");
        Object* alone = CloneSingle(root);
        TrackCopy(alone);
        Object* parented = CloneSingleWithParent(root, parent->FindTransform(), false);
        TrackCopy(parented);
        for (Object* copy : {alone, parented})
        {
            GameObject* copyObject = DynamicObjectCast<GameObject>(copy);
            ASSERT_NE(copyObject, nullptr) << childCount;
            ExpectSameShape(*root->FindTransform(), *copyObject->FindTransform());
        }
        // The parent holds itself and one copy, 1 + 6 = 7 in the smallest case; the copy made
        // without a parent must not show up here.
        EXPECT_EQ(CountSubtreeTransforms(*parent->FindTransform()), 1 + CountSubtreeTransforms(*root->FindTransform()));
    }
}
