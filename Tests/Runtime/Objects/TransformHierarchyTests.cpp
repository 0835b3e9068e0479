/*
 * Exercises the index-based store that a tree of Transforms shares, and checks that it agrees with
 * the parent and child links held by the Transforms themselves. The tests build trees through the
 * fixture, change them by reparenting, reordering, destroying or merging, and then compare links,
 * poses and store entries. The root sits at entry 0, and nextIndices leads from it through the
 * tree in depth-first order until -1. Where messages are compared, those caused by the setup are
 * drained first, so that only the tested change is left. The last tests cover the root list of a
 * scene and the building of a store from links that contradict each other.
 */
#include <gtest/gtest.h>

#include <vector>

#include <algorithm>
#include <cstring>
#include <random>

#include "Runtime/Objects/DelayedDestroy.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TransformMerge.h"
#include "Runtime/Serialization/Persistence/TavixScene.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/TransformTestFixture.h"

namespace
{
// Reads the names from the child links and not from the store, so a test can check the two sides
// separately; ChainNames is the counterpart that reads the store.
std::vector<std::string> ChildNames(const Transform& parent)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < parent.GetChildrenCount(); ++i)
        names.push_back(parent.GetChild(i)->GetName());
    return names;
}

// Starts at entry 0 whichever transform is passed, so the result covers the whole tree and not
// just the subtree of the argument.
std::vector<std::string> ChainNames(Transform& anyInTree)
{
    const TransformHierarchy& h = *anyInTree.GetTransformAccess().hierarchy;
    std::vector<std::string> names;
    for (int32_t i = 0; i != -1; i = h.nextIndices[i])
        names.push_back(h.transforms[i]->GetName());
    return names;
}

// The tolerance applies to each component on its own, not to the distance between the points.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

using TransformHierarchyTest = TransformTest;

// Two levels of three children under one root give 1 + 3 + 9 = 13 transforms. The count of a
// subtree includes its own top, so entry 0 holds 13 and not 12.
TEST_F(TransformHierarchyTest, BuildsOneDepthFirstStoreForATree)
{
    const std::vector<Transform*> tree = MakeTree("R", 2, 3);
    EXPECT_TRUE(HierarchyIsConsistent(*tree[0]));
    EXPECT_EQ(tree[0]->GetHierarchyInternal()->deepChildCount[0], 13u);
    // Rebuilding keeps the live values and the depth-first order.
    tree[5]->SetLocalPositionNotify(Vector3f(1.0f, 2.0f, 3.0f));
    // The rebuild is asked of a transform inside the tree, not of the root, and still has to
    // produce the store of the whole tree.
    tree[5]->RebuildHierarchy();
    EXPECT_TRUE(HierarchyIsConsistent(*tree[0]));
    EXPECT_EQ(tree[5]->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
}

// A lone transform's store is built without the tree walk: its entry must be the one the walk gives
// a root of the same pose (serialized copy, scale type, message wish, the built-in system's masks).
TEST_F(TransformHierarchyTest, ALoneTransformBuildsTheEntryATreeRootGets)
{
    Transform* lone = Make("Lone");
    Transform* root = Make("Root");
    // The child is what makes Root's tree need the walk. It also makes the descendant counts
    // differ, so the count of the lone transform is checked against a literal and not against
    // Root's entry.
    Make("Child", root);
    for (Transform* t : {lone, root})
    {
        t->SetLocalPositionNotify(Vector3f(1.0f, -2.0f, 3.0f));
        t->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0.2f, 0.4f, -0.1f)));
        // Unequal components with one negative sign give a scale type with both the non-uniform
        // and the mirror bit, so a builder that left the type at 0 would show.
        t->SetLocalScaleNotify(Vector3f(2.0f, 1.0f, -1.0f));
        // The old store has to go first, so that the entry compared below comes from a fresh build
        // and not from the setters above.
        t->DissolveHierarchy();
        t->RebuildHierarchy();
        EXPECT_TRUE(HierarchyIsConsistent(*t)) << t->GetName();
    }
    const TransformHierarchy& built = *lone->GetHierarchyInternal();
    const TransformHierarchy& walked = *root->GetHierarchyInternal();
    EXPECT_EQ(built.capacity, 1u);
    // With a capacity of 1 the single entry is in use, so the free chain has to be empty, which is
    // written as -1.
    EXPECT_EQ(built.firstFree, -1);
    EXPECT_EQ(lone->GetHierarchyIndexInternal(), 0);
    EXPECT_EQ(built.transforms[0], lone);
    EXPECT_EQ(built.parentIndices[0], -1);
    EXPECT_EQ(built.deepChildCount[0], 1u);
    EXPECT_EQ(built.pendingMessageFlags[0], walked.pendingMessageFlags[0]);
    // A bytewise comparison is stricter than a tolerance: both builders have to write identical
    // bits, down to the sign of a zero.
    EXPECT_EQ(std::memcmp(&built.localTRS[0], &walked.localTRS[0], sizeof(TransformTRS)), 0);
    EXPECT_EQ(built.transformTypes[0], walked.transformTypes[0]);
    EXPECT_TRUE(built.WantsMessage(0));
    EXPECT_EQ(built.WantsMessage(0), walked.WantsMessage(0));
    EXPECT_EQ(built.changeMasks[0], GetBuiltInSystemMask());
    EXPECT_EQ(built.interestMasks[0], walked.interestMasks[0]);
    EXPECT_EQ(built.positionInterest, walked.positionInterest);
    EXPECT_EQ(built.scaleInterest, walked.scaleInterest);
    ExpectNear(root->GetPosition(), lone->GetPosition());
    ExpectNear(root->GetLossyScale(), lone->GetLossyScale());
}

