/*
 * Checks how ExpandPreloadList rewrites a list of instance ids in place. With neither a source nor
 * dependency names it only puts the list in order; otherwise it grows the list to what the preload
 * tables reach. TableStore supplies such tables from a map and is either passed in directly or
 * found by name through FindNamed, which reads g_Named. A test that installs the lookup sets
 * g_Named first, and TearDown clears both, because the store is a local of the test body.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/Persistence/PreloadList.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFileTestSupport.h"

namespace
{
// A store whose preload table maps an id to the ids it needs.
class TableStore : public PreloadEntrySource
{
public:
    // An id without an entry returns false and leaves entries untouched; a known id appends behind
    // what the array already holds.
    bool AppendPreloadEntries(int32_t instanceID, dynamic_array<int32_t>& entries) const override
    {
        const auto found = ranges.find(instanceID);
        if (found == ranges.end())
            return false;
        for (int32_t id : found->second)
            entries.push_back(id);
        return true;
    }
    const std::vector<core::string>& GetPreloadDependencies() const override { return dependencies; }

    std::map<int32_t, std::vector<int32_t>> ranges;
    std::vector<core::string> dependencies;
};

// Odd ids: runtime ids are even and negative, stored ones even and positive, so these name nothing.
int32_t FakeID(int k)
{
    // Gives 1, 3, 5 and so on, rising with k, so a sorted result can be compared index by index.
    return 2 * k + 1;
}

TableStore* g_Named = nullptr;
const PreloadEntrySource* FindNamed(const core::string& name)
{
    return name == core::string("other") ? g_Named : nullptr;
}

std::vector<int32_t> Sorted(const dynamic_array<int32_t>& ids)
{
    std::vector<int32_t> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

class PreloadListTest : public PersistentManagerFixture
{
protected:
    void TearDown() override
    {
        // The lookup would outlast the test, so it is removed before the pointer it reads is
        // cleared.
        SetPreloadSourceLookup(nullptr);
        g_Named = nullptr;
        PersistentManagerFixture::TearDown();
    }
};
} // namespace

TEST_F(PreloadListTest, WithoutDependenciesTheListKeepsDuplicatesAndFollowsFileThenStorageOrder)
{
    const core::string a = WriteGameObjects("a.assets", {1, 2, 5});
    const core::string b = WriteGameObjects("b.assets", {3, 4});
    auto id = [&](const core::string& path, int64_t localID) { return Manager().InstanceIDForPathAndLocalID(path.c_str(), localID); };
    const int32_t a1 = id(a, 1), a5 = id(a, 5), b3 = id(b, 3), b4 = id(b, 4);

    dynamic_array<int32_t> ids(MemoryLabel::Test);
    // a1 goes in twice and the files are mixed, so the result shows both the ordering and the kept
    // duplicate.
    for (int32_t each : {b4, a5, a1, b3, a1})
        ids.push_back(each);
    ExpandPreloadList(nullptr, {}, ids);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{a1, a1, a5, b3, b4}));
}

TEST_F(PreloadListTest, DependenciesGrowTheListToEveryReachableIDOnceThroughALongChainWithoutRecursion)
{
    // Each id needs the next one: far deeper than any thread stack would take as recursion.
    constexpr int kChain = 200000;
    TableStore store;
    for (int k = 0; k < kChain; ++k)
        store.ranges[FakeID(k)] = {FakeID(k + 1)};
    store.ranges[FakeID(kChain)] = {FakeID(0), FakeID(7)}; // back into the chain
    store.dependencies = {"other"};

    dynamic_array<int32_t> ids(MemoryLabel::Test);
    ids.push_back(FakeID(0));
    // Also reachable from FakeID(0), so the start list overlaps its own expansion. The result must
    // still hold 200001 ids, k from 0 to kChain, each once.
    ids.push_back(FakeID(3));
    ExpandPreloadList(&store, {"unused"}, ids);
    ASSERT_EQ(ids.size(), static_cast<size_t>(kChain + 1));
    const std::vector<int32_t> sorted = Sorted(ids);
    for (int k = 0; k <= kChain; ++k)
        ASSERT_EQ(sorted[k], FakeID(k));
}

TEST_F(PreloadListTest, OwnersAreFoundThroughDependencyNamesAndLiveObjectsAreNotFollowed)
{
    GameObject* live = NewObject<GameObject>();
    Track(live);
    TableStore other;
    other.ranges[FakeID(1)] = {FakeID(2), live->GetInstanceID()};
    other.ranges[live->GetInstanceID()] = {FakeID(9)}; // never asked: the object is loaded already
    g_Named = &other;
    SetPreloadSourceLookup(FindNamed);

    dynamic_array<int32_t> ids(MemoryLabel::Test);
    ids.push_back(FakeID(1));
    // FindNamed returns null for "missing", which must not stop the search before "other" is
    // asked.
    ExpandPreloadList(nullptr, {"missing", "other"}, ids);
    EXPECT_EQ(Sorted(ids), Sorted([&] {
                  dynamic_array<int32_t> expected(MemoryLabel::Test);
                  // The live object's id is listed, but FakeID(9) behind it is not.
                  for (int32_t each : {FakeID(1), FakeID(2), live->GetInstanceID()})
                      expected.push_back(each);
                  return expected;
              }()));

    // Without a lookup only the given store is asked.
    SetPreloadSourceLookup(nullptr);
    dynamic_array<int32_t> alone(MemoryLabel::Test);
    alone.push_back(FakeID(1));
    ExpandPreloadList(nullptr, {"other"}, alone);
    EXPECT_EQ(alone.size(), 1u);
}
