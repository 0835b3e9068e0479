/*
 * Checks how the nodes of an avatar are matched to real transforms by the hashes of their paths. A
 * test builds a hierarchy under one root and an avatar with chosen paths, then binds them in one
 * of two forms: the full form fills one transform per node, the exposed form lists direct children
 * of the root. Bound entries follow the life of their transforms, which is why TearDown destroys
 * the bindings before the hierarchy. Meshes go last, after the renderers that refer to them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/gaitmor/AvatarBindings.h"
#include "Runtime/Animation/gaitmor/AvatarEvaluation.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Runtime/Animation/AnimatedHierarchy.h"
#include "Tests/Runtime/Animation/PathAvatar.h"

using namespace gaitmor;

namespace
{
// Hashes a whole path in one go. The walk starts from Crc32Begin() and extends the hash on its way
// down, so the comparisons also show that both ways agree.
uint32_t PathHash(const char* path)
{
    return TextHash(path);
}

// Real game objects below one root, destroyed with it.
class AvatarBindingsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Destroying a bound transform writes null into the bindings, so they have to be gone
        // before the transforms are.
        for (AvatarBindings* bindings : m_Bindings)
            DestroyAvatarBindings(bindings, m_Allocator);
        m_Hierarchy.Destroy();
        for (Object* object : m_Assets)
            DestroyAndFreeObject(object);
    }

    Transform* Root() { return m_Hierarchy.Root(); }
    Transform* Add(const char* name, Transform* parent) { return m_Hierarchy.Add(name, parent); }
    // Hands the bindings to TearDown and returns them, so a bind call can be wrapped in place.
    // They must come from m_Allocator, since that is where they are given back.
    AvatarBindings* Keep(AvatarBindings* bindings)
    {
        m_Bindings.push_back(bindings);
        return bindings;
    }

    // paths and parents run in parallel, one entry per avatar node, and humanNodes holds indices
    // into them. An empty humanNodes makes a generic avatar.
    AvatarConstant* Avatar(const std::vector<const char*>& paths, const std::vector<int32_t>& parents, const std::vector<int>& humanNodes)
    {
        return MakePathAvatar(paths, parents, humanNodes, m_Parts);
    }

    // Bindings and poses come from this allocator, the avatars from m_Parts.
    memory::ChainedAllocator m_Allocator{1 << 16};
    memory::ChainedAllocator m_Parts{1 << 16};
    std::vector<Object*> m_Assets;

private:
    AnimatedHierarchy m_Hierarchy{"Character"};
    std::vector<AvatarBindings*> m_Bindings;
};
} // namespace

TEST_F(AvatarBindingsTest, TheWalkHashesEveryPathBelowTheRoot)
{
    Transform* arm = Add("Arm", Root());
    Add("Hand", arm);
    Add("Head", Root());
    dynamic_array<TransformPathEntry> entries(MemoryLabel::Test);
    // The root counts as an entry too, which makes four: the root, Arm, Hand and Head.
    CollectTransformPaths(Root(), Crc32Begin(), entries, nullptr, true);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].pathHash, 0u) << "the root's path is empty";
    EXPECT_EQ(entries[0].transform, Root());
    EXPECT_EQ(entries[1].pathHash, PathHash("Arm")) << "no separator below the root";
    EXPECT_EQ(entries[2].pathHash, PathHash("Arm/Hand")) << "depth first, a transform before its children";
    EXPECT_EQ(entries[3].pathHash, PathHash("Head"));
    EXPECT_EQ(entries[2].nodeIndex, -1) << "no avatar: no node";
}

TEST_F(AvatarBindingsTest, TheFullFormBindsHumanBonesAndTheHipsAncestorsFirstInWalkOrder)
{
    Transform* armature = Add("Armature", Root());
    Transform* hips = Add("Hips", armature);
    Transform* spine = Add("Spine", hips);
    Add("Prop", Root());
    Transform* twin = Add("Armature", Root()); // the same path again, met later
    Add("Hips", twin);
    // Set before binding, because the default pose is taken from the transforms at that moment.
    // The rotation is of unit length: 0.36 + 0.64 = 1.
    hips->SetLocalPosition(Vector3f(0, 1, 0));
    spine->SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    const AvatarConstant* avatar =
        Avatar({"", "Armature", "Armature/Hips", "Armature/Hips/Spine", "Prop"}, {-1, 0, 1, 2, 0}, {2, 3});
    AvatarBindings* bindings = Keep(BindAvatarToHierarchy(Root(), avatar, m_Allocator));
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->nodeCount, 5u);
    // Nodes 2 and 3 are the human ones. Nodes 0 and 1 are bound as the parents above node 2, while
    // node 4 hangs from the root beside them and stays null.
    EXPECT_EQ(bindings->bindFlags, kAvatarNodesBound);
    EXPECT_EQ(bindings->nodeTransforms[0], Root()) << "an ancestor of the hips";
    EXPECT_EQ(bindings->nodeTransforms[1], armature) << "the first of two equal paths";
    EXPECT_EQ(bindings->nodeTransforms[2], hips);
    EXPECT_EQ(bindings->nodeTransforms[3], spine);
    EXPECT_EQ(bindings->nodeTransforms[4], nullptr) << "not a human bone, not above the hips";
    EXPECT_EQ(bindings->exposedCount, 0u);
    EXPECT_FLOAT_EQ(bindings->defaultPose->m_X[2].t.y, 1.0f);
    EXPECT_FLOAT_EQ(bindings->defaultPose->m_X[3].q.y, 0.6f);

    // The pose written back from node 1 on, the root left alone.
    SkeletonPose* pose = CreateSkeletonPose(5, m_Allocator);
    // Node i gets x = i, so the spine, node 3, must end up at x 3.
    for (uint32_t i = 0; i < 5; ++i)
        pose->m_X[i].t = math::float3{float(i), 0, 0, 0};
    WritePoseToBoundTransforms(*bindings, *pose, 1);
    FlushTransformChanges(Root());
    EXPECT_FLOAT_EQ(Root()->GetLocalPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(spine->GetLocalPosition().x, 3.0f);
    // The pose's rotation is written as well: the spine had w 0.8 and now has the identity
    // rotation of the new pose.
    EXPECT_FLOAT_EQ(spine->GetLocalRotation().w, 1.0f);

    // A generic avatar of the same paths binds nothing.
    const AvatarConstant* generic = Avatar({"", "Armature", "Armature/Hips"}, {-1, 0, 1}, {});
    AvatarBindings* none = Keep(BindAvatarToHierarchy(Root(), generic, m_Allocator));
    // Binding nothing is not a failure: the bindings still exist, with the root's instance id and
    // a default pose.
    EXPECT_EQ(none->bindFlags, 0);
    EXPECT_EQ(none->nodeTransforms[1], nullptr);
    // The hips transform is at height 1, so a 0 here shows that the hierarchy was not read for
    // this avatar.
    EXPECT_EQ(none->defaultPose->m_X[2].t.y, 0.0f) << "the identity pose";
    EXPECT_EQ(none->rootInstanceID, Root()->GetGameObjectPtr()->GetInstanceID());
}

TEST_F(AvatarBindingsTest, TheExposedFormKeepsDirectChildrenByNameOrBySkinRoot)
{
    Add("Prop", Root());
    Transform* skinHost = Add("Body", Root());
    Transform* armature = Add("Armature", Root());
    Add("Prop", armature); // a grandchild: never exposed, whatever its name
    Add("Unknown", Root());
    Mesh* mesh = NewObject<Mesh>();
    m_Assets.push_back(mesh);
    // Body has no path in the avatar. The hash names avatar node 2, Armature/Hips, and this is how
    // the child is still placed.
    mesh->SetRootBoneNameHash(PathHash("Armature/Hips"));
    auto* skin = static_cast<SkinnedMeshRenderer*>(AddComponentUnchecked(skinHost->GetGameObjectPtr(), SkinnedMeshRenderer::GetTypeStatic()->classID));
    ASSERT_NE(skin, nullptr);
    skin->SetSharedMesh(PPtr<Mesh>(mesh));
    const AvatarConstant* avatar = Avatar({"", "Armature", "Armature/Hips", "Prop"}, {-1, 0, 1, 0}, {});
    AvatarBindings* bindings = Keep(BindAvatarToExposedTransforms(Root(), avatar, m_Allocator));
    ASSERT_NE(bindings, nullptr);
    // This form fills the exposed list and leaves the node arrays and the root id empty.
    EXPECT_EQ(bindings->nodeCount, 0u);
    EXPECT_EQ(bindings->rootInstanceID, 0);
    // The root has four direct children. Unknown matches neither an avatar path nor a skin's root
    // bone and is dropped; the others keep their order.
    ASSERT_EQ(bindings->exposedCount, 3u);
    EXPECT_STREQ(bindings->exposed[0].transform->GetGameObjectPtr()->GetName(), "Prop");
    EXPECT_EQ(bindings->exposed[0].skeletonNode, 3);
    // A child found by name has the same node in both fields; one found by its skin has -1 as
    // skeletonNode.
    EXPECT_EQ(bindings->exposed[0].rootNode, 3);
    EXPECT_EQ(bindings->exposed[1].transform, skinHost);
    EXPECT_EQ(bindings->exposed[1].skeletonNode, -1);
    EXPECT_EQ(bindings->exposed[1].rootNode, 2) << "placed by its skin's root bone";
    EXPECT_EQ(bindings->exposed[2].transform, armature);
    EXPECT_EQ(bindings->exposed[2].rootNode, 1);
}

TEST_F(AvatarBindingsTest, DestroyingABoundTransformNullsEveryEntryOfItAtOnce)
{
    Transform* armature = Add("Armature", Root());
    Transform* hips = Add("Hips", armature);
    Transform* spine = Add("Spine", hips);
    const AvatarConstant* avatar = Avatar({"", "Armature", "Armature/Hips", "Armature/Hips/Spine"}, {-1, 0, 1, 2}, {2, 3});
    // Two bindings are made over the same transforms, so one destruction has to reach both of
    // them.
    AvatarBindings* full = Keep(BindAvatarToHierarchy(Root(), avatar, m_Allocator));
    AvatarBindings* exposed = Keep(BindAvatarToExposedTransforms(Root(), avatar, m_Allocator));
    ASSERT_EQ(full->nodeTransforms[3], spine);
    // Armature is the root's one direct child here, hence a single exposed entry.
    ASSERT_EQ(exposed->exposedCount, 1u);
    DestroyObjectChecked(armature->GetGameObjectPtr(), false);
    EXPECT_EQ(full->nodeTransforms[1], nullptr);
    EXPECT_EQ(full->nodeTransforms[2], nullptr);
    EXPECT_EQ(full->nodeTransforms[3], nullptr) << "the children went with their parent";
    EXPECT_EQ(full->nodeTransforms[0], Root());
    EXPECT_EQ(exposed->exposed[0].transform, nullptr);
    // Nodes 1 to 3 are all null by now, so a write from node 1 on finds no transform at all and
    // must pass over each entry.
    SkeletonPose* pose = CreateSkeletonPose(4, m_Allocator);
    WritePoseToBoundTransforms(*full, *pose, 1); // skips what went
}
