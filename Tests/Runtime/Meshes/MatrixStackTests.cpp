/*
 * Checks the save and restore order of MatrixStack, its behaviour at both depth limits, the
 * three-stack GLMatrixStacks and a float comparison counted in units in the last place. Push
 * stores its argument as the matrix that the matching Pop brings back, so Top is checked after a
 * Pop and not straight after a Push. A new stack has depth 1 and an identity top.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Meshes/MatrixStack.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// Each matrix is recognised later by its x translation alone.
Matrix4x4f Translation(float x)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.SetPosition(Vector3f(x, 0, 0));
    return m;
}
} // namespace

TEST(MatrixStack, PopRestoresWhatThePushSaved)
{
    MatrixStack stack;
    EXPECT_EQ(stack.Top().GetPosition(), Vector3f(0, 0, 0));
    stack.Push(Translation(1));
    stack.Push(Translation(2));
    stack.Pop();
    EXPECT_EQ(stack.Top().GetPosition().x, 2.0f);
    stack.Pop();
    EXPECT_EQ(stack.Top().GetPosition().x, 1.0f);
}

TEST(MatrixStack, LimitsLogAndChangeNothing)
{
    LogCapture log;
    MatrixStack stack;
    stack.Pop();
    EXPECT_EQ(log.CountContaining("Matrix stack empty"), 1u);
    EXPECT_EQ(stack.GetDepth(), 1);
    EXPECT_TRUE(CompareApproximately(stack.Top(), Matrix4x4f::identity, 0.0f));
    // Fifteen pushes take the depth from 1 to the limit of 16 without logging; the single message
    // counted is still the one from Pop.
    for (int i = 0; i < 15; ++i)
        stack.Push(Translation(float(i)));
    EXPECT_EQ(log.Count(), 1u);
    stack.Push(Translation(99));
    EXPECT_EQ(log.CountContaining("Matrix stack full depth reached"), 1u);
    EXPECT_EQ(stack.GetDepth(), 16);
    stack.Pop();
    EXPECT_EQ(stack.Top().GetPosition().x, 14.0f) << "the sixteenth push was lost";
    stack.Reset();
    EXPECT_EQ(stack.GetDepth(), 1);
}

TEST(MatrixStack, GLStacksSaveAndRestoreAllThree)
{
    GLMatrixStacks stacks;
    stacks.Push(Translation(1), Translation(2), Translation(3));
    // The arguments are world, view and projection in that order, so one Pop must bring back 4, 5
    // and 6.
    stacks.Push(Translation(4), Translation(5), Translation(6));
    stacks.Pop();
    EXPECT_EQ(stacks.WorldTop().GetPosition().x, 4.0f);
    EXPECT_EQ(stacks.ViewTop().GetPosition().x, 5.0f);
    EXPECT_EQ(stacks.ProjectionTop().GetPosition().x, 6.0f);
    stacks.Reset();
    EXPECT_TRUE(CompareApproximately(stacks.ProjectionTop(), Matrix4x4f::identity, 0.0f));
}

TEST(Vector2fNearlyEqualULPs, CountsUnitsInTheLastPlace)
{
    const float next = std::nextafter(1.0f, 2.0f);
    EXPECT_TRUE(Vector2fNearlyEqualULPs(Vector2f(1, 0), Vector2f(next, 0), 1));
    EXPECT_FALSE(Vector2fNearlyEqualULPs(Vector2f(1, 0), Vector2f(next, 0), 0));
    // The two zeros differ in their sign bit yet count as equal even at a tolerance of 0.
    EXPECT_TRUE(Vector2fNearlyEqualULPs(Vector2f(0.0f, 3), Vector2f(-0.0f, 3), 0));
    EXPECT_FALSE(Vector2fNearlyEqualULPs(Vector2f(1, 0), Vector2f(-1, 0), 1 << 30));
    EXPECT_FALSE(Vector2fNearlyEqualULPs(Vector2f(0, 1), Vector2f(0, next), 0)) << "y is tested too";
}