// Every kind of move keeps the store in step with the links: into another tree, within one tree,
// out to a root, reordering among siblings.
TEST_F(TransformHierarchyTest, RandomMovesKeepStoreConsistentAndWorldPoses)
{
    std::vector<Transform*> all;
    for (int i = 0; i < 24; ++i)
    {
        Transform* t = Make(("T" + std::to_string(i)).c_str());
        t->SetLocalPositionNotify(Vector3f(static_cast<float>(i), 1.0f, -0.5f * static_cast<float>(i)));
        t->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0.1f * static_cast<float>(i), 0.3f, -0.2f)));
        t->SetLocalScaleNotify(Vector3f(1.0f + 0.05f * static_cast<float>(i % 3), 1.0f, 1.0f));
        all.push_back(t);
    }
    // The standard fixes the output of mt19937 for a given seed, and the plain modulo adds nothing
    // that depends on the library, so a failing step number can be reproduced.
    std::mt19937 random(7);
    for (int step = 0; step < 400; ++step)
    {
        Transform* t = all[random() % all.size()];
        const int action = static_cast<int>(random() % 4);
        if (action == 3)
        {
            // Yields -1 to 3: -1 asks for the last place, and larger values may exceed the number
            // of siblings.
            t->SetSiblingIndex(static_cast<int>(random() % 5) - 1);
        }
        else
        {
            // Action 0 detaches to a root; 1 and 2 pick any transform, which may be t itself, one
            // of its descendants or its present parent.
            Transform* parent = action == 0 ? nullptr : all[random() % all.size()];
            const Vector3f before = t->GetPosition();
            const bool moved = t->SetParent(parent, Transform::kWorldPositionStays);
            // IsChildOf also holds for the transform itself, so choosing t as its own parent
            // counts as a refusal here. A refused move must leave the position alone too, which is
            // why the check below runs in both cases.
            EXPECT_EQ(moved, parent == nullptr || !parent->IsChildOf(*t)) << "step " << step;
            // Rotated, non-uniformly scaled parents shear; the position is kept exactly all the same.
            ExpectNear(before, t->GetPosition(), 1e-2f);
        }
        // Every transform is checked, not just t, because a move alters both the tree that was
        // left and the one that was joined. ASSERT ends the test at the first broken step, before
        // later moves can bury the cause.
        for (Transform* any : all)
            ASSERT_TRUE(HierarchyIsConsistent(*any)) << "step " << step;
    }
}

