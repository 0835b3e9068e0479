/*
 * Tests what the animation module offers the rest of the engine: its interface, the mapping of
 * bones to skeleton nodes and the job that writes skin matrices from an animator's pose. Most
 * tests use an animator without a transform hierarchy, whose avatar has a root, hips and spine.
 * The bone path hashes are mapped to node indices, and the job or a SkinnedMeshRenderer turns
 * those nodes into matrices. The fixture starts the module before each test and stops it
 * afterwards if it was not running before.
 */
#include <gtest/gtest.h>

#include <new>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/Director/AnimatorTestScene.h"
#include "Tests/Runtime/Animation/PathAvatar.h"

namespace
{

// The module runs for each test and is put back as the test found it.
class AnimatorModule : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        // Has to be read before the module is started, since afterwards the interface is there
        // either way.
        m_WasStarted = GetIAnimation() != nullptr;
        StartAnimationModule();
    }
    void TearDown() override
    {
        if (!m_WasStarted)
            CleanupAnimationModule();
        AnimatorTest::TearDown();
        // The avatar goes last, after the base teardown, because the scene's animators may use it
        // until then.
        if (m_Avatar != nullptr)
            DestroyAndFreeObject(m_Avatar);
    }

    // "Hips" and "Hips/Spine" below the animator's object, the hips 1 up and the spine 2 further.
    Avatar* Rig()
    {
        // Call this once per test, as the fixture keeps and destroys a single avatar.
        m_Avatar = NewObject<Avatar>();
        m_Avatar->SetName("Rig");
        gaitmor::AvatarConstant* constant = MakePathAvatar({"", "Hips", "Hips/Spine"}, {-1, 0, 1}, {}, m_Avatar->GetAllocator());
        gaitmor::SkeletonPose& pose = *constant->m_DefaultPose;
        // The translations are local to the parent. In global space the hips stand at 1 and the
        // spine at 1 + 2 = 3, the heights the skinning tests expect.
        pose.m_X[1].t = gaitmor::math::float3{0.0f, 1.0f, 0.0f, 0.0f};
        pose.m_X[2].t = gaitmor::math::float3{0.0f, 2.0f, 0.0f, 0.0f};
        m_Avatar->SetAvatarConstant(constant, 0);
        return m_Avatar;
    }
    Animator* OptimizedAnimator()
    {
        Animator* animator = AddAnimator(nullptr);
        animator->SetHasTransformHierarchy(false);
        animator->SetAvatar(Rig());
        return animator;
    }
    static AnimatorSkinJob* Job(Animator* animator, int16_t* nodes, int32_t count, Matrix4x4f* out, uint8_t worldSpace)
    {
        // RunAnimatorSkinJob frees this record, so each job made here must be run exactly once.
        // The node and matrix arrays are only borrowed and have to outlive the run.
        auto* job = new (TAVIX_MALLOC(MemoryLabel::TempJobAlloc, sizeof(AnimatorSkinJob))) AnimatorSkinJob();
        job->animator = animator;
        job->boneNodes = nodes;
        job->boneCount = count;
        job->outMatrices = out;
        job->worldSpace = worldSpace;
        return job;
    }

    Avatar* m_Avatar = nullptr;
    bool m_WasStarted = false;
};

TEST_F(AnimatorModule, StartPublishesTheInterfaceAndTheSkinJobAndCleanupTakesThemBack)
{
    EXPECT_NE(GetIAnimation(), nullptr);
    EXPECT_EQ(GetAnimatorSkinJobFunction(), &RunAnimatorSkinJob);
    CleanupAnimationModule();
    EXPECT_EQ(GetIAnimation(), nullptr) << "modules registering bindings later see no animation module";
    EXPECT_EQ(GetAnimatorSkinJobFunction(), nullptr);
    // Shows that the module can start again after a cleanup, and leaves it running as TearDown
    // expects. The interface is fetched anew and not kept across the restart.
    StartAnimationModule();
    EXPECT_NE(GetIAnimation(), nullptr);
    Animator* animator = AddAnimator(nullptr);
    EXPECT_EQ(GetIAnimation()->GetAnimatorMember(animator), &animator->GetPoseFence());
}

TEST_F(AnimatorModule, BonesMapOntoTheSkeletonOfAnAnimatorWithoutHierarchy)
{
    IAnimation& animation = *GetIAnimation();
    const uint32_t bones[] = {TextHash("Hips/Spine"), TextHash("Hips"), TextHash("Hips/Tail"), TextHash("Hips")};
    // 7 is no node of this three-node skeleton, so an entry that still holds it was never written.
    int16_t nodes[4] = {7, 7, 7, 7};
    {
        LogCapture log;
        Animator* keeps = AddAnimator(nullptr);
        EXPECT_FALSE(animation.MapBonesToSkeleton(keeps, bones, 2, nodes)) << "its bones are transforms";
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(nodes[0], 7);
        DestroyObjectChecked(keeps, false);
    }
    Animator* animator = OptimizedAnimator();
    EXPECT_TRUE(animation.MapBonesToSkeleton(animator, bones, 0, nodes));
    // Nodes come back in the order of the bones asked for, not in skeleton order: the spine is
    // node 2 and the hips are node 1.
    EXPECT_TRUE(animation.MapBonesToSkeleton(animator, bones, 2, nodes));
    EXPECT_EQ(nodes[0], 2);
    EXPECT_EQ(nodes[1], 1);
    LogCapture log;
    // "Hips/Tail" is not in the rig. The mapping stops there with -1, although the fourth bone
    // could have been found.
    EXPECT_FALSE(animation.MapBonesToSkeleton(animator, bones, 4, nodes));
    EXPECT_EQ(nodes[2], -1);
    EXPECT_EQ(nodes[3], 7) << "written up to the first bone not found";
    EXPECT_EQ(log.CountContaining("The input bones do not match the skeleton of the Avatar(Rig).\nPlease check"), 1u);
}

