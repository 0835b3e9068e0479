/*
 * Exercises Animator as a component inside a small test scene: its serialized form, name hashing,
 * parameter calls, binding, and the clean-up of material property blocks. The fixture supplies
 * helpers that build controllers, clips and animators, so a test describes a state machine as
 * data, attaches it and checks status codes and getters. Parameter calls return a status and log
 * nothing themselves; a separate static call turns a status into a message, and log captures keep
 * the two apart. Several tests depend on state left by their earlier steps, so their statements
 * cannot be freely reordered.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/Director/AnimatorTestScene.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

using namespace state_machine_test;

namespace
{
// Mask tested against a type tree node's m_MetaFlags; four bool fields must carry it, while
// m_CullingMode must not.
constexpr uint32_t kBoolPairFlag = 0x800000;

using AnimatorComponent = AnimatorTest;

TEST_F(AnimatorComponent, TheStoredFormRoundTripsAndMarksBothBoolPairs)
{
    // Culling mode, update mode, root motion and hierarchy are set to values other than those
    // expected after Reset below. The later checks therefore cannot pass on values merely left
    // over from the read.
    Animator* animator = AddAnimator(nullptr);
    animator->SetCullingMode(Animator::kCullCompletely);
    animator->SetUpdateMode(Animator::kUpdateUnscaledTime);
    animator->SetApplyRootMotion(true);
    animator->SetLinearVelocityBlending(true);
    animator->SetHasTransformHierarchy(false);
    animator->SetAllowConstantClipSamplingOptimization(false);
    // Writing and reading use the same option value, 0, so both sides agree on the byte layout.
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { animator->VirtualTransfer(writer); });
    Animator* read = NewObject<Animator>();
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { read->VirtualTransfer(reader); });
    EXPECT_EQ(read->GetCullingMode(), Animator::kCullCompletely);
    EXPECT_EQ(read->GetUpdateMode(), Animator::kUpdateUnscaledTime);
    EXPECT_TRUE(read->GetApplyRootMotion());
    EXPECT_TRUE(read->GetLinearVelocityBlending());
    EXPECT_FALSE(read->GetHasTransformHierarchy());
    EXPECT_FALSE(read->GetAllowConstantClipSamplingOptimization());
    read->Reset();
    EXPECT_EQ(read->GetCullingMode(), Animator::kCullAlwaysAnimate);
    EXPECT_EQ(read->GetUpdateMode(), Animator::kUpdateNormal);
    EXPECT_FALSE(read->GetApplyRootMotion());
    EXPECT_TRUE(read->GetHasTransformHierarchy());
    DestroyAndFreeObject(read);

    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(*animator, tree, 0);
    for (const char* name : {"m_ApplyRootMotion", "m_LinearVelocityBlending", "m_HasTransformHierarchy", "m_AllowConstantClipSamplingOptimization"})
    {
        TypeTreeIterator field = tree.Root().FindChild(name);
        // A missing field has no node to inspect, so the test stops here before GetNode is called
        // on it.
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_NE(field.GetNode().m_MetaFlags & kBoolPairFlag, 0u) << name;
    }
    // Counter-check: a flag set on every field would satisfy the loop above but fails here.
    EXPECT_EQ(tree.Root().FindChild("m_CullingMode").GetNode().m_MetaFlags & kBoolPairFlag, 0u);
}

TEST_F(AnimatorComponent, VersionTwoTakesItsUpdateModeFromAnimatePhysics)
{
    // An old layout holding just three fields. The bytes built below must follow this order and
    // these sizes, since the tree is what describes them to the converting reader.
    const TypeTree stored = MakeStoredTree({
        {0, "Animator", "Base", -1, 0x8000, false, 2},
        {1, "int", "m_UpdateMode", 4},
        {1, "bool", "m_LinearVelocityBlending", 1},
        {1, "bool", "m_AnimatePhysics", 1, 0x4000},
    });
    for (const bool physics : {true, false})
    {
        StoredBytes bytes;
        // Four bytes of int plus two bools make 6 bytes, padded to 8. The stored update mode is
        // unscaled time, which neither case expects, so the result must come from the bool: 1
        // gives kUpdateAnimatePhysics and 0 gives kUpdateNormal.
        bytes.Add(int32_t(Animator::kUpdateUnscaledTime)).Add(uint8_t(0)).Add(uint8_t(physics ? 1 : 0)).AlignTo4();
        Animator* read = NewObject<Animator>();
        ASSERT_TRUE(ReadConverted(stored, bytes.Bytes(), *read, "Animator"));
        EXPECT_EQ(read->GetUpdateMode(), physics ? Animator::kUpdateAnimatePhysics : Animator::kUpdateNormal) << physics;
        DestroyAndFreeObject(read);
    }
}

TEST_F(AnimatorComponent, StringToHashIsTheCrcOfTheTextAndZeroForNothing)
{
    EXPECT_EQ(Animator::StringToHash(nullptr), 0);
    EXPECT_EQ(Animator::StringToHash(""), 0);
    // Hashes are compared as unsigned, because a CRC with its top bit set would be negative as an
    // int.
    EXPECT_EQ(uint32_t(Animator::StringToHash("Walk")), TextHash("Walk"));
    // The well-known CRC-32 of this sentence, which pins the algorithm independently of the
    // TextHash helper.
    EXPECT_EQ(uint32_t(Animator::StringToHash("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST_F(AnimatorComponent, ParameterStatusesAndTheirMessages)
{
    // An id that matches no parameter declared for this machine.
    constexpr uint32_t kMissing = 99;
    Machine machine;
    machine.parameters = {Parameter{kFlag, kBoolType}, Parameter{kJump, kTriggerType}};
    machine.states = {State{}};
    AnimatorController* controller = Controller({machine}, {LayerSpec{}}, {StillClip(0.0f)});

    // Never active: no source, no message.
    GameObject* sleeping = CreateGameObjectWithTransform("Sleeping");
    Animator* unbound = AddAnimator(controller, sleeping);
    Animator* animator = AddAnimator(controller);
    struct Case
    {
        Animator* animator;
        uint32_t id;
        int status;
        const char* message; // what the script call reports for "Name", or null
    };
    const Case cases[] = {
        {unbound, kFlag, Animator::kParameterNoSource, nullptr},
        {animator, kFlag, kParameterDone, nullptr},
        {animator, kJump, kParameterDone, nullptr}, // a trigger takes a bool
        {animator, kSpeed, kParameterWrongType, "Parameter type 'Name' does not match."},
        {animator, kMissing, kParameterNotFound, "Parameter 'Name' does not exist."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the counts cover this case alone: zero after SetBool,
        // then one at most after the report.
        LogCapture log;
        const int status = c.animator->SetBool(int(c.id), true);
        EXPECT_EQ(status, c.status) << c.id;
        EXPECT_EQ(log.Count(), 0u) << "the operation itself reports nothing";
        Animator::ReportParameterError(status, "Name");
        EXPECT_EQ(log.Count(), c.message != nullptr ? 1u : 0u) << c.id;
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.CountContaining(c.message), 1u);
        }
    }
    // Starts as true so that the false below proves GetBool writes its output even when there is
    // no source.
    bool value = true;
    EXPECT_EQ(unbound->GetBool(int(kFlag), value), Animator::kParameterNoSource);
    EXPECT_FALSE(value);
    // Relies on the case loop having set this trigger through SetBool. The value goes from false
    // to true here and back to false after ResetTrigger, so each read is seen to write it.
    EXPECT_EQ(animator->GetBool(int(kJump), value), kParameterDone);
    EXPECT_TRUE(value);
    EXPECT_EQ(animator->ResetTrigger(int(kJump)), kParameterDone);
    EXPECT_EQ(animator->GetBool(int(kJump), value), kParameterDone);
    EXPECT_FALSE(value);

    LogCapture log;
    Animator::ReportParameterError(kParameterDrivenByCurve, "Name");
    EXPECT_EQ(log.CountContaining("Parameter 'Name' is controlled by a curve."), 1u);
    // NotFound alone produces a message, but combined with Done it must stay quiet. The count
    // remains 1, from the curve message above.
    for (int quiet : {int(kParameterDone), kParameterNotFound | kParameterDone, int(kParameterNoMemory), Animator::kParameterNoSource, 0})
        Animator::ReportParameterError(quiet, "Name");
    EXPECT_EQ(log.Count(), 1u) << "combined bits and other statuses report nothing";
    DestroyObjectChecked(sleeping, false);
}

TEST_F(AnimatorComponent, TwoControllerPlayablesOfWhichOneHasTheParameterAnswerFive)
{
    Machine with;
    with.parameters = {Parameter{kFlag, kBoolType}};
    with.states = {State{}};
    Machine without;
    without.states = {State{}};
    AnimatorController* first = Controller({with}, {LayerSpec{}}, {StillClip(0.0f)});
    AnimatorController* second = Controller({without}, {LayerSpec{}}, {StillClip(1.0f)}, "Other");
    auto* mixer = Own<AnimationMixerPlayable>();
    for (AnimatorController* controller : {first, second})
    {
        auto* playable = Own<AnimatorControllerPlayable>();
        playable->SetController(controller);
        ASSERT_TRUE(Playable::Connect(playable, mixer, -1, -1));
    }
    // No controller of its own, so the mixer handed to Play is the only source.
    Animator* animator = AddAnimator(nullptr);
    animator->Play(Playable::GetHandle(mixer), nullptr);
    EXPECT_EQ(animator->GetSourcePlayable(), mixer);
    LogCapture log;
    // Statuses are bits that are merged with OR across the controller playables: the first answers
    // done, the second not found, and both bits survive.
    EXPECT_EQ(animator->SetBool(int(kFlag), true), kParameterDone | kParameterNotFound);
    EXPECT_EQ(animator->GetControllerPlayables().size(), 2u);
    EXPECT_EQ(log.Count(), 0u);
    // Detaches the controllers from their playables before the test ends; the cast skips the
    // mixer, which is also in the list.
    for (Playable* playable : m_Made)
        if (auto* controller = dynamic_cast<AnimatorControllerPlayable*>(playable))
            controller->SetController(nullptr);
}

TEST_F(AnimatorComponent, BindingWithAndWithoutAvatarControllerAndHierarchy)
{
    AnimatorController* controller = Controller({IdleOnly()}, {LayerSpec{}}, {StillClip(2.0f)});
    // The first two fields are the setup, the last two the expected outcome.
    struct Case
    {
        bool controller;
        bool hierarchy;
        bool bound;
        bool ownPlayable;
    };
    for (const Case& c : {Case{true, true, true, true}, Case{false, true, false, false}, Case{true, false, false, false}})
    {
        SCOPED_TRACE(testing::Message() << c.controller << c.hierarchy);
        GameObject* owner = CreateGameObjectWithTransform("Owner");
        owner->Activate();
        auto* animator = static_cast<Animator*>(AddComponent(owner, Animator::GetTypeStatic()->classID, nullptr, nullptr));
        animator->SetHasTransformHierarchy(c.hierarchy);
        // Without a controller to assign, Rebind is called explicitly so that this case goes
        // through binding too.
        if (c.controller)
            animator->SetRuntimeAnimatorController(controller);
        else
            animator->Rebind();
        EXPECT_EQ(animator->EnsureReady(), c.bound);
        // Follows the hierarchy and not the binding result: the case without a controller has an
        // initialized avatar yet is not bound.
        EXPECT_EQ(animator->GetAvatarRecord().initialized, c.hierarchy) << "the default avatar needs the hierarchy";
        EXPECT_EQ(animator->GetOwnControllerPlayable() != nullptr, c.ownPlayable);
        EXPECT_EQ(animator->GetSourceHandle().IsValid(), c.ownPlayable);
        DestroyObjectChecked(owner, false);
    }
}
} // namespace

namespace
{

// The animator gives back the property blocks its material curves wrote when it leaves.
TEST_F(AnimatorTest, MaterialCurvesRenderersAreCollectedAndTheirBlocksReleasedOnDeactivation)
{
    auto* renderer = static_cast<Renderer*>(AddComponent(m_Cube->GetGameObjectPtr(), ClassID::kMeshRenderer, nullptr, nullptr));
    ASSERT_NE(renderer, nullptr);
    AnimationClip* glow = StillClip(0.0f);
    // A reference into the clip itself, so CreateGenericBinding below rewrites the clip's first
    // binding in place. This has to happen before the controller is built from the clip.
    GenericBinding& binding = glow->GetBindingConstant().genericBindings[0];
    ASSERT_NE(GetAnimationBindingRegistry(), nullptr);
    CreateGenericBinding(*GetAnimationBindingRegistry(), "Cube", ClassID::kRenderer, 0, "material._Glow", false, binding);
    ASSERT_NE(binding.customType, 0) << "the renderers' material binding is registered";
    glow->GetMuscleClip()->m_Clip->m_DenseClip.m_CurveCount = 1; // one float curve, the first column

    Animator* animator = AddAnimator(Controller({IdleOnly()}, {state_machine_test::LayerSpec{}}, {glow}));
    // The renderer is already listed once the animator is added, before any frame has run.
    ASSERT_EQ(animator->GetMaterialRenderers().size(), 1u);
    EXPECT_EQ(animator->GetMaterialRenderers()[0], renderer->GetInstanceID());
    // Evaluates the curve, which creates the block. Without the non-null check that follows, the
    // null check after deactivation would prove nothing.
    Frame();
    ASSERT_NE(renderer->GetRendererData().m_CustomProperties, nullptr) << "the curve wrote the renderer's own block";

    // Deactivates the root without destroying it, so the renderer and animator pointers can still
    // be queried below.
    m_Scene.RootObject()->SetActive(false);
    EXPECT_EQ(renderer->GetRendererData().m_CustomProperties, nullptr);
    EXPECT_TRUE(animator->GetMaterialRenderers().empty());
}
} // namespace