// A refusal has to come before any side effect: no message is sent, and the old parent stays. The
// tree is listed depth-first, so entry 2 is the first child of entry 1.
TEST_F(TransformHierarchyTest, RefusesParentingUnderItselfOrADescendant)
{
    const std::vector<Transform*> tree = MakeTree("R", 2, 2);
    Transform* child = tree[1];
    Transform* grandchild = tree[2];
    TakeMessages();
    EXPECT_FALSE(child->SetParent(child));
    EXPECT_FALSE(child->SetParent(grandchild));
    EXPECT_TRUE(child->SetParent(tree[0])); // the current parent: true, nothing happens
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(child->GetParent(), tree[0]);
    EXPECT_TRUE(HierarchyIsConsistent(*tree[0]));
}

TEST_F(TransformHierarchyTest, RefusesWhileAGameObjectIsDestroyedOrInAnActivationPass)
{
    Transform* root = Make("Root");
    Transform* child = Make("Child", root);
    Transform* other = Make("Other");
    root->GetGameObjectPtr()->Activate();

    LogCapture log;
    WakeProbe* probe = Add<WakeProbe>(root->GetGameObjectPtr());
    // Starts as true, so the test also fails if the callback never runs.
    bool result = true;
    // Runs in the middle of the deactivation pass of Root, the parent that Child is trying to
    // leave.
    probe->m_OnDeactivate = [&](WakeProbe&) { result = child->SetParent(other); };
    root->GetGameObjectPtr()->Deactivate(0);
    EXPECT_FALSE(result);
    EXPECT_EQ(log.CountContaining("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                                  kLogTypeError),
              1u);
    EXPECT_EQ(child->GetParent(), root);

    // Here it is the new parent that blocks the move: Other has begun its destruction, and it must
    // not gain a child.
    other->GetGameObjectPtr()->PrepareForDestroy();
    EXPECT_FALSE(child->SetParent(other));
    EXPECT_EQ(child->GetParent(), root);
}

// The parent is moved, turned and scaled unevenly, so the two modes give clearly different
// results: one has to recompute the local pose, the other has to leave it untouched and let the
// world pose change.
TEST_F(TransformHierarchyTest, WorldPoseKeptOrLocalPoseKeptAsAsked)
{
    Transform* parent = Make("Parent");
    parent->SetLocalPositionNotify(Vector3f(10.0f, 0.0f, 0.0f));
    parent->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0.0f, 0.0f, kPI / 2.0f)));
    parent->SetLocalScaleNotify(Vector3f(2.0f, 3.0f, 1.0f));
    Transform* kept = Make("Kept");
    kept->SetLocalPositionNotify(Vector3f(1.0f, 2.0f, 3.0f));
    kept->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.3f)));
    Transform* local = Make("Local");
    local->SetLocalPositionNotify(Vector3f(1.0f, 2.0f, 3.0f));

    ASSERT_TRUE(kept->SetParent(parent, Transform::kWorldPositionStays));
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), kept->GetPosition());
    const Quaternionf rotation = kept->GetRotation();
    // A quaternion and its negation describe the same rotation, so either sign is accepted.
    EXPECT_TRUE(CompareApproximately(rotation, EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.3f)), 1e-5f) ||
                CompareApproximately(-rotation, EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.3f)), 1e-5f));

    ASSERT_TRUE(local->SetParent(parent, Transform::kLocalPositionStays));
    // Exact equality is intended: in this mode the local values are kept, not converted to world
    // space and back.
    EXPECT_EQ(local->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    // Parent turned by 90 degrees about z and scaled (2, 3, 1): local (1, 2, 3) -> (10 - 6, 2, 3).
    ExpectNear(Vector3f(4.0f, 2.0f, 3.0f), local->GetPosition());
}

