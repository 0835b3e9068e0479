/*
 * Checks how resources are found by path and how the objects they depend on are walked and loaded.
 * AddResource fills a table from path to object, and AddDependencies records what one object
 * needs. PreloadDependencies and VisitDependencies follow those records and pass ids to a loader.
 * The loader used here only notes the ids, so the order of a walk can be compared as a list.
 * Further tests check that lookups and walks still work after the data was read from a stream or
 * its ids were remapped.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
// Answers stored classes from a table and records every load, in order.
class RecordingLoader : public ResourceDependencyLoader
{
public:
    std::map<int32_t, const TypeRecord*> types;
    // Repeats are kept, so an object passed to Load in both passes appears twice.
    std::vector<int32_t> loads;

    // An id missing from the table has no known class and gives null; tests that leave the table
    // empty depend on this.
    const TypeRecord* StoredTypeOf(int32_t id) override
    {
        const auto found = types.find(id);
        return found != types.end() ? found->second : nullptr;
    }
    void Load(int32_t id) override { loads.push_back(id); }
};

dynamic_array<PPtr<Object>> References(std::initializer_list<int32_t> ids)
{
    dynamic_array<PPtr<Object>> references(MemoryLabel::Test);
    for (int32_t id : ids)
        references.push_back(PPtr<Object>(id));
    return references;
}

class ResourceManagerTest : public testing::Test
{
protected:
    void SetUp() override { m_Resources = NewObject<ResourceManager>(); }
    void TearDown() override { DestroyAndFreeObject(m_Resources); }

    // Returns the ids stored under a path, in table order; an unknown path gives an empty range
    // and so an empty list.
    std::vector<int32_t> Lookup(const char* path) const
    {
        std::vector<int32_t> ids;
        const ResourceManager::Range range = m_Resources->GetEntriesForPath(path);
        for (auto it = range.first; it != range.second; ++it)
            ids.push_back(it->second.GetInstanceID());
        return ids;
    }

    ResourceManager* m_Resources = nullptr;
};
} // namespace

TEST_F(ResourceManagerTest, PathsMatchAfterLowerCasingTheQueryOnly)
{
    // The stored path is used as given. Only the query is lower-cased, so a path must be added in
    // lower case to be found.
    m_Resources->AddResource("levels/menu", PPtr<Object>(10));
    m_Resources->AddResource("levels/menu", PPtr<Object>(11)); // a second asset under one name
    m_Resources->AddResource("Sounds/Click", PPtr<Object>(12)); // upper case: never found
    // The first letter is a capital beyond ASCII. Lower-casing leaves its bytes alone, so the same
    // spelling still matches.
    m_Resources->AddResource("\xC3\x89t\xC3\xA9", PPtr<Object>(13)); // letters beyond ASCII are kept
    // Apart from case a query must match exactly: a trailing slash, a backslash or just the
    // leading folder finds nothing.
    const struct
    {
        const char* query;
        std::vector<int32_t> ids;
    } cases[] = {
        {"levels/menu", {10, 11}}, {"LEVELS/Menu", {10, 11}}, {"levels/menu/", {}}, {"levels\\menu", {}},
        {"Sounds/Click", {}},      {"sounds/click", {}},      {"levels", {}},       {"\xC3\x89t\xC3\xA9", {13}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lookup(c.query), c.ids) << c.query;
}

TEST_F(ResourceManagerTest, ScriptsLoadInTheFirstPassEverythingInTheSecond)
{
    RecordingLoader loader;
    // Object 4 is not a script but needs script 5, so the first pass has to walk through objects
    // that it does not load.
    loader.types = {{2, TypeOf<Texture2D>()}, {3, TypeOf<VortanScript>()}, {4, TypeOf<TextAsset>()},
                    {5, TypeOf<VortanScript>()}};
    m_Resources->AddDependencies(PPtr<Object>(1), References({2, 3, 4}));
    m_Resources->AddDependencies(PPtr<Object>(4), References({5}));
    // Pass one skips 2, loads 3, walks through 4 without loading it and loads 5. Pass two loads 2,
    // 3, 4 and then 5, so the scripts are loaded twice. The starting object is not loaded in
    // either pass.
    m_Resources->PreloadDependencies(1, loader);
    // Pass one: only the exact script class, depth first; pass two: everything, in list order.
    EXPECT_EQ(loader.loads, (std::vector<int32_t>{3, 5, 2, 3, 4, 5}));
}

TEST_F(ResourceManagerTest, CyclesAreVisitedOncePerPassAndMissingRecordsEndAtOnce)
{
    RecordingLoader loader;
    m_Resources->AddDependencies(PPtr<Object>(1), References({2}));
    m_Resources->AddDependencies(PPtr<Object>(2), References({1, 3}));
    m_Resources->PreloadDependencies(1, loader);
    // No classes are known, so the script pass loads nothing and all three ids come from the
    // second pass. The start is not loaded as such, but 2 names it and so 1 is loaded once; its
    // own reference back to 2 ends there.
    EXPECT_EQ(loader.loads, (std::vector<int32_t>{2, 1, 3}));
    loader.loads.clear();
    m_Resources->PreloadDependencies(99, loader);
    EXPECT_TRUE(loader.loads.empty());
}

TEST_F(ResourceManagerTest, ADeepChainIsWalkedWithoutRecursion)
{
    // A walk that called itself for each link would need about 300000 nested calls, enough to risk
    // running out of stack.
    constexpr int32_t kDepth = 300000;
    for (int32_t id = 1; id < kDepth; ++id)
        m_Resources->AddDependencies(PPtr<Object>(id), References({id + 1}));
    RecordingLoader loader;
    // With false no class filter applies: the loader knows no types, and still every id is loaded.
    m_Resources->VisitDependencies(1, false, loader);
    // The start, 1, is not loaded, which leaves 2 to 300000.
    ASSERT_EQ(loader.loads.size(), static_cast<size_t>(kDepth - 1));
    EXPECT_EQ(loader.loads.back(), kDepth);
}

TEST_F(ResourceManagerTest, RecordsAreSortedAfterEveryRead)
{
    // Stored in descending order: 30, 20, 10, each needing the next smaller one.
    std::vector<uint8_t> bytes;
    AppendBytes(bytes, int32_t{1}); // one container entry
    AppendBytes(bytes, int32_t{3});
    // Three characters and a zero byte make four, so the next number starts at a multiple of four.
    bytes.insert(bytes.end(), {'a', '/', 'b', 0});
    // A reference is stored as an int32 followed by an int64; the id used here is in the first.
    AppendBytes(bytes, int32_t{30});
    AppendBytes(bytes, int64_t{0});
    AppendBytes(bytes, int32_t{3}); // three records
    for (int32_t id : {30, 20, 10})
    {
        AppendBytes(bytes, id);
        AppendBytes(bytes, int64_t{0});
        // 30 and 20 have one reference each; 10 has none, so its record ends with this count.
        AppendBytes(bytes, int32_t{id > 10 ? 1 : 0});
        if (id > 10)
        {
            AppendBytes(bytes, int32_t{id - 10});
            AppendBytes(bytes, int64_t{0});
        }
    }
    ASSERT_TRUE(ReadStreamInto(*m_Resources, bytes));
    std::vector<int32_t> order;
    for (const ResourceManager_Dependency& record : m_Resources->GetDependentAssets())
        order.push_back(record.m_Object.GetInstanceID());
    EXPECT_EQ(order, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(Lookup("A/B"), std::vector<int32_t>{30});
    RecordingLoader loader;
    // The walk needs a lookup for 30 and then for 20, so it also shows that records can be found
    // after the sort.
    m_Resources->VisitDependencies(30, false, loader);
    EXPECT_EQ(loader.loads, (std::vector<int32_t>{20, 10}));
}

TEST_F(ResourceManagerTest, CountsBeyondTheDataAreRefused)
{
    std::vector<uint8_t> bytes;
    // The first count promises far more entries than there are bytes, and the second is negative.
    // Neither may lead to an allocation or loop of that size; both tables end up empty.
    AppendBytes(bytes, int32_t{0x7FFFFFFF});
    AppendBytes(bytes, int32_t{-5});
    m_Resources->AddResource("kept", PPtr<Object>(1));
    ReadStreamInto(*m_Resources, bytes);
    EXPECT_TRUE(m_Resources->GetContainer().empty()); // a stream read replaces the table
    EXPECT_TRUE(m_Resources->GetDependentAssets().empty());
}

TEST_F(ResourceManagerTest, EveryFieldRoundTripsThroughEveryBackend)
{
    m_Resources->AddResource("b/second", PPtr<Object>(2));
    // Added after \"b/second\" and used twice, so the round trip covers key order as well as two
    // objects under one path.
    m_Resources->AddResource("a/first", PPtr<Object>(1));
    m_Resources->AddResource("a/first", PPtr<Object>(3));
    m_Resources->AddDependencies(PPtr<Object>(1), References({4, 5}));
    // A record with no references and a negative id must survive as well.
    m_Resources->AddDependencies(PPtr<Object>(-8), References({}));
    ExpectRoundTripsThroughEveryBackend(*m_Resources);
    EXPECT_TRUE(m_Resources->IgnoresDependencyTracking());
}

TEST_F(ResourceManagerTest, RemapperVisitsEntriesThenRecords)
{
    // Answering with the negated id reverses the order of the records: 3 and 5 become -3 and -5,
    // so -5 now sorts first.
    struct Recorder : GenerateIDFunctor
    {
        std::vector<int32_t> ids;
        int32_t GenerateInstanceID(int32_t id, TransferMetaFlags) override
        {
            ids.push_back(id);
            return -id;
        }
    } recorder;
    m_Resources->AddResource("z", PPtr<Object>(1));
    m_Resources->AddResource("a", PPtr<Object>(2));
    m_Resources->AddDependencies(PPtr<Object>(3), References({4}));
    m_Resources->AddDependencies(PPtr<Object>(5), References({3}));
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&recorder);
    m_Resources->VirtualTransfer(remapper);
    // Entries come in path order, so \"a\" with 2 precedes \"z\" with 1. Then each record gives
    // its own object followed by its references: 3 and 4, then 5 and 3.
    EXPECT_EQ(recorder.ids, (std::vector<int32_t>{2, 1, 3, 4, 5, 3}));
    RecordingLoader loader;
    m_Resources->VisitDependencies(-5, false, loader); // the lookups follow the new ids
    // The walk goes from -5 to -3 to -4, which works only if both the records and their references
    // were changed.
    EXPECT_EQ(loader.loads, (std::vector<int32_t>{-3, -4}));
}

TEST_F(ResourceManagerTest, SlotAccessor)
{
    // The previous manager goes back before TearDown destroys this one, so the slot is not left
    // pointing at a freed object.
    ResourceManager* previous = GetResourceManager();
    SetManagerBySlot(kResourceManagerSlot, m_Resources);
    EXPECT_EQ(GetResourceManager(), m_Resources);
    SetManagerBySlot(kResourceManagerSlot, previous);
}

// A loaded object may itself ask for assets by path while a walk runs: the inner walk has its own
// visited set and the outer one goes on where it was.
TEST_F(ResourceManagerTest, AWalkStartedWhileLoadingLeavesTheOuterWalkWhole)
{
    struct NestingLoader : RecordingLoader
    {
        ResourceManager* resources = nullptr;
        void Load(int32_t id) override
        {
            // The id is recorded before the inner walk starts, so 2 comes ahead of everything
            // which that walk loads.
            RecordingLoader::Load(id);
            if (id == 2)
                resources->VisitDependencies(10, false, *this);
        }
    } loader;
    // Must be set before the walk, since Load uses it as soon as it reaches 2.
    loader.resources = m_Resources;
    m_Resources->AddDependencies(PPtr<Object>(1), References({2, 3}));
    m_Resources->AddDependencies(PPtr<Object>(3), References({4}));
    m_Resources->AddDependencies(PPtr<Object>(10), References({3, 11}));
    m_Resources->VisitDependencies(1, false, loader);
    // Loading 2 starts the inner walk from 10, which loads 3, 4 and 11. The outer walk then loads
    // 3 and 4 again. With a shared visited set it would find both already seen and the list would
    // stop at 11.
    EXPECT_EQ(loader.loads, (std::vector<int32_t>{2, 3, 4, 11, 3, 4}));
}