TEST_F(AnimatorModule, TheSkinJobWritesTheGlobalPoseOrIdentityAndFreesItsRecord)
{
    Animator* animator = OptimizedAnimator();
    ASSERT_NE(animator->GetAvatarConstant(), nullptr) << "asked for, the avatar record is built";
    int16_t nodes[] = {1, 2};
    Matrix4x4f world[2];
    Matrix4x4f relative[2];
    RunAnimatorSkinJob(Job(animator, nodes, 2, world, 1));
    RunAnimatorSkinJob(Job(animator, nodes, 2, relative, 0));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(world[i].Get(1, 3), i == 0 ? 1.0f : 3.0f) << "the spine sits on the hips";
        EXPECT_FLOAT_EQ(world[i].Get(3, 3), 1.0f);
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(world[i][k], relative[i][k]) << "the root at the origin: both spaces agree";
    }
    // With a count of 0 neither array is touched, so a null output is allowed.
    RunAnimatorSkinJob(Job(animator, nodes, 0, nullptr, 0)); // nothing to write, the record still goes

    // The root object already has the animator without hierarchy, so this one gets an object of
    // its own. It has no pose for the job to read.
    Animator* keeps = AddAnimator(nullptr, m_Scene.Add("Other", m_Scene.Root())->GetGameObjectPtr());
    Matrix4x4f out[2];
    // Spoils one diagonal element in each matrix, so the check below passes only if the job really
    // writes the identity.
    out[0][0] = out[1][5] = 5.0f;
    LogCapture log;
    RunAnimatorSkinJob(Job(keeps, nodes, 2, out, 0));
    EXPECT_EQ(log.CountContaining("no animated pose. thread failure."), 1u);
    for (const Matrix4x4f& m : out)
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(m[k], Matrix4x4f::identity[k]);
}

TEST_F(AnimatorModule, ASkinnedMeshOnAnAnimatorWithoutHierarchyTakesItsMatricesFromThePose)
{
    Animator* animator = OptimizedAnimator();
    ASSERT_NE(animator, nullptr);
    Mesh* mesh = NewObject<Mesh>();
    // With identity bind poses a skin matrix equals the bone's pose matrix, so the expected
    // heights are the rig's own, 1 and 3.
    const Matrix4x4f bindPoses[] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh->SetBindPoses(bindPoses, 2);
    dynamic_array<uint32_t> hashes(MemoryLabel::Test);
    hashes.push_back(TextHash("Hips"));
    hashes.push_back(TextHash("Hips/Spine"));
    mesh->SetBoneNameHashes(hashes);
    auto* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(m_Scene.RootObject(), ClassID::kSkinnedMeshRenderer, nullptr, nullptr));
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->CanSkinFromAnimator(*mesh, 2));
    Matrix4x4f matrices[2];
    ASSERT_TRUE(renderer->CalculateAnimatorSkinMatrices(*mesh, matrices, 2));
    EXPECT_FLOAT_EQ(matrices[0].Get(1, 3), 1.0f);
    EXPECT_FLOAT_EQ(matrices[1].Get(1, 3), 3.0f);

    animator->SetHasTransformHierarchy(true);
    // The change takes effect for skinning once the animator has been rebound.
    animator->Rebind();
    EXPECT_FALSE(renderer->CanSkinFromAnimator(*mesh, 2)) << "an animator with its hierarchy leaves the bones to m_Bones";
    DestroyObjectChecked(renderer, false);
    DestroyAndFreeObject(mesh);
}

TEST_F(AnimatorModule, ExposedTransformsOfAnAnimatorWithoutHierarchyFollowItsPose)
{
    // The root turned and scaled: the exposed hips still read the clip's local position.
    Transform* hips = m_Scene.Add("Hips", m_Scene.Root());
    m_Scene.Root()->SetLocalRotation(UnitAxisAngleToQuaternion(60.0f, Vector3f(0.0f, 1.0f, 0.0f)));
    m_Scene.Root()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    // Differs from the rig's default hips position of (0, 1, 0), so a match can come only from the
    // clip. The root's turn and scale would show up if world space leaked in.
    const gaitmor::math::float3 held{0.5f, 1.5f, -0.25f, 0.0f};
    AnimatorController* controller = Controller({IdleOnly()}, {state_machine_test::LayerSpec{}}, {PositionClip(std::vector<gaitmor::math::float3>(3, held), true, "Hips")});
    Animator* animator = OptimizedAnimator();
    animator->SetRuntimeAnimatorController(controller);
    Frame();
    const Vector3f local = hips->GetLocalPosition();
    EXPECT_NEAR(local.x, held.x, 1e-4f);
    EXPECT_NEAR(local.y, held.y, 1e-4f);
    EXPECT_NEAR(local.z, held.z, 1e-4f);
    EXPECT_NEAR(hips->GetLocalScale().x, 1.0f, 1e-5f) << "no scale curve: the scale is left alone";
}
} // namespace
