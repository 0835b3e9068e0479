/*
 * Grows branching trees under a stubbed random source and checks the placement, order and number
 * of their segments. The fixture swaps the random internal call for one that answers the low end
 * of the range and logs that range, so angles and scales can be worked out by hand. Tree() builds
 * a component and keeps it in m_Tree, which Segment() and TearDown read. Settings are changed
 * between Tree() and the next Frame(), because the tree grows during that frame. TearDown puts the
 * real random binding back for whatever runs next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/MathBindings.h"
#include "Scripts/Support/Meshes/BranchingTree.h"
#include "Tests/Common/ScriptFrames.h"

namespace Api = TavixEngine;
using Api::Vector3;
using Support::BranchingTree;

namespace
{
// A fixed generator: every draw answers the low end of its range and is recorded.
std::vector<std::pair<float, float>> s_Draws;

float LowEndRange(float min, float max)
{
    s_Draws.emplace_back(min, max);
    return min;
}

class BranchingTreeTest : public ScriptFrames
{
protected:
    void SetUp() override
    {
        ScriptFrames::SetUp();
        // The log is file-wide and outlives the fixture, so draws left by an earlier test would
        // spoil the count and the indices checked later.
        s_Draws.clear();
        RegisterInternalCall<Random_Range>(&LowEndRange);
    }
    void TearDown() override
    {
        // segments is null while the tree has not grown, and m_Tree is null if the test failed
        // before Tree(). The segments are destroyed while the script frames are still up, hence
        // before the base TearDown.
        if (m_Tree != nullptr && m_Tree->segments != nullptr)
        {
            for (Api::GameObject* segment : *m_Tree->segments)
                Api::Object::DestroyImmediate(segment, false);
        }
        RegisterInternalCall<Random_Range>(&Random_Range_Impl);
        ScriptFrames::TearDown();
    }
    // Every call makes a new prefab and a new tree, and m_Tree follows the latest one. A test that
    // calls this repeatedly has to destroy the earlier trees' segments itself, since TearDown sees
    // just the last tree.
    BranchingTree* Tree(int32_t maxDepth, float minScale)
    {
        Api::GameObject* prefab = Host("Segment");
        m_Tree = Host("Tree")->AddComponentOfType<BranchingTree>();
        m_Tree->segmentPrefab = prefab;
        m_Tree->settings->maxDepth = maxDepth;
        m_Tree->settings->minScale = minScale;
        return m_Tree;
    }
    Api::GameObject* Segment(int32_t i) { return m_Tree->segments->get_Item(i); }

    BranchingTree* m_Tree = nullptr;
};

void ExpectNear(Vector3 actual, Vector3 expected, int32_t segment)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << segment;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << segment;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << segment;
}
} // namespace

TEST_F(BranchingTreeTest, GrowsDepthFirstLeftSubtreeBeforeTheRightChildsDraws)
{
    BranchingTree* tree = Tree(2, 0.0f);
    EXPECT_EQ(tree->settings->branchAngle, 15.0f) << "the record's defaults";
    EXPECT_EQ(tree->settings->scaleLossJitter, 0.1f);
    Frame();
    // Two levels below the root give 1 + 2 + 4 = 7 segments.
    ASSERT_EQ(tree->segments->get_Count(), 7);
    EXPECT_EQ(tree->segments->get_Capacity(), BranchingTree::kSegmentCapacity);
    // Draws at the low end: every child turns 15 + 5 degrees and loses 0.05 of scale.
    ExpectNear(Position(Segment(0)), Vector3(0, 0, 0), 0);
    ExpectNear(Scale(Segment(0)), Vector3(1, 1, 1), 0);
    ExpectNear(Position(Segment(1)), Vector3(0, 1, 0), 1);
    // Euler angles read back in 0 to 360, so a turn of -20 shows as 340 and the next one, -40, as
    // 320.
    EXPECT_NEAR(Angles(Segment(1)).z, 340.0f, 1e-3f);
    ExpectNear(Scale(Segment(1)), Vector3(0.95f, 0.95f, 0.95f), 1);
    // Segment 2 stands on the tip of segment 1: from (0, 1, 0) it moves 0.95, the parent's scale,
    // along an up axis leaning 20 degrees towards +x.
    const float rad20 = 20.0f * 0.017453292f;
    ExpectNear(Position(Segment(2)), Vector3(0.95f * std::sin(rad20), 1.0f + 0.95f * std::cos(rad20), 0), 2);
    EXPECT_NEAR(Angles(Segment(2)).z, 320.0f, 1e-3f);
    // Segment 3 is the left child's right child (-20 + 15 - 5), segment 4 the root's right child.
    EXPECT_NEAR(Angles(Segment(3)).z, 350.0f, 1e-3f);
    ExpectNear(Position(Segment(4)), Vector3(0, 1, 0), 4);
    // The right turn at the low end is 15 - 5 = 10 degrees, against 15 + 5 = 20 for the left.
    EXPECT_NEAR(Angles(Segment(4)).z, 10.0f, 1e-3f);
    // Segment 6 is two generations down, so it has lost 0.05 twice: 1 - 0.05 - 0.05 = 0.9.
    ExpectNear(Scale(Segment(6)), Vector3(0.9f, 0.9f, 0.9f), 6);
    // Two draws per child: jitter then loss; the root's right child draws after the left subtree's four.
    ASSERT_EQ(s_Draws.size(), 12u);
    // Six children draw twice each, which makes the 12 entries; even entries hold the angle
    // jitter's range and odd ones the scale loss's.
    for (size_t i = 0; i < s_Draws.size(); i += 2)
    {
        EXPECT_EQ(s_Draws[i], std::make_pair(-5.0f, 5.0f)) << i;
        EXPECT_EQ(s_Draws[i + 1], std::make_pair(0.0f, 0.1f)) << i;
    }
}

TEST_F(BranchingTreeTest, StopRules)
{
    // Worked counts: with minimum 0.9 and loss 0.2 the children have scale 0.8, are made and stop,
    // giving 1 + 2 = 3. With loss 1.5 they have scale -0.5 and stop too. Depth 3 without loss is
    // limited by depth alone: 1 + 2 + 4 + 8 = 15.
    struct Case
    {
        int32_t maxDepth;
        float minScale;
        float scaleLoss;
        int32_t segments;
    };
    // The root only for a minimum above 1 or depth 0; a child under the minimum (or under zero) is still
    // made and ends its branch.
    const Case cases[] = {{15, 1.5f, 0.05f, 1}, {0, 0.0f, 0.05f, 1}, {15, 0.9f, 0.2f, 3}, {15, 0.05f, 1.5f, 3}, {3, 0.0f, 0.0f, 15}};
    for (const Case& c : cases)
    {
        BranchingTree* tree = Tree(c.maxDepth, c.minScale);
        tree->settings->scaleLoss = c.scaleLoss;
        tree->settings->scaleLossJitter = 0.0f;
        Frame();
        EXPECT_EQ(tree->segments->get_Count(), c.segments) << c.maxDepth << " " << c.minScale << " " << c.scaleLoss;
        if (c.scaleLoss > 1.0f)
        {
            EXPECT_LT(Scale(Segment(1)).x, 0.0f) << "a mirrored segment";
        }
        for (Api::GameObject* segment : *tree->segments)
            Api::Object::DestroyImmediate(segment, false);
        // The list is emptied once its segments are gone, so that TearDown does not destroy those
        // of the last case a second time.
        tree->segments->Clear();
    }
}

TEST_F(BranchingTreeTest, RegrowDestroysEverySegmentAndGrowsAgain)
{
    BranchingTree* tree = Tree(2, 0.0f);
    Frame();
    // The pointers are copied out before the flag is set, because regrowing reuses the list and
    // the old segments could not be found through it afterwards.
    std::vector<Api::GameObject*> first(tree->segments->begin(), tree->segments->end());
    tree->regrow = true;
    Frame();
    Frame();
    EXPECT_FALSE(tree->regrow);
    for (Api::GameObject* segment : first)
        EXPECT_FALSE(Api::Object::IsAlive(segment));
    ASSERT_EQ(tree->segments->get_Count(), 7) << "the list starts again from empty";
    EXPECT_TRUE(Api::Object::IsAlive(Segment(0)));
}
