/*
 * Checks how blend trees turn parameter values into leaf weights, speeds and a duration, from the
 * bare weight rules on plain arrays up to whole trees, memos and the memory of scratch sets. A
 * tree test describes its nodes as plain specs, has them built into blob data with node 0 as the
 * root, sets the parameters, evaluates, and sums the resulting leaves by clip id. Parameter
 * values, scratch and leaf set live in the fixture, so an evaluation overwrites the previous
 * leaves and can pick up child weights left in the scratch. The memo tests depend on that carried
 * state, so their step order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/gaitmor/BlendTreeWeights.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"

using namespace gaitmor;

namespace
{
// Absorbs rounding in ExpectWeights; the memo test compares floats exactly instead, since a
// restored result has to equal an evaluated one.
constexpr float kTolerance = 1e-5f;
// The ids only have to differ from one another and from 999, which the tests use for a parameter
// that does not exist.
constexpr uint32_t kX = 11;
constexpr uint32_t kY = 12;
constexpr uint32_t kZ = 13;

// Plain description of one node, which Tree() copies into blob data. Children are indices into the
// same node list, and the per-child arrays run parallel to them. A default spec is a 1D blend with
// no children and no clip.
struct NodeSpec
{
    uint32_t type = kBlend1D;
    std::vector<uint32_t> children;
    std::vector<float> thresholds;
    std::vector<Vector2f> positions;
    std::vector<float> magnitudes;
    // Pair data is a flat count by count table: the entry from child k to child j sits at k + j *
    // count, so with two children index 1 is (1, 0) and index 2 is (0, 1).
    std::vector<Vector2f> pairVectors;
    std::vector<float> pairInverses;
    std::vector<std::vector<uint32_t>> neighbours;
    std::vector<uint32_t> directIDs;
    bool normalized = false;
    uint32_t clip = kNoClip;
    float duration = 1.0f;
};

// Leaves the type at 1D and the children empty; the clip id is what sets a leaf apart. The
// duration scales the clip's length, so 0.5 plays it in half the time.
NodeSpec Leaf(uint32_t clip, float duration = 1.0f)
{
    NodeSpec leaf;
    leaf.clip = clip;
    leaf.duration = duration;
    return leaf;
}

// Sizes the blob array from the vector and copies element by element, so the spec may go away once
// the tree is built.
template <class T>
void Fill(BlobArray<T>& array, const std::vector<T>& values, memory::Allocator& allocator)
{
    AllocateBlobArray(array.m_Count, array.m_Data, values.size(), allocator);
    for (size_t i = 0; i < values.size(); ++i)
        array[i] = values[i];
}

// Trees and parameters (kX, kY, kZ, all floats) on one chain, with a scratch and leaf set of 16.
class BlendTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The third field is the value slot, read before the push, so kX, kY and kZ get slots 0, 1
        // and 2. SetParameters writes by those positions.
        for (const uint32_t id : {kX, kY, kZ})
            m_Entries.push_back({id, kFloatType, uint32_t(m_Entries.size())});
        m_Parameters.m_ValueArray.m_Count = uint32_t(m_Entries.size());
        // Set after the last push_back, because growing the vector would move the storage this
        // points at.
        m_Parameters.m_ValueArray.m_Data.Set(m_Entries.data());
        m_Values = CreateValueArray(m_Parameters, m_Allocator);
        m_Context.valueConstant = &m_Parameters;
        m_Context.values = m_Values;
        m_Set = CreateBlendTreeScratchSet(1, kCapacity, kCapacity, m_Allocator);
        ASSERT_NE(m_Set, nullptr);
    }

    // Writes all three slots: a call that gives only x also puts y and z back to 0.
    void SetParameters(float x, float y = 0.0f, float z = 0.0f)
    {
        m_Values->m_FloatValues[0] = x;
        m_Values->m_FloatValues[1] = y;
        m_Values->m_FloatValues[2] = z;
    }

    // Builds a new tree at each call and leaves earlier ones in place, so a test can hold several
    // at once. The reference is mutable so that a test can alter a finished node, for instance to
    // point it at an unknown parameter.
    BlendTreeConstant& Tree(const std::vector<NodeSpec>& nodes)
    {
        BlendTreeConstant* tree = CreateBlobTarget<BlendTreeConstant>(m_Allocator);
        // The callback constructs each pointer slot in place and gives it a node record of its
        // own, which the loop below then fills through the pointer.
        AllocateBlobArray(tree->m_NodeArray.m_Count, tree->m_NodeArray.m_Data, nodes.size(), m_Allocator,
                          [&](OffsetPtr<BlendTreeNodeConstant>* slot) {
                              new (slot) OffsetPtr<BlendTreeNodeConstant>();
                              slot->Set(CreateBlobSlotRecord<BlendTreeNodeConstant>(m_Allocator));
                          });
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const NodeSpec& spec = nodes[i];
            BlendTreeNodeConstant& node = *tree->m_NodeArray[i];
            node.m_BlendType = spec.type;
            // Each node reads the same two parameters whatever its type or depth, so a nested
            // node's blend point moves together with its parent's value. Direct nodes take their
            // parameters from directIDs instead.
            node.m_BlendEventID = kX;
            node.m_BlendEventYID = kY;
            node.m_ClipID = spec.clip;
            node.m_Duration = spec.duration;
            Fill(node.m_ChildIndices, spec.children, m_Allocator);
            // The 1D, 2D and direct blocks are created for every node, whatever its type; arrays
            // that the spec leaves out are filled from empty vectors.
            Fill(CreateTarget(node.m_Blend1dData)->m_ChildThresholdArray, spec.thresholds, m_Allocator);
            Blend2dDataConstant& plane = *CreateTarget(node.m_Blend2dData);
            Fill(plane.m_ChildPositionArray, spec.positions, m_Allocator);
            Fill(plane.m_ChildMagnitudeArray, spec.magnitudes, m_Allocator);
            Fill(plane.m_ChildPairVectorArray, spec.pairVectors, m_Allocator);
            Fill(plane.m_ChildPairAvgMagInvArray, spec.pairInverses, m_Allocator);
            // Neighbours are a list of lists: the outer array has to exist before the inner ones
            // can be filled through it.
            AllocateBlobArray(plane.m_ChildNeighborListArray.m_Count, plane.m_ChildNeighborListArray.m_Data, spec.neighbours.size(),
                              m_Allocator);
            for (size_t k = 0; k < spec.neighbours.size(); ++k)
                Fill(plane.m_ChildNeighborListArray[k].m_NeighborArray, spec.neighbours[k], m_Allocator);
            BlendDirectDataConstant& direct = *CreateTarget(node.m_BlendDirectData);
            Fill(direct.m_ChildBlendEventIDArray, spec.directIDs, m_Allocator);
            direct.m_NormalizedBlendValues = spec.normalized;
        }
        return *tree;
    }

    // Returns the fixture's own leaf set rather than a copy, so the next call changes what an
    // earlier reference shows. Without a clip table the weights can still be checked, which is
    // what most weight tests do.
    BlendTreeLeafSet& Evaluate(const BlendTreeConstant& tree, const BlendTreeClipTable& clips = {})
    {
        EvaluateBlendTree(tree, m_Context, *m_Set->leafSets[0], *m_Set->scratches[0], clips);
        return *m_Set->leafSets[0];
    }

    // The listed leaves' weights by clip id (0 for a clip not listed).
    std::vector<float> LeafWeights(const BlendTreeLeafSet& set, size_t clipCount) const
    {
        // Using at() makes a leaf with an unexpected clip id throw and fail the test instead of
        // writing past the vector. Leaves that share a clip add up.
        std::vector<float> weights(clipCount, 0.0f);
        // The list ends at the first kNoLeafClip, or at the capacity when the set is full, so both
        // conditions are needed.
        for (uint32_t i = 0; i < set.capacity && set.leaves[i].clipId != kNoLeafClip; ++i)
            weights.at(set.leaves[i].clipId) += set.leaves[i].weight;
        return weights;
    }

    // Test bodies are subclasses and cannot reach the private context; this lends it read-only to
    // tests that call the evaluators directly.
    const BlendTreeEvalContext& Context() const { return m_Context; }

    static constexpr uint32_t kCapacity = 16;
    memory::ChainedAllocator m_Allocator{4096};
    BlendTreeScratchSet* m_Set = nullptr;

private:
    // Creates the target record, hooks it to the pointer and returns it, so the caller can fill it
    // in the same expression.
    template <class T>
    T* CreateTarget(OffsetPtr<T>& pointer)
    {
        pointer.Set(CreateBlobTarget<T>(m_Allocator));
        return pointer.Get();
    }

    // Backing storage for m_Parameters, which points into it; it must not grow or be reassigned
    // after SetUp.
    std::vector<ValueConstant> m_Entries;
    ValueArrayConstant m_Parameters;
    ValueArray* m_Values = nullptr;
    BlendTreeEvalContext m_Context;
};

// The size check stops this helper before it could index past the shorter vector, but a failed
// ASSERT here returns only from the helper and the calling test runs on.
void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], kTolerance) << "child " << i;
}
} // namespace

TEST(GaitmorBlendTreeRules, OneDimension)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> weights;
    };
    // In the last case x = 0 lies a quarter of the way from -1 to 3, so the first child gets (3 -
    // 0) / 4 = 0.75 and the second 0.25.
    const Case cases[] = {
        {{0, 1, 2}, 0.5f, {0.5f, 0.5f, 0}},
        {{0, 1, 2}, 5.0f, {0, 0, 1}},  // clamped to the last threshold
        {{0, 1, 2}, -3.0f, {1, 0, 0}}, // and to the first
        {{0, 1, 2}, 1.0f, {0, 1, 0}},
        {{0, 1, 1, 2}, 1.0f, {0, 1, 1, 0}}, // equal thresholds both take the weight: not normalised
        {{-1, 3}, 0.0f, {0.75f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        // The -1 fill appears in no expected result, so an output the function leaves unwritten
        // shows up as a failure.
        std::vector<float> weights(c.thresholds.size(), -1.0f);
        Blend1DWeights(c.thresholds.data(), uint32_t(c.thresholds.size()), c.x, weights.data());
        ExpectWeights(weights, c.weights);
    }
}

TEST(GaitmorBlendTreeRules, TwoDimensionsSimpleDirectional)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2f> positions;
        Vector2f point;
        std::vector<float> weights;
    };
    const std::vector<Vector2f> centred = {{0, 0}, {1, 0}, {0, 1}};
    // The point is split along the two children around it. (0.25, 0.25) takes 0.25 of each, and
    // the centre gets the remaining 0.5; (1, 1) would take 1 of each, so both are divided by the
    // total of 2 and the centre gets nothing. The case with two centres shows that the weights
    // need not sum to 1.
    const Case cases[] = {
        {"between the two outer children", centred, {0.5f, 0.5f}, {0, 0.5f, 0.5f}},
        {"halfway to the centre", centred, {0.25f, 0.25f}, {0.5f, 0.25f, 0.25f}},
        {"outside the children: the outer pair rescaled", centred, {1, 1}, {0, 0.5f, 0.5f}},
        {"at the origin: the centre child", centred, {0, 0}, {1, 0, 0}},
        {"on one side only: the centre weight", centred, {2, 0}, {1, 0, 0}},
        {"two centres tell nothing apart", {{0, 0}, {1, 0}, {0, 0}}, {0.5f, 0.2f}, {0, 0, 0}},
        {"no centre and no child on one side: spread evenly", {{0, 1}, {0, 2}}, {1, 0}, {0.5f, 0.5f}},
        {"no centre at the origin: evenly", {{1, 0}, {0, 1}}, {0, 0}, {0.5f, 0.5f}},
        {"one child", {{1, 0}}, {-4, 3}, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> weights(c.positions.size(), -1.0f);
        Blend2DSimpleDirectionalWeights(c.positions.data(), uint32_t(c.positions.size()), c.point, weights.data());
        ExpectWeights(weights, c.weights);
    }
}

// Two children a quarter turn apart at magnitude 1; pair (k, j) holds the signed angle and the
// magnitude difference from k to j, and the inverse of the average magnitude.
TEST_F(BlendTreeTest, TwoDimensionsFreeformDirectional)
{
    constexpr float kQuarter = 1.5707963f;
    NodeSpec root;
    root.type = kBlend2DFreeformDirectional;
    root.children = {1, 2};
    // The children sit at 0 and 90 degrees with equal magnitude, so only the angle tells them
    // apart: the first point lies on child 0, the second at 45 degrees, halfway between them.
    root.positions = {{1, 0}, {0, 1}};
    root.magnitudes = {1, 1};
    root.pairVectors = {{0, 0}, {-kQuarter, 0}, {kQuarter, 0}, {0, 0}}; // (0,0), (1,0), (0,1), (1,1)
    // The average magnitude of both children is 1 and so is its inverse; the diagonal entries pair
    // a child with itself and stay 0.
    root.pairInverses = {0, 1, 1, 0};
    root.neighbours = {{1}, {0}};
    const BlendTreeConstant& tree = Tree({root, Leaf(0), Leaf(1)});
    SetParameters(1, 0);
    ExpectWeights(LeafWeights(Evaluate(tree), 2), {1, 0});
    SetParameters(0.70710678f, 0.70710678f);
    ExpectWeights(LeafWeights(Evaluate(tree), 2), {0.5f, 0.5f});
}

// Children at (0, 0) and (1, 0): pair vectors from k to j with the inverse squared length.
TEST_F(BlendTreeTest, TwoDimensionsFreeformCartesian)
{
    NodeSpec root;
    root.type = kBlend2DFreeformCartesian;
    root.children = {1, 2};
    root.positions = {{0, 0}, {1, 0}};
    root.pairVectors = {{0, 0}, {-1, 0}, {1, 0}, {0, 0}};
    root.pairInverses = {0, 1, 1, 0};
    // Child 0 also lists itself. Its pair vector and inverse are 0, and the expected 0.75 shows
    // that such an entry does not lower its weight.
    root.neighbours = {{0, 1}, {0}};
    // From child 0 the point covers 0.25 of the way to child 1, leaving 1 - 0.25 = 0.75; from
    // child 1 it covers 0.75 of the way back, leaving 0.25.
    SetParameters(0.25f, 0);
    ExpectWeights(LeafWeights(Evaluate(Tree({root, Leaf(0), Leaf(1)})), 2), {0.75f, 0.25f});

    // Band data that rules every child out gives each an even share, never a division by 0.
    root.pairInverses = {0, 10, 10, 0};
    // The point is 0.5 along either pair vector, and 1 - 0.5 * 10 = -4 is below 0 for both
    // children, so there is no positive total to divide by.
    SetParameters(0.5f, 0);
    const BlendTreeLeafSet& set = Evaluate(Tree({root, Leaf(0), Leaf(1)}));
    ExpectWeights(LeafWeights(set, 2), {0.5f, 0.5f});
}

TEST_F(BlendTreeTest, DirectChildrenTakeTheirOwnParameters)
{
    struct Case
    {
        const char* name;
        float x, y, z;
        bool normalized;
        std::vector<float> weights;
    };
    // In the negative case the total is 0.8 + 0.9 - 0.5 = 1.2, less than the 1.7 that the two
    // positive weights make, so the normalised result still sums to more than 1.
    const Case cases[] = {
        {"normalised above a total of 1", 0.8f, 0.6f, 0, true, {0.8f / 1.4f, 0.6f / 1.4f, 0}},
        {"as given without the flag", 0.8f, 0.6f, 0, false, {0.8f, 0.6f, 0}},
        {"a negative value weighs 0 but counts in the total", 0.8f, 0.9f, -0.5f, true, {0.8f / 1.2f, 0.9f / 1.2f, 0}},
        {"a total at most 1 is left alone", 0.5f, 0.25f, 0, true, {0.5f, 0.25f, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NodeSpec root;
        root.type = kBlendDirect;
        root.children = {1, 2, 3};
        root.directIDs = {kX, kY, kZ};
        root.normalized = c.normalized;
        SetParameters(c.x, c.y, c.z);
        ExpectWeights(LeafWeights(Evaluate(Tree({root, Leaf(0), Leaf(1), Leaf(2)})), 3), c.weights);
    }
}

// Leaves carry speed, ordinal and clip; the duration is their weighted length, stretched when the
// weights sum below 1 and 1 when nothing weighs.
TEST_F(BlendTreeTest, LeavesAndDurations)
{
    // This clip lasts 2 seconds, while the default one counts as length 1; the different lengths
    // reveal which clip a duration came from.
    ClipMuscleConstant longClip;
    longClip.m_StopTime = 2.0f;
    ClipMuscleConstant shortClip;
    const ClipMuscleConstant* table[] = {&longClip, &shortClip};
    const BlendTreeClipTable clips{table, 2};

    NodeSpec root;
    root.children = {1, 2};
    root.thresholds = {0, 1};
    SetParameters(0.5f);
    const BlendTreeLeafSet& set = Evaluate(Tree({root, Leaf(0), Leaf(1, 0.5f)}), clips);
    // Asserted first, because the checks on the second leaf mean nothing if it was not listed.
    ASSERT_EQ(set.leaves[1].clipId, 1u);
    EXPECT_EQ(set.leaves[2].clipId, kNoLeafClip);
    EXPECT_EQ(set.leaves[0].inputIndex, 0u);
    EXPECT_EQ(set.leaves[1].inputIndex, 1u);
    EXPECT_FLOAT_EQ(set.leaves[0].speed, 1.0f);
    // Speed is the inverse of the leaf's duration scale: 1 / 0.5 = 2.
    EXPECT_FLOAT_EQ(set.leaves[1].speed, 2.0f);
    // Half of clip 0 at length 2 * 1 plus half of clip 1 at length 1 * 0.5 gives 1.25; the weights
    // sum to 1, so nothing is stretched.
    EXPECT_FLOAT_EQ(set.duration, 0.5f * 2.0f + 0.5f * 0.5f);

    struct Case
    {
        const char* name;
        float x, y;
        float duration;
        std::vector<NodeSpec> leaves;
    };
    // Clip 0 has length 2, so a weight of 0.5 adds 1, and dividing by the weight sum of 0.5 gives
    // 2. The last two cases have a weight sum of 1 over a length of 0, so their duration is 0; the
    // fallback of 1 belongs to a weight sum of 0.
    const Case cases[] = {
        {"no weight at all", 0, 0, 1.0f, {Leaf(0), Leaf(1)}},
        {"half the weight over a weighted length of 1", 0.5f, 0, 2.0f, {Leaf(0), Leaf(1)}},
        {"a leaf of duration scale 0 plays at speed 1 and adds nothing", 1.0f, 0, 0.0f, {Leaf(0, 0.0f), Leaf(1)}},
        {"a clip id past the table has no length", 1.0f, 0, 0.0f, {Leaf(7), Leaf(1)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NodeSpec direct;
        direct.type = kBlendDirect;
        direct.children = {1, 2};
        direct.directIDs = {kX, kY};
        // The direct node goes in first, so the two leaves land at indices 1 and 2, as its
        // children list says.
        std::vector<NodeSpec> nodes = {direct};
        nodes.insert(nodes.end(), c.leaves.begin(), c.leaves.end());
        SetParameters(c.x, c.y);
        const BlendTreeLeafSet& result = Evaluate(Tree(nodes), clips);
        EXPECT_FLOAT_EQ(result.duration, c.duration);
        EXPECT_FLOAT_EQ(result.leaves[0].speed, 1.0f);
    }
}

// Weights multiply down nested nodes; a missing parameter keeps the last split's weights; a child
// index outside the node array is skipped.
TEST_F(BlendTreeTest, NestedNodesMissingParametersAndBadChildren)
{
    NodeSpec root;
    root.children = {1, 2};
    root.thresholds = {0, 1};
    NodeSpec inner;
    inner.type = kBlend2DSimpleDirectional;
    inner.children = {3, 4};
    inner.positions = {{0, 1}, {0, 2}};
    SetParameters(0.25f, 0);
    const BlendTreeConstant& tree = Tree({root, Leaf(0), inner, Leaf(1), Leaf(2)});
    SetParameters(0.5f, 0);
    // Inner gets 0.5; its blend point (0.5, 0) has both children on one side: 0.5 each.
    ExpectWeights(LeafWeights(Evaluate(tree), 3), {0.5f, 0.25f, 0.25f});

    // Index 99 lies outside the three nodes. Its share of 0.5 is dropped, and the valid child
    // keeps 0.5 rather than being scaled up to 1.
    NodeSpec lost = root;
    lost.children = {1, 99};
    ExpectWeights(LeafWeights(Evaluate(Tree({lost, Leaf(0), Leaf(1)})), 2), {0.5f, 0});

    // A 1D node over a parameter the controller lacks reuses the weights the scratch holds.
    NodeSpec unknown = root;
    BlendTreeConstant& missing = Tree({unknown, Leaf(0), Leaf(1)});
    // No parameter has this id, so the node finds no value to blend by.
    missing.m_NodeArray[0]->m_BlendEventID = 999;
    // x is still 0.5, which would split evenly between thresholds 0 and 1. Seeding 0.75 and 0.25
    // therefore proves that the result comes from the scratch.
    m_Set->scratches[0]->childWeights[0] = 0.75f;
    m_Set->scratches[0]->childWeights[1] = 0.25f;
    ExpectWeights(LeafWeights(Evaluate(missing), 2), {0.75f, 0.25f});
}

// A memo leaves the leaf set and the scratch's child weights as evaluating would, step after step:
// it follows a change of any slot a tree read (also one read by a nested node), restores the child
// weights a later tree with a missing parameter falls back on, keeps nothing of such a tree, and
// restores its result over another memo's.
TEST_F(BlendTreeTest, MemoEndsAsEvaluatingWould)
{
    NodeSpec root;
    root.children = {1, 2};
    root.thresholds = {0, 1};
    NodeSpec inner;
    inner.type = kBlend2DSimpleDirectional;
    inner.children = {3, 4};
    inner.positions = {{1, 0}, {0, 1}};
    const BlendTreeConstant& nested = Tree({root, Leaf(0), inner, Leaf(1), Leaf(2)});
    NodeSpec other = root;
    other.thresholds = {0.2f, 0.6f};
    const BlendTreeConstant& plain = Tree({other, Leaf(0), Leaf(1)});
    BlendTreeConstant& missing = Tree({root, Leaf(0), Leaf(1)});
    missing.m_NodeArray[0]->m_BlendEventID = 999;

    // Evaluated without a memo at each step, this second set gives the expected state. It has to
    // go through the same steps from the start, because its child weights carry over too.
    BlendTreeScratchSet* reference = CreateBlendTreeScratchSet(1, kCapacity, kCapacity, m_Allocator);
    constexpr uint32_t kMemos = 3;
    BlendTreeMemo* memos = CreateBlendTreeMemos(kMemos, kCapacity, kCapacity, m_Allocator);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(memos, nullptr);

    struct Step
    {
        const char* name;
        const BlendTreeConstant* tree;
        int memo; // -1: evaluated without one
        float x, y, z;
    };
    // The steps share one scratch, one leaf set and the memos, so moving or removing one changes
    // what later steps test. For example, plain at x = 0.5 splits (0.6 - 0.5) / 0.4 = 0.25 to
    // 0.75, and the following fallback step has to pick up those weights rather than the ones it
    // saw earlier.
    const Step steps[] = {
        {"first evaluation", &nested, 0, 0.7f, 0.3f, 0},
        {"nothing changed", &nested, 0, 0.7f, 0.3f, 0},
        {"a slot only the nested node reads", &nested, 0, 0.7f, 0.9f, 0},
        {"a slot no node reads", &nested, 0, 0.7f, 0.9f, 0.4f},
        {"another tree over the same scratch", &plain, -1, 0.4f, 0.9f, 0.4f},
        {"the kept tree again", &nested, 0, 0.7f, 0.9f, 0.4f},
        {"a tree that falls back on the child weights", &missing, 1, 0.7f, 0.9f, 0.4f},
        {"the other tree moves the child weights", &plain, -1, 0.5f, 0.9f, 0.4f},
        {"the fallback follows them", &missing, 1, 0.5f, 0.9f, 0.4f},
        // Two kept trees taking turns over the same sets, as a state machine's two sides do.
        {"a second kept tree over the same sets", &plain, 2, 0.5f, 0.9f, 0.4f},
        {"the first kept tree again", &nested, 0, 0.5f, 0.9f, 0.4f},
        {"the second, nothing changed", &plain, 2, 0.5f, 0.9f, 0.4f},
        {"the first, nothing changed", &nested, 0, 0.5f, 0.9f, 0.4f},
        {"the first once more", &nested, 0, 0.5f, 0.9f, 0.4f},
    };
    const ClipMuscleConstant clip;
    // Three entries, because the nested tree uses clip ids 0 to 2.
    const ClipMuscleConstant* table[] = {&clip, &clip, &clip};
    const BlendTreeClipTable clips{table, 3};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Set once for both runs, so the reference and the memo path see the same values.
        SetParameters(step.x, step.y, step.z);
        EvaluateBlendTree(*step.tree, Context(), *reference->leafSets[0], *reference->scratches[0], clips);
        if (step.memo < 0)
            EvaluateBlendTree(*step.tree, Context(), *m_Set->leafSets[0], *m_Set->scratches[0], clips);
        else
            EvaluateBlendTreeMemo(*step.tree, Context(), *m_Set->leafSets[0], *m_Set->scratches[0], clips, memos[step.memo]);
        const BlendTreeLeafSet& expected = *reference->leafSets[0];
        const BlendTreeLeafSet& got = *m_Set->leafSets[0];
        EXPECT_EQ(got.duration, expected.duration);
        // The clip ids are compared before the end test, so lists of different length fail;
        // entries after the end marker are not compared.
        for (uint32_t i = 0; i < kCapacity; ++i)
        {
            ASSERT_EQ(got.leaves[i].clipId, expected.leaves[i].clipId) << i;
            if (got.leaves[i].clipId == kNoLeafClip)
                break;
            EXPECT_EQ(got.leaves[i].weight, expected.leaves[i].weight) << i;
            EXPECT_EQ(got.leaves[i].inputIndex, expected.leaves[i].inputIndex) << i;
        }
        // Compares the whole capacity, not just the children of the last node, since a later tree
        // with a missing parameter may read these slots.
        for (uint32_t k = 0; k < kCapacity; ++k)
            EXPECT_EQ(m_Set->scratches[0]->childWeights[k], reference->scratches[0]->childWeights[k]) << k;
    }
    // Memo 1 was handed only the tree with the missing parameter. A null tree means it kept
    // nothing, as that result depends on scratch contents and not on parameter slots alone.
    EXPECT_EQ(memos[1].tree, nullptr);
    DestroyBlendTreeMemos(memos, kMemos, m_Allocator);
    DestroyBlendTreeScratchSet(reference, m_Allocator);
}

// A memo kept again over other sets: the sets it filled before take its new result when it restores.
TEST_F(BlendTreeTest, AMemoKeptOverOtherSetsRestoresItsNewResult)
{
    NodeSpec root;
    root.children = {1, 2};
    root.thresholds = {0, 1};
    const BlendTreeConstant& tree = Tree({root, Leaf(0), Leaf(1)});
    BlendTreeScratchSet* other = CreateBlendTreeScratchSet(1, kCapacity, kCapacity, m_Allocator);
    BlendTreeMemo* memo = CreateBlendTreeMemos(1, kCapacity, kCapacity, m_Allocator);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(memo, nullptr);
    const ClipMuscleConstant clip;
    const ClipMuscleConstant* table[] = {&clip, &clip};
    const BlendTreeClipTable clips{table, 2};
    SetParameters(0.25f, 0);
    // Leaves 0.75 and 0.25 in the fixture's set, and in the memo.
    EvaluateBlendTreeMemo(tree, Context(), *m_Set->leafSets[0], *m_Set->scratches[0], clips, *memo);
    SetParameters(0.75f, 0);
    // The changed parameter makes the memo keep 0.25 and 0.75, but this result goes to the other
    // set; the fixture's set still holds the old weights.
    EvaluateBlendTreeMemo(tree, Context(), *other->leafSets[0], *other->scratches[0], clips, *memo);
    // Nothing changed since the last call, yet the result has to be written out here: having
    // filled this set once does not mean that it holds the current result.
    EvaluateBlendTreeMemo(tree, Context(), *m_Set->leafSets[0], *m_Set->scratches[0], clips, *memo);
    ExpectWeights(LeafWeights(*m_Set->leafSets[0], 2), {0.25f, 0.75f});
    DestroyBlendTreeMemos(memo, 1, m_Allocator);
    DestroyBlendTreeScratchSet(other, m_Allocator);
}

TEST(GaitmorBlendTreeScratch, EverythingMadeIsFreed)
{
    // Counts what is out; fails the request that reaches failAt.
    class Counting final : public memory::Allocator
    {
    public:
        // The call counter is raised before it is compared and so starts at 1; a failAt of 0
        // therefore lets every request in this test through.
        explicit Counting(int failAt) : m_FailAt(failAt) {}
        void* Allocate(size_t size, size_t alignment) override
        {
            if (++m_Calls == m_FailAt)
                return nullptr;
            ++live;
            return m_Inner.Allocate(size, alignment);
        }
        void Deallocate(void* pointer) override
        {
            // Freeing null is not counted, so cleaning up a half-built set cannot push the count
            // below what was handed out.
            if (pointer != nullptr)
                --live;
            m_Inner.Deallocate(pointer);
        }
        int live = 0;

    private:
        int m_FailAt;
        int m_Calls = 0;
        memory::GaitmorAllocator m_Inner{MemoryLabel::Animation};
    };
    Counting whole(0);
    // Two sets with different capacities, 5 for scratches and 3 for leaves, so swapped arguments
    // would show in the checks below.
    BlendTreeScratchSet* set = CreateBlendTreeScratchSet(2, 5, 3, whole);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->scratches[1]->capacity, 5u);
    EXPECT_EQ(set->leafSets[1]->capacity, 3u);
    // Index 4 is the last of the five node weights, which have to start at 0.
    EXPECT_EQ(set->scratches[0]->nodeWeights[4], 0.0f);
    DestroyBlendTreeScratchSet(set, whole);
    EXPECT_EQ(whole.live, 0);
    // Fails the first request, then the second, and so on up to the twentieth. This relies on
    // creation making at least 20 requests: with fewer, a late failAt would not be reached and the
    // set would come back non-null.
    for (int failAt = 1; failAt <= 20; ++failAt)
    {
        Counting failing(failAt);
        EXPECT_EQ(CreateBlendTreeScratchSet(2, 5, 3, failing), nullptr) << failAt;
        // No destroy call comes before this, so creation itself has to give back whatever it got
        // before the failed request.
        EXPECT_EQ(failing.live, 0) << failAt;
    }
}