// Fixes the whole sequence: the messages before the change reach the subtree first, then the
// change flags, then the messages after it, and finally the old parent and the new one, in that
// order. TChild gets the flags of T plus 0x10, the bit for a change that came through a parent:
// 0x4B | 0x10 = 0x5B.
TEST_F(TransformHierarchyTest, ReparentMessagesAndChangeFlags)
{
    Transform* a = Make("A");
    Transform* b = Make("B");
    Transform* t = Make("T", a);
    Make("TChild", t);
    TakeMessages();
    ASSERT_TRUE(t->SetParent(b));
    const std::vector<Message> expected = {
        {"OnBeforeTransformParentChanged", "T", 0},
        {"OnBeforeTransformParentChanged", "TChild", 0},
        {"OnTransformChanged", "T", 0x4B},
        {"OnTransformChanged", "TChild", 0x5B},
        {"OnTransformParentChanged", "T", 0},
        {"OnTransformParentChanged", "TChild", 0},
        {"OnTransformChildrenChanged", "A", 0},
        {"OnTransformChildrenChanged", "B", 0},
    };
    EXPECT_EQ(TakeMessages(), expected);
}

// A has a child of its own, so a reorder has to carry a whole subtree along the chain and not a
// single entry.
TEST_F(TransformHierarchyTest, SiblingIndexMovesLinksAndChain)
{
    Transform* parent = Make("P");
    Transform* a = Make("A", parent);
    Make("A1", a);
    Make("B", parent);
    Make("C", parent);
    TakeMessages();

    struct Case
    {
        int index;
        std::vector<std::string> children;
    };
    // The cases run on one tree, each starting from the order the previous one left. Both -1 and
    // 99 mean the last place, and the index counts places after the move: with B, C left over, 1
    // puts A between them.
    const Case cases[] = {
        {-1, {"B", "C", "A"}}, {99, {"B", "C", "A"}}, {0, {"A", "B", "C"}}, {1, {"B", "A", "C"}}, {2, {"B", "C", "A"}}};
    for (const Case& c : cases)
    {
        a->SetSiblingIndex(c.index, false);
        EXPECT_EQ(ChildNames(*parent), c.children) << c.index;
        EXPECT_TRUE(HierarchyIsConsistent(*parent)) << c.index;
    }
    EXPECT_TRUE(TakeMessages().empty());

    // The last case left A at the end, so going to 0 is a real change. B and C shift as well but
    // get no message; only A, its subtree and the parent do. A1 gets 0x100 | 0x10 | 0x01 = 0x111.
    a->SetSiblingIndex(0, true);
    const std::vector<Message> expected = {
        {"OnTransformChanged", "A", 0x100},
        {"OnTransformChanged", "A1", 0x111},
        {"OnTransformChildrenChanged", "P", 0},
    };
    EXPECT_EQ(TakeMessages(), expected);
    EXPECT_EQ(ChainNames(*parent), (std::vector<std::string>{"P", "A", "A1", "B", "C"}));
}

// Uses the two internal steps of a detach directly: first the entry leaves the child list of the
// parent, then the father link is cleared.
TEST_F(TransformHierarchyTest, DetachingReleasesEntriesToTheFrontOfTheFreeChain)
{
    Transform* parent = Make("P");
    Make("A", parent);
    Transform* last = Make("B", parent);
    Make("B1", last);
    TransformHierarchy& h = *parent->GetHierarchyInternal();
    // Has to be read before the detach, because afterwards B no longer belongs to this store.
    const int32_t lastIndex = last->GetHierarchyIndexInternal();

    last->RemoveFromParentChildren(true);
    last->SetParentInternal(nullptr);
    // P and A remain of the four entries. The two released ones are chained with the entry of B,
    // the top of the detached subtree, at the front.
    EXPECT_EQ(h.deepChildCount[0], 2u);
    EXPECT_EQ(h.firstFree, lastIndex);
    EXPECT_TRUE(HierarchyIsConsistent(*parent));
}

