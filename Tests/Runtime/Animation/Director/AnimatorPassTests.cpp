/*
 * Runs whole animator frames and checks what they do to the scene: root motion, script callbacks,
 * state behaviours, IK, update modes and culling. The cube shows whether animated transforms were
 * written, and the root's x position shows whether motion was applied. Script handlers record
 * their calls in a shared log, and can destroy an object the test has marked while the animator is
 * still in the middle of its pass. The last test skips the frame loop and calls
 * Animator::UpdateAnimators directly with an entry of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/ComponentSearch.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Animation/gaitmor/StateMachineMessages.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Runtime/Animation/AvatarTestConstants.h"
#include "Tests/Runtime/Animation/Director/AnimatorTestScene.h"
#include "Tests/Runtime/Animation/WithScripts/ScriptAssets.h"

namespace AnimatorPassTests
{
// What the handlers heard, and what the next handled move destroys.
struct Heard
{
    int moves = 0;
    // The layer index passed to each OnAnimatorIK call, in the order of the calls.
    std::vector<int32_t> ikLayers;
    ::Object* destroyOnMove = nullptr;
};
// One record for the whole process, because the script runtime creates the handlers and a test
// cannot hand them anything. The fixture clears it before each test.
Heard& Log()
{
    static Heard s_Heard;
    return s_Heard;
}

// The object a test marked goes, once.
void DestroyMarked()
{
    if (::Object* doomed = Log().destroyOnMove)
    {
        // Cleared before the object is destroyed, so a later callback cannot destroy it again.
        // Tests also read the null as proof that the handler ran.
        Log().destroyOnMove = nullptr;
        DestroyObjectChecked(doomed, true);
    }
}

class MoveHandler : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MoveHandler, TavixEngine::VortanBehaviour)

public:
    void OnAnimatorMove()
    {
        // Counted before the destruction, which may take away the animator that is making this
        // call.
        ++Log().moves;
        DestroyMarked();
    }
};

class IKHandler : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(IKHandler, TavixEngine::VortanBehaviour)

public:
    void OnAnimatorIK(int32_t layer)
    {
        Log().ikLayers.push_back(layer);
        // Shares the mark with the move handler, so a test can also have an object destroyed from
        // inside the IK pass.
        DestroyMarked();
    }
};

// Kept apart from Log() and not cleared by the fixture, so a test that uses it has to clear it
// first.
std::vector<std::string>& Messages()
{
    static std::vector<std::string> s_Messages;
    return s_Messages;
}

// Hears its state's messages; shared, so the controller's behaviour list holds it as it is.
class StateListener : public TavixEngine::StateMachineBehaviour
{
    VORTAN_CLASS(StateListener, TavixEngine::StateMachineBehaviour)

public:
    void OnStateEnter(TavixEngine::Object* animator, TavixEngine::AnimatorStateInfo info, int32_t layer)
    {
        // Produces text such as "enter <hash> 0". A missing animator adds a suffix, so that the
        // comparison with the expected text fails.
        Messages().push_back("enter " + std::to_string(info.m_FullPathHash) + " " + std::to_string(layer) + (animator != nullptr ? "" : " no animator"));
    }
    void OnStateUpdate(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t) { Messages().push_back("update"); }
    void OnStateMove(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t) { Messages().push_back("move"); }
};
} // namespace AnimatorPassTests

VORTAN_CLASS_BEGIN(AnimatorPassTests::StateListener, "TavixEngine.dll", "AnimatorPassTests", "StateListener", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::SharedBetweenAnimatorsAttribute);
    // The overloads are registered with their full signatures, which pins down the one that takes
    // an animator, a state info and a layer.
    VORTAN_METHOD_OVERLOAD(OnStateEnter, void (AnimatorPassTests::StateListener::*)(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t),
                           kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateUpdate, void (AnimatorPassTests::StateListener::*)(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t),
                           kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateMove, void (AnimatorPassTests::StateListener::*)(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t),
                           kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(AnimatorPassTests::IKHandler, "TavixEngine.dll", "AnimatorPassTests", "IKHandler", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnAnimatorIK, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(AnimatorPassTests::MoveHandler, "TavixEngine.dll", "AnimatorPassTests", "MoveHandler", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnAnimatorMove, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using namespace state_machine_test;
using AnimatorPassTests::Log;

namespace
{
// The cube moves this far in one second of the clip, so five frames move it by 3 * 5 * kStep.
constexpr float kCubeDistance = 3.0f;
constexpr float kMotionSpeed = 2.0f; // the root motion's metres per second

class AnimatorPass : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        // Also drops a mark left by an earlier test, whose object may no longer exist.
        Log() = AnimatorPassTests::Heard{};
    }
    Animator* MovingAnimator(float motionSpeed = kMotionSpeed)
    {
        // The clip moves two things: the cube by its curve and the root by its motion. A test can
        // thus tell an animator that does not run from one that only leaves its root alone.
        AnimatorController* controller = Controller({IdleOnly()}, {LayerSpec{}}, {MotionClip(kCubeDistance, motionSpeed)});
        return AddAnimator(controller);
    }
    void AddMoveHandler(GameObject* on) { ASSERT_NE(m_Scripts.Add(on, AnimatorPassTests::MoveHandler::StaticClass()), nullptr); }
    float RootX() { return m_Scene.Root()->GetPosition().x; }

    ScriptAssets m_Scripts;
};

TEST_F(AnimatorPass, BuiltInRootMotionMovesTheRootByTheClipsMotion)
{
    Animator* animator = MovingAnimator();
    animator->SetApplyRootMotion(true);
    animator->Rebind();
    for (int f = 0; f < 30; ++f)
        Frame();
    // 2 metres per second over 30 frames of kStep; the tolerance allows for rounding that adds up
    // over the frames.
    EXPECT_NEAR(RootX(), kMotionSpeed * 30.0f * kStep, 0.02f);
    EXPECT_NEAR(animator->GetRootMotion().velocity.x, kMotionSpeed, 1e-3f);
    EXPECT_GT(CubeX(), 0.0f) << "the second pass wrote the cube";
}

TEST_F(AnimatorPass, NoMoveWithoutApplyRootMotionOrWithZeroVelocity)
{
    struct Case
    {
        bool apply;
        float speed;
    };
    for (const Case& c : {Case{false, kMotionSpeed}, Case{true, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.apply << " " << c.speed);
        // Starts away from the origin, so the exact check for 5 below also catches a root that is
        // written back to zero.
        m_Scene.Root()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
        Animator* animator = MovingAnimator(c.speed);
        animator->SetApplyRootMotion(c.apply);
        animator->Rebind();
        for (int f = 0; f < 10; ++f)
            Frame();
        EXPECT_EQ(RootX(), 5.0f);
        // The cube has moved, so the animator did run and only the root motion was held back.
        EXPECT_GT(CubeX(), 0.0f);
        // The next case puts a new animator on the same object.
        DestroyObjectChecked(animator, false);
    }
}

TEST_F(AnimatorPass, AnOnAnimatorMoveHandlerSuppressesTheBuiltInMove)
{
    Animator* animator = MovingAnimator();
    animator->SetApplyRootMotion(true);
    animator->Rebind();
    AddMoveHandler(m_Scene.RootObject());
    for (int f = 0; f < 10; ++f)
        Frame();
    EXPECT_EQ(Log().moves, 10);
    // The handler does not apply the motion, so the root stays where it was, although the delta is
    // still computed.
    EXPECT_EQ(RootX(), 0.0f);
    EXPECT_NEAR(animator->GetRootMotion().deltaPosition.x, kMotionSpeed * kStep, 1e-3f) << "the handler gets the motion to apply";
}

// Whatever a move handler destroys, the animator's work ends for the pass and the next frame runs.
TEST_F(AnimatorPass, DestroyingTheAnimatorItsControllerOrAvatarFromTheMoveEndsItsWork)
{
    enum Doomed
    {
        kAnimator,
        kController,
        kAvatar,
    };
    for (Doomed doomed : {kAnimator, kController, kAvatar})
    {
        SCOPED_TRACE(int(doomed));
        Log() = AnimatorPassTests::Heard{};
        AnimatorController* controller = Controller({IdleOnly()}, {LayerSpec{}}, {MotionClip(kCubeDistance, kMotionSpeed)});
        Animator* animator = AddAnimator(controller);
        // Made in every round but given to the animator only when it is the object to be
        // destroyed. In the other rounds it is freed at the end.
        auto* avatar = NewObject<Avatar>();
        if (doomed == kAvatar)
        {
            animator->SetAvatar(avatar);
            animator->Rebind();
        }
        AddMoveHandler(m_Scene.RootObject());
        // Taken now because the pointer must not be used once the animator is gone. The id can
        // still be looked up.
        const int32_t animatorID = animator->GetInstanceID();
        Log().destroyOnMove = doomed == kAnimator ? static_cast<Object*>(animator) : doomed == kController ? static_cast<Object*>(controller) : avatar;
        // The fixture destroys the controllers in this list at teardown. This one will already be
        // gone by then, and it is the last entry because it was made last.
        if (doomed == kController)
            m_Controllers.pop_back();
        Frame();
        EXPECT_EQ(Log().moves, 1);
        EXPECT_EQ(Log().destroyOnMove, nullptr);
        // The handler is still attached but nothing is marked any more, so these frames show that
        // the animator's remaining state can go on being updated.
        for (int f = 0; f < 3; ++f)
            Frame();
        if (doomed == kAnimator)
        {
            EXPECT_EQ(FindRegisteredObject(animatorID), nullptr);
        }
        else
        {
            // Only a destroyed controller reads back as null; losing the avatar leaves the
            // controller in place.
            EXPECT_EQ(animator->GetRuntimeAnimatorController() == nullptr, doomed == kController);
            DestroyObjectChecked(animator, false);
        }
        if (doomed != kAvatar)
            DestroyAndFreeObject(avatar);
        // Removes every handler from the root. One left behind would also hear the next round's
        // move, and the count of 1 would fail.
        for (Tavix::Component* handler = FindComponentOfClass(*m_Scene.RootObject(), ClassID::kVortanBehaviour); handler != nullptr;
             handler = FindComponentOfClass(*m_Scene.RootObject(), ClassID::kVortanBehaviour))
            DestroyObjectChecked(handler, false);
    }
}

TEST_F(AnimatorPass, TheStatesBehavioursHearEnterThenUpdateEachWithTheirMove)
{
    gaitmor::RegisterStateMachineMessageSlots();
    AnimatorController* controller = Controller({IdleOnly()}, {LayerSpec{}}, {StillClip(0.0f)});
    ScriptingObject* made = CreateScriptableObjectFromType(ScriptingClassGetSystemType(AnimatorPassTests::StateListener::StaticClass()), true);
    auto* listener = DynamicObjectCast<VortanBehaviour>(ScriptingObjectToNative(made));
    ASSERT_NE(listener, nullptr);
    controller->GetStateMachineBehaviourList().push_back(PPtr<VortanBehaviour>(listener));
    StateMachineBehaviourVectorDescription& description = controller->GetBehaviourDescription();
    // The lookup takes two steps: the key of the first state on layer 0 leads to a range over this
    // index list, and the index 0 in it leads to the listener added above.
    description.m_StateMachineBehaviourIndices.push_back(0);
    description.m_StateMachineBehaviourRanges = {{StateKey{kFirstStateId, 0}, StateRange{0, 1}}};
    // Added only after the behaviours are described, so the animator finds them when it is set up.
    Animator* animator = AddAnimator(controller);
    ASSERT_TRUE(animator->HasStateMachineBehaviours());
    // Drops whatever was heard during setup, so that the first frame is compared on its own.
    AnimatorPassTests::Messages().clear();
    Frame();
    EXPECT_EQ(AnimatorPassTests::Messages(), (std::vector<std::string>{"enter " + std::to_string(kFirstStateId) + " 0", "move"}));
    AnimatorPassTests::Messages().clear();
    Frame();
    EXPECT_EQ(AnimatorPassTests::Messages(), (std::vector<std::string>{"update", "move"}));
    // The animator goes before the listener, so it never holds a behaviour that has been
    // destroyed.
    DestroyObjectChecked(animator, false);
    DestroyObjectImmediateFromScript(listener, true);
}

TEST_F(AnimatorPass, OnlyTheSecondLayerAsksForIKAndHearsItOncePerFrame)
{
    // Both layers play the same machine and differ only in the IK flag set below, so the layer
    // index is what tells their calls apart.
    AnimatorController* controller = Controller({IdleOnly()}, {LayerSpec{0}, LayerSpec{0}}, {StillClip(0.0f)});
    gaitmor::ControllerConstant& constant = *controller->GetControllerConstant();
    // The flags are changed before any animator uses the controller.
    constant.m_LayerArray[0]->m_IKPass = false;
    constant.m_LayerArray[1]->m_IKPass = true;
    auto* avatar = NewObject<Avatar>();
    avatar->SetAvatarConstant(avatar_test::MakeHumanoidConstant(avatar->GetAllocator()), 0);
    ASSERT_TRUE(avatar->IsHuman());
    Animator* animator = AddAnimator(nullptr);
    animator->SetAvatar(avatar);
    animator->SetRuntimeAnimatorController(controller);
    ASSERT_TRUE(animator->EnsureReady());
    ASSERT_NE(m_Scripts.Add(m_Scene.RootObject(), AnimatorPassTests::IKHandler::StaticClass()), nullptr);
    for (int f = 1; f <= 3; ++f)
    {
        Frame();
        // After frame f the log holds f entries, all of them 1: {1, 1, 1} after the third. A call
        // for layer 0 or a second call in one frame would break the match.
        EXPECT_EQ(Log().ikLayers, std::vector<int32_t>(size_t(f), 1)) << "frame " << f;
    }
    // Destroyed from its own IK callback: the pass writes nothing more for it.
    const int32_t animatorID = animator->GetInstanceID();
    Log().destroyOnMove = animator;
    Frame();
    EXPECT_EQ(Log().destroyOnMove, nullptr);
    EXPECT_EQ(FindRegisteredObject(animatorID), nullptr);
    Frame();
    // Three frames and the one that destroyed the animator make four calls. The last frame adds
    // none.
    EXPECT_EQ(Log().ikLayers.size(), 4u);
    DestroyAndFreeObject(avatar);
}

TEST_F(AnimatorPass, UnscaledUpdateModeAdvancesWhileTimeStandsStill)
{
    struct Case
    {
        int mode;
        bool moves;
    };
    for (const Case& c : {Case{Animator::kUpdateNormal, false}, Case{Animator::kUpdateUnscaledTime, true}})
    {
        SCOPED_TRACE(c.mode);
        // Each round starts with the cube at zero, whatever the previous one did to it.
        m_Cube->SetLocalPosition(Vector3f::zero);
        AnimatorController* controller = Controller({IdleOnly()}, {LayerSpec{}}, {MoveClip(kCubeDistance)});
        Animator* animator = AddAnimator(nullptr);
        animator->SetUpdateMode(c.mode);
        animator->SetRuntimeAnimatorController(controller);
        EXPECT_EQ(animator->GetGraph()->timeUpdateMode, c.mode == Animator::kUpdateUnscaledTime ? kDirectorTimeUnscaled : kDirectorTimeScaled);
        m_Time->SetTimeScale(0.0f);
        for (int f = 0; f < 5; ++f)
            Frame();
        // Measured only after five frames with time stopped, so whatever the start of playback
        // does to the cube is not counted.
        const float before = CubeX();
        for (int f = 0; f < 5; ++f)
            Frame();
        EXPECT_NEAR(CubeX() - before, c.moves ? kCubeDistance * 5.0f * kStep : 0.0f, 1e-4f);
        // Put back for the next round, which would otherwise start with time already stopped.
        m_Time->SetTimeScale(1.0f);
        DestroyObjectChecked(animator, false);
    }
}

TEST_F(AnimatorPass, CullingModesFollowTheWatchedRenderer)
{
    // Added before the animator so that it finds the renderer below its object and watches it.
    auto* renderer = static_cast<Renderer*>(AddComponent(m_Cube->GetGameObjectPtr(), ClassID::kMeshRenderer, nullptr, nullptr));
    ASSERT_NE(renderer, nullptr);
    ASSERT_FALSE(renderer->IsVisibleInScene());

    // Completely culled: nothing plays while invisible; becoming visible evaluates at once.
    Animator* animator = MovingAnimator();
    animator->SetApplyRootMotion(true);
    animator->SetCullingMode(Animator::kCullCompletely);
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(animator->GetWatchedRenderers().size(), 1u);
    // The first frame may still move the root, so the position to compare with is taken after it.
    Frame();
    const float rootAfterFirst = RootX();
    for (int f = 0; f < 5; ++f)
        Frame();
    EXPECT_EQ(animator->GetSourcePlayable()->GetPlayState(), kPlayStatePaused);
    EXPECT_EQ(RootX(), rootAfterFirst);
    // No Frame() call comes between this reading and the check below, so a change in the cube must
    // come from BecameVisible itself.
    const float cubeBefore = CubeX();
    renderer->BecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_EQ(animator->GetSourcePlayable()->GetPlayState(), kPlayStatePlaying);
    EXPECT_NE(CubeX(), cubeBefore) << "evaluated at once";
    Frame();
    const float cubeVisible = CubeX();
    Frame();
    EXPECT_GT(CubeX(), cubeVisible);
    renderer->BecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_EQ(animator->GetSourcePlayable()->GetPlayState(), kPlayStatePaused);

    // Transforms culled: root motion goes on, the cube keeps its pose.
    animator->SetCullingMode(Animator::kCullUpdateTransforms);
    // Becoming invisible under the former mode paused the playable, so the test starts it again by
    // hand before checking the new mode.
    animator->GetSourcePlayable()->SetPlayState(kPlayStatePlaying);
    const float cubeHeld = CubeX();
    const float rootBefore = RootX();
    for (int f = 0; f < 5; ++f)
        Frame();
    EXPECT_EQ(CubeX(), cubeHeld);
    EXPECT_GT(RootX(), rootBefore);
    DestroyObjectChecked(renderer, false);
    EXPECT_TRUE(animator->GetWatchedRenderers().empty()) << "a destroyed renderer is forgotten";
}
} // namespace

namespace
{
// The immediate (forced) pass starts the controller's first frame unless an enabled animator stands
// still, and marks it evaluated after the first pass, as the director's own preparation would.
TEST_F(AnimatorPass, ForcedPassStartsAndMarksTheControllersFirstFrame)
{
    struct Case
    {
        const char* name;
        bool enabled;
        float step;
        uint32_t firstEval;
    };
    const Case cases[] = {
        {"enabled, standing still", true, 0.0f, gaitmor::kNoEvaluationYet},
        {"disabled, standing still", false, 0.0f, gaitmor::kFirstEvaluationDone},
        {"enabled, moving", true, kStep, gaitmor::kFirstEvaluationDone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animator* animator = MovingAnimator();
        auto* controller = static_cast<AnimatorControllerPlayable*>(animator->GetSourcePlayable());
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(controller->IsValid());
        // Confirms that setting up the animator has not evaluated it yet, so a change seen later
        // comes from the forced pass.
        ASSERT_EQ(controller->GetMemory().controllerMemory->m_FirstEval, gaitmor::kNoEvaluationYet);
        animator->SetEnabled(c.enabled);
        DirectorGraph clock; // the pass reads the frame's step from its first entry's graph
        // A graph of the test's own supplies the time, starting from a default frame, so the pass
        // sees a step of 0 or kStep without running the frame loop.
        clock.frameData.time = double(c.step);
        dynamic_array<DirectorGraphEntry> entries(MemoryLabel::TempAlloc);
        // The entry only points to the clock, which therefore has to live until UpdateAnimators
        // returns.
        entries.push_back(DirectorGraphEntry{&clock, animator, 0, controller, 0});
        Animator::UpdateAnimators(entries, true, true, true);
        // Only the enabled animator with a step of 0 stays unevaluated. Being disabled or having
        // time to advance is each enough to start the first frame.
        EXPECT_EQ(controller->GetMemory().controllerMemory->m_FirstEval, c.firstEval);
        DestroyObjectChecked(animator, false);
    }
}
} // namespace
