/*
 * Checks two name tables against a CRC-32 computed here from the text of each name. The curve test
 * takes every index to its name, hashes it and expects the lookup to lead back to that index. The
 * graph test samples a few entries and compares their stored ids with the same hash.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "Runtime/Animation/gaitmor/GraphNameTable.h"
#include "Runtime/Animation/gaitmor/HumanCurveNames.h"
#include "Runtime/Foundation/Hash/Crc32.h"

namespace
{
uint32_t Crc(const char* text)
{
    // strlen leaves out the closing zero, so only the characters are hashed.
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
}
} // namespace

// The module start of the test environment built the table.
TEST(HumanCurveNames, EveryNameIsSetDistinctAndFoundByItsHash)
{
    std::set<uint32_t> hashes;
    for (int i = 0; i < gaitmor::human::kHumanCurveCount; ++i)
    {
        const char* name = gaitmor::human::HumanCurveName(i);
        // Must stop the test on null, since strlen below would read through it.
        ASSERT_NE(name, nullptr);
        EXPECT_GT(std::strlen(name), 0u) << i;
        EXPECT_LT(std::strlen(name), gaitmor::human::kHumanCurveNameSize);
        hashes.insert(Crc(name));
        EXPECT_EQ(gaitmor::human::FindHumanChannelIndex(Crc(name)), i) << name;
    }
    // The set drops duplicates, so its size reaches the count only if no two names share a hash.
    EXPECT_EQ(hashes.size(), size_t(gaitmor::human::kHumanCurveCount)) << "a table-order scan and the halving agree only without collisions";
    EXPECT_EQ(gaitmor::human::HumanCurveName(155), nullptr);
    EXPECT_EQ(gaitmor::human::HumanCurveName(-1), nullptr);
}

TEST(GraphNameTable, IdsAreTheHashesOfTheNames)
{
    const gaitmor::GraphNameEntry* table = gaitmor::GetGraphNameTable();
    EXPECT_EQ(table, gaitmor::GetGraphNameTable()) << "built once";
    EXPECT_STREQ(table[0].name, "T");
    EXPECT_EQ(gaitmor::GetGraphNameId(0), Crc("T"));
    EXPECT_STREQ(table[gaitmor::kGravityWeightGraphName].name, "GravityWeight");
    EXPECT_EQ(gaitmor::GetGraphNameId(43), Crc("GravityWeight"));
    EXPECT_STREQ(table[102].name, "DynamicCurve");
    EXPECT_EQ(gaitmor::GetGraphNameId(102), Crc("DynamicCurve"));
}
