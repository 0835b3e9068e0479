/*
 * Checks System::Random: equal seeds must replay the same draws, draws must stay within the range
 * and reach all of it, and the edge ranges 0 and -1 have fixed outcomes.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanRandom.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

TEST(Random, ASeedDecidesTheSequenceAndEveryValueOfTheRangeComes)
{
    auto* a = VortanNew<System::Random>(42);
    auto* b = VortanNew<System::Random>(42);
    auto* c = VortanNew<System::Random>(43);
    std::vector<int32_t> first, second, other;
    for (int i = 0; i < 64; ++i)
    {
        first.push_back(a->Next(512));
        second.push_back(b->Next(512));
        other.push_back(c->Next(512));
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other) << "neighbouring seeds give unrelated sequences";

    // Uniform over 0..m-1 for a range that is not a power of two as well.
    for (int32_t range : {256, 7})
    {
        // The bounds are asserted on each draw, so a set as large as the range means that no value
        // is missing. With 20000 draws a gap by chance is practically impossible, even for 256.
        std::set<int32_t> seen;
        for (int i = 0; i < 20000; ++i)
        {
            const int32_t value = a->Next(range);
            ASSERT_GE(value, 0);
            ASSERT_LT(value, range);
            seen.insert(value);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(range));
    }
    EXPECT_EQ(a->Next(0), 0);
    EXPECT_EQ(RuntimeTests::RaisedBy([&] { a->Next(-1); }), System::ArgumentOutOfRangeException::StaticClass());
    // The clock-seeded form draws too.
    EXPECT_LT(VortanNew<System::Random>()->Next(10), 10);
}
