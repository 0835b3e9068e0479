/*
 * Checks that an animator controller's constant survives being written and read back through a
 * native, a byte-swapping and a tree-driven converting reader. The read tests fill a source
 * controller, write it to bytes, then alter the bytes, the type tree or both to stand for older
 * layouts, missing fields, short streams or forged counts, and read the result into another
 * controller. Tree and bytes have to stay in step, so a test that inserts bytes also adds the
 * matching nodes. Records live in the controller's chained allocator, whose block count and
 * capacity measure what a read reserved. A failed read must still leave a constant with its
 * required records in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Runtime/Animation/ControllerConstantFixtures.h"
#include "Tests/Runtime/Animation/ControllerConstantTestSupport.h"
#include "Tests/Runtime/Objects/ObjectFormSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Serialization/TreeByteSwapper.h"

using namespace gaitmor;
using namespace controller_test;

namespace
{
// Paths are dotted child names from the root. An array's element is reached by "Array.data", and
// since these elements are offset pointers, a second "data" steps through the pointer to the
// record itself.
constexpr const char* kStatePath = "m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data";
constexpr const char* kNodePath = "m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data."
                                  "m_BlendTreeConstantArray.Array.data.data.m_NodeArray.Array.data.data";
constexpr const char* kLayerPath = "m_Controller.m_LayerArray.Array.data.data";
constexpr const char* kTransitionPath = "m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data."
                                        "m_TransitionConstantArray.Array.data.data";

// Owns the controllers that tests ask for: NewController keeps each pointer and TearDown destroys
// them all, so a test that stops early at a failed assertion leaks nothing and test bodies don't
// free controllers themselves.
class ControllerTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (AnimatorController* controller : m_Controllers)
            DestroyAndFreeObject(controller);
    }

    AnimatorController* NewController()
    {
        m_Controllers.push_back(NewObject<AnimatorController>());
        return m_Controllers.back();
    }

    AnimatorController* MakeFullController()
    {
        AnimatorController* controller = NewController();
        FillController(*controller);
        return controller;
    }

    // Takes a non-const controller because writing one without a constant creates an empty
    // constant in it: the source changes by being written.
    static std::vector<uint8_t> Write(AnimatorController& controller) { return WriteObjectForm(controller); }
    template <class Reader>
    static bool Read(AnimatorController& controller, const std::vector<uint8_t>& bytes, TransferOptions options = 0)
    {
        return ReadObjectForm<Reader>(controller, bytes, options);
    }
    static TypeTree TreeOf(AnimatorController& controller) { return ObjectTypeTree(controller); }
    static std::vector<uint8_t> Swapped(const TypeTree& tree, const std::vector<uint8_t>& bytes) { return SwappedByTree(tree, bytes); }

    static bool ReadConvertedController(const TypeTree& tree, const std::vector<uint8_t>& bytes, AnimatorController& controller,
                                        TransferOptions flags = 0)
    {
        // The rename table is global, so it is filled before the read; without it a former name
        // such as m_HumanLayerArray would count as an unknown field. This runs again for each
        // conversion, so registering has to tolerate repeats.
        RegisterControllerConstantFieldRenames();
        return ReadConverted(tree, bytes, controller, "AnimatorController", flags, GetGlobalFieldRenameTable());
    }

    std::vector<AnimatorController*> m_Controllers;
};

// Steps one byte at a time, so a value is found at any alignment, but a match may also straddle
// two fields. Callers need a value whose first occurrence is the field they mean. A missing value
// marks the test failed and gives bytes.size().
size_t Find(const std::vector<uint8_t>& bytes, uint32_t value, size_t from = 0)
{
    for (size_t at = from; at + 4 <= bytes.size(); ++at)
    {
        if (std::memcmp(bytes.data() + at, &value, 4) == 0)
            return at;
    }
    ADD_FAILURE() << "no " << value << " in the stream";
    return bytes.size();
}

// bytes with extra inserted after each occurrence of marker and the tail bytes that follow it.
std::vector<uint8_t> InsertAfterEach(const std::vector<uint8_t>& bytes, uint32_t marker, size_t tail, const std::vector<uint8_t>& extra)
{
    std::vector<uint8_t> out;
    // Start of the bytes not copied yet. With a marker at 100 and a tail of 12, bytes up to 116
    // are copied, extra is appended and this moves to 116. The tail has to lie inside the input
    // and must not hold the marker again.
    size_t from = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
    {
        if (std::memcmp(bytes.data() + at, &marker, 4) != 0)
            continue;
        const size_t end = at + 4 + tail;
        out.insert(out.end(), bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(end));
        out.insert(out.end(), extra.begin(), extra.end());
        from = end;
    }
    out.insert(out.end(), bytes.begin() + std::ptrdiff_t(from), bytes.end());
    return out;
}

// Overwrites in place, in the host's byte order. The length stays the same, so offsets found
// earlier remain valid.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// The tree copied node by node, the node at path stored at version and followed (after its own
// children) by the extra children (depths relative to them).
void CopyNodes(TypeTreeIterator at, int depth, const TypeTreeNode* target, int16_t version, std::initializer_list<StoredNode> extra,
               std::vector<StoredNode>& out)
{
    const TypeTreeNode& node = at.GetNode();
    // Compared by address, since names such as "data" occur many times in the tree and a
    // comparison by name would change the version of unrelated nodes.
    const bool isTarget = &node == target;
    // A node goes out before its children. The list is flat and carries only depths, so a node
    // belongs to the nearest earlier one that is a level higher, and another order would change
    // the tree.
    out.push_back({depth, at.Type(), at.Name(), node.m_ByteSize, node.m_MetaFlags, node.m_IsArray != 0,
                   isTarget ? version : node.m_Version});
    for (TypeTreeIterator child = at.FirstChild(); !child.IsNull(); child = child.Next())
        CopyNodes(child, depth + 1, target, version, extra, out);
    // The extra nodes come after the target's own children because stored fields are read in node
    // order, and the matching bytes are inserted at the end of the record.
    if (isTarget)
    {
        for (StoredNode added : extra)
        {
            // A depth of 0 in the extra list means a direct child of the target: with the target
            // at depth 12 it becomes 13. The loop works on a copy because initializer list
            // elements are const.
            added.depth += depth + 1;
            out.push_back(added);
        }
    }
}

TypeTree WithStoredFields(const TypeTree& tree, const char* path, int16_t version, std::initializer_list<StoredNode> extra)
{
    std::vector<StoredNode> nodes;
    CopyNodes(tree.Root(), 0, &tree.Root().FindChild(path).GetNode(), version, extra, nodes);
    return MakeStoredTreeFrom(nodes);
}

const StateConstant& StateOf(const ControllerConstant& constant, uint32_t index)
{
    return *constant.m_StateMachineArray[0]->m_StateConstantArray[index];
}
} // namespace

TEST_F(ControllerTest, RecordsHaveTheirSizesAndDefaults)
{
    // A field added to or dropped from one of these records normally changes its size, so a layout
    // change fails here, before the harder-to-read failures of the stream tests.
    EXPECT_EQ(sizeof(ControllerConstant), 48u);
    EXPECT_EQ(sizeof(StateMachineConstant), 56u);
    EXPECT_EQ(sizeof(StateConstant), 88u);
    EXPECT_EQ(sizeof(TransitionConstant), 56u);
    EXPECT_EQ(sizeof(ConditionConstant), 16u);
    EXPECT_EQ(alignof(ConditionConstant), 4u);
    EXPECT_EQ(sizeof(SelectorStateConstant), 24u);
    EXPECT_EQ(sizeof(SelectorTransitionConstant), 16u);
    EXPECT_EQ(sizeof(LeafInfoConstant), 24u);
    EXPECT_EQ(sizeof(MotionNeighborList), 16u);
    // These defaults are also what a field keeps when the stored data lacks it. The converting
    // test below relies on that for the IK pass, the exit time and both node ids.
    EXPECT_TRUE(LayerConstant().m_IKPass);
    EXPECT_EQ(TransitionConstant().m_ExitTime, 0.9f);
    EXPECT_EQ(BlendTreeNodeConstant().m_ClipID, 0xFFFFFFFFu);
    EXPECT_EQ(BlendTreeNodeConstant().m_BlendEventYID, 0xFFFFFFFFu);
    EXPECT_EQ(StateConstant().m_Speed, 1.0f);
    EXPECT_TRUE(StateConstant().m_WriteDefaultValues);
}

TEST_F(ControllerTest, EveryReaderReadsWhatTheWriterWrote)
{
    AnimatorController* source = MakeFullController();
    const std::vector<uint8_t> bytes = Write(*source);
    const TypeTree tree = TreeOf(*source);
    // The swap follows the tree, because the width of each field decides how its bytes are
    // reversed. A field described wrongly in the tree would therefore break the swapped cases too.
    const std::vector<uint8_t> swapped = Swapped(tree, bytes);
    struct Case
    {
        const char* reader;
        std::function<bool(AnimatorController&)> read;
    };
    // All four rows start from the same written controller. The two swapped rows must also pass
    // the swap option, since the byte order isn't deduced from the data.
    const Case cases[] = {
        {"native", [&](AnimatorController& c) { return Read<StreamReader>(c, bytes); }},
        {"swapping", [&](AnimatorController& c) { return Read<SwappingStreamReader>(c, swapped, kTransferSwapEndianess); }},
        {"converting", [&](AnimatorController& c) { return ReadConvertedController(tree, bytes, c); }},
        {"converting swapped", [&](AnimatorController& c) { return ReadConvertedController(tree, swapped, c, kTransferSwapEndianess); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reader);
        AnimatorController* read = NewController();
        ASSERT_TRUE(c.read(*read));
        ASSERT_NE(read->GetControllerConstant(), nullptr);
        ExpectSameConstant(*source->GetControllerConstant(), *read->GetControllerConstant());
        EXPECT_TRUE(IsCompleteControllerConstant(*read->GetControllerConstant()));
        EXPECT_EQ(read->GetControllerSize(), 2048u);
        EXPECT_EQ(read->GetTOS(), source->GetTOS());
        EXPECT_EQ(read->GetAnimationClips().size(), 2u);
        EXPECT_EQ(read->GetBehaviourDescription().m_StateMachineBehaviourRanges.size(), 2u);
        EXPECT_EQ(read->GetBehaviourDescription().m_StateMachineBehaviourRanges[1].first.m_LayerIndex, 1);
        EXPECT_EQ(read->GetBehaviourDescription().m_StateMachineBehaviourRanges[1].second.m_StartIndex, 2u);
        EXPECT_EQ(read->GetBehaviourDescription().m_StateMachineBehaviourIndices.size(), 3u);
        EXPECT_FALSE(read->GetMultiThreadedStateMachine());
        // Comparing bytes covers fields that the checks above don't name. The controller is
        // written in the host's order whichever reader filled it, so the swapped rows compare
        // against the unswapped bytes as well.
        EXPECT_EQ(Write(*read), bytes) << "written again, the same bytes";
    }
}

TEST_F(ControllerTest, AControllerWithoutConstantWritesAnEmptyOneThatReadsBackComplete)
{
    AnimatorController* source = NewController();
    const std::vector<uint8_t> bytes = Write(*source);
    ASSERT_NE(source->GetControllerConstant(), nullptr) << "the writer made it";
    EXPECT_EQ(source->GetControllerSize(), 0u);
    AnimatorController* read = NewController();
    ASSERT_TRUE(Read<StreamReader>(*read, bytes));
    const ControllerConstant* constant = read->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(IsCompleteControllerConstant(*constant));
    EXPECT_EQ(constant->m_LayerCount, 0u);
    EXPECT_TRUE(constant->m_LayerArray.IsNull());
    EXPECT_EQ(constant->m_Values->m_ValueArray.m_Count, 0u);
    EXPECT_EQ(constant->m_DefaultValues->m_BoolCount, 0u);
    EXPECT_TRUE(read->GetMultiThreadedStateMachine());
    // The stored size is 0, yet the chain opens with one block of at least kConstantBlockSize, so
    // the small records of an empty constant share it and no second block is needed.
    EXPECT_EQ(read->GetControllerAllocator().GetBlockCount(), 1u);
    EXPECT_GE(read->GetControllerAllocator().GetTotalCapacity(), AnimatorController::kConstantBlockSize);

    // A layer without a mask is written with an empty one and reads with a mask of count 0.
    AnimatorController* bare = NewController();
    ControllerConstant* built = CreateEmptyControllerConstant(bare->GetControllerAllocator());
    AddRecords(built->m_LayerCount, built->m_LayerArray, 1, bare->GetControllerAllocator());
    bare->SetControllerConstant(built, 0);
    AnimatorController* again = NewController();
    ASSERT_TRUE(Read<StreamReader>(*again, Write(*bare)));
    const LayerConstant& layer = *again->GetControllerConstant()->m_LayerArray[0];
    ASSERT_NE(layer.m_SkeletonMask.Get(), nullptr);
    EXPECT_EQ(layer.m_SkeletonMask->m_Data.m_Count, 0u);
    EXPECT_TRUE(layer.m_SkeletonMask->m_Data.m_Data.IsNull());
    EXPECT_TRUE(layer.m_IKPass);
}

TEST_F(ControllerTest, TheTypeTreeNamesEveryNodeWithItsFlags)
{
    // The controller is empty, yet the paths below reach deep into layers, states and blend trees:
    // the tree describes element types whether or not an array holds elements.
    AnimatorController* controller = NewController();
    const TypeTree tree = TreeOf(*controller);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 5);
    struct Case
    {
        const char* path;
        const char* type;
        // A value of -2 means the size is not compared. It can't be mistaken for -1, which the
        // stored trees built in this suite use for nodes of variable size.
        int32_t byteSize;
        uint32_t flags;
    };
    constexpr uint32_t kAlign = kTransferMetaFlagAlignBytes;
    const Case cases[] = {
        {"m_ControllerSize", "unsigned int", 4, 0},
        {"m_Controller", "ControllerConstant", -2, 0},
        {"m_Controller.m_LayerArray", "vector", -2, 0},
        {"m_Controller.m_LayerArray.Array.data", "OffsetPtr", -2, 0},
        {kLayerPath, "LayerConstant", -2, 0},
        {"m_Controller.m_LayerArray.Array.data.data.m_BodyMask.word2", "unsigned int", 4, 0},
        {"m_Controller.m_LayerArray.Array.data.data.m_SkeletonMask.data.m_Data.Array.data", "SkeletonMaskElement", -2, 0},
        {"m_Controller.m_LayerArray.Array.data.data.(int&)m_LayerBlendingMode", "int", 4, 0},
        {"m_Controller.m_LayerArray.Array.data.data.m_SyncedLayerAffectsTiming", "bool", 1, kAlign},
        {"m_Controller.m_Values.data", "ValueArrayConstant", -2, 0},
        {"m_Controller.m_Values.data.m_ValueArray.Array.data.m_Index", "unsigned int", 4, 0},
        {"m_Controller.m_DefaultValues.data.m_PositionValues.Array.data", "float3", -2, 0x200000},
        {"m_Controller.m_DefaultValues.data.m_QuaternionValues.Array.data", "float4", -2, 0x200000},
        {"m_Controller.m_DefaultValues.data.m_BoolValues", "vector", -2, kAlign},
        {"m_TOS", "map", -2, 0},
        {"m_TOS.Array.data", "pair", -2, 0},
        {"m_TOS.Array.data.second", "string", -2, kAlign},
        {"m_TOS.Array.data.second.Array", "Array", -2, 1},
        {"m_TOS.Array.data.second.Array.data", "char", 1, 1}, // the builder hands an array's flags to its element
        {"m_AnimationClips.Array.data", "PPtr<AnimationClip>", -2, 0},
        {"m_AnimationClips.Array.data.m_FileID", "int", 4, 1},
        {"m_AnimationClips.Array.data.m_PathID", "SInt64", 8, 1},
        {"m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges", "map", -2, 0},
        {"m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.Array.data.first.m_LayerIndex", "int", 4, 0},
        {"m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.Array.data.second", "StateRange", -2, 0},
        {"m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.Array.data", "unsigned int", 4, 0},
        {"m_StateMachineBehaviours.Array.data", "PPtr<VortanBehaviour>", -2, 0},
        {"m_MultiThreadedStateMachine", "bool", 1, 1 | kAlign},
        {kStatePath, "StateConstant", -2, 0},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_Mirror", "bool", 1, kAlign},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_SelectorStateConstantArray.Array.data.data.m_IsEntry", "bool", 1, kAlign},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_SelectorStateConstantArray.Array.data.data.m_TransitionConstantArray.Array."
         "data.data.m_ConditionConstantArray.Array.data.data",
         "ConditionConstant", -2, 0},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_AnyStateTransitionConstantArray.Array.data.data.m_HasFixedDuration", "bool", 1,
         kAlign},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_AnyStateTransitionConstantArray.Array.data.data.m_InterruptionSource", "int", 4, 0},
        {kNodePath, "BlendTreeNodeConstant", -2, 0},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_BlendTreeConstantArray.Array.data.data."
         "m_NodeArray.Array.data.data.m_Blend2dData.data.m_ChildPositionArray.Array.data",
         "Vector2f", -2, 0x200000},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_BlendTreeConstantArray.Array.data.data."
         "m_NodeArray.Array.data.data.m_Blend2dData.data.m_ChildNeighborListArray.Array.data.m_NeighborArray",
         "vector", -2, 0},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_BlendTreeConstantArray.Array.data.data."
         "m_NodeArray.Array.data.data.m_BlendDirectData.data.m_NormalizedBlendValues",
         "bool", 1, kAlign},
    };
    for (const Case& c : cases)
    {
        const TypeTreeIterator node = root.FindChild(c.path);
        // Stops the test at a path that doesn't resolve, because the checks below would otherwise
        // read through a null iterator.
        ASSERT_FALSE(node.IsNull()) << c.path;
        EXPECT_STREQ(node.Type(), c.type) << c.path;
        if (c.byteSize != -2)
        {
            EXPECT_EQ(node.GetNode().m_ByteSize, c.byteSize) << c.path;
        }
        // Only the node's own flags: the builder marks parents of aligned children itself.
        EXPECT_EQ(node.GetNode().m_MetaFlags & ~kTransferMetaFlagAnyChildUsesAlignBytes, c.flags) << c.path;
    }
    EXPECT_EQ(root.FindChild(kStatePath).GetNode().m_Version, 3);
    EXPECT_EQ(root.FindChild(kNodePath).GetNode().m_Version, 2);
    // The lookups above go by name and would not notice two fields that changed places. The native
    // reader takes fields by position, so the order of the top-level children is part of the
    // format and is walked separately.
    const char* order[] = {"m_Name", "m_ControllerSize", "m_Controller", "m_TOS", "m_AnimationClips",
                           "m_StateMachineBehaviourVectorDescription", "m_StateMachineBehaviours", "m_MultiThreadedStateMachine"};
    TypeTreeIterator child = root.FirstChild();
    for (const char* name : order)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        child = child.Next();
    }
}

TEST_F(ControllerTest, TheConvertingReaderKeepsDefaultsOfMissingFieldsAndReadsFormerNames)
{
    AnimatorController* source = MakeFullController();
    const std::vector<uint8_t> bytes = Write(*source);
    struct Case
    {
        // Each row hides one field: storedPath names the record, storedAs the field in it, and
        // expect checks the value that the record must hold once the field can't be found.
        const char* storedPath;
        const char* storedAs;
        std::function<void(const ControllerConstant&)> expect;
    };
    const char* const kConditionPath = "m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data."
                                       "m_TransitionConstantArray.Array.data.data.m_ConditionConstantArray.Array.data.data";
    const Case cases[] = {
        {kTransitionPath, "m_ExitTime", [](const ControllerConstant& c) { EXPECT_EQ(StateOf(c, 0).m_TransitionConstantArray[0]->m_ExitTime, 0.9f); }},
        {kTransitionPath, "m_OrderedInterruption",
         [](const ControllerConstant& c) { EXPECT_TRUE(StateOf(c, 0).m_TransitionConstantArray[0]->m_OrderedInterruption); }},
        {kConditionPath, "m_ConditionMode",
         [](const ControllerConstant& c) {
             // The mode falls back to 1 while the event id still reads 22. That shows the hidden
             // field's bytes were stepped over: had they been left in place, the id would have
             // been taken from the wrong position.
             EXPECT_EQ(StateOf(c, 0).m_TransitionConstantArray[0]->m_ConditionConstantArray[0]->m_ConditionMode, 1u);
             EXPECT_EQ(StateOf(c, 0).m_TransitionConstantArray[0]->m_ConditionConstantArray[0]->m_EventID, 22u);
         }},
        {kNodePath, "m_ClipID",
         [](const ControllerConstant& c) { EXPECT_EQ(StateOf(c, 0).m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID, kNoClip); }},
        {kNodePath, "m_BlendEventYID",
         [](const ControllerConstant& c) { EXPECT_EQ(StateOf(c, 1).m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_BlendEventYID, kNoBlendEvent); }},
        {kLayerPath, "m_IKPass", [](const ControllerConstant& c) { EXPECT_TRUE(c.m_LayerArray[0]->m_IKPass); }},
        {kLayerPath, "(int&)m_LayerBlendingMode", [](const ControllerConstant& c) { EXPECT_EQ(c.m_LayerArray[0]->m_LayerBlendingMode, 0); }},
        // Records the evaluation reads are made empty when the data lacks them.
        {kLayerPath, "m_SkeletonMask",
         [](const ControllerConstant& c) {
             ASSERT_NE(c.m_LayerArray[0]->m_SkeletonMask.Get(), nullptr);
             EXPECT_EQ(c.m_LayerArray[0]->m_SkeletonMask->m_Data.m_Count, 0u);
         }},
        {"m_Controller", "m_DefaultValues", [](const ControllerConstant& c) { EXPECT_EQ(c.m_DefaultValues->m_FloatCount, 0u); }},
        {"m_Controller", "m_Values", [](const ControllerConstant& c) { EXPECT_EQ(c.m_Values->m_ValueArray.m_Count, 0u); }},
        {"m_Controller.m_Values.data.m_ValueArray.Array.data", "m_Type",
         [](const ControllerConstant& c) {
             ASSERT_EQ(c.m_Values->m_ValueArray.m_Count, 4u);
             EXPECT_EQ(c.m_Values->m_ValueArray[2].m_Type, ValueConstant::kDefaultType);
             EXPECT_EQ(c.m_Values->m_ValueArray[2].m_ID, 33u);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storedAs);
        // A fresh tree for each row, since SetName edits the tree itself and the fields hidden by
        // earlier rows would otherwise stay hidden.
        TypeTree tree = TreeOf(*source);
        const TypeTreeIterator field = tree.Root().FindChild((std::string(c.storedPath) + "." + c.storedAs).c_str());
        ASSERT_FALSE(field.IsNull());
        // The bytes stay as written. The reader meets a name it has no field for, passes over its
        // data and leaves the default that the record was constructed with.
        tree.SetName(field, "m_NotThisField");
        AnimatorController* read = NewController();
        ASSERT_TRUE(ReadConvertedController(tree, bytes, *read));
        c.expect(*read->GetControllerConstant());
        EXPECT_TRUE(IsCompleteControllerConstant(*read->GetControllerConstant()));
    }

    // The layer array under its former name; a controller stored without m_MultiThreadedStateMachine.
    TypeTree tree = TreeOf(*source);
    // The renamed array keeps its layout, so reading it under the former name must give the whole
    // constant back, not merely the right number of layers.
    tree.SetName(tree.Root().FindChild("m_Controller.m_LayerArray"), "m_HumanLayerArray");
    tree.SetName(tree.Root().FindChild("m_MultiThreadedStateMachine"), "m_NotThisField");
    AnimatorController* read = NewController();
    ASSERT_TRUE(ReadConvertedController(tree, bytes, *read));
    ExpectSameConstant(*source->GetControllerConstant(), *read->GetControllerConstant());
    // The filled source stores false here and a new controller starts with true, so true shows
    // that the stored value was not taken.
    EXPECT_TRUE(read->GetMultiThreadedStateMachine());

    // A layer slot stored as another type still holds a default record.
    TypeTree other = TreeOf(*source);
    other.SetTypeName(other.Root().FindChild("m_Controller.m_LayerArray.Array.data"), "LayerConstant");
    AnimatorController* odd = NewController();
    // The return value is not checked. What matters is the state left behind: two layer slots,
    // each with a record although none could be read from the mismatched type.
    ReadConvertedController(other, bytes, *odd);
    ASSERT_EQ(odd->GetControllerConstant()->m_LayerCount, 2u);
    EXPECT_TRUE(IsCompleteControllerConstant(*odd->GetControllerConstant()));
}

TEST_F(ControllerTest, OlderStatesAndNodesFollowTheirVersionRules)
{
    AnimatorController* source = MakeFullController();
    // The source's records are edited in place before writing. The const_cast is needed because
    // StateOf hands out const references, and the controller's own records aren't const objects.
    StateConstant& state = const_cast<StateConstant&>(StateOf(*source->GetControllerConstant(), 0));
    StateConstant& other = const_cast<StateConstant&>(StateOf(*source->GetControllerConstant(), 1));
    BlendTreeConstant& tree0 = *state.m_BlendTreeConstantArray[0];
    // Every state shares the stored element node: both carry leaf information, the second an empty one.
    constexpr uint32_t kMarker = 0xD2D2D2D2u;
    constexpr uint32_t kEmptyMarker = 0xD3D3D3D3u;
    constexpr size_t kStateTail = 8 + 4; // two floats, four bools
    // The markers sit in the last 4-byte field before the state's final twelve bytes, so inserting
    // after marker and tail lands exactly at the end of each state record.
    state.m_CycleOffsetParamID = kMarker;
    other.m_CycleOffsetParamID = kEmptyMarker;
    tree0.m_NodeArray[1]->m_ClipID = 900;
    tree0.m_NodeArray[2]->m_ClipID = 901;
    other.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID = 900;

    // Leaves: {7, 900, 8} at offset 3, {901, 5, 900} at offset 10: 900 is last seen at 10 + 2.
    StoredBytes leafBytes;
    // Layout: the leaf count, then for each leaf its id count, its ids and its index offset. The
    // nodes added to the tree below describe the same sequence.
    leafBytes.Add<int32_t>(2);
    leafBytes.Add<int32_t>(3).Add<uint32_t>(7).Add<uint32_t>(900).Add<uint32_t>(8).Add<uint32_t>(3);
    leafBytes.Add<int32_t>(3).Add<uint32_t>(901).Add<uint32_t>(5).Add<uint32_t>(900).Add<uint32_t>(10);
    StoredBytes noLeaves;
    noLeaves.Add<int32_t>(0);
    // The inner call extends the first state and the outer one the second. The outer call searches
    // the bytes already extended, so no offset has to be corrected between them.
    const std::vector<uint8_t> withLeaves =
        InsertAfterEach(InsertAfterEach(Write(*source), kMarker, kStateTail, leafBytes.Bytes()), kEmptyMarker, kStateTail, noLeaves.Bytes());

    struct Case
    {
        int16_t version;
        float cycleOffset;
        uint32_t clip1;
        uint32_t clip2;
    };
    // Version 3 takes clip ids as stored. Versions 2 and 1 turn an id into leaf offset plus
    // position: 901 gives 10 + 0 = 10, and 900 gives 3 + 1 = 4 in the first leaf but 10 + 2 = 12
    // in the second, which wins. Version 1 also resets the cycle offset to 0.
    const Case cases[] = {{3, 0.25f, 900, 901}, {2, 0.25f, 12, 10}, {1, 0.0f, 12, 10}};
    const TypeTree declared = TreeOf(*source);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // Depth 0 makes the array a direct child of the state. A node left out or placed in
        // another order would make the reader take the inserted bytes for other fields and shift
        // whatever follows.
        const TypeTree tree = WithStoredFields(declared, kStatePath, c.version,
                                               {{0, "vector", "m_LeafInfoArray", -1},
                                                {1, "Array", "Array", -1, 0, true},
                                                {2, "int", "size", 4},
                                                {2, "LeafInfoConstant", "data", -1},
                                                {3, "vector", "m_IDArray", -1},
                                                {4, "Array", "Array", -1, 0, true},
                                                {5, "int", "size", 4},
                                                {5, "unsigned int", "data", 4},
                                                {3, "unsigned int", "m_IndexOffset", 4}});
        AnimatorController* read = NewController();
        ASSERT_TRUE(ReadConvertedController(tree, withLeaves, *read));
        const StateConstant& readState = StateOf(*read->GetControllerConstant(), 0);
        EXPECT_EQ(readState.m_CycleOffset, c.cycleOffset);
        const BlendTreeConstant& tree1 = *readState.m_BlendTreeConstantArray[0];
        EXPECT_EQ(tree1.m_NodeArray[0]->m_ClipID, kNoClip) << "found in no leaf";
        EXPECT_EQ(tree1.m_NodeArray[1]->m_ClipID, c.clip1);
        EXPECT_EQ(tree1.m_NodeArray[2]->m_ClipID, c.clip2);
        EXPECT_EQ(readState.m_BlendTreeConstantIndexArray[0], 0) << "the state's own arrays stay";
        const StateConstant& readOther = StateOf(*read->GetControllerConstant(), 1);
        EXPECT_EQ(readOther.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID, 900u) << "no leaves: as stored";
        // This flag belongs to the second state, which is read after the first state's inserted
        // leaves, so it also shows that the reader was still at the right position.
        EXPECT_TRUE(readOther.m_Mirror);
    }

    // A node stored at version 1 keeps its thresholds itself; at version 2 they are ignored.
    constexpr uint32_t kNodeMarker = 0xC1C1C1C1u;
    // Each node of both states gets the marker. The tree has a single description for node
    // elements, so a node without the extra bytes would put the reader out of step for the rest of
    // the stream.
    for (const OffsetPtr<StateConstant>& s : source->GetControllerConstant()->m_StateMachineArray[0]->m_StateConstantArray)
    {
        for (const OffsetPtr<BlendTreeNodeConstant>& node : s->m_BlendTreeConstantArray[0]->m_NodeArray)
            node->m_ClipID = kNodeMarker;
    }
    StoredBytes thresholdBytes;
    thresholdBytes.Add<int32_t>(3).Add(0.25f).Add(0.5f).Add(0.75f);
    // Twelve bytes of the node record follow its clip id, so a tail of 12 puts the thresholds, a
    // count of 3 and three floats, at the record's end.
    const std::vector<uint8_t> withThresholds = InsertAfterEach(Write(*source), kNodeMarker, 12, thresholdBytes.Bytes());
    const TypeTree declaredAgain = TreeOf(*source);
    for (int16_t version : {int16_t(1), int16_t(2)})
    {
        SCOPED_TRACE(version);
        const TypeTree tree = WithStoredFields(declaredAgain, kNodePath, version,
                                               {{0, "vector", "m_ChildThresholdArray", -1},
                                                {1, "Array", "Array", -1, 0, true},
                                                {2, "int", "size", 4},
                                                {2, "float", "data", 4}});
        AnimatorController* read = NewController();
        ASSERT_TRUE(ReadConvertedController(tree, withThresholds, *read));
        const BlendTreeConstant& readTree = *StateOf(*read->GetControllerConstant(), 0).m_BlendTreeConstantArray[0];
        const BlendTreeNodeConstant& leaf = *readTree.m_NodeArray[2];
        ASSERT_NE(leaf.m_Blend1dData.Get(), nullptr);
        const BlobArray<float>& thresholds = leaf.m_Blend1dData->m_ChildThresholdArray;
        // At version 1 the node's own three thresholds are moved into its 1D blend data, which is
        // made if needed. At version 2 the same bytes are passed over and this leaf keeps an empty
        // array.
        ASSERT_EQ(thresholds.m_Count, version == 1 ? 3u : 0u);
        if (version == 1)
        {
            EXPECT_EQ(thresholds[2], 0.75f);
            EXPECT_EQ(readTree.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray.m_Count, 3u) << "replaced by the node's own";
        }
        // The second state lies behind all the inserted bytes of the first, so its id comes out
        // right only if the reader consumed exactly what the tree describes.
        EXPECT_EQ(StateOf(*read->GetControllerConstant(), 1).m_NameID, 201u);
    }
}

TEST_F(ControllerTest, ReadingAgainKeepsTheTopRecordsAndShowsOnlyTheNewArrays)
{
    AnimatorController* full = MakeFullController();
    AnimatorController* small = NewController();
    ControllerConstant* built = CreateEmptyControllerConstant(small->GetControllerAllocator());
    AddRecords(built->m_LayerCount, built->m_LayerArray, 1, small->GetControllerAllocator())->m_DefaultWeight = 0.5f;
    small->SetControllerConstant(built, 0);
    small->GetTOS() = {{5, "Only"}};
    small->GetBehaviourDescription().m_StateMachineBehaviourRanges = {{StateKey{9, 0}, StateRange{0, 0}}};

    AnimatorController* read = NewController();
    ASSERT_TRUE(Read<StreamReader>(*read, Write(*full)));
    // Both pointers are taken between the two reads. The second read has to fill the same top
    // records, so an address obtained earlier stays usable, while arrays that are now empty must
    // lose both their count and their data pointer.
    const ControllerConstant* constant = read->GetControllerConstant();
    const ValueArrayConstant* values = constant->m_Values.Get();
    ASSERT_TRUE(Read<StreamReader>(*read, Write(*small)));
    EXPECT_EQ(read->GetControllerConstant(), constant);
    EXPECT_EQ(constant->m_Values.Get(), values);
    EXPECT_EQ(constant->m_LayerCount, 1u);
    EXPECT_EQ(constant->m_LayerArray[0]->m_DefaultWeight, 0.5f);
    EXPECT_EQ(constant->m_StateMachineArray.m_Count, 0u);
    EXPECT_TRUE(constant->m_StateMachineArray.m_Data.IsNull());
    EXPECT_EQ(values->m_ValueArray.m_Count, 0u);
    EXPECT_EQ(read->GetTOS().size(), 1u);
    ASSERT_EQ(read->GetBehaviourDescription().m_StateMachineBehaviourRanges.size(), 1u);
    // A longer stored description after a shorter one adds pairs.
    ASSERT_TRUE(Read<StreamReader>(*read, Write(*full)));
    EXPECT_EQ(read->GetBehaviourDescription().m_StateMachineBehaviourRanges.size(), 2u);
    EXPECT_EQ(read->GetBehaviourDescription().m_StateMachineBehaviourRanges[1].first.m_StateID, 201u);

    // A key stored twice keeps its first text.
    std::vector<uint8_t> twice = Write(*full);
    const char grounded[] = "Grounded";
    const auto text = std::search(twice.begin(), twice.end(), grounded, grounded + 8);
    ASSERT_NE(text, twice.end());
    // A stored pair is the 4-byte key, the 4-byte text length and the text, so the key starts
    // eight bytes before "Grounded". Setting it to 11 repeats the key of "Speed", which was stored
    // earlier; the later pair is dropped and three remain.
    Put(twice, size_t(text - twice.begin()) - 8, 11);
    AnimatorController* duplicate = NewController();
    ASSERT_TRUE(Read<StreamReader>(*duplicate, twice));
    EXPECT_EQ(duplicate->GetTOS().size(), 3u);
    EXPECT_EQ(duplicate->GetTOS().at(11), "Speed");
}

TEST_F(ControllerTest, ACorrectSizePutsTheConstantInOneBlockAndAForgedOneReservesLittle)
{
    AnimatorController* source = MakeFullController();
    std::vector<uint8_t> bytes = Write(*source);
    // Measure the constant: read with room to spare, then see where the next byte would go.
    AnimatorController* roomy = NewController();
    ASSERT_TRUE(Read<StreamReader>(*roomy, bytes));
    ASSERT_EQ(roomy->GetControllerAllocator().GetBlockCount(), 1u);
    // A one-byte request without alignment returns the next free address, so its distance from the
    // constant is the space used. The check for a single block above makes this subtraction
    // meaningful.
    const uint8_t* end = static_cast<uint8_t*>(roomy->GetControllerAllocator().Allocate(1, 1));
    const size_t size = size_t(end - reinterpret_cast<const uint8_t*>(roomy->GetControllerConstant()));
    const size_t sizeAt = Find(bytes, 2048);
    // Rounds up to a multiple of 16: a size of 1000 becomes (1000 + 15) / 16 * 16 = 1008. This is
    // the capacity expected of the chain below.
    Put(bytes, sizeAt, uint32_t((size + 15) / 16 * 16));
    AnimatorController* exact = NewController();
    ASSERT_TRUE(Read<StreamReader>(*exact, bytes));
    gaitmor::memory::ChainedAllocator& chain = exact->GetControllerAllocator();
    EXPECT_EQ(chain.GetBlockCount(), 1u) << "the whole constant in the reserved block";
    EXPECT_EQ(chain.GetTotalCapacity(), (size + 15) / 16 * 16);
    ExpectSameConstant(*source->GetControllerConstant(), *exact->GetControllerConstant());
    // Rounding leaves at most 15 free bytes, so a request for 32 can't fit the block and has to
    // open a second one.
    chain.Allocate(32, 8);
    EXPECT_EQ(chain.GetBlockCount(), 2u) << "nothing left over";

    // A forged size reserves no more than the data could fill; a forged count allocates nothing.
    Put(bytes, sizeAt, 0xFFFFFFFFu);
    AnimatorController* forged = NewController();
    ASSERT_TRUE(Read<StreamReader>(*forged, bytes));
    // The limit follows from the length of the stream, not from the claimed size of nearly 4 GiB.
    // The oversized claim is not an error in itself: the read succeeds and gives the same
    // constant.
    EXPECT_LE(forged->GetControllerAllocator().GetTotalCapacity(), 4 * bytes.size() + AnimatorController::kConstantBlockSize);
    ExpectSameConstant(*source->GetControllerConstant(), *forged->GetControllerConstant());
    // The largest signed value, a value that is -16 when taken as signed, and 16,777,216, which
    // fits either way but still asks for more elements than the data holds. The forged size is
    // still in these bytes, so both claims have to be contained in one read.
    for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFF0u, 0x01000000u})
    {
        std::vector<uint8_t> corrupt = bytes;
        Put(corrupt, sizeAt + 4, count); // the layer count
        AnimatorController* read = NewController();
        EXPECT_FALSE(Read<StreamReader>(*read, corrupt));
        EXPECT_LE(read->GetControllerAllocator().GetTotalCapacity(), 4 * bytes.size() + AnimatorController::kConstantBlockSize);
        // A refused count is stored as 0, so the count and the array agree and later code can loop
        // over the layers without meeting a missing record.
        EXPECT_EQ(read->GetControllerConstant()->m_LayerCount, 0u);
        EXPECT_TRUE(IsCompleteControllerConstant(*read->GetControllerConstant()));
    }
}

TEST_F(ControllerTest, AStreamEndingInsideTheConstantLeavesEverySlotWithARecord)
{
    AnimatorController* source = MakeFullController();
    const std::vector<uint8_t> bytes = Write(*source);
    const TypeTree tree = TreeOf(*source);
    // Every eighth byte from inside the name to the end of the constant: inside layers, masks, states,
    // trees, the values.
    for (size_t cut = 8; cut < bytes.size(); cut += 8)
    {
        SCOPED_TRACE(cut);
        // Every cut is read into new controllers, so records left over from a longer prefix can't
        // make an incomplete result look complete.
        const std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        AnimatorController* native = NewController();
        EXPECT_FALSE(Read<StreamReader>(*native, shortBytes));
        ASSERT_NE(native->GetControllerConstant(), nullptr);
        EXPECT_TRUE(IsCompleteControllerConstant(*native->GetControllerConstant()));
        AnimatorController* converted = NewController();
        // The full tree is passed with the shortened bytes: it promises fields that the data no
        // longer holds, and the reader must stop on the data, not on the tree.
        EXPECT_FALSE(ReadConvertedController(tree, shortBytes, *converted));
        ASSERT_NE(converted->GetControllerConstant(), nullptr);
        EXPECT_TRUE(IsCompleteControllerConstant(*converted->GetControllerConstant()));
    }
}

TEST_F(ControllerTest, DestroyingTheConstantFreesTheChain)
{
    AnimatorController* controller = MakeFullController();
    EXPECT_GE(controller->GetControllerAllocator().GetBlockCount(), 1u);
    // Releases the whole chain, so pointers into the constant taken before this call are no longer
    // valid. The controller itself stays alive and is still destroyed in TearDown.
    controller->DestroyControllerConstant();
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetControllerSize(), 0u);
    EXPECT_EQ(controller->GetControllerAllocator().GetBlockCount(), 0u);
}

TEST(GaitmorGeneratedControllerConstant, DestroyingFreesEveryRecordAndArray)
{
    // Counts what is still held; frees for real.
    class CountingAllocator final : public memory::Allocator
    {
    public:
        // A chain gives its blocks back together, which would hide a record that was forgotten.
        // Here each allocation is counted singly, so the balance returns to zero only when
        // releases match allocations.
        void* Allocate(size_t size, size_t alignment) override
        {
            ++held;
            return m_Inner.Allocate(size, alignment);
        }
        void Deallocate(void* pointer) override
        {
            --held;
            m_Inner.Deallocate(pointer);
        }
        int held = 0;

    private:
        memory::GaitmorAllocator m_Inner{MemoryLabel::Test};
    };
    CountingAllocator allocator;
    ControllerConstant* constant = CreateEmptyControllerConstant(allocator);
    AddRecords(constant->m_LayerCount, constant->m_LayerArray, 1, allocator);
    constant->m_LayerArray[0]->m_SkeletonMask.Set(CreateBlobTarget<SkeletonMask>(allocator));
    StateMachineConstant* machine = AddRecords(constant->m_StateMachineArray, 1, allocator);
    StateConstant* state = AddRecords(machine->m_StateConstantArray, 1, allocator);
    Fill(state->m_BlendTreeConstantIndexArray, {0}, allocator);
    BlendTreeConstant* tree = AddRecords(state->m_BlendTreeConstantArray, 1, allocator);
    // Two nodes, of which only the first gets child indices and blend data. The second keeps its
    // null pointers, so the destroy code has to pass over data that was not made.
    BlendTreeNodeConstant* node = AddRecords(tree->m_NodeArray, 2, allocator);
    Fill(node->m_ChildIndices, {1u}, allocator);
    node->m_Blend1dData.Set(CreateBlobTarget<Blend1dDataConstant>(allocator));
    Fill(node->m_Blend1dData->m_ChildThresholdArray, {0.0f}, allocator);
    constant->m_Values.Set(CreateUniformValueArrayConstant(kFloatType, 2, allocator));
    constant->m_DefaultValues.Set(CreateValueArray(*constant->m_Values, allocator));
    // Confirms that there was a good number of separate allocations to release; otherwise the zero
    // below would prove little.
    ASSERT_GT(allocator.held, 10);
    DestroyGeneratedControllerConstant(constant, allocator);
    EXPECT_EQ(allocator.held, 0);
    // A null constant has to be accepted, with nothing to release.
    DestroyGeneratedControllerConstant(nullptr, allocator);
}

namespace
{
// A controller whose first machine's one state holds `trees` empty trees (the other machines are
// empty), its stream without a reservation (the chain holds only what the records take), where the
// machine count and the first state count lie and where the last machine ends.
struct TreeHeavyStream
{
    std::vector<uint8_t> bytes;
    TypeTree tree;
    size_t machinesAt = 0;
    size_t statesAt = 0;
    size_t machinesEnd = 0;
};

TreeHeavyStream MakeTreeHeavyStream(AnimatorController& source, uint32_t trees, uint32_t machines)
{
    // The markers are written as ordinary field values and then searched for in the bytes, which
    // gives the offsets without working out the whole layout by hand.
    constexpr uint32_t kSizeMarker = 0x5A5A0010u;
    constexpr uint32_t kLastFieldMarker = 0x5A5A0123u;
    gaitmor::memory::ChainedAllocator& allocator = source.GetControllerAllocator();
    ControllerConstant* constant = CreateEmptyControllerConstant(allocator);
    StateMachineConstant* machine = AddRecords(constant->m_StateMachineArray, machines, allocator);
    StateConstant* state = AddRecords(machine->m_StateConstantArray, 1, allocator);
    AddRecords(state->m_BlendTreeConstantArray, trees, allocator);
    constant->m_StateMachineArray[machines - 1]->m_MotionSetCount = kLastFieldMarker;
    source.SetControllerConstant(constant, kSizeMarker);
    TreeHeavyStream stream{WriteObjectForm(source), ObjectTypeTree(source)};
    const size_t sizeAt = Find(stream.bytes, kSizeMarker);
    // The marker was needed just to find the field. Left in place it would act as a size hint and
    // reserve storage up front, and the chain's capacity would then no longer reflect the records
    // made.
    Put(stream.bytes, sizeAt, 0);
    stream.machinesAt = sizeAt + 8; // after the size and the (empty) layers
    // The state count is the first field of the first machine, so it follows the machine count
    // directly.
    stream.statesAt = stream.machinesAt + 4;
    // The marker sits in the last field stored for a machine, and four bytes past its start is
    // where the last machine ends.
    stream.machinesEnd = Find(stream.bytes, kLastFieldMarker) + 4;
    return stream;
}
} // namespace

TEST_F(ControllerTest, CountsInsideARecordLeaveTheBytesTheLaterRecordsNeed)
{
    struct Reader
    {
        const char* name;
        std::function<bool(AnimatorController&, const TypeTree&, const std::vector<uint8_t>&)> read;
    };
    // Both readers share one signature so the loop can treat them alike. The native one ignores
    // the tree, because it relies on the stream having the current layout.
    const Reader readers[] = {
        {"native", [](AnimatorController& c, const TypeTree&, const std::vector<uint8_t>& b) { return Read<StreamReader>(c, b); }},
        {"converting",
         [](AnimatorController& c, const TypeTree& t, const std::vector<uint8_t>& b) { return ReadConvertedController(t, b, c); }},
    };
    constexpr uint32_t kTrees = 200;

    // A stream that ends where the second (empty) machine does: the first machine's counts fit the
    // bytes left less the second machine's least size exactly, and are all kept.
    AnimatorController* twoMachines = NewController();
    TreeHeavyStream tight = MakeTreeHeavyStream(*twoMachines, kTrees, 2);
    // Cutting here leaves nothing to spare: a reader that held back even slightly more than the
    // second machine needs would refuse a count of the first one and lose its records.
    tight.bytes.resize(tight.machinesEnd);

    // One machine whose state's trees take most of the data; the machine count and the state count
    // each claim all the data left: each count alone fits it, together they claim the same bytes.
    AnimatorController* source = NewController();
    TreeHeavyStream heavy = MakeTreeHeavyStream(*source, kTrees, 1);
    // On a little-endian host this is the low byte of each count. Both must be 1, which confirms
    // the two offsets before they are used to overwrite the stream.
    ASSERT_EQ(heavy.bytes[heavy.machinesAt], 1u);
    ASSERT_EQ(heavy.bytes[heavy.statesAt], 1u);
    std::vector<uint8_t> forged = heavy.bytes;
    // A stored machine takes at least 20 bytes and a state at least 52. With 1040 bytes after the
    // machine count that makes 52 machines, and the 1036 bytes after the state count make 19
    // states. The other 51 machines need at least 1020 bytes, which leaves 16 and no room for a
    // state.
    Put(forged, heavy.machinesAt, uint32_t((forged.size() - heavy.machinesAt - 4) / 20));
    Put(forged, heavy.statesAt, uint32_t((forged.size() - heavy.statesAt - 4) / 52));

    for (const Reader& reader : readers)
    {
        SCOPED_TRACE(reader.name);
        AnimatorController* cut = NewController();
        EXPECT_FALSE(reader.read(*cut, tight.tree, tight.bytes)) << "the stream ends inside the controller";
        // The read fails for want of the bytes after the machines, but what was stored before the
        // cut must be there in full, including the 200 trees.
        ExpectSameConstant(*twoMachines->GetControllerConstant(), *cut->GetControllerConstant());

        AnimatorController* plain = NewController();
        ASSERT_TRUE(reader.read(*plain, heavy.tree, heavy.bytes));
        AnimatorController* read = NewController();
        EXPECT_FALSE(reader.read(*read, heavy.tree, forged));
        const ControllerConstant* result = read->GetControllerConstant();
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(IsCompleteControllerConstant(*result));
        // The unforged read serves as the yardstick: if the forged counts were taken at face
        // value, the records for them would come on top and exceed this capacity.
        EXPECT_LE(read->GetControllerAllocator().GetTotalCapacity(), plain->GetControllerAllocator().GetTotalCapacity())
            << "no records for the states and trees the data cannot hold beside the machines";
        // The machine count fits the data by itself and may be accepted, so there must be a first
        // machine to look at before its states are examined.
        ASSERT_GE(result->m_StateMachineArray.m_Count, 1u);
        EXPECT_EQ(result->m_StateMachineArray[0]->m_StateConstantArray.m_Count, 0u) << "the state count claims the later machines' bytes";
    }
}

TEST_F(ControllerTest, CountsAfterARefusedOneMakeNoStorage)
{
    AnimatorController* source = MakeFullController();
    const TypeTree tree = TreeOf(*source);
    std::vector<uint8_t> bytes = Write(*source);
    Put(bytes, Find(bytes, 2048), 0); // no reservation: the chain holds only what the records take
    // Read from the same unreserved stream, so its capacity is what the full set of real records
    // costs; the corrupted read below may not need more.
    AnimatorController* plain = NewController();
    ASSERT_TRUE(ReadConvertedController(tree, bytes, *plain));

    // The plane's two positions, (1, 0) and (0, 1), after their count: a count the bytes left cannot
    // hold in 8-byte positions is refused, and the counts read after it, at positions the data no
    // longer backs, each fit the bytes left on their own.
    const uint32_t positions[] = {2, 0x3F800000u, 0, 0, 0x3F800000u};
    // The pattern begins with the count 2, so the match gives the position of the count itself.
    // The bit pattern 0x3F800000 is the float 1.
    const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(positions),
                                reinterpret_cast<const uint8_t*>(positions) + sizeof(positions));
    ASSERT_NE(at, bytes.end());
    const size_t countAt = size_t(at - bytes.begin());
    // Half as many again as the bytes left hold in positions: refused, yet three quarters of what
    // they hold in 4-byte values.
    Put(bytes, countAt, uint32_t(3 * (bytes.size() - countAt - 4) / 16));
    AnimatorController* read = NewController();
    EXPECT_FALSE(ReadConvertedController(tree, bytes, *read));
    ASSERT_NE(read->GetControllerConstant(), nullptr);
    EXPECT_TRUE(IsCompleteControllerConstant(*read->GetControllerConstant()));
    // After the refusal the later counts are read from positions that no longer match their
    // fields. Checked singly they could pass, so the reader must stop making storage once a count
    // has been refused.
    EXPECT_LE(read->GetControllerAllocator().GetTotalCapacity(), plain->GetControllerAllocator().GetTotalCapacity());
}