// Destroying C takes C1 with it, so neither may be used after the call. The sibling that follows
// them in the chain has to stay reachable and movable.
TEST_F(TransformHierarchyTest, DestroyingAChildGameObjectKeepsTheParentStoreConsistent)
{
    Transform* parent = Make("P");
    Transform* child = Make("C", parent);
    Make("C1", child);
    Transform* sibling = Make("S", parent);
    DestroyObjectForDelayedCall(child->GetGameObjectPtr());
    EXPECT_EQ(ChildNames(*parent), std::vector<std::string>{"S"});
    EXPECT_TRUE(HierarchyIsConsistent(*parent));
    sibling->SetLocalPositionNotify(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(sibling->GetPosition(), Vector3f(1.0f, 0.0f, 0.0f));
}

// Target takes over the place of Source in the tree: its parent, its child and its local position.
// The world position of Child is therefore still (1, 0, 0) + (0, 5, 0) = (1, 5, 0).
TEST_F(TransformHierarchyTest, MergedTransformsRebuildTheirStoreOnNextUse)
{
    Transform* parent = Make("P");
    Transform* source = Make("Source", parent);
    Transform* child = Make("Child", source);
    child->SetLocalPositionNotify(Vector3f(0.0f, 5.0f, 0.0f));
    source->SetLocalPositionNotify(Vector3f(1.0f, 0.0f, 0.0f));
    Transform* target = Make("Target");

    MergeTransformInto(*source, *target, true);
    EXPECT_EQ(child->GetParent(), target);
    EXPECT_EQ(target->GetParent(), parent);
    EXPECT_EQ(child->GetPosition(), Vector3f(1.0f, 5.0f, 0.0f));
    EXPECT_TRUE(HierarchyIsConsistent(*parent));
}

// The new capacity is twice the number of entries needed after the join, 2 * 6 = 12, and not twice
// the old capacity of the parent's store.
TEST_F(TransformHierarchyTest, GrowsByDoublingWhenASubtreeJoins)
{
    Transform* parent = Make("P");
    const std::vector<Transform*> other = MakeTree("O", 1, 4);
    ASSERT_TRUE(other[0]->SetParent(parent));
    // Needed 1 + 5 entries, so capacity 12; the joining tree's old store is gone.
    EXPECT_EQ(parent->GetHierarchyInternal()->capacity, 12u);
    EXPECT_EQ(other[3]->GetHierarchyInternal(), parent->GetHierarchyInternal());
    EXPECT_TRUE(HierarchyIsConsistent(*parent));
}

// As the cases show, 0 stands for a scale of one within a tolerance, 1 for equal components, 2 for
// unequal ones, and 4 is added when an odd number of components is negative.
TEST_F(TransformHierarchyTest, TransformTypeOfScales)
{
    struct Case
    {
        Vector3f scale;
        uint32_t type;
    };
    // The sign bit is what counts, so -0.0 is a mirror although it compares equal to 0. Three
    // equal negative components give 2 | 4 = 6 and not 1 | 4, so a mirrored scale is never
    // reported as uniform.
    const Case cases[] = {
        {{1.0f, 1.0f, 1.00005f}, 0},  {{2.0f, 2.0f, 2.0f}, 1},   {{0.0f, 0.0f, 0.0f}, 1},
        {{1.0f, 2.0f, 1.0f}, 2},      {{-1.0f, 1.0f, 1.0f}, 6},  {{-1.0f, -1.0f, 1.0f}, 2}, // even mirrors, but the signed components differ
        {{-0.0f, 1.0f, 1.0f}, 6},     {{-2.0f, -2.0f, -2.0f}, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeScaleType(c.scale), c.type) << c.scale.x << ", " << c.scale.y << ", " << c.scale.z;

    // Combined over ancestors: 1 and 2 accumulate (2 hides 1), the mirror toggles.
    Transform* a = Make("A");
    Transform* b = Make("B", a);
    Transform* c = Make("C", b);
    a->SetLocalScaleNotify(Vector3f(-1.0f, 1.0f, 1.0f));
    b->SetLocalScaleNotify(Vector3f(2.0f, 2.0f, 2.0f));
    c->SetLocalScaleNotify(Vector3f(1.0f, 1.0f, -1.0f));
    const TransformAccess access = c->GetTransformAccess();
    // A gives 2 | 4, B gives 1 and C gives 2 | 4. The two mirrors cancel and 2 hides 1, which
    // leaves 2 for C. For B only the mirror of A counts, so the result is 6.
    EXPECT_EQ(TransformHierarchy::ComputeTransformType(*access.hierarchy, access.index), 2u);
    EXPECT_EQ(TransformHierarchy::ComputeTransformType(*access.hierarchy, b->GetHierarchyIndexInternal()), 6u);
}

// A scene lists only its roots, yet a child still reports the scene, so GetScene and HasRoot have
// to be checked separately.
TEST_F(TransformHierarchyTest, SceneRootListFollowsParentChanges)
{
    TavixScene scene;
    Transform* root = Make("Root");
    Transform* t = Make("T");
    AddRootToScene(scene, *root);
    AddRootToScene(scene, *t);

    ASSERT_TRUE(t->SetParent(root));
    EXPECT_FALSE(scene.HasRoot(t));
    EXPECT_EQ(t->GetScene(), &scene);

    // Leaving the parent, it becomes a root of the parent's scene.
    ASSERT_TRUE(t->SetParent(nullptr));
    EXPECT_TRUE(scene.HasRoot(t));
    EXPECT_EQ(scene.GetRootCount(), 2u);

    // Assets never join a scene.
    ASSERT_TRUE(t->SetParent(root));
    t->SetIsPersistent(true);
    ASSERT_TRUE(t->SetParent(nullptr));
    EXPECT_FALSE(scene.HasRoot(t));
    t->SetIsPersistent(false);
    // The scene is a local of this test, so its one remaining root is unlinked while the scene
    // still exists.
    RemoveRootFromScene(*root);
}

// Covers the places where unlinking from a list tends to go wrong: the middle (B), the tail (C)
// and finally the remaining roots one after another, down to an empty list.
TEST_F(TransformHierarchyTest, SceneRootsKeepInsertionOrderThroughRemovalAndMerging)
{
    auto roots = [](const TavixScene& scene) {
        std::vector<Transform*> list;
        for (Transform* root = scene.GetFirstRoot(); root != nullptr; root = TavixScene::GetNextRoot(*root))
            list.push_back(root);
        return list;
    };
    TavixScene first, second;
    Transform* a = Make("A");
    Transform* b = Make("B");
    Transform* c = Make("C");
    Transform* d = Make("D");
    AddRootToScene(first, *a);
    AddRootToScene(first, *b);
    AddRootToScene(first, *c);
    AddRootToScene(first, *a); // already linked: keeps its place
    EXPECT_EQ(roots(first), (std::vector<Transform*>{a, b, c}));

    RemoveRootFromScene(*b);
    EXPECT_EQ(roots(first), (std::vector<Transform*>{a, c}));
    EXPECT_EQ(b->GetScene(), nullptr);

    AddRootToScene(second, *d);
    AddRootToScene(second, *b);
    // The moved roots are appended behind those already there and keep their order: D, B followed
    // by A, C. The source has to end up empty, and each moved root has to name the new scene.
    first.MoveRootsTo(second);
    EXPECT_EQ(roots(second), (std::vector<Transform*>{d, b, a, c}));
    EXPECT_EQ(second.GetRootCount(), 4u);
    EXPECT_EQ(first.GetRootCount(), 0u);
    EXPECT_EQ(first.GetFirstRoot(), nullptr);
    EXPECT_EQ(a->GetScene(), &second);
    EXPECT_TRUE(second.HasRoot(c));
    EXPECT_FALSE(first.HasRoot(c));

    // The last root leaves cleanly; the scene's end unlinks the rest.
    RemoveRootFromScene(*c);
    EXPECT_EQ(roots(second), (std::vector<Transform*>{d, b, a}));
    for (Transform* root : {d, b, a})
        RemoveRootFromScene(*root);
    EXPECT_EQ(second.GetRootCount(), 0u);
}

// Links as loading may leave them: building the store repairs them (reporting each repair), so that
// the tree is walked once, never hangs, and every transform gets an entry.
TEST_F(TransformHierarchyTest, BuildingRepairsDamagedLinks)
{
    // Differs from the -1 that marks a missing father, so the tables can tell a broken child entry
    // from no father.
    constexpr int kNull = -2; // a child entry that could not be loaded
    struct Case
    {
        const char* name;
        std::vector<int> fathers; // per transform, -1 for none
        std::vector<std::vector<int>> children;
        int start; // the transform the store is built from
        const char* error;
        std::vector<int> repairedFathers;
        std::vector<std::vector<int>> repairedChildren;
    };
    // Where both sides disagree, the father link decides: a child list loses entries whose father
    // is another transform and gains a child that names it. In the cycle case, climbing from 3
    // passes 0, 1 and 2 and comes back to 0, so 2 loses its father and becomes the root: 2, 1, 0,
    // 3.
    const Case cases[] = {
        {"null child", {-1, 0, -1, -1}, {{1, kNull}, {}, {}, {}}, 1, "Transform child can't be loaded",
         {-1, 0, -1, -1}, {{1}, {}, {}, {}}},
        {"child listed three times", {-1, 0, 0, -1}, {{1, 2, 1, 1}, {}, {}, {}}, 0, "linked multiple times",
         {-1, 0, 0, -1}, {{1, 2}, {}, {}, {}}},
        {"child names another father", {-1, 2, -1, -1}, {{1}, {}, {}, {}}, 0, "Transform child has another parent",
         {-1, 2, -1, -1}, {{}, {}, {}, {}}},
        {"father does not list the child", {-1, 0, -1, -1}, {{}, {}, {}, {}}, 1, "missing from its parent's children",
         {-1, 0, -1, -1}, {{1}, {}, {}, {}}},
        {"own father", {-1, 1, -1, -1}, {{}, {1}, {}, {}}, 1, "form a cycle", {-1, -1, -1, -1}, {{}, {}, {}, {}}},
        {"father cycle above the start", {1, 2, 0, 0}, {{2, 3}, {0}, {1}, {}}, 3, "form a cycle",
         {1, 2, -1, 0}, {{3}, {0}, {1}, {}}},
        {"child lists its ancestor", {-1, 0, -1, -1}, {{1}, {0}, {}, {}}, 1, "Transform child has another parent",
         {-1, 0, -1, -1}, {{1}, {}, {}, {}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Transform*> t;
        for (size_t i = 0; i < c.fathers.size(); ++i)
            t.push_back(MakeDetached<Transform>());
        auto at = [&](int index) { return index < 0 ? nullptr : t[static_cast<size_t>(index)]; };
        // A pointer that is not among the transforms gives the vector's size, 4 here, which no
        // expected list contains.
        auto indexOf = [&](const Transform* x) {
            return x == nullptr ? -1 : static_cast<int>(std::find(t.begin(), t.end(), x) - t.begin());
        };
        for (size_t i = 0; i < t.size(); ++i)
        {
            // Writes each side of a link alone. SetParent would keep both sides in step, and the
            // damage could not be set up.
            t[i]->SetParentInternal(at(c.fathers[i]));
            for (int child : c.children[i])
                t[i]->GetChildrenInternal().push_back(child == kNull ? nullptr : at(child));
        }

        // Created after the links are in place, so it counts only what the rebuild reports.
        // Exactly one report is expected, even where a child is listed two times too often.
        LogCapture log;
        t[static_cast<size_t>(c.start)]->RebuildHierarchy();
        EXPECT_EQ(log.CountContaining(c.error, kLogTypeError), 1u);
        EXPECT_TRUE(HierarchyIsConsistent(*t[static_cast<size_t>(c.start)]));
        // Checked before the other trees are rebuilt: in the case where the child names another
        // father, transform 2 still lacks child 1 here, since it is not in the tree built from 0.
        for (size_t i = 0; i < t.size(); ++i)
        {
            EXPECT_EQ(indexOf(t[i]->GetParent()), c.repairedFathers[i]) << "father of " << i;
            std::vector<int> children;
            for (size_t k = 0; k < t[i]->GetChildrenCount(); ++k)
                children.push_back(indexOf(t[i]->GetChild(k)));
            EXPECT_EQ(children, c.repairedChildren[i]) << "children of " << i;
        }
        // Any transform's tree builds from the repaired links.
        for (Transform* x : t)
        {
            x->RebuildHierarchy();
            EXPECT_TRUE(HierarchyIsConsistent(*x));
        }
        for (Transform* x : t)
        {
            // The store goes before the links are cleared by hand, because it would otherwise
            // describe a tree that no longer exists.
            x->DissolveHierarchy();
            x->SetParentInternal(nullptr);
            x->GetChildrenInternal().clear();
        }
    }
}
