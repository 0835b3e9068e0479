/*
 * Tests the sort routine of the render loops and the orders it is used with. Pattern makes plain
 * integer inputs for the algorithm itself, while Table holds the nodes and entries that the
 * comparators look up through a RenderSortContext. The order tests compare two records directly,
 * in both directions where it matters; the job tests sort large random arrays on the job system
 * and check the outcome with the same comparators. The context carries raw pointers into a table,
 * so it is taken after the last entry has been added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Cameras/RenderLoopSort.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"

namespace
{
// Everything but the entry index is zero, so a comparator can tell two such records apart only
// through the entries they name.
MotionVectorRecord MotionRecord(int32_t entryIndex)
{
    MotionVectorRecord record{};
    record.entryIndex = entryIndex;
    return record;
}

// Makes n values of the named shape; a name that matches none of the others gives the organ pipe.
// For n = 6 that is 0, 1, 2, 3, 2, 1, and reversed is 6 down to 1.
std::vector<int> Pattern(const char* kind, int n)
{
    std::vector<int> values(static_cast<size_t>(n));
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < n; ++i)
    {
        if (std::strcmp(kind, "random") == 0)
            values[i] = static_cast<int>(random() % 1000);
        else if (std::strcmp(kind, "sorted") == 0)
            values[i] = i;
        else if (std::strcmp(kind, "reversed") == 0)
            values[i] = n - i;
        else if (std::strcmp(kind, "equal") == 0)
            values[i] = 5;
        else // organ pipe
            values[i] = std::min(i, n - i);
    }
    return values;
}

// A node table and entry list the comparators read; entries name nodes by index.
struct Table
{
    std::vector<RendererSnapshot> nodes;
    std::vector<RenderObjectEntry> entries;

    // All nodes start with the same keys, so a test changes just the key it is about. The returned
    // reference holds until the next node is added, as the vector may then move.
    RendererSnapshot& AddNode()
    {
        RendererSnapshot node{};
        node.sortingLayer = 0x8000;
        node.sortingOrder = 0x8000;
        node.lightmapIndex = 0xFFFF;
        node.dynamicLightmapIndex = 0xFFFF;
        nodes.push_back(node);
        return nodes.back();
    }
    // Adds an entry together with a node of its own, so entry i names node i. Sort distances are
    // negative and grow smaller with distance: -10 is nearer than -30. The returned reference is
    // good until the next AddEntry.
    RenderObjectEntry& AddEntry(int materialID = 1, int16_t queue = 2000, float distance = -10.0f)
    {
        RenderObjectEntry entry{};
        // Read before AddNode, when the size is still the index the new node will get.
        entry.nodeIndex = static_cast<uint32_t>(nodes.size());
        AddNode();
        entry.materialID = materialID;
        entry.queue = queue;
        entry.sortDistance = distance;
        entries.push_back(entry);
        return entries.back();
    }
    RendererSnapshot& NodeOf(const RenderObjectEntry& entry) { return nodes[entry.nodeIndex]; }
    // Points into both vectors, so adding an entry afterwards can leave the context with stale
    // pointers.
    RenderSortContext Context(bool frontToBack = false) const { return {nodes.data(), entries.data(), frontToBack}; }
};
} // namespace

TEST(IntroSort, SortsEveryShapeAndSizeLikeTheStandardSort)
{
    for (const char* kind : {"random", "sorted", "reversed", "equal", "pipe"})
    {
        // The sizes lie around the limit of 32 where partitioning starts, with the empty and
        // single-record ranges at one end and a large one at the other.
        for (int n : {0, 1, 2, 31, 32, 33, 65, 66, 100, 1000, 20000})
        {
            std::vector<int> values = Pattern(kind, n);
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            // The third argument is the budget for partitioning, not the length; n is ample here,
            // and a later test passes 0.
            IntroSort(values.data(), values.data() + n, n, std::less<int>());
            EXPECT_EQ(values, expected) << kind << " " << n;
        }
    }
}

TEST(IntroSort, InsertionSortBelow32AndHeapSortWhenTheBudgetRunsOut)
{
    int comparisons = 0;
    auto counting = [&](int a, int b) {
        ++comparisons;
        return a < b;
    };
    std::vector<int> sorted31 = Pattern("sorted", 31);
    IntroSort(sorted31.data(), sorted31.data() + 31, 31, counting);
    // In sorted input each of the 30 records after the first is compared once with its predecessor
    // and stays put. Any pivot work would add to the count.
    EXPECT_EQ(comparisons, 30) << "31 sorted records: insertion sort alone, one comparison each";

    comparisons = 0;
    std::vector<int> sorted32 = Pattern("sorted", 32);
    IntroSort(sorted32.data(), sorted32.data() + 32, 32, counting);
    EXPECT_GT(comparisons, 31 + 3) << "32 records take a pivot choice and a partition first";
    EXPECT_TRUE(std::is_sorted(sorted32.begin(), sorted32.end()));

    std::vector<int> values = Pattern("random", 500);
    // With a budget of 0, 500 records may not be partitioned at all, so the fallback has to do the
    // whole sort.
    IntroSort(values.data(), values.data() + 500, 0, std::less<int>());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "no budget: heap sort";
}

TEST(IntroSort, NaNDistancesAndInconsistentComparatorsStayInRangeAndTerminate)
{
    // Entries with sentinels on both sides; NaN sort distances make the order inconsistent.
    Table table;
    // Every third distance is NaN, which compares false with everything, so the keys cannot form a
    // consistent order. A partition loop that relied on the pivot to stop it could then run past
    // the range.
    for (int i = 0; i < 3002; ++i)
        table.AddEntry(i % 7, 2000, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : -static_cast<float>(i % 97));
    // The first and last entries lie outside the sorted range. Their ids cannot occur among the
    // others, which use 0 to 6, so an overrun would show.
    table.entries.front().materialID = -12345;
    table.entries.back().materialID = -54321;
    std::vector<int> before;
    for (const RenderObjectEntry& e : table.entries)
        before.push_back(e.materialID);
    // Front to back is on so that the distances, and with them the NaNs, take part in the
    // comparison.
    const RenderSortContext context = table.Context(true);
    IntroSort(table.entries.data() + 1, table.entries.data() + 3001, 3000, DeferredEntryLess{context});
    EXPECT_EQ(table.entries.front().materialID, -12345);
    EXPECT_EQ(table.entries.back().materialID, -54321);
    std::vector<int> after;
    for (const RenderObjectEntry& e : table.entries)
        after.push_back(e.materialID);
    // With such keys no particular order can be expected. Both id lists are sorted, so the
    // comparison shows just that no record was lost or doubled.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "every record kept";

    // A comparator that answers at random: still a permutation of the input.
    std::mt19937 random(3);
    std::vector<int> values = Pattern("random", 5000);
    std::vector<int> expected = values;
    // The answer does not depend on the arguments and can differ for the same pair, so the sort
    // must bound its scans by the range itself.
    IntroSort(values.data(), values.data() + 5000, 5000, [&](int, int) { return (random() & 1) != 0; });
    std::sort(values.begin(), values.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values, expected);

    // 100 records that all compare equal.
    std::vector<int> equal(100, 4);
    IntroSort(equal.data(), equal.data() + 100, 100, [](int, int) { return false; });
    EXPECT_EQ(equal, std::vector<int>(100, 4));
}

TEST(RenderLoopOrders, DeferredOrderKeysDecideInTheirOrder)
{
    struct Case
    {
        const char* what;
        // Changes the two otherwise equal entries so that the named key puts a first. Several
        // cases also set a weaker key the other way, to show which one wins.
        void (*setUp)(Table& t, RenderObjectEntry& a, RenderObjectEntry& b);
        bool frontToBack;
    };
    // In every case a must come before b.
    const Case cases[] = {
        {"sorting layer first, before the queue",
         [](Table& t, RenderObjectEntry& a, RenderObjectEntry& b) {
             t.NodeOf(b).sortingLayer = 0x8001;
             // By queue alone b would come first, 2000 before 3000; the lower sorting layer
             // overrides that.
             a.queue = 3000;
         },
         false},
        {"queue", [](Table&, RenderObjectEntry& a, RenderObjectEntry& b) { a.queue = 1000, b.queue = 2000; }, false},
        {"a statically batched renderer first",
         [](Table& t, RenderObjectEntry& a, RenderObjectEntry& b) {
             // The batch has to outweigh the material ids, where 50 against 1 would favour b.
             t.NodeOf(a).staticBatchInfo = {0, 2};
             a.materialID = 50;
             b.materialID = 1;
         },
         false},
        {"both batched: mesh id",
         [](Table& t, RenderObjectEntry& a, RenderObjectEntry& b) {
             // The first submesh, 4 against 0, must not count between two batched nodes; the mesh
             // id decides.
             t.NodeOf(a).staticBatchInfo = {4, 1};
             t.NodeOf(b).staticBatchInfo = {0, 1};
             t.NodeOf(a).meshID = 1;
             t.NodeOf(b).meshID = 2;
         },
         false},
        {"front to back: the nearer first",
         [](Table&, RenderObjectEntry& a, RenderObjectEntry& b) {
             a.sortDistance = -1.0f;
             b.sortDistance = -1000.0f;
             // Material 9 against the default 1 would put b first if distance did not come
             // earlier.
             a.materialID = 9;
         },
         true},
        {"lightmap before material",
         [](Table& t, RenderObjectEntry& a, RenderObjectEntry& b) {
             // Index 0 sorts before the default 0xFFFF, against the material ids.
             t.NodeOf(a).lightmapIndex = 0;
             a.materialID = 9;
             b.materialID = 1;
         },
         false},
        {"material id (signed)", [](Table&, RenderObjectEntry& a, RenderObjectEntry& b) { a.materialID = -5, b.materialID = 3; }, false},
        {"geometry key descending", [](Table&, RenderObjectEntry& a, RenderObjectEntry& b) { a.geometryKey = 7, b.geometryKey = 2; }, false},
        {"sort distance descending",
         [](Table&, RenderObjectEntry& a, RenderObjectEntry& b) { a.sortDistance = -1.0f, b.sortDistance = -2.0f; },
         false},
    };
    for (const Case& c : cases)
    {
        Table table;
        table.AddEntry();
        table.AddEntry();
        // The references are taken once both entries exist, because adding the second may move the
        // first.
        c.setUp(table, table.entries[0], table.entries[1]);
        const DeferredEntryLess less{table.Context(c.frontToBack)};
        EXPECT_TRUE(less(table.entries[0], table.entries[1])) << c.what;
        // Asked the other way round as well: a comparator that says true both ways is no valid
        // order for a sort.
        EXPECT_FALSE(less(table.entries[1], table.entries[0])) << c.what;
    }

    // Without the flag the coarse distance does not count: the material decides.
    Table table;
    // The same conflict with the flag off: entry 0 is nearer but has material 9, so entry 1 with
    // material 1 now comes first.
    table.AddEntry(9, 2000, -1.0f);
    table.AddEntry(1, 2000, -1000.0f);
    EXPECT_TRUE(DeferredEntryLess{table.Context(false)}(table.entries[1], table.entries[0]));
    // The legacy order breaks the last tie by canvas order, descending.
    table.entries[1] = table.entries[0];
    // The copied entry gets its own node index back, and its node is a copy too, so canvas order
    // is the one key left to differ.
    table.entries[1].nodeIndex = 1;
    table.nodes[1] = table.nodes[0];
    table.nodes[1].canvasOrder = 3;
    EXPECT_TRUE(LegacyDeferredEntryLess{table.Context()}(table.entries[1], table.entries[0]));
}

TEST(RenderLoopOrders, ForwardMotionAndPassItemOrders)
{
    Table table;
    table.AddEntry(1, 3000, -30.0f); // farther
    table.AddEntry(1, 3000, -5.0f);
    // Each record is an entry index and a pass: far names entry 0, near names entry 1.
    const ForwardPassRecord far{0, 0}, near{1, 0};
    EXPECT_TRUE(ForwardTransparentLess{table.Context()}(far, near)) << "transparent: the farther (smaller distance) first";
    EXPECT_TRUE(ForwardOpaqueLess{table.Context()}(near, far)) << "opaque: the larger distance first as the last key";

    // The flag outweighs both the pass number, 2 against 0, and the distance, where entry 0 is the
    // farther one.
    const ForwardPassRecord firstPass{0, kForwardPassFirst | 2}, laterPass{1, 0};
    EXPECT_TRUE(ForwardOpaqueLess{table.Context()}(firstPass, laterPass)) << "an object's first pass first";
    const ForwardPassRecord pass0{0, 0}, pass1{0, 1};
    EXPECT_TRUE(ForwardOpaqueLess{table.Context()}(pass0, pass1));
    // A record is not less than itself, as a strict order requires.
    EXPECT_FALSE(ForwardOpaqueLess{table.Context()}(pass0, pass0));

    // Motion vectors: coarse distance before geometry, then the entry index settles ties.
    table.entries[0].geometryKey = 1;
    table.entries[1].geometryKey = 100;
    EXPECT_TRUE(MotionVectorLess{table.Context()}(MotionRecord(1), MotionRecord(0))) << "nearer coarse distance first";
    // Each step makes the key just tested equal, so that the next one has to decide.
    table.entries[1].sortDistance = table.entries[0].sortDistance;
    EXPECT_TRUE(MotionVectorLess{table.Context()}(MotionRecord(1), MotionRecord(0))) << "then the larger geometry key";
    table.entries[1].geometryKey = 1;
    EXPECT_TRUE(MotionVectorLess{table.Context()}(MotionRecord(0), MotionRecord(1))) << "then the entry index";

    ReplacementPassItem ra{}, rb{};
    ra.sortingKey = 1;
    rb.sortingKey = 2;
    // The lower sorting key must win although the key field, 99 against 0, would favour the other
    // item.
    ra.key = 99;
    EXPECT_TRUE(ReplacementPassItemLess{}(ra, rb));
    rb.sortingKey = 1;
    rb.key = 99;
    ra.canvasOrder = 4;
    EXPECT_TRUE(ReplacementPassItemLess{}(ra, rb)) << "canvas order descending last";
    DepthPassItem da{}, db{};
    da.key = 1;
    // Compared as signed, this value would be negative and come first; cut to its low 32 bits it
    // would be 0 and come first too.
    db.key = 0xFFFFFFFF00000000ull;
    EXPECT_TRUE(DepthPassItemLess{}(da, db)) << "unsigned 64-bit key";
}

TEST(RenderLoopOrders, SortJobsOrderTheirRangeByTheirComparator)
{
    // The job system is made once if needed and stays up for the tests that follow.
    if (!JobSystemExists())
        CreateJobSystem(3);
    Table table;
    std::mt19937 random(11);
    for (int i = 0; i < 10000; ++i)
    {
        // The small value ranges force many ties, so the later keys of the order are used as well.
        RenderObjectEntry& entry = table.AddEntry(static_cast<int>(random() % 40), static_cast<int16_t>(random() % 3000),
                                                  -static_cast<float>(random() % 500));
        table.NodeOf(entry).lightmapIndex = static_cast<uint16_t>(random() % 4);
        if (random() % 5 == 0)
            table.NodeOf(entry).staticBatchInfo = {0, 1};
    }
    std::vector<DepthPassItem> items(5000);
    for (DepthPassItem& item : items)
        item.key = (static_cast<uint64_t>(random()) << 32) | random();

    // Taken after the last entry is in place; neither vector grows from here on.
    const RenderSortContext context = table.Context(true);
    // Both sorts are scheduled before either is waited for, so they may overlap. The arrays and
    // the nodes must stay untouched until both waits return.
    JobTicket entries = ScheduleSortJob(table.entries.data(), table.entries.data() + table.entries.size(), context, JobTicket());
    JobTicket depth = ScheduleSortJob(items.data(), items.data() + items.size(), JobTicket());
    WaitForJobs(entries);
    WaitForJobs(depth);
    EXPECT_TRUE(std::is_sorted(table.entries.begin(), table.entries.end(), DeferredEntryLess{context}));
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), DepthPassItemLess{}));
}

TEST(RenderLoopOrders, TheMotionSortJobMovesEachRecordWhole)
{
    if (!JobSystemExists())
        CreateJobSystem(3);
    Table table;
    std::mt19937 random(5);
    std::vector<MotionVectorRecord> records;
    for (int i = 0; i < 3000; ++i)
    {
        RenderObjectEntry& entry = table.AddEntry(static_cast<int>(random() % 40), static_cast<int16_t>(random() % 3000),
                                                  -static_cast<float>(random() % 500));
        entry.geometryKey = random() % 7;
        // The draw's pass and matrices name their entry, so a record torn apart shows.
        MotionVectorRecord record = MotionRecord(i);
        // Entry 5, for instance, gets pass 15 and the value 5 in both matrices. The numbers stay
        // below 3000, so the floats hold them exactly and can be compared for equality.
        record.passIndex = i * 3;
        record.previousM = Matrix4x4f::identity;
        record.previousM.m_Data[12] = static_cast<float>(i);
        record.previousVP.m_Data[0] = static_cast<float>(i);
        records.push_back(record);
    }
    const RenderSortContext context = table.Context();
    JobTicket sorted = ScheduleSortJob(records.data(), records.data() + records.size(), context, JobTicket());
    WaitForJobs(sorted);
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), MotionVectorLess{context}));
    // There are as many flags as records, so if every flag is set, no index can have come up
    // twice.
    std::vector<bool> seen(records.size(), false);
    for (const MotionVectorRecord& record : records)
    {
        // Checks the start of the record and both matrices against its entry index, which catches
        // a move that copied just part of it.
        ASSERT_EQ(record.passIndex, record.entryIndex * 3);
        ASSERT_EQ(record.previousM.m_Data[12], static_cast<float>(record.entryIndex));
        ASSERT_EQ(record.previousVP.m_Data[0], static_cast<float>(record.entryIndex));
        seen[static_cast<size_t>(record.entryIndex)] = true;
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; })) << "every record once";
}

TEST(RenderLoopOrders, ReflectionProbesByImportanceThenLargerFirst)
{
    // Just the addresses of these are used, to tell the probes apart.
    int probeA = 0, probeB = 0, probeC = 0;
    ReflectionProbeSortItem probes[] = {
        {&probeA, 2, Vector3f(1, 1, 1)},
        {nullptr, 7, Vector3f(50, 50, 50)}, // missing: importance 1, size 0
        {&probeB, 1, Vector3f(-4, 2, 2)},   // |size| counts
        {&probeC, 1, Vector3f(1, 1, 1)},
    };
    // Lower importance comes first, then the larger size. B leads C because its -4 counts as 4;
    // the missing probe ties with them on importance but has size 0, whatever its item says; A
    // with importance 2 is last.
    SortReflectionProbes(std::begin(probes), std::end(probes));
    EXPECT_EQ(probes[0].probe, &probeB);
    EXPECT_EQ(probes[1].probe, &probeC);
    EXPECT_EQ(probes[2].probe, nullptr);
    EXPECT_EQ(probes[3].probe, &probeA);
}
