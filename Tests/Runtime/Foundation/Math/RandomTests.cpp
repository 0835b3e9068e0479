/*
 * Pins RandomState to exact integer sequences, so a change in the seeding or the step shows up at
 * once. It then checks the range of the float draws, that the four-lane generator matches four
 * scalar ones, and that the global state is a single shared object.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Foundation/Math/Random.h"

TEST(RandomState, SeedingAndDrawsFollowTheGenerator)
{
    RandomState state;
    RandomState::Seed(state, 0u);
    EXPECT_EQ(state.x, 0u);
    EXPECT_EQ(state.y, 1u);
    EXPECT_EQ(state.z, 1812433254u);
    EXPECT_EQ(state.w, 1900727103u);
    // With x = 0 the draw is w ^ (w >> 19): 1900727103 >> 19 is 3625, and the XOR gives
    // 1900725526.
    EXPECT_EQ(state.Get(), 1900725526u);
    EXPECT_EQ(state.Get(), 1900725046u);
    EXPECT_EQ(state.Get(), 559298752u);

    RandomState::Seed(state, 1u);
    // Each state word is derived from the one before. Seed 0 has 1 as its second word, so seed 1
    // gives the same chain moved up by one.
    EXPECT_EQ(state.x, 1u);
    EXPECT_EQ(state.y, 1812433254u);
    EXPECT_EQ(state.z, 1900727103u);
    EXPECT_EQ(state.w, 3690981084u);
    EXPECT_EQ(state.Get(), 3690984874u);
}

TEST(RandomState, FloatDrawCoversBothEnds)
{
    // x = 0 makes the draw w ^ (w >> 19): these states give mantissa bits 0 and 0x7FFFFF.
    RandomState low{0, 0, 0, 0};
    EXPECT_EQ(low.GetFloat(), 0.0f);
    // 0x7FFFF0 >> 19 is 15, which fills the low four bits and gives 0x7FFFFF. The upper end, 1.0,
    // is therefore reachable.
    RandomState high{0, 0, 0, 0x7FFFF0u};
    EXPECT_EQ(high.GetFloat(), 1.0f);

    RandomState state;
    RandomState::Seed(state, 42u);
    for (int i = 0; i < 1000; ++i)
    {
        const float value = state.GetFloatRange(-2.0f, 3.0f);
        EXPECT_GE(value, -2.0f);
        EXPECT_LE(value, 3.0f);
    }
}

TEST(RandomState4, LanesAreIndependentGeneratorsSeededApart)
{
    RandomState4 four;
    RandomState4::Seed(four, 100u);
    RandomState lanes[4];
    for (unsigned lane = 0; lane < 4; ++lane)
    {
        // Lane seeds are 367 apart: 100, 467, 834 and 1201.
        RandomState::Seed(lanes[lane], 100u + 367u * lane);
        EXPECT_EQ(four.x[lane], lanes[lane].x);
        EXPECT_EQ(four.w[lane], lanes[lane].w);
    }
    for (int step = 0; step < 5; ++step)
    {
        uint32_t draws[4];
        four.Get(draws);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(draws[lane], lanes[lane].Get());
    }
    float floats[4];
    // The scalar lanes have made the same five draws, so both sides continue from equal states.
    four.GetFloat(floats);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(floats[lane], lanes[lane].GetFloat());
}

TEST(RandomState, GlobalStateIsSeededAndShared)
{
    RandomState& global = GetGlobalRandomState();
    EXPECT_EQ(&global, &GetGlobalRandomState());
    EXPECT_FALSE(global.x == 0 && global.y == 0 && global.z == 0 && global.w == 0);
    // A copy, while global is a reference: the draw changes the shared state and not this
    // snapshot.
    const RandomState before = global;
    global.Get();
    EXPECT_NE(before.w, GetGlobalRandomState().w);
}
