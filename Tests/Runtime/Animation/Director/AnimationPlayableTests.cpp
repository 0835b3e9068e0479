/*
 * Tests the clip, mixer, layer mixer and pose playables, alone and as trees, with small baked
 * clips whose values can be worked out by hand. A test describes its clips as ClipRecipe values,
 * builds playables over them, calls Bind to create the shared binding set, defaults and pose
 * buffer, and then runs Evaluate and reads the result with Value. Bind sees only clips that exist
 * at that moment, so clips come first. Time is either set directly on a clip playable or advanced
 * through the director with Play and Step. The pose buffer is shared by all evaluations of a test,
 * so values must be read before the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/gaitmor/AvatarValueTransfers.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/Director/DirectorTestFixture.h"
#include "Tests/Runtime/Animation/HumanoidTestRig.h"

using namespace gaitmor;

namespace
{
constexpr uint32_t kPositionAttribute = 1;
// Used as the frame spacing of baked clips, as the fixed timestep and as the delta of Evaluate, so
// one step moves a clip at speed 1 by exactly one frame.
constexpr float kStep = 0.1f;
// Far above what the clips here write, so a value that nothing wrote stands out, and so does a
// default mixed into a blend.
constexpr float kDefault = 100.0f;
constexpr int kMotionX = 0;      // the index-array entry of the motion transform's x
constexpr int kFirstMuscle = 42; // the index-array entry of the first body muscle
constexpr int kFirstLeftFinger = 94;

uint32_t ID(const std::string& text)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A baked clip: dense curves sampled every kStep from 0, the first ones bound to floats by name.
struct ClipRecipe
{
    // Columns are assigned in order: three for each position path, then one for each float name.
    // Further columns are bound to no value and are reachable only through the curve numbers
    // below.
    std::vector<std::string> positions; // paths whose position the first curves drive, three each
    std::vector<std::string> floats;
    // At least one row is needed, and all rows must be as wide as the first, which sets the number
    // of curves.
    std::vector<std::vector<float>> frames; // one row per frame, one column per curve
    // Set apart from the number of frames: a clip may have two frames and still last one second,
    // or have a length of 0.
    float length = 1.0f;
    bool loop = true;
    // May be shorter than the number of curves but not longer, since each entry is written to the
    // curve of the same index.
    std::vector<float> starts;   // the value deltas' starts (the additive reference)
    std::vector<float> stops;    // the value deltas' stops
    // Here and below, -1 leaves the clip's index array as it was created.
    int motionXCurve = -1;       // a curve read as the motion transform's x
    int firstMuscleCurve = -1;   // a curve read as the first body muscle
    int leftFingerCurve = -1;    // a curve read as the left hand's first finger value
    std::vector<float> events;   // event times
};

class AnimationPlayableTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        m_Time->SetFixedTimestep(kStep);
    }
    // The base fixture is torn down first, ahead of the buffers, binding set and clips that
    // playables refer to. The set goes before the clips it was built from.
    void TearDown() override
    {
        DirectorTest::TearDown();
        DestroyAnimationPoseBuffer(m_Pose, m_Allocator);
        DestroyValueArray(m_Defaults, m_Allocator);
        DestroyClipBindingSet(m_Set, m_Allocator);
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
    }

    // The fixture keeps the clip in m_Clips and destroys it in TearDown, so tests must not. The
    // position in m_Clips is also the clip's position in the set that Bind builds.
    AnimationClip* MakeClip(const ClipRecipe& recipe)
    {
        AnimationClip* clip = NewObject<AnimationClip>();
        m_Clips.push_back(clip);
        ClipMuscleConstant* constant = clip->GetOrCreateMuscleClip();
        clip->SetMuscleClipSize(sizeof(ClipMuscleConstant));
        memory::Allocator& allocator = clip->GetClipAllocator();
        Clip& data = *constant->m_Clip;
        const size_t curves = recipe.frames.front().size();
        DenseClip& dense = data.m_DenseClip;
        dense.m_CurveCount = uint32_t(curves);
        dense.m_FrameCount = int32_t(recipe.frames.size());
        // One sample every 0.1 seconds makes a rate of 10.
        dense.m_SampleRate = 1.0f / kStep;
        // The samples lie frame after frame: with 2 curves, frame 3 starts at sample 6 and its
        // second curve is sample 7.
        AllocateBlobArray(dense.m_SampleArray.m_Count, dense.m_SampleArray.m_Data, curves * recipe.frames.size(), allocator);
        for (size_t f = 0; f < recipe.frames.size(); ++f)
            std::copy(recipe.frames[f].begin(), recipe.frames[f].end(), dense.m_SampleArray.begin() + f * curves);
        AllocateBlobArray(constant->m_ValueArrayDelta.m_Count, constant->m_ValueArrayDelta.m_Data, curves, allocator);
        for (size_t i = 0; i < recipe.starts.size(); ++i)
            constant->m_ValueArrayDelta[i].m_Start = recipe.starts[i];
        for (size_t i = 0; i < recipe.stops.size(); ++i)
            constant->m_ValueArrayDelta[i].m_Stop = recipe.stops[i];
        constant->m_StopTime = recipe.length;
        constant->m_LoopTime = recipe.loop;
        if (recipe.motionXCurve >= 0)
            constant->m_IndexArray[kMotionX] = recipe.motionXCurve;
        if (recipe.firstMuscleCurve >= 0)
            constant->m_IndexArray[kFirstMuscle] = recipe.firstMuscleCurve;
        if (recipe.leftFingerCurve >= 0)
            constant->m_IndexArray[kFirstLeftFinger] = recipe.leftFingerCurve;
        // Positions are bound before floats, because the order of the bindings decides which
        // columns they take. Swapping the two loops would shift the curves of a clip that has
        // both.
        for (const std::string& path : recipe.positions)
        {
            GenericBinding binding;
            binding.path = ID(path);
            binding.attribute = kPositionAttribute;
            binding.classID = ClassID::kTransform;
            clip->GetBindingConstant().genericBindings.push_back(binding);
        }
        // The name alone identifies a float, so clips that use the same name drive the same value.
        // That is how mixers and layers meet on "A" and "B".
        for (const std::string& name : recipe.floats)
        {
            GenericBinding binding;
            binding.attribute = ID(name);
            binding.classID = ClassID::kVortanBehaviour;
            clip->GetBindingConstant().genericBindings.push_back(binding);
        }
        for (float time : recipe.events)
        {
            AnimationEvent event;
            event.time = time;
            clip->GetEvents().push_back(event);
        }
        return clip;
    }

    // The set over every clip made so far, defaults kDefault, the output's buffer.
    void Bind(bool rootMotion = false, bool humanoid = false)
    {
        // Meant to be called once for each test: a second call would overwrite the pointers that
        // TearDown releases.
        m_Set = BuildClipBindingSet(m_Clips.data(), m_Clips.size(), 1, nullptr, m_Allocator);
        // A failure here returns from Bind only; the calling test carries on.
        ASSERT_NE(m_Set, nullptr);
        const AnimationSet& set = *m_Set->animationSet;
        m_Defaults = CreateValueArray(*set.values, m_Allocator);
        // Only floats get the marker value; other kinds keep what CreateValueArray gave them.
        for (uint32_t i = 0; i < m_Defaults->m_FloatCount; ++i)
            m_Defaults->m_FloatValues[i] = kDefault;
        m_Context.valueConstant = set.values;
        m_Context.defaultValues = m_Defaults;
        m_Context.clipBindings = set.clips;
        m_Context.clipBindingCount = set.clipCount;
        m_Context.hasRootMotion = rootMotion ? 1 : 0;
        m_Context.isHuman = humanoid ? 1 : 0;
        // The flags decide which optional parts the buffer gets. Tests that read motionOutput bind
        // with root motion, and those that read humanPose bind as humanoid.
        m_Pose = CreateAnimationPoseBuffer(*set.values, rootMotion, humanoid, false, m_Allocator);
    }

    template <class T>
    T* Make()
    {
        return Own<T>();
    }
    AnimationClipPlayable* MakeClipPlayable(AnimationClip* clip)
    {
        auto* playable = Make<AnimationClipPlayable>();
        playable->SetClip(clip);
        return playable;
    }
    Playable* MakeGeneric() { return Own<Playable>(nullptr, nullptr, Playable::kKindGenericMixer); }
    // Connects the inputs in list order, so the position in the list is the input index, and on a
    // layer mixer the layer index.
    template <class Mixer>
    Mixer* MixerOf(std::vector<std::pair<Playable*, float>> inputs)
    {
        auto* mixer = Make<Mixer>();
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            // EXPECT and not ASSERT, because ASSERT can only be used in functions that return
            // void. The weight follows the connection, as the input must exist before it can be
            // weighted.
            EXPECT_TRUE(Playable::Connect(inputs[i].first, mixer, -1, -1));
            Playable::SetInputWeight(mixer, int(i), inputs[i].second);
        }
        return mixer;
    }

    // The whole protocol once: allocate, prepare, evaluate, finish.
    AnimationPlayableOutput Evaluate(AnimationPlayable* root, AnimationPlayableInput input = {})
    {
        // Replaces whatever delta time the caller gave. A test that needs a zero step has to run
        // the protocol by hand.
        input.delta.deltaTime = kStep;
        // Done on each evaluation, so a clip exchanged since the last one gets memory that fits
        // it.
        AnimationPlayable::AllocateTree(root, m_Context);
        AnimationPlayableOutput output{m_Pose, 0};
        // The order matters: the output is prepared before the root writes to it, and FinishOutput
        // comes last because it fills in the default for each value that was left unwritten.
        AnimationPlayable::PrepareOutput(m_Context, input, output);
        root->Evaluate(m_Context, input, output);
        AnimationPlayable::FinishOutput(m_Context, input, output);
        return output;
    }
    // The name must be bound by a clip in the set.
    float Value(const std::string& name) const
    {
        // An entry's place in the value list is not its place among the floats, since the list may
        // hold other kinds too; m_Index makes that step.
        const int32_t entry = FindValueIndex(m_Context.valueConstant, ID(name));
        EXPECT_GE(entry, 0);
        return m_Pose->values->m_FloatValues[m_Context.valueConstant->m_ValueArray[size_t(entry)].m_Index];
    }

    // Played by a fixed-step player: each step advances the graph by kStep.
    void Play(Playable* root) { MakePlayer(kDirectorFixedPhase)->Play(Playable::GetHandle(root), nullptr); }
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Manager->FixedPass();
            m_Manager->ProcessPhase(kDirectorFixedPhase);
        }
    }

    // A = 10 t over one looping second; B stands at b.
    AnimationClip* Ramp(float b = 1.0f, bool loop = true)
    {
        ClipRecipe recipe;
        recipe.floats = {"A", "B"};
        // The last frame is included, 11 in all, so that A reaches 10 at one second. Between
        // frames A follows the line: at 0.25 seconds it is 2.5.
        for (int f = 0; f <= 10; ++f)
            recipe.frames.push_back({float(f), b});
        recipe.loop = loop;
        return MakeClip(recipe);
    }
    // B alone, standing at b.
    AnimationClip* Still(float b)
    {
        ClipRecipe recipe;
        recipe.floats = {"B"};
        recipe.frames = {{b}, {b}};
        return MakeClip(recipe);
    }

    memory::GaitmorAllocator m_Allocator{MemoryLabel::Animation};
    // In order of creation, which tests rely on when they use clipBindings[0] or m_Clips.back().
    std::vector<AnimationClip*> m_Clips;
    ClipBindingSet* m_Set = nullptr;
    ValueArray* m_Defaults = nullptr;
    AnimationPoseBuffer* m_Pose = nullptr;
    AnimationPlayableContext m_Context;
};

// --- Clip playable: time ---------------------------------------------------------------------------

TEST_F(AnimationPlayableTest, ClipTimeAdvancesBySpeedTimesTheGraphStep)
{
    struct Case
    {
        float speed;
        bool paused;
        int steps;
        float expected;
    };
    // Speed 2 moves the clip by 0.2 in one step, three steps at speed 1 give 0.3, and a paused
    // clip stays at 0 for both steps.
    const Case cases[] = {{1.0f, false, 1, kStep}, {2.0f, false, 1, 2.0f * kStep}, {1.0f, false, 3, 3.0f * kStep}, {1.0f, true, 2, 0.0f}};
    // Each case has its own clip and player. Players of earlier cases go on being stepped, but
    // only the newest playable is checked. Bind is not needed, since nothing is sampled.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        AnimationClipPlayable* playable = MakeClipPlayable(Ramp());
        playable->SetSpeed(c.speed);
        if (c.paused)
            playable->SetPlayState(kPlayStatePaused);
        Play(playable);
        Step(c.steps);
        EXPECT_NEAR(playable->GetTime(), c.expected, 1e-6);
    }
}

TEST_F(AnimationPlayableTest, OnePreparationPerUpdateIdAndTheFirstIdIsNeverSkipped)
{
    // The frames are written by hand and given straight to PrepareFrame, which lets the test
    // repeat an update ID.
    AnimationClipPlayable* playable = MakeClipPlayable(Ramp());
    DirectorFrameData frame;
    frame.updateId = 0; // what an unset last id could have held
    frame.lastTime = 0.0;
    frame.time = kStep;
    playable->PrepareFrame(frame);
    EXPECT_FLOAT_EQ(float(playable->GetTime()), kStep);
    EXPECT_EQ(playable->GetTimeState(), AnimationClipPlayable::kTimeStarted);
    EXPECT_EQ(playable->GetEventFlags(), AnimationClipPlayable::kEventFlagFirstFrame);
    // The same ID again must change nothing: the time stays at 0.1 instead of moving to 0.2.
    playable->PrepareFrame(frame);
    EXPECT_FLOAT_EQ(float(playable->GetTime()), kStep);

    // A new ID moves the clip from 0.1 to 0.2. The old time becomes the previous time, and the
    // first-frame flag gives way to the one for ordinary prepared frames.
    frame.updateId = 1;
    frame.lastTime = kStep;
    frame.time = 2.0 * kStep;
    playable->PrepareFrame(frame);
    EXPECT_FLOAT_EQ(float(playable->GetTime()), 2.0f * kStep);
    EXPECT_FLOAT_EQ(playable->GetPreviousTime(), kStep);
    EXPECT_EQ(playable->GetTimeState(), AnimationClipPlayable::kTimeRunning);
    EXPECT_EQ(playable->GetEventFlags(), AnimationClipPlayable::kEventFlagsPrepared);
}

TEST_F(AnimationPlayableTest, DurationComesFromTheClipAndCannotBeSet)
{
    AnimationClip* clip = Ramp();
    // The event lies beyond the clip's length of 1.0, so the expected duration is the event's
    // time, 2.5.
    clip->GetEvents().push_back(AnimationEvent{});
    clip->GetEvents().back().time = 2.5f;
    // The event list was edited directly, so the clip has to be told that its range may have
    // changed.
    clip->InvalidateRange();
    AnimationClipPlayable* playable = MakeClipPlayable(clip);
    EXPECT_FLOAT_EQ(float(playable->GetDuration()), 2.5f);
    // Captures from here on, so only the message of the SetDuration call is counted.
    LogCapture log;
    playable->SetDuration(9.0);
    EXPECT_EQ(log.CountContaining("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip"), 1u);
    EXPECT_FLOAT_EQ(float(playable->GetDuration()), 2.5f);
    playable->SetClip(nullptr);
    EXPECT_EQ(playable->GetDuration(), 0.0);
    EXPECT_EQ(playable->GetLockFlags(), Playable::kLockInputs);
}

// --- Clip playable: sampling -----------------------------------------------------------------------

TEST_F(AnimationPlayableTest, ClipSamplesTheWrappedTime)
{
    struct Case
    {
        const char* what;
        float time;
        float sampleSpeed;
        bool loop;
        float expectedA;
    };
    // A is ten times the sampled time. 1.25 wraps to 0.25 and gives 2.5, -0.25 wraps to 0.75 and
    // gives 7.5, a sample speed of -1 turns 0.25 into 1 - 0.25 = 0.75, and without looping 1.5
    // stops at the end with 10.
    const Case cases[] = {
        {"inside", 0.25f, 1.0f, true, 2.5f},
        {"looping across the end", 1.25f, 1.0f, true, 2.5f},
        {"negative time counts from the end", -0.25f, 1.0f, true, 7.5f},
        {"negative sample speed samples 1 - u", 0.25f, -1.0f, true, 7.5f},
        {"not looping clamps", 1.5f, 1.0f, false, 10.0f},
    };
    std::vector<AnimationClipPlayable*> playables;
    // All clips have to exist before Bind, so the playables are made in a loop of their own.
    for (const Case& c : cases)
        playables.push_back(MakeClipPlayable(Ramp(1.0f, c.loop)));
    Bind();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        playables[i]->SetTime(cases[i].time);
        playables[i]->SetSampleSpeed(cases[i].sampleSpeed);
        const AnimationPlayableOutput output = Evaluate(playables[i]);
        EXPECT_NEAR(Value("A"), cases[i].expectedA, 1e-4);
        EXPECT_FLOAT_EQ(Value("B"), 1.0f);
        EXPECT_EQ(output.flags & AnimationPlayableOutput::kWritesIKFlag, AnimationPlayableOutput::kWritesIKFlag);
    }
}

TEST_F(AnimationPlayableTest, ClipOfNoLengthSamplesItsStartAndAClipWithoutConstantWritesDefaults)
{
    ClipRecipe recipe;
    recipe.floats = {"A"};
    recipe.frames = {{3.0f}, {7.0f}};
    // With no length, the time of 0.5 cannot be turned into a position within the clip; the first
    // frame's 3 is expected.
    recipe.length = 0.0f;
    AnimationClipPlayable* empty = MakeClipPlayable(MakeClip(recipe));
    // Made without MakeClip so that it has no muscle constant. It is still added to m_Clips, to be
    // bound and destroyed like the others.
    AnimationClip* bare = NewObject<AnimationClip>();
    m_Clips.push_back(bare);
    AnimationClipPlayable* withoutConstant = MakeClipPlayable(bare);
    Bind();
    empty->SetTime(0.5);
    Evaluate(empty);
    EXPECT_FLOAT_EQ(Value("A"), 3.0f);

    // Nothing written either way; FinishOutput fills the defaults. Writing them itself marks them.
    Evaluate(withoutConstant);
    EXPECT_FLOAT_EQ(Value("A"), kDefault);
    withoutConstant->SetKeepValuesWithoutClip(false);
    // Only Evaluate runs here. FinishOutput inverts the mask of the root output, and the check
    // reads the mask as the playable left it.
    AnimationPlayableOutput output{m_Pose, 0};
    withoutConstant->Evaluate(m_Context, AnimationPlayableInput{}, output);
    EXPECT_EQ(m_Pose->valueMask->m_FloatValues[0], 1);
    EXPECT_FLOAT_EQ(Value("A"), kDefault);
}

TEST_F(AnimationPlayableTest, MemoryFollowsTheClipConstant)
{
    AnimationClip* first = Ramp();
    AnimationClip* second = Still(4.0f);
    AnimationClipPlayable* playable = MakeClipPlayable(first);
    Bind();
    // Called directly, without evaluating, to look at the memory itself. The bindings pointer is
    // expected to lead into the context's clip list at the clip's own index.
    playable->AllocateMemory(m_Context);
    EXPECT_TRUE(playable->IsMemoryAllocated());
    EXPECT_EQ(playable->GetMemory().constant, first->GetMuscleClip());
    EXPECT_EQ(playable->GetMemory().bindings, &m_Context.clipBindings[0]);
    EXPECT_NE(playable->GetMemory().clipMemory, nullptr);

    // No ReleaseMemory in between: AllocateMemory has to notice by itself that the clip is another
    // one and replace both constant and bindings.
    playable->SetClip(second);
    playable->AllocateMemory(m_Context);
    EXPECT_EQ(playable->GetMemory().constant, second->GetMuscleClip());
    EXPECT_EQ(playable->GetMemory().bindings, &m_Context.clipBindings[1]);
    // The second clip drives only B, so A falls back to the default instead of keeping anything of
    // the first clip.
    Evaluate(playable);
    EXPECT_FLOAT_EQ(Value("B"), 4.0f);
    EXPECT_FLOAT_EQ(Value("A"), kDefault);

    playable->ReleaseMemory();
    EXPECT_FALSE(playable->IsMemoryAllocated());
    EXPECT_EQ(playable->GetMemory().clipMemory, nullptr);
}

TEST_F(AnimationPlayableTest, AdditiveClipSubtractsItsReference)
{
    ClipRecipe recipe;
    recipe.floats = {"B"};
    recipe.frames = {{8.0f}, {8.0f}};
    // The reference that additive evaluation subtracts: 8 - 6 leaves 2.
    recipe.starts = {6.0f};
    AnimationClipPlayable* playable = MakeClipPlayable(MakeClip(recipe));
    Bind();
    AnimationPlayableInput input;
    input.additive = 1;
    Evaluate(playable, input);
    EXPECT_FLOAT_EQ(Value("B"), 2.0f);
}

TEST_F(AnimationPlayableTest, RootMotionBecomesVelocityOverTheFrame)
{
    ClipRecipe recipe;
    recipe.floats = {"A"};
    // Column 1 is bound to no float, as only "A" is named; it is read as the motion's x alone.
    for (int f = 0; f <= 10; ++f)
        recipe.frames.push_back({0.0f, 2.0f * kStep * float(f)}); // the motion moves 2 per second
    recipe.motionXCurve = 1;
    AnimationClipPlayable* playable = MakeClipPlayable(MakeClip(recipe));
    Bind(true);
    // Two calls are needed: the first value becomes the previous time and the second the current
    // one. The motion goes from 0.4 to 0.6 in 0.1 seconds, a velocity of 2.
    playable->SetTime(0.2);
    playable->SetTime(0.3);
    Evaluate(playable);
    ASSERT_NE(m_Pose->motionOutput, nullptr);
    EXPECT_FLOAT_EQ(m_Pose->motionOutput->deltaTime, kStep);
    EXPECT_NEAR(m_Pose->motionOutput->velocity.x, 2.0f, 1e-3);

    // The protocol is spelled out because Evaluate would put kStep in place of the zero delta.
    AnimationPlayableInput zero;
    AnimationPlayable::AllocateTree(playable, m_Context);
    AnimationPlayableOutput output{m_Pose, 0};
    AnimationPlayable::PrepareOutput(m_Context, zero, output);
    playable->Evaluate(m_Context, zero, output);
    AnimationPlayable::FinishOutput(m_Context, zero, output); // a zero step: no velocity
    EXPECT_EQ(m_Pose->motionOutput->velocity.x, 0.0f);

    // Target matching samples the motion once more at the target's time; the pose is untouched.
    MotionOutput target;
    AnimationPlayableInput matching;
    matching.delta.targetIndex = 0;
    // Half of the one-second clip is 0.5 seconds, where the motion stands at 2 * 0.5 = 1.
    matching.delta.targetNormalizedTime = 0.5f;
    matching.delta.targetMotion = &target;
    Evaluate(playable, matching);
    EXPECT_NEAR(target.motionX.t.x, 1.0f, 1e-4);
    EXPECT_NEAR(m_Pose->motionOutput->velocity.x, 2.0f, 1e-3);
}

// A generic avatar whose "Hips" (node 1, resting at height 1) carry the root motion; the animator is
// node 0. The clip walks the hips forward 2 per second over a looping second.
TEST_F(AnimationPlayableTest, RootBoneMotionMovesTheCharacterAndNotTheBone)
{
    ClipRecipe recipe;
    recipe.positions = {"Hips"};
    for (int f = 0; f <= 10; ++f)
        recipe.frames.push_back({2.0f * kStep * float(f), 1.0f, 0.0f});
    // Start and stop give the travel of one whole loop, 2 - 0 = 2 in x. It is needed when a frame
    // crosses the loop's end.
    recipe.starts = {0.0f, 1.0f, 0.0f};
    recipe.stops = {2.0f, 1.0f, 0.0f};
    AnimationClipPlayable* playable = MakeClipPlayable(MakeClip(recipe));
    Bind(true);

    Skeleton* skeleton = CreateSkeleton(2, 0, m_Allocator);
    SkeletonPose* rest = CreateSkeletonPose(2, m_Allocator);
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_ID[0] = ID("");
    skeleton->m_ID[1] = ID("Hips");
    math::xform hips;
    hips.t = math::float3{0.0f, 1.0f, 0.0f, 0.0f};
    rest->m_X[1] = hips;
    // The skeleton and the rest pose are each handed over more than once, but they stay separate
    // objects that the test destroys itself, once each.
    AvatarConstant* avatar = CreateAvatarConstantFromParts(skeleton, rest, rest, nullptr, skeleton, 1, hips, m_Allocator);
    ASSERT_NE(avatar, nullptr);
    avatar->m_RootMotionSkeletonPose.Set(rest);
    BoneValueIndices bones[2];
    bones[1].position = 0; // the set's one position
    // The context now points at objects local to this test, so all evaluations have to happen
    // before they are destroyed.
    m_Context.avatar = avatar;
    m_Context.boneBindings = bones;

    struct Case
    {
        const char* name;
        float from, to;
        uint8_t additive;
        float moved, motionX; // the frame's displacement and the motion transform's x
    };
    // Within the loop the hips go from 0.4 to 0.6, so the frame moves 0.2. Across the end they
    // cover 2.0 - 1.8 up to the stop and 0.2 after the start, 0.4 in all, while the motion
    // transform stands at the wrapped time 0.1, which is 0.2. Additive evaluation yields no
    // motion.
    const Case cases[] = {
        {"within the loop", 0.2f, 0.3f, 0, 0.2f, 0.6f},
        {"across the loop's end", 0.9f, 1.1f, 0, 0.4f, 0.2f},
        {"additive", 0.2f, 0.3f, 1, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        playable->SetTime(c.from);
        playable->SetTime(c.to);
        AnimationPlayableInput input;
        input.additive = c.additive;
        Evaluate(playable, input);
        const MotionOutput& motion = *m_Pose->motionOutput;
        EXPECT_NEAR(motion.velocity.x * motion.deltaTime, c.moved, 1e-4);
        // The hips stay at height 1 for the whole clip, so the height must not show up as vertical
        // movement.
        EXPECT_NEAR(motion.velocity.y, 0.0f, 1e-4);
        EXPECT_NEAR(motion.motionX.t.x, c.motionX, 1e-4);
        if (c.additive == 0)
        {
            // The hips stay where they rest: the motion took their walk.
            const math::float3& bone = m_Pose->values->m_PositionValues[0];
            EXPECT_NEAR(bone.x, 0.0f, 1e-4);
            EXPECT_NEAR(bone.y, 1.0f, 1e-4);
        }
    }
    // The avatar goes first, because it refers to the rest pose and the skeleton.
    DestroyAvatarConstantFromParts(avatar, m_Allocator);
    DestroySkeletonPose(rest, m_Allocator);
    DestroySkeleton(skeleton, m_Allocator);
}

// --- Clip playable: event windows -------------------------------------------------------------------

TEST_F(AnimationPlayableTest, EventWindowsInClipTime)
{
    struct Case
    {
        const char* what;
        float previous;
        float current;
        float sampleSpeed;
        int flags;
        float expectedPrevious;
        float expectedCurrent;
        const AnimationClipExitRecord* exit = nullptr;
    };
    // The exit point is the sum of the first two numbers, 0.75 + 0.1 = 0.85, and this is where the
    // clamped windows below end.
    const AnimationClipExitRecord exitInSeconds{0.75f, 0.1f, 1};
    const AnimationClipExitRecord exitAtTheLoop{1.0f, 0.0f, 0}; // a whole loop landing on 0 counts one length
    // A window is a previous and a current time. Reversed sampling mirrors both: 0.1 and 0.2
    // become 0.9 and 0.8. The first moving frame starts just below 0, so that an event at exactly
    // 0 lies inside the window. Clamping limits each end by itself: 0.8 to 0.9 becomes 0.8 to
    // 0.85, and a window wholly beyond the exit point shrinks to 0.85 at both ends.
    const Case cases[] = {
        {"across the loop end", 0.9f, 1.1f, 1.0f, 0x80, 0.9f, 1.1f},
        {"first moving frame reaches below 0", 0.0f, 0.1f, 1.0f, AnimationClipPlayable::kEventFlagFirstFrame, -0.000001f, 0.1f},
        {"reversed sampling", 0.1f, 0.2f, -1.0f, 0x80, 0.9f, 0.8f},
        {"clamped at the exit point", 0.8f, 0.9f, 1.0f, AnimationClipPlayable::kEventFlagClampAtExit, 0.8f, 0.85f, &exitInSeconds},
        {"both beyond the exit point", 0.9f, 0.95f, 1.0f, AnimationClipPlayable::kEventFlagClampAtExit, 0.85f, 0.85f, &exitInSeconds},
        {"exit at the loop end", 0.9f, 1.1f, 1.0f, AnimationClipPlayable::kEventFlagClampAtExit, 0.9f, 1.0f, &exitAtTheLoop},
        {"before the exit point", 0.5f, 0.6f, 1.0f, AnimationClipPlayable::kEventFlagClampAtExit, 0.5f, 0.6f, &exitInSeconds},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipRecipe recipe;
        recipe.floats = {"A"};
        recipe.frames = {{0.0f}, {1.0f}};
        recipe.events = {0.0f};
        AnimationClipPlayable* playable = MakeClipPlayable(MakeClip(recipe));
        // A context with no clip entries, separate from m_Context, so the constant stays null when
        // memory is allocated against it.
        AnimationPlayableContext context;
        context.clipBindingCount = 0;
        playable->AllocateMemory(context); // no binding entry: events still need the constant
        EXPECT_EQ(playable->GetMemory().constant, nullptr);
        playable->ReleaseMemory();

        // Bound through a one-clip set of its own.
        ClipBindingSet* set = BuildClipBindingSet(&m_Clips.back(), 1, 1, nullptr, m_Allocator);
        context.clipBindings = set->animationSet->clips;
        context.clipBindingCount = 1;
        playable->AllocateMemory(context);
        playable->SetTime(c.previous);
        playable->SetTime(c.current);
        playable->SetSampleSpeed(c.sampleSpeed);
        // A clip that has not started reports no events, so the state is set by hand instead of
        // preparing a frame.
        playable->SetTimeState(AnimationClipPlayable::kTimeRunning);
        playable->SetEventFlags(c.flags);
        playable->SetExitRecord(c.exit);
        dynamic_array<AnimationClipEventWindow> windows(MemoryLabel::TempAlloc);
        playable->CollectClipEvents(windows, 0.5f);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_NEAR(windows[0].previousTime, c.expectedPrevious, 1e-6);
        EXPECT_NEAR(windows[0].currentTime, c.expectedCurrent, 1e-5);
        EXPECT_EQ(windows[0].clip, m_Clips.back());
        EXPECT_EQ(windows[0].clipInstanceID, m_Clips.back()->GetInstanceID());
        EXPECT_FLOAT_EQ(windows[0].weight, 0.5f);
        EXPECT_FLOAT_EQ(windows[0].speed, c.sampleSpeed);
        // The playable's memory refers to the bindings in the set, so it is given up before the
        // set is destroyed.
        playable->ReleaseMemory();
        DestroyClipBindingSet(set, m_Allocator);
    }
}

TEST_F(AnimationPlayableTest, EventsNeedAStartedClipAndWeightOrFlags)
{
    ClipRecipe recipe;
    recipe.floats = {"A"};
    recipe.frames = {{0.0f}, {1.0f}};
    recipe.events = {0.5f};
    AnimationClipPlayable* playable = MakeClipPlayable(MakeClip(recipe));
    // The mixer passes its weight times the input's weight down to the clip, 1 * 0 = 0, so only a
    // flag can bring the event through.
    AnimationMixerPlayable* mixer = MixerOf<AnimationMixerPlayable>({{playable, 0.0f}});
    Bind();
    AnimationPlayable::AllocateTree(mixer, m_Context);
    dynamic_array<AnimationClipEventWindow> windows(MemoryLabel::TempAlloc);
    mixer->CollectClipEvents(windows, 1.0f);
    EXPECT_TRUE(windows.empty()); // not started
    playable->SetTimeState(AnimationClipPlayable::kTimeRunning);
    mixer->CollectClipEvents(windows, 1.0f);
    EXPECT_TRUE(windows.empty()); // the mixer hands down weight 0 and no flag asks
    // The weight is still 0; the flag is the one thing that changed, and it is enough for the
    // window to be reported.
    playable->SetEventFlags(AnimationClipPlayable::kEventFlagFirstFrame);
    mixer->CollectClipEvents(windows, 1.0f);
    EXPECT_EQ(windows.size(), 1u);
}

// --- Mixer ------------------------------------------------------------------------------------------

TEST_F(AnimationPlayableTest, MixerFollowsTheCoreBlend)
{
    struct Case
    {
        const char* what;
        float first;
        float second;
        // Worked out for the cases below: 0.25 each gives 1 + 2 + 50 = 53, 0.999 gives 3.996 + 0.1
        // = 4.096, and 1 + 1 gives 4 + 8 = 12, because a sum above 1 is not divided out either.
        float expectedB;
    };
    // The core completes a weight sum below 1 with the default instead of dividing it out.
    const Case cases[] = {
        {"0.25 + 0.25", 0.25f, 0.25f, 0.25f * 4.0f + 0.25f * 8.0f + 0.5f * kDefault},
        {"one input at 0.999 blends", 0.999f, 0.0f, 0.999f * 4.0f + 0.001f * kDefault},
        {"one input at 1.0 is evaluated directly", 1.0f, 0.0f, 4.0f},
        {"all weights 0 write nothing", 0.0f, 0.0f, kDefault},
        {"1 + 1", 1.0f, 1.0f, 12.0f},
    };
    AnimationClip* four = Still(4.0f);
    AnimationClip* eight = Still(8.0f);
    std::vector<AnimationMixerPlayable*> mixers;
    // The two clips are shared by all mixers, but each mixer gets clip playables of its own.
    for (const Case& c : cases)
        mixers.push_back(MixerOf<AnimationMixerPlayable>({{MakeClipPlayable(four), c.first}, {MakeClipPlayable(eight), c.second}}));
    Bind();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        Evaluate(mixers[i]);
        EXPECT_NEAR(Value("B"), cases[i].expectedB, 1e-3);
    }
}

TEST_F(AnimationPlayableTest, GenericMixerBetweenIsTransparentAndAnEmptyOneAddsNothing)
{
    AnimationClip* four = Still(4.0f);
    Playable* generic = MakeGeneric();
    Playable::Connect(MakeClipPlayable(four), generic, -1, -1);
    Playable::Connect(MakeClipPlayable(Still(8.0f)), generic, -1, -1); // not the first input: ignored
    AnimationMixerPlayable* through = MixerOf<AnimationMixerPlayable>({{generic, 1.0f}});
    AnimationMixerPlayable* emptyAlone = MixerOf<AnimationMixerPlayable>({{MakeGeneric(), 1.0f}});
    // The empty input has nothing to give, so its half is completed with the default: 2 + 50 = 52,
    // and not 4 as if the clip were alone.
    AnimationMixerPlayable* emptyBeside = MixerOf<AnimationMixerPlayable>({{MakeGeneric(), 0.5f}, {MakeClipPlayable(four), 0.5f}});
    Bind();

    Evaluate(through);
    EXPECT_FLOAT_EQ(Value("B"), 4.0f);
    // The resolved input is the clip behind the generic playable, not the generic playable itself.
    EXPECT_EQ(through->ResolveInput(0), generic->GetInput(0));
    Evaluate(emptyAlone);
    EXPECT_FLOAT_EQ(Value("B"), kDefault);
    Evaluate(emptyBeside);
    EXPECT_FLOAT_EQ(Value("B"), 0.5f * 4.0f + 0.5f * kDefault);
}

// --- Layer mixer ------------------------------------------------------------------------------------

TEST_F(AnimationPlayableTest, OneLayerIgnoresItsWeightAndKeepsItsPose)
{
    // The weight of 0.3 would pull B towards the default if it counted; a single layer has to give
    // the full 4.
    AnimationLayerMixerPlayable* layers = MixerOf<AnimationLayerMixerPlayable>({{MakeClipPlayable(Ramp(4.0f)), 0.3f}});
    Bind();
    EXPECT_EQ(layers->GetLayerCount(), 1);
    Evaluate(layers);
    EXPECT_FLOAT_EQ(Value("B"), 4.0f);
    ASSERT_NE(layers->GetLayerPose(0), nullptr);
    // The layer keeps a buffer of its own beside the output, so the value is looked up there by
    // the same steps as in Value.
    EXPECT_FLOAT_EQ(layers->GetLayerPose(0)->values->m_FloatValues[m_Context.valueConstant->m_ValueArray[size_t(FindValueIndex(m_Context.valueConstant, ID("B")))].m_Index], 4.0f);
}

TEST_F(AnimationPlayableTest, LayersOverrideAddAndMask)
{
    ClipRecipe additive;
    additive.floats = {"B"};
    additive.frames = {{8.0f}, {8.0f}};
    additive.starts = {6.0f};
    ClipRecipe moving;
    moving.floats = {"A", "B"};
    // Column 2 is the motion's x and is bound to no float. It rises by 0.1 for each frame, a speed
    // of 1 per second.
    for (int f = 0; f <= 10; ++f)
        moving.frames.push_back({float(f), 4.0f, 1.0f * kStep * float(f)});
    moving.motionXCurve = 2;
    AnimationClip* base = MakeClip(moving);
    AnimationClip* addClip = MakeClip(additive);
    ClipRecipe rootAdd = moving; // an additive layer that moves too: its motion must not count
    rootAdd.frames.clear();
    for (int f = 0; f <= 10; ++f)
        rootAdd.frames.push_back({0.0f, 0.0f, 5.0f * kStep * float(f)});
    AnimationClip* movingAdd = MakeClip(rootAdd);

    // Builds a fresh two-layer tree, both clips standing at 0.3 after 0.2, so that there is a
    // frame's worth of motion and A is 3.
    auto layered = [&](AnimationClip* top, float weight) {
        AnimationClipPlayable* bottom = MakeClipPlayable(base);
        bottom->SetTime(0.2);
        bottom->SetTime(0.3);
        AnimationClipPlayable* upper = MakeClipPlayable(top);
        upper->SetTime(0.2);
        upper->SetTime(0.3);
        return MixerOf<AnimationLayerMixerPlayable>({{bottom, 1.0f}, {upper, weight}});
    };
    AnimationLayerMixerPlayable* added = layered(addClip, 0.5f);
    // Set on the layer and not on the clip, so the same clip could serve as an overriding layer
    // elsewhere.
    added->GetLayer(1)->additive = 1;
    AnimationLayerMixerPlayable* addedMoving = layered(movingAdd, 0.5f);
    addedMoving->GetLayer(1)->additive = 1;
    addedMoving->GetLayer(0)->applyLayerRootMotion = 1;
    AnimationLayerMixerPlayable* masked = layered(Still(9.0f), 1.0f);
    Bind(true);
    addedMoving->GetLayer(1)->applyLayerRootMotion = 1;

    Evaluate(added);
    EXPECT_FLOAT_EQ(Value("B"), 4.0f + 0.5f * (8.0f - 6.0f));
    EXPECT_FLOAT_EQ(Value("A"), 3.0f);

    Evaluate(addedMoving);
    // The upper layer moves at 5 per second. Had it been added at its weight, the result would be
    // 1 + 0.5 * 5 = 3.5.
    EXPECT_NEAR(m_Pose->motionOutput->velocity.x, 1.0f, 1e-3); // the base layer's alone

    // Layer 1 may only write A: B stays the base layer's, A (not in the top clip) keeps the base too.
    ValueArrayMask* onlyA = CreateValueArrayMask(*m_Context.valueConstant, m_Allocator);
    // Starts from a mask that lets nothing through and then opens the one float.
    ClearValueArrayMask(*onlyA);
    onlyA->m_FloatValues[m_Context.valueConstant->m_ValueArray[size_t(FindValueIndex(m_Context.valueConstant, ID("A")))].m_Index] = 1;
    masked->GetLayer(1)->valueMask = onlyA;
    Evaluate(masked);
    EXPECT_FLOAT_EQ(Value("B"), 4.0f);
    EXPECT_FLOAT_EQ(Value("A"), 3.0f);
    // The mask belongs to the test and the layer only points at it, so it is detached before it is
    // destroyed. The next evaluation shows layer 1 overriding B without it.
    masked->GetLayer(1)->valueMask = nullptr;
    Evaluate(masked);
    EXPECT_FLOAT_EQ(Value("B"), 9.0f);
    DestroyValueArrayMask(onlyA, m_Allocator);
}

// --- Humanoid poses --------------------------------------------------------------------------------

TEST_F(AnimationPlayableTest, HumanPoseThroughClipsMixersAndMaskedLayers)
{
    // Makes a clip whose second column is the first body muscle, held at one value, with a start
    // value that serves as the additive reference. The first column drives B, so that the clip has
    // an ordinary float as well.
    auto muscle = [&](float value, float start) {
        ClipRecipe recipe;
        recipe.floats = {"B"};
        recipe.frames = {{1.0f, value}, {1.0f, value}};
        recipe.starts = {0.0f, start};
        recipe.firstMuscleCurve = 1;
        return MakeClip(recipe);
    };
    AnimationClip* high = muscle(0.6f, 0.2f);
    AnimationClip* low = muscle(0.2f, 0.0f);
    AnimationClipPlayable* single = MakeClipPlayable(high);
    AnimationMixerPlayable* mixed = MixerOf<AnimationMixerPlayable>({{MakeClipPlayable(high), 0.25f}, {MakeClipPlayable(low), 0.25f}});
    AnimationLayerMixerPlayable* layered =
        MixerOf<AnimationLayerMixerPlayable>({{MakeClipPlayable(high), 1.0f}, {MakeClipPlayable(low), 1.0f}});
    Bind(false, true);
    ASSERT_NE(m_Pose->humanPose, nullptr);
    ASSERT_NE(m_Pose->secondHumanPose, nullptr);

    Evaluate(single);
    EXPECT_FLOAT_EQ(m_Pose->humanPose->m_DoFArray[0], 0.6f);
    EXPECT_FLOAT_EQ(m_Pose->secondHumanPose->m_DoFArray[0], 0.6f);
    AnimationPlayableInput additive;
    additive.additive = 1;
    Evaluate(single, additive); // the clip's start pose is its reference
    // The muscle's value minus its start: 0.6 - 0.2 = 0.4.
    EXPECT_NEAR(m_Pose->humanPose->m_DoFArray[0], 0.4f, 1e-6);

    // The core tops a total below 1 up with the neutral pose: the missing half of the muscle is 0.
    Evaluate(mixed);
    EXPECT_NEAR(m_Pose->humanPose->m_DoFArray[0], 0.25f * 0.6f + 0.25f * 0.2f, 1e-6);

    // Both layers have weight 1 and the upper one overrides, so its 0.2 replaces 0.6.
    Evaluate(layered);
    EXPECT_FLOAT_EQ(m_Pose->humanPose->m_DoFArray[0], 0.2f);
    // With this one bit cleared, the upper layer may no longer write the muscle and the base
    // layer's 0.6 shows again. The layer keeps a pointer to this local, which has to outlive the
    // evaluation.
    HumanPoseMask withoutMuscle = human::FullHumanPoseMask();
    human::SetMaskBit(withoutMuscle, human::kMaskFirstMuscleBit, false);
    layered->GetLayer(1)->humanMask = &withoutMuscle;
    Evaluate(layered);
    EXPECT_FLOAT_EQ(m_Pose->humanPose->m_DoFArray[0], 0.6f);
}

// A layer's hand values count only for an avatar with that hand (the small humanoid, with and without).
TEST_F(AnimationPlayableTest, LayeredHandValuesNeedTheAvatarsHand)
{
    auto finger = [&](float value) {
        ClipRecipe recipe;
        recipe.floats = {"B"};
        recipe.frames = {{1.0f, value}, {1.0f, value}};
        recipe.leftFingerCurve = 1;
        return MakeClip(recipe);
    };
    AnimationLayerMixerPlayable* layered =
        MixerOf<AnimationLayerMixerPlayable>({{MakeClipPlayable(finger(0.1f)), 1.0f}, {MakeClipPlayable(finger(0.7f)), 1.0f}});
    Bind(false, true);
    // The avatar points at this rig and the context at the avatar. All are locals, so the context
    // is only good for evaluations inside this test.
    human::rigtest::Rig rig;
    AvatarConstant avatar;
    avatar.m_Human.Set(&rig.human);
    m_Context.avatar = &avatar;
    // The flag is switched in the rig that the avatar already points at, so the same tree sees
    // both cases without binding again.
    for (bool hasHand : {false, true})
    {
        SCOPED_TRACE(hasHand);
        rig.human.m_HasLeftHand = hasHand;
        Evaluate(layered);
        // Without the hand the result is 0 and not the base layer's 0.1, so neither layer's finger
        // value may get through.
        EXPECT_FLOAT_EQ(m_Pose->humanPose->m_LeftHandPose.m_DoFArray[0], hasHand ? 0.7f : 0.0f);
    }
}

// --- Pose playable ----------------------------------------------------------------------------------

// The capture source is a layer's kept pose, as a controller hands it over (the root output's mask is
// inverted by FinishOutput).
TEST_F(AnimationPlayableTest, PoseIsCapturedOnRequestAndHeld)
{
    AnimationClipPlayable* clip = MakeClipPlayable(Ramp());
    AnimationLayerMixerPlayable* layer = MixerOf<AnimationLayerMixerPlayable>({{clip, 1.0f}});
    AnimationPosePlayable* pose = Make<AnimationPosePlayable>();
    Bind();
    // The pose playable needs its own buffer before anything can be captured into it.
    AnimationPlayable::AllocateTree(pose, m_Context);
    ASSERT_NE(pose->GetPose(), nullptr);

    clip->SetTime(0.3);
    Evaluate(layer);
    pose->ResetPoses(m_Context, *layer->GetLayerPose(0)); // no request: nothing captured
    Evaluate(pose);
    EXPECT_FLOAT_EQ(Value("A"), kDefault);

    // One request is good for one capture: ResetPoses takes the layer's pose, where A is 3, and
    // clears the request.
    pose->RequestCapture();
    pose->ResetPoses(m_Context, *layer->GetLayerPose(0));
    EXPECT_FALSE(pose->IsCaptureRequested());
    // Moves the source on to 7 after the capture, to show that the held pose stays at 3 and does
    // not follow it.
    clip->SetTime(0.7);
    Evaluate(layer);
    EXPECT_NEAR(Value("A"), 7.0f, 1e-4);
    Evaluate(pose);
    EXPECT_NEAR(Value("A"), 3.0f, 1e-4);
    EXPECT_FLOAT_EQ(Value("B"), 1.0f);
    EXPECT_EQ(pose->GetTypeName(), std::string("AnimationPlayable"));
}

// --- A whole tree on the director's clock ----------------------------------------------------------

// Clips under a mixer (one through a generic playable) under a layer mixer, advanced by a fixed-step
// player: every clip moves once per step, paused ones stay, and the evaluation follows their times.
TEST_F(AnimationPlayableTest, TreeAdvancedByTheDirectorEvaluatesAtItsClipsTimes)
{
    AnimationClipPlayable* ramp = MakeClipPlayable(Ramp(2.0f));
    AnimationClipPlayable* fast = MakeClipPlayable(Ramp(6.0f));
    // Doubles the clip's own time only: after three steps it stands at 0.6 while the other ramp is
    // at 0.3.
    fast->SetSpeed(2.0f);
    Playable* generic = MakeGeneric();
    Playable::Connect(fast, generic, -1, -1);
    AnimationMixerPlayable* mixer = MixerOf<AnimationMixerPlayable>({{ramp, 0.5f}, {generic, 0.5f}});
    AnimationClipPlayable* paused = MakeClipPlayable(Still(9.0f));
    paused->SetPlayState(kPlayStatePaused);
    // The paused clip sits on a layer of weight 0, so its B of 9 must not appear in the result.
    AnimationLayerMixerPlayable* root = MixerOf<AnimationLayerMixerPlayable>({{mixer, 1.0f}, {paused, 0.0f}});
    Bind();
    Play(root);
    Step(3);
    EXPECT_NEAR(ramp->GetTime(), 3.0f * kStep, 1e-5);
    EXPECT_NEAR(fast->GetTime(), 6.0f * kStep, 1e-5);
    EXPECT_EQ(paused->GetTime(), 0.0);

    Evaluate(root);
    // Evaluating samples the times that the steps left and does not advance them: 0.5 * 3 + 0.5 *
    // 6 = 4.5.
    EXPECT_NEAR(Value("A"), 0.5f * 3.0f + 0.5f * 6.0f, 1e-4);
    EXPECT_NEAR(Value("B"), 0.5f * 2.0f + 0.5f * 6.0f, 1e-4);
    dynamic_array<AnimationClipEventWindow> windows(MemoryLabel::TempAlloc);
    root->CollectClipEvents(windows, 1.0f);
    EXPECT_TRUE(windows.empty()); // the clips have no events
    dynamic_array<Object*> clips(MemoryLabel::TempAlloc);
    root->CollectClips(clips);
    // Clips are collected whatever their weight or state: the paused one on the layer of weight 0
    // and the one behind the generic playable are both counted.
    EXPECT_EQ(clips.size(), 3u);
}

// --- The protocol -----------------------------------------------------------------------------------

TEST_F(AnimationPlayableTest, ConnectionsMarkTheTreeForRebindUntilReset)
{
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    AnimationLayerMixerPlayable* root = Make<AnimationLayerMixerPlayable>();
    AnimationClipPlayable* clip = MakeClipPlayable(Ramp());
    Bind();
    EXPECT_FALSE(root->NeedsRebind());
    // Connecting through ConnectAnimation leaves the tree unmarked, unlike the plain Connect used
    // further down.
    ASSERT_TRUE(AnimationPlayable::ConnectAnimation(mixer, root, 0, -1));
    ASSERT_TRUE(AnimationPlayable::ConnectAnimation(clip, mixer, 0, -1));
    EXPECT_FALSE(root->NeedsRebind());
    EXPECT_EQ(root->GetLayerCount(), 1);

    // The connection is made on the mixer, but the mark has to reach the root above it.
    Playable::Connect(Make<AnimationPosePlayable>(), mixer, -1, -1);
    EXPECT_TRUE(root->NeedsRebind());
    root->ResetPoses(m_Context, *m_Pose);
    EXPECT_FALSE(root->NeedsRebind());
    // The clip is already an input of this mixer. The attempt adds no connection and yet marks the
    // tree.
    EXPECT_FALSE(mixer->ConnectInput(clip, 7)); // refused, still marked
    EXPECT_TRUE(root->NeedsRebind());
    AnimationPlayable::DisconnectAnimation(mixer, 1);
    EXPECT_FALSE(root->NeedsRebind());
    EXPECT_FALSE(root->QueryInputs(1));

    EXPECT_EQ(std::string(mixer->GetTypeName()), "AnimationMixerPlayable");
    for (AnimationPlayable* playable : std::initializer_list<AnimationPlayable*>{root, clip})
        EXPECT_EQ(std::string(playable->GetTypeName()), "AnimationPlayable");
    EXPECT_EQ(clip->GetAsset(), clip->GetClip());
    EXPECT_EQ(mixer->GetAsset(), nullptr);
    dynamic_array<Object*> clips(MemoryLabel::TempAlloc);
    root->CollectClips(clips);
    // The pose playable was disconnected and has no clip, so the clip under the mixer is the one
    // left to find.
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], clip->GetClip());
}

TEST_F(AnimationPlayableTest, TreeBuiltOnAnAllocatorIsDestroyedThroughIt)
{
    // These playables are created outside the fixture's helpers, so the test has to destroy them,
    // through the same allocator.
    memory::GaitmorAllocator allocator(MemoryLabel::Animation);
    auto* root = AnimationPlayable::CreateWithAllocator<AnimationLayerMixerPlayable>(allocator);
    auto* mixer = AnimationPlayable::CreateWithAllocator<AnimationMixerPlayable>(allocator);
    auto* clip = AnimationPlayable::CreateWithAllocator<AnimationClipPlayable>(allocator);
    // Only the playable belongs to the allocator; the clip object stays with the fixture.
    clip->SetClip(Ramp());
    AnimationPlayable::ConnectAnimation(mixer, root, 0, -1);
    AnimationPlayable::ConnectAnimation(clip, mixer, 0, -1);
    Bind();
    AnimationPlayable::AllocateTree(root, m_Context);
    EXPECT_TRUE(clip->IsMemoryAllocated());
    EXPECT_TRUE(root->IsMemoryAllocated());
    // Gives up the evaluation memory of the whole tree while the playables stay alive, which the
    // two checks below depend on.
    AnimationPlayable::ReleaseTree(root);
    EXPECT_FALSE(clip->IsMemoryAllocated());
    EXPECT_FALSE(root->IsMemoryAllocated());
    // Called on the root alone; it takes the connected mixer and clip playable with it, so none of
    // the three may be used afterwards.
    root->DestroyTree(allocator); // leak checks of the test run catch a playable left behind
}
} // namespace
