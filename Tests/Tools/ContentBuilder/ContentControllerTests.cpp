/*
 * Builds animator controllers from JSON descriptions and compares the resulting constant, clip
 * list and id table with expected values. The fixture owns two clips and one controller; its Build
 * parses a text, supplies the callbacks that resolve references, and builds into that same
 * controller each time, so a case starts from what the case before it left. Small accessors then
 * walk the constant from machine to state to tree node. Names are stored as hashes, and expected
 * ids are computed from the text with the same CRC-32 rather than written as numbers. Good
 * descriptions are also stored and read back, and bad ones must leave the controller untouched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tools/ContentBuilder/ContentController.h"

using namespace gaitmor;

namespace
{
// Hashes the bytes of the text without a terminating zero. The table test checks that each id the
// controller lists equals this hash of its text, so a change of hash or of the range hashed shows
// up there first.
uint32_t ID(const std::string& text)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Two clips ({"ref": 1}, {"ref": 2}), a controller that is no clip ({"ref": 3}), nothing else.
class ContentController : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Clips[0] = NewObject<AnimationClip>();
        m_Clips[1] = NewObject<AnimationClip>();
        m_Controller = NewObject<AnimatorController>();
    }
    void TearDown() override
    {
        // The controller goes before the clips, so no controller is left that lists clips already
        // freed.
        DestroyAndFreeObject(m_Controller);
        DestroyAndFreeObject(m_Clips[0]);
        DestroyAndFreeObject(m_Clips[1]);
    }

    // Returns the builder's own result and lets it fill the error. A text that is not JSON is a
    // mistake in the test, not a case of refusal, so it is reported here with the text itself.
    bool Build(const char* text, std::string& error)
    {
        JsonDocument document;
        document.Parse(text);
        EXPECT_FALSE(document.HasParseError()) << text;
        // Success is a non-zero instance id. On failure the reason goes into why and 0 comes back;
        // the builder puts the place in front of that reason. For {"ref": 9} the refusal test
        // therefore finds "motion clip: no object 9 in level0".
        const ContentReferenceResolver resolve = [this](const JsonValue& reference, std::string& why) -> int32_t {
            // References count from 1 and the array from 0: {"ref": 2} gives m_Clips[1]. The value
            // must be an integer, since GetInt64 does not convert.
            const int64_t id = reference["ref"].GetInt64();
            if (id == 1 || id == 2)
                return m_Clips[id - 1]->GetInstanceID();
            if (id == 3)
                return m_Controller->GetInstanceID();
            why = "no object " + std::to_string(id) + " in level0";
            return 0;
        };
        // Lets the builder look at the object behind a resolved id. That is how {"ref": 3} can
        // resolve without trouble and still be refused, because the object found is no
        // AnimationClip.
        const ContentObjectLookup objectOf = [](int32_t instanceID) { return InstanceIDToObject(instanceID); };
        return BuildContentController(*m_Controller, document, resolve, objectOf, error);
    }

    // Dereferences without a check, so it may be called only once a build has succeeded; the tests
    // assert that first.
    const ControllerConstant& Constant() const { return *m_Controller->GetControllerConstant(); }

    // Owned by the fixture: made in SetUp and freed in TearDown. The clips are named in the
    // descriptions by their place here plus one.
    AnimationClip* m_Clips[2] = {};
    AnimatorController* m_Controller = nullptr;
};

// The index counts machines, not layers. A synced layer adds no machine, so the two can differ:
// the last case has two layers and one machine.
const StateMachineConstant& Machine(const ControllerConstant& constant, size_t index = 0)
{
    return *constant.m_StateMachineArray[index];
}

// Looks in the first machine, which is enough here because no description in these tests makes a
// second one.
const StateConstant& State(const ControllerConstant& constant, size_t index)
{
    return *Machine(constant).m_StateConstantArray[index];
}

// The tree argument is a place among the state's own trees, not a motion set. The state's index
// array translates between them: with {-1, 0}, motion set 1 is tree 0 and motion set 0 has no
// tree.
const BlendTreeNodeConstant& Node(const StateConstant& state, size_t tree, size_t node)
{
    return *state.m_BlendTreeConstantArray[tree]->m_NodeArray[node];
}

// Copied into a vector so that a whole list is compared in one expectation and printed when it
// differs.
std::vector<uint32_t> Children(const BlendTreeNodeConstant& node)
{
    return std::vector<uint32_t>(node.m_ChildIndices.begin(), node.m_ChildIndices.end());
}
} // namespace

// Each controller with the texts its ids come from (the whole id table) and what its records hold.
TEST_F(ContentController, DescriptionsBecomeConstantsWithTheirIdsAndTexts)
{
    // One description and what must come out of it. The cases run one after the other on the same
    // controller.
    struct Case
    {
        const char* name;
        const char* text;
        // Compared as a whole set, so a text the builder forgets and a text it adds without need
        // both fail.
        std::set<std::string> texts;
        // Takes the controller besides the constant because the clip list belongs to the
        // controller; nodes hold just an index into it.
        std::function<void(const ControllerConstant&, const AnimatorController&)> check;
    };
    const Case cases[] = {
        {"parameters by kind, each in its own array",
         R"({"parameters": [{"name": "Speed", "type": "float", "default": 0.5}, {"name": "Count", "type": "int", "default": 3},
                           {"name": "On", "type": "bool", "default": true}, {"name": "Go", "type": "trigger"},
                           {"name": "Lean", "type": "float"}]})",
         {"Speed", "Count", "On", "Go", "Lean"},
         [](const ControllerConstant& constant, const AnimatorController&) {
             // A description without layers is valid and gives a controller that holds parameters
             // alone.
             EXPECT_EQ(constant.m_LayerCount, 0u);
             const BlobArray<ValueConstant>& values = constant.m_Values->m_ValueArray;
             ASSERT_EQ(values.m_Count, 5u);
             const uint32_t types[] = {kFloatType, kIntType, kBoolType, kTriggerType, kFloatType};
             // An index counts within the array of the value's kind, not within the parameter
             // list. Speed and Lean are floats 0 and 1, and Count is int 0. Bools and triggers
             // share one array, so On is 0 and Go, although a trigger, is 1.
             const uint32_t indices[] = {0, 0, 0, 1, 1};
             for (uint32_t i = 0; i < 5; ++i)
             {
                 EXPECT_EQ(values[i].m_Type, types[i]) << i;
                 EXPECT_EQ(values[i].m_Index, indices[i]) << i;
             }
             EXPECT_EQ(values[1].m_ID, ID("Count"));
             const ValueArray& defaults = *constant.m_DefaultValues;
             ASSERT_EQ(defaults.m_FloatCount, 2u);
             EXPECT_EQ(defaults.m_FloatValues[0], 0.5f);
             // Lean names no default and gets 0.
             EXPECT_EQ(defaults.m_FloatValues[1], 0.0f);
             ASSERT_EQ(defaults.m_IntCount, 1u);
             EXPECT_EQ(defaults.m_IntValues[0], 3);
             // Two bools for On and Go: the trigger takes a place here and starts as false.
             ASSERT_EQ(defaults.m_BoolCount, 2u);
             EXPECT_TRUE(defaults.m_BoolValues[0]);
             EXPECT_FALSE(defaults.m_BoolValues[1]);
         }},
        {"one state playing one clip, with the record defaults where nothing is said",
         R"({"layers": [{"name": "Base", "weight": 1, "mask": [{"path": "Root/Arm", "weight": 0.5}, {"path": "Root"}],
                         "stateMachine": {"states": [{"name": "Idle", "tag": "Rest", "motion": {"clip": {"ref": 2}}}]}}]})",
         {"Base", "Root/Arm", "Root", "Idle", "Base.Idle", "Rest"},
         [](const ControllerConstant& constant, const AnimatorController& controller) {
             ASSERT_EQ(constant.m_LayerCount, 1u);
             const LayerConstant& layer = *constant.m_LayerArray[0];
             EXPECT_EQ(layer.m_Binding, ID("Base"));
             EXPECT_EQ(layer.m_DefaultWeight, 1.0f);
             // The description does not mention ikPass; left out it means true, and a layer has to
             // say false to turn it off.
             EXPECT_TRUE(layer.m_IKPass);
             ASSERT_EQ(layer.m_SkeletonMask->m_Data.m_Count, 2u);
             EXPECT_EQ(layer.m_SkeletonMask->m_Data[0].m_PathHash, ID("Root/Arm"));
             EXPECT_EQ(layer.m_SkeletonMask->m_Data[0].m_Weight, 0.5f);
             // The mask entry "Root" gives no weight and counts in full.
             EXPECT_EQ(layer.m_SkeletonMask->m_Data[1].m_Weight, 1.0f);
             const StateConstant& state = State(constant, 0);
             EXPECT_EQ(state.m_NameID, ID("Idle"));
             // The path and the full path are the same text, layer name, dot, state name, so the
             // id table holds "Base.Idle" once.
             EXPECT_EQ(state.m_PathID, ID("Base.Idle"));
             EXPECT_EQ(state.m_FullPathID, ID("Base.Idle"));
             EXPECT_EQ(state.m_TagID, ID("Rest"));
             // A state without a speed parameter stores 0. A tree node without a parameter stores
             // kNoBlendEvent instead, as checked below, so the two kinds of "none" must not be
             // mixed up.
             EXPECT_EQ(state.m_SpeedParamID, 0u);
             EXPECT_EQ(state.m_Speed, 1.0f);
             EXPECT_TRUE(state.m_IKOnFeet);
             EXPECT_TRUE(state.m_WriteDefaultValues);
             // The array has one entry for each motion set of the machine. One layer means one
             // set, and its entry 0 points to the state's first tree.
             ASSERT_EQ(state.m_BlendTreeConstantIndexArray.m_Count, 1u);
             EXPECT_EQ(state.m_BlendTreeConstantIndexArray[0], 0);
             ASSERT_EQ(state.m_BlendTreeConstantArray[0]->m_NodeArray.m_Count, 1u);
             // An index into the controller's clip list, neither the reference number nor an
             // instance id. The description uses {"ref": 2} alone, so that clip is at index 0.
             EXPECT_EQ(Node(state, 0, 0).m_ClipID, 0u);
             EXPECT_EQ(Node(state, 0, 0).m_BlendEventID, kNoBlendEvent);
             EXPECT_EQ(controller.GetAnimationClips().size(), 1u);
             // Entry and exit fall through to the default state.
             const StateMachineConstant& machine = Machine(constant);
             // The machine gets two selector states although the description names none: entry at
             // index 0 and exit at index 1.
             ASSERT_EQ(machine.m_SelectorStateConstantArray.m_Count, 2u);
             EXPECT_TRUE(machine.m_SelectorStateConstantArray[0]->m_IsEntry);
             EXPECT_FALSE(machine.m_SelectorStateConstantArray[1]->m_IsEntry);
             // The entry selector carries the bare layer name as its path, with no dot and no
             // state name.
             EXPECT_EQ(machine.m_SelectorStateConstantArray[0]->m_FullPathID, ID("Base"));
             ASSERT_EQ(machine.m_SelectorStateConstantArray[0]->m_TransitionConstantArray.m_Count, 1u);
             // The fall-through has no condition. It also adds no text: the expected set above has
             // no "Base.Entry -> Base.Idle".
             EXPECT_EQ(machine.m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_ConditionConstantCount, 0u);
         }},
        {"transitions by state name with their conditions, any-state, entry and exit",
         R"({"parameters": [{"name": "Speed", "type": "float"}, {"name": "Hit", "type": "trigger"}, {"name": "N", "type": "int"}],
             "layers": [{"name": "L", "stateMachine": {"defaultState": "B", "states": [
               {"name": "A", "transitions": [{"to": "B", "name": "run", "exitTime": 0.5, "hasExitTime": true, "duration": 0.2,
                                              "fixedDuration": true, "offset": 0.1, "interruptionSource": "sourceThenDestination",
                                              "orderedInterruption": false, "canTransitionToSelf": true,
                                              "conditions": [{"mode": "greater", "parameter": "Speed", "threshold": 0.5},
                                                             {"mode": "notEqual", "parameter": "N", "threshold": 2}]},
                                             {"to": "exit"}]},
               {"name": "B"}],
               "anyStateTransitions": [{"to": "A", "conditions": [{"mode": "if", "parameter": "Hit"}]}],
               "entryTransitions": [{"to": "A", "conditions": [{"mode": "less", "parameter": "Speed", "threshold": 1}]}]}}]})",
         {"Speed", "Hit", "N", "L", "A", "L.A", "B", "L.B", "run", "L.A -> L.B", "L.A -> L.exit", "L.AnyState -> L.A", "L.Entry -> L.A"},
         [](const ControllerConstant& constant, const AnimatorController&) {
             const StateMachineConstant& machine = Machine(constant);
             // Stored as a place in the state array. "B" is written second, so the default is 1
             // although "A" comes first.
             EXPECT_EQ(machine.m_DefaultState, 1u);
             const StateConstant& a = State(constant, 0);
             // No motion: no tree for the only motion set.
             ASSERT_EQ(a.m_BlendTreeConstantIndexArray.m_Count, 1u);
             // -1 marks a motion set without a tree. The entry still has to be there, because the
             // array is read by motion set.
             EXPECT_EQ(a.m_BlendTreeConstantIndexArray[0], -1);
             ASSERT_EQ(a.m_TransitionConstantArray.m_Count, 2u);
             const TransitionConstant& run = *a.m_TransitionConstantArray[0];
             // Transitions name their target by text in the description and by state index in the
             // constant. "B" comes after the state that refers to it, so names must resolve
             // forwards as well.
             EXPECT_EQ(run.m_DestinationState, 1u);
             EXPECT_EQ(run.m_FullPathID, ID("L.A -> L.B"));
             // The id and the full path id hash the same arrow text. The given name "run" goes
             // into the user id alone, which is why both texts are in the expected table.
             EXPECT_EQ(run.m_ID, ID("L.A -> L.B"));
             EXPECT_EQ(run.m_UserID, ID("run"));
             EXPECT_EQ(run.m_ExitTime, 0.5f);
             EXPECT_TRUE(run.m_HasExitTime);
             EXPECT_EQ(run.m_TransitionDuration, 0.2f);
             EXPECT_TRUE(run.m_HasFixedDuration);
             EXPECT_EQ(run.m_TransitionOffset, 0.1f);
             // The word sourceThenDestination is stored as the number 3; a word that is not known
             // is refused, as "both" is in the refusal test.
             EXPECT_EQ(run.m_InterruptionSource, 3);
             EXPECT_FALSE(run.m_OrderedInterruption);
             EXPECT_TRUE(run.m_CanTransitionToSelf);
             ASSERT_EQ(run.m_ConditionConstantArray.m_Count, 2u);
             // Condition words become numbers too. This case pins four of them: if is 1, greater
             // is 3, less is 4 and notEqual is 7.
             EXPECT_EQ(run.m_ConditionConstantArray[0]->m_ConditionMode, 3u);
             EXPECT_EQ(run.m_ConditionConstantArray[0]->m_EventID, ID("Speed"));
             EXPECT_EQ(run.m_ConditionConstantArray[0]->m_EventThreshold, 0.5f);
             EXPECT_EQ(run.m_ConditionConstantArray[1]->m_ConditionMode, 7u);
             // Unsaid: the transition record's defaults.
             const TransitionConstant& out = *a.m_TransitionConstantArray[1];
             // The word "exit" is no state name. It is stored as 30001, far outside the two state
             // indices of this machine, so code that reads a destination must not take it for a
             // plain index.
             EXPECT_EQ(out.m_DestinationState, 30001u);
             EXPECT_EQ(out.m_ExitTime, TransitionConstant::kDefaultExitTime);
             EXPECT_TRUE(out.m_OrderedInterruption);
             // Without a name the user id is 0, and nothing is added to the id table for it.
             EXPECT_EQ(out.m_UserID, 0u);
             ASSERT_EQ(machine.m_AnyStateTransitionConstantArray.m_Count, 1u);
             EXPECT_EQ(machine.m_AnyStateTransitionConstantArray[0]->m_ConditionConstantArray[0]->m_ConditionMode, 1u);
             const SelectorStateConstant& entry = *machine.m_SelectorStateConstantArray[0];
             // The description has one entry transition and the constant has two. The described
             // one to "A" comes first with its condition; after it comes the unconditional one to
             // the default state "B", index 1. This order keeps the fall-through last.
             ASSERT_EQ(entry.m_TransitionConstantArray.m_Count, 2u);
             EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_Destination, 0u);
             ASSERT_EQ(entry.m_TransitionConstantArray[0]->m_ConditionConstantCount, 1u);
             EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_ConditionConstantArray[0]->m_ConditionMode, 4u);
             EXPECT_EQ(entry.m_TransitionConstantArray[1]->m_Destination, 1u);
         }},
        {"nested and 2D trees: parents first, children next to each other, a clip used twice listed once",
         R"({"parameters": [{"name": "X", "type": "float"}, {"name": "Y", "type": "float"}, {"name": "W", "type": "float"}],
             "layers": [{"name": "L", "stateMachine": {"states": [
               {"name": "Move", "speed": 2, "speedParameter": "W", "mirrorParameter": "X", "cycleOffsetParameter": "Y",
                "cycleOffset": 0.25, "mirror": true, "loop": true, "ikOnFeet": false, "writeDefaultValues": false,
                "motion": {"blendTree": {"type": "1D", "parameter": "X", "children": [
                 {"threshold": -1, "motion": {"clip": {"ref": 2}}, "cycleOffset": 0.5, "mirror": true, "timeScale": 4},
                 {"threshold": 1, "motion": {"blendTree": {"type": "freeformCartesian2D", "parameter": "X", "parameterY": "Y",
                   "magnitudes": [1, 2], "pairVectors": [[1, 0], [0, 1]], "pairAverageMagnitudeInverses": [0.5, 0.25],
                   "neighbours": [[1], [0]],
                   "children": [{"position": [1, 2], "motion": {"clip": {"ref": 1}}}, {"position": [-1, 0], "motion": {"clip": {"ref": 2}}}]}}}]}}},
               {"name": "Mix", "motion": {"blendTree": {"type": "direct", "normalizedBlendValues": true, "children": [
                 {"parameter": "W", "motion": {"clip": {"ref": 1}}}, {"parameter": "Y", "motion": {"clip": {"ref": 2}}}]}}}]}}]})",
         {"X", "Y", "W", "L", "Move", "L.Move", "Mix", "L.Mix"},
         [](const ControllerConstant& constant, const AnimatorController& controller) {
             const StateConstant& move = State(constant, 0);
             // The three parameter names are deliberately crossed, W for speed, X for mirror and Y
             // for cycle offset, so an id stored in the wrong field is noticed.
             EXPECT_EQ(move.m_SpeedParamID, ID("W"));
             EXPECT_EQ(move.m_MirrorParamID, ID("X"));
             EXPECT_EQ(move.m_CycleOffsetParamID, ID("Y"));
             EXPECT_EQ(move.m_Speed, 2.0f);
             EXPECT_EQ(move.m_CycleOffset, 0.25f);
             EXPECT_TRUE(move.m_Mirror);
             EXPECT_TRUE(move.m_Loop);
             EXPECT_FALSE(move.m_IKOnFeet);
             EXPECT_FALSE(move.m_WriteDefaultValues);
             // The nested tree is flattened into one array: 0 is the 1D root, 1 its clip, 2 the 2D
             // tree, and 3 and 4 the two clips of that tree. The children of a node are given
             // numbers before any grandchildren.
             ASSERT_EQ(move.m_BlendTreeConstantArray[0]->m_NodeArray.m_Count, 5u);
             const BlendTreeNodeConstant& root = Node(move, 0, 0);
             // Tree types are stored as numbers: 1D is 0, freeformCartesian2D is 3 and direct is
             // 4.
             EXPECT_EQ(root.m_BlendType, 0u);
             EXPECT_EQ(root.m_BlendEventID, ID("X"));
             // A node with children plays no clip itself. It holds kNoClip, since 0 would be a
             // valid index.
             EXPECT_EQ(root.m_ClipID, kNoClip);
             // Child indices count in the node array of the whole tree, not from the parent.
             EXPECT_EQ(Children(root), (std::vector<uint32_t>{1, 2}));
             ASSERT_EQ(root.m_Blend1dData->m_ChildThresholdArray.m_Count, 2u);
             EXPECT_EQ(root.m_Blend1dData->m_ChildThresholdArray[0], -1.0f);
             // The first clip met is the second reference: it gets index 0.
             EXPECT_EQ(Node(move, 0, 1).m_ClipID, 0u);
             EXPECT_EQ(Node(move, 0, 1).m_CycleOffset, 0.5f);
             // The duration is one divided by the time scale: 4 gives 0.25, and node 3, which
             // gives no scale, gets 1. This is also why a time scale of 0 has to be refused.
             EXPECT_EQ(Node(move, 0, 1).m_Duration, 0.25f);
             EXPECT_EQ(Node(move, 0, 3).m_Duration, 1.0f);
             EXPECT_TRUE(Node(move, 0, 1).m_Mirror);
             const BlendTreeNodeConstant& plane = Node(move, 0, 2);
             EXPECT_EQ(plane.m_BlendType, 3u);
             EXPECT_EQ(plane.m_BlendEventYID, ID("Y"));
             // The children of the nested tree follow directly after it as 3 and 4, with no gap
             // and no other node between them.
             EXPECT_EQ(Children(plane), (std::vector<uint32_t>{3, 4}));
             const Blend2dDataConstant& data = *plane.m_Blend2dData;
             ASSERT_EQ(data.m_ChildPositionArray.m_Count, 2u);
             // The arrays of the 2D data run in the order of the children. [1, 2] belongs to the
             // first, so its y is 2, and [-1, 0] to the second, so its x is -1.
             EXPECT_EQ(data.m_ChildPositionArray[0].y, 2.0f);
             EXPECT_EQ(data.m_ChildPositionArray[1].x, -1.0f);
             ASSERT_EQ(data.m_ChildMagnitudeArray.m_Count, 2u);
             // Pair vectors, inverse magnitudes and neighbours are read from the description as
             // given. The values differ from child to child, so a swapped order would show.
             EXPECT_EQ(data.m_ChildPairVectorArray[1].y, 1.0f);
             EXPECT_EQ(data.m_ChildPairAvgMagInvArray[1], 0.25f);
             ASSERT_EQ(data.m_ChildNeighborListArray.m_Count, 2u);
             // Neighbours are counted among the children, not among the nodes: [[1], [0]] makes
             // child 0 the neighbour of child 1, although their nodes are 3 and 4.
             EXPECT_EQ(data.m_ChildNeighborListArray[1].m_NeighborArray[0], 0u);
             // {"ref": 1} is met second and gets 1. Node 4 uses {"ref": 2} again and gets the
             // index 0 that clip already has.
             EXPECT_EQ(Node(move, 0, 3).m_ClipID, 1u);
             EXPECT_EQ(Node(move, 0, 4).m_ClipID, 0u);
             const BlendTreeNodeConstant& mix = Node(State(constant, 1), 0, 0);
             EXPECT_EQ(mix.m_BlendType, 4u);
             // A direct tree has no parameter of its own; each child names one, and these stand in
             // the direct data in child order.
             EXPECT_EQ(mix.m_BlendEventID, kNoBlendEvent);
             ASSERT_EQ(mix.m_BlendDirectData->m_ChildBlendEventIDArray.m_Count, 2u);
             EXPECT_EQ(mix.m_BlendDirectData->m_ChildBlendEventIDArray[0], ID("W"));
             EXPECT_TRUE(mix.m_BlendDirectData->m_NormalizedBlendValues);
             // Five leaves in two states share two clips. The index of a clip holds for the whole
             // controller, not for one state or tree.
             ASSERT_EQ(controller.GetAnimationClips().size(), 2u);
         }},
        {"a synced layer shares its source's machine with a motion set of its own",
         R"({"layers": [{"name": "Top", "syncedLayer": "Base", "blending": "additive", "weight": 0.5, "ikPass": false,
                         "syncedLayerAffectsTiming": true, "motions": {"B": {"clip": {"ref": 1}}}},
                        {"name": "Base", "stateMachine": {"states": [{"name": "A", "motion": {"clip": {"ref": 2}}}, {"name": "B"}]}}]})",
         {"Top", "Base", "A", "Base.A", "B", "Base.B"},
         [](const ControllerConstant& constant, const AnimatorController&) {
             ASSERT_EQ(constant.m_LayerCount, 2u);
             // Two layers but one machine: the synced layer adds a motion set to the machine of
             // its source, which raises the set count to 2.
             ASSERT_EQ(constant.m_StateMachineArray.m_Count, 1u);
             EXPECT_EQ(Machine(constant).m_MotionSetCount, 2u);
             const LayerConstant& top = *constant.m_LayerArray[0];
             EXPECT_EQ(top.m_StateMachineIndex, 0u);
             // Top is written first yet gets set 1, because set 0 belongs to the layer that owns
             // the machine. It also names a layer that comes after it, so layer names must resolve
             // forwards.
             EXPECT_EQ(top.m_StateMachineMotionSetIndex, 1u);
             EXPECT_EQ(top.m_LayerBlendingMode, 1);
             EXPECT_TRUE(top.m_SyncedLayerAffectsTiming);
             EXPECT_FALSE(top.m_IKPass);
             EXPECT_EQ(constant.m_LayerArray[1]->m_StateMachineMotionSetIndex, 0u);
             const StateConstant& a = State(constant, 0);
             const StateConstant& b = State(constant, 1);
             // Each entry is for one motion set. Base gives "A" a motion and Top gives it none,
             // hence {0, -1}; "B" is the other way round. A -1 for the synced set therefore does
             // not mean that the state has no motion at all.
             EXPECT_EQ(std::vector<int32_t>(a.m_BlendTreeConstantIndexArray.begin(), a.m_BlendTreeConstantIndexArray.end()),
                       (std::vector<int32_t>{0, -1}));
             EXPECT_EQ(std::vector<int32_t>(b.m_BlendTreeConstantIndexArray.begin(), b.m_BlendTreeConstantIndexArray.end()),
                       (std::vector<int32_t>{-1, 0}));
             // Layers in their order name the clips: the synced layer's comes first.
             EXPECT_EQ(Node(b, 0, 0).m_ClipID, 0u);
             // Top uses {"ref": 1}, which takes index 0, so the {"ref": 2} of Base is met second
             // and gets 1, although Base owns the machine.
             EXPECT_EQ(Node(a, 0, 0).m_ClipID, 1u);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        // An assertion rather than an expectation: the checks below dereference the constant,
        // which has to exist for them.
        ASSERT_TRUE(Build(c.text, error)) << error;
        ASSERT_NE(m_Controller->GetControllerConstant(), nullptr);
        EXPECT_TRUE(IsCompleteControllerConstant(Constant()));
        EXPECT_GT(m_Controller->GetControllerSize(), 0u);
        std::set<std::string> texts;
        for (const auto& [id, text] : m_Controller->GetTOS())
        {
            // Each id in the table must be the hash of the text beside it, so a lookup by id gives
            // back the text the id was made from.
            EXPECT_EQ(id, ID(text.c_str()));
            texts.insert(text.c_str());
        }
        EXPECT_EQ(texts, c.texts);
        c.check(Constant(), *m_Controller);

        // Stored and read again, the constant fills exactly the one block its stored size reserves.
        const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { m_Controller->VirtualTransfer(writer); });
        // A fresh controller takes the stored bytes, so nothing the builder left in the first one
        // can make the result look complete.
        AnimatorController* loaded = NewObject<AnimatorController>();
        ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { loaded->VirtualTransfer(reader); });
        ASSERT_NE(loaded->GetControllerConstant(), nullptr);
        EXPECT_TRUE(IsCompleteControllerConstant(*loaded->GetControllerConstant()));
        EXPECT_EQ(loaded->GetControllerAllocator().GetBlockCount(), 1u);
        EXPECT_EQ(loaded->GetControllerAllocator().GetTotalCapacity(), m_Controller->GetControllerSize());
        DestroyAndFreeObject(loaded);
    }
}

// The clip list follows first use, and a rebuilt controller holds only the new description.
TEST_F(ContentController, ClipsAreListedInFirstUseAndARebuildReplacesEverything)
{
    std::string error;
    ASSERT_TRUE(Build(R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "motion": {"clip": {"ref": 2}}},
                                                                                {"name": "B", "motion": {"clip": {"ref": 1}}}]}}]})",
                      error))
        << error;
    ASSERT_EQ(m_Controller->GetAnimationClips().size(), 2u);
    // State "A" comes first and uses {"ref": 2}, so the list starts with m_Clips[1]. The order of
    // the reference numbers plays no part.
    EXPECT_EQ(m_Controller->GetAnimationClips()[0].GetInstanceID(), m_Clips[1]->GetInstanceID());
    EXPECT_EQ(m_Controller->GetAnimationClips()[1].GetInstanceID(), m_Clips[0]->GetInstanceID());

    // The second description has no layers and no clips. Had the builder added to the controller,
    // the old layer, both clips and the texts "L", "A" and "B" would still be found.
    ASSERT_TRUE(Build(R"({"parameters": [{"name": "Only", "type": "bool"}]})", error)) << error;
    EXPECT_EQ(Constant().m_LayerCount, 0u);
    EXPECT_TRUE(m_Controller->GetAnimationClips().empty());
    ASSERT_EQ(m_Controller->GetTOS().size(), 1u);
    EXPECT_EQ(m_Controller->StringFromID(ID("Only")), "Only");
}

// A bad description names where it went wrong and leaves the controller as it was.
TEST_F(ContentController, BadNamesAndValuesAreRefusedWithTheirPlace)
{
    // The error is a fragment that must occur somewhere in the message. Fragments that begin with
    // "controller" spell out the path down to the fault; the shorter ones check the end of it.
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The texts are close to valid, so the message has to come from the rule meant. Names must
    // match exactly ("Sped" is not "Speed") and be unique among parameters and among the states of
    // a machine. Modes must suit the parameter kind: greater does not fit a bool, and equals does
    // not fit a float. A synced layer must name another layer, and its motions must name states of
    // that layer's machine.
    const Case cases[] = {
        {R"([1])", "controller: must be an object"},
        {R"({"parameters": [{"name": "P", "type": "vector"}]})", "controller parameter 0: \"type\" is \"vector\", not one of float"},
        {R"({"parameters": [{"name": "P", "type": "int", "default": 1.5}]})", "\"default\" must be a whole number"},
        {R"({"parameters": [{"name": "P", "type": "bool"}, {"name": "P", "type": "float"}]})", "a parameter \"P\" exists already"},
        {R"({"layers": [{"name": "L"}]})", "controller layer \"L\": \"stateMachine\" must be an object"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "speed": "fast"}]}}]})",
         "controller layer \"L\" stateMachine state \"A\": \"speed\" must be a number"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "speedParameter": "Sped"}]}}]})",
         "state \"A\": \"speedParameter\" names no parameter \"Sped\""},
        {R"({"layers": [{"name": "L", "stateMachine": {"defaultState": "Z", "states": [{"name": "A"}]}}]})",
         "\"defaultState\" names no state \"Z\""},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A"}, {"name": "A"}]}}]})", "a state \"A\" exists already"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "transitions": [{"to": "Q"}]}]}}]})",
         "state \"A\" transitions 0: \"to\" names no state \"Q\""},
        {R"({"parameters": [{"name": "On", "type": "bool"}],
             "layers": [{"name": "L", "stateMachine": {"states": [{"name": "A"}],
                         "anyStateTransitions": [{"to": "A", "conditions": [{"mode": "if", "parameter": "Of"}]}]}}]})",
         "anyStateTransitions 0 condition 0: \"parameter\" names no parameter \"Of\""},
        {R"({"parameters": [{"name": "On", "type": "bool"}],
             "layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "transitions": [{"to": "A",
                         "conditions": [{"mode": "greater", "parameter": "On"}]}]}]}}]})",
         "\"mode\" greater cannot test the parameter \"On\""},
        {R"({"parameters": [{"name": "S", "type": "float"}],
             "layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "transitions": [{"to": "A",
                         "conditions": [{"mode": "equals", "parameter": "S"}]}]}]}}]})",
         "\"mode\" equals cannot test the parameter \"S\""},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "transitions": [{"to": "A",
                         "interruptionSource": "both"}]}]}}]})",
         "\"interruptionSource\" is \"both\""},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "motion": {"clip": {"ref": 9}}}]}}]})",
         "state \"A\" motion clip: no object 9 in level0"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "motion": {"clip": {"ref": 3}}}]}}]})",
         "\"clip\" refers to an object that is not an AnimationClip"},
        {R"({"layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "motion": {"blendTree": {"type": "1D",
                         "children": [{"motion": {"clip": {"ref": 1}}}]}}}]}}]})",
         "motion: \"parameter\" is missing"},
        {R"({"parameters": [{"name": "X", "type": "float"}],
             "layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "motion": {"blendTree": {"type": "1D",
                         "parameter": "X", "children": [{"motion": {"clip": {"ref": 1}}}, {"threshold": 1}]}}}]}}]})",
         "motion child 1: \"motion\" is missing"},
        {R"({"parameters": [{"name": "X", "type": "float"}],
             "layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "motion": {"blendTree": {"type": "direct",
                         "children": [{"motion": {"clip": {"ref": 1}}}]}}}]}}]})",
         "child 0: \"parameter\" is missing"},
        {R"({"parameters": [{"name": "X", "type": "float"}],
             "layers": [{"name": "L", "stateMachine": {"states": [{"name": "A", "motion": {"blendTree": {"type": "1D",
                         "parameter": "X", "children": [{"timeScale": 0, "motion": {"clip": {"ref": 1}}}]}}}]}}]})",
         "child 0: \"timeScale\" must be a number above 0"},
        {R"({"layers": [{"name": "T", "syncedLayer": "Nope"}]})", "controller layer \"T\": \"syncedLayer\" must name another layer"},
        {R"({"layers": [{"name": "B", "stateMachine": {"states": [{"name": "A"}]}}, {"name": "T", "syncedLayer": "B",
                         "motions": {"Z": {"clip": {"ref": 1}}}}]})",
         "controller layer \"T\" motions: names no state \"Z\""},
    };
    // What a failed build must leave: the controller of the last good one.
    std::string error;
    ASSERT_TRUE(Build(R"({"parameters": [{"name": "Kept", "type": "float"}]})", error)) << error;
    // Kept as a pointer, so the comparison in the loop also catches a constant that was replaced
    // by an equal one.
    const ControllerConstant* before = m_Controller->GetControllerConstant();
    for (const Case& c : cases)
    {
        // The error string is reused from case to case. Neighbouring cases expect different
        // fragments, so a text left over from the case before would not pass for the new one.
        EXPECT_FALSE(Build(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(m_Controller->GetControllerConstant(), before) << c.text;
        // The id table has to survive together with the constant. A build that cleared the texts
        // before it found the fault would pass the pointer check and fail here.
        EXPECT_EQ(m_Controller->StringFromID(ID("Kept")), "Kept") << c.text;
    }
}
