/*
 * Checks the table from instance ids to objects at three levels: the hash functions alone, the raw
 * map with its bucket counts and marker keys, and the lookups that engine code calls. The tests
 * share one process-wide map, reached through GetInstanceIDToObjectMap, so objects made with
 * NewObject are destroyed again before a test ends. The test that depends on a fresh table runs in
 * a child process instead. Lookups are tried both without a persistence layer and with a fake one
 * that can load an object on demand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

TEST(InstanceIDMap, HashesMatchTheirReferenceValues)
{
    const struct
    {
        int32_t id;
        uint32_t hash;
    } ids[] = {{0, 0x6b4ed927u}, {1, 0xb48681b6u}, {-12, 0x8a5e3b9bu}, {123456789, 0xd9ab9e21u}};
    for (const auto& entry : ids)
        EXPECT_EQ(InstanceIDHash()(entry.id), entry.hash) << entry.id;

    // The registry's FNV-1a: a ClassID's bytes most significant first, a name's characters.
    EXPECT_EQ(ClassIDHash()(20), static_cast<size_t>(0x4d25627f9dcdf1f9ull));
    // 100000 is 0x186A0, so its bytes 01, 86 and A0 enter the hash in that order; the reverse
    // order would give another value.
    EXPECT_EQ(ClassIDHash()(100000), static_cast<size_t>(0x4636277f9a5e133cull));
    EXPECT_EQ(ClassNameHash()("GameObject"), static_cast<size_t>(0x8e41bf5392f26fe4ull));
}

// In a fresh process, so that the table is as the start-up made it.
TEST(InstanceIDMap, StartsWithRoomAndShrinksAfterErasuresKeepingLiveEntries)
{
    // The threadsafe style starts the test program anew for the child, where the fast style would
    // fork and inherit whatever earlier tests left in the map.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InstanceIDToObjectMap& map = *GetInstanceIDToObjectMap();
            int failures = 0;
            auto check = [&failures](bool ok, const char* what) {
                if (!ok)
                {
                    // A failed expectation in the child process is not seen by the parent, so each
                    // miss is printed and counted, and the exit code carries the verdict.
                    std::fprintf(stderr, "failed: %s\n", what);
                    ++failures;
                }
            };
            check(map.bucket_count() == kInstanceIDMapInitialBuckets, "initial bucket count");
            // Stand-in pointers: the map never dereferences its values.
            auto fake = [](int id) { return reinterpret_cast<Object*>(static_cast<uintptr_t>(id) * 16); };
            for (int id = 1; id <= 5000; ++id)
                map.insert(InstanceIDToObjectMap::value_type(id, fake(id)));
            for (int id = 1; id <= 4990; ++id)
                map.erase(id);
            map.insert(InstanceIDToObjectMap::value_type(9999, fake(9999)));
            check(map.bucket_count() < kInstanceIDMapInitialBuckets, "shrunk after erasures");
            for (int id = 4991; id <= 5000; ++id)
                check(FindRegisteredObject(id) == fake(id), "live entry found");
            check(FindRegisteredObject(100) == nullptr, "erased entry gone");

            map.insert(InstanceIDToObjectMap::value_type(9999, fake(1)));
            check(FindRegisteredObject(9999) == fake(9999), "insertion keeps the present object");
            map.erase(4995);
            size_t visited = 0;
            for (const auto& entry : map)
            {
                // Empty and erased buckets are marked by reserved keys inside the table itself, so
                // iteration has to step over them.
                check(entry.first != kInstanceIDMapEmptyKey && entry.first != kInstanceIDMapDeletedKey, "no marker keys");
                // Ids 4991 to 5000 and 9999 make 11 live entries; the refused second insertion of
                // 9999 adds none, and erasing 4995 leaves 10.
                ++visited;
            }
            check(visited == map.size() && visited == 10, "iteration visits the live entries");
            std::exit(failures == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(InstanceIDMap, LookupsAnswerRegisteredObjectsOnly)
{
    ExampleLamp* lamp = NewObject<ExampleLamp>();
    const int32_t id = lamp->GetInstanceID();
    EXPECT_EQ(InstanceIDToObject(id), lamp);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(id, true), lamp);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(id, false), lamp);
    EXPECT_TRUE(IsObjectAvailable(id));
    for (int32_t never : {0, kInstanceIDMapEmptyKey, kInstanceIDMapDeletedKey, -100000})
    {
        // The two marker keys are the delicate ids here: buckets may really hold them, so a lookup
        // that merely compared keys could take such a bucket for a match.
        EXPECT_EQ(InstanceIDToObject(never), nullptr) << never;
        EXPECT_EQ(InstanceIDToObjectThreadSafe(never, true), nullptr) << never;
        EXPECT_FALSE(IsObjectAvailable(never)) << never;
    }
    // Without a persistence layer, positive ids are simply not there.
    EXPECT_EQ(FindOrLoadPersistentObject(5), nullptr);
    EXPECT_FALSE(IsObjectAvailable(5));

    // One id per case: a registered one, which becomes 0, a positive one without an object, zero
    // itself, and a negative one without an object. Ids that name no registered object keep their
    // value.
    int32_t ids[] = {id, 5, 0, id - 1000};
    ClearRegisteredInstanceIDs(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 5);
    EXPECT_EQ(ids[3], id - 1000);
    // A negative count has to be accepted as nothing to do; the call just has to return.
    ClearRegisteredInstanceIDs(ids, -3);
    DestroyAndFreeObject(lamp);
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
}

TEST(InstanceIDMap, PersistenceLayerAnswersForFileObjects)
{
    FakePersistentManager persistence;
    persistence.places.push_back({31, {0, 7}});
    EXPECT_TRUE(IsObjectAvailable(31));
    EXPECT_FALSE(IsObjectAvailable(32));
    EXPECT_EQ(InstanceIDToObjectThreadSafe(31, true), nullptr); // the thread-safe form never loads
    EXPECT_TRUE(persistence.loaded.empty());

    Object* loaded = InstanceIDToObject(31);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 31);
    EXPECT_EQ(FindOrLoadPersistentObject(31), loaded);
    // The second request for 31 was answered from the map, so the layer was asked to load once.
    EXPECT_EQ(persistence.loaded.size(), 1u);
    EXPECT_EQ(FindOrLoadPersistentObject(-12), nullptr);
    EXPECT_EQ(FindOrLoadPersistentObject(0), nullptr);
    DestroyAndFreeObject(loaded);
}

// The fetched bucket is where the table keeps the entry, unless another key held it at insertion:
// a wrong bucket would only cost speed, so nothing else would show it.
TEST(InstanceIDMap, HomeBucketIsTheEntryOrOccupiedByAnotherKey)
{
    std::vector<ExampleLamp*> lamps;
    for (int i = 0; i < 64; ++i)
        lamps.push_back(NewObject<ExampleLamp>());
    InstanceIDToObjectMap& map = *GetInstanceIDToObjectMap();
    // Taken after the last NewObject, because an insertion can make the table grow and move its
    // buckets.
    const InstanceIDMapBuckets buckets = GetInstanceIDMapBuckets();
    // At least 33 of the 64 lamps must end up counted here.
    int atHome = 0;
    for (ExampleLamp* lamp : lamps)
    {
        const int32_t id = lamp->GetInstanceID();
        // Home gives an untyped address, which is compared below with the address of the entry
        // that find returns.
        const auto* home = static_cast<const InstanceIDToObjectMap::value_type*>(buckets.Home(id));
        const InstanceIDToObjectMap::iterator found = map.find(id);
        ASSERT_NE(found, map.end());
        if (&*found == home)
            ++atHome;
        else
            EXPECT_NE(home->first, kInstanceIDMapEmptyKey) << id;
    }
    // The table is far from full: collisions are the exception.
    EXPECT_GT(atHome, 32);
    for (ExampleLamp* lamp : lamps)
        DestroyAndFreeObject(lamp);
}
