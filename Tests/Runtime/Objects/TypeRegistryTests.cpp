/*
 * Checks the registry's own rules on small hand-made class sets: conflicting IDs and names,
 * refused registrations, numbering, callbacks, flags and placeholders. Each test gets a fresh
 * fixture, fills its registry through Register and then compares lookups with the record addresses
 * that Register returned. Steps that should report something run under a LogCapture, which has to
 * exist before the message is logged. The callback log is the one piece of state that outlives a
 * test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// A registry of its own with records in the fixture's storage; nothing here touches the engine's.
class TypeRegistryTest : public testing::Test
{
protected:
    // Registers a minimal class and returns the address of its record, which is what later lookups
    // are expected to hand back.
    TypeRecord* Register(const char* name, int classID, const TypeRecord* base, TypeCallback initialize = nullptr,
                         TypeCallback cleanup = nullptr)
    {
        TypeRecord& storage = m_Storage.emplace_back();
        TypeRegistrationDesc desc = {};
        // Filled by position, so the values must follow the order of TypeRecord's fields. The
        // runtime index stays undefined until InitializeAllTypes numbers the class.
        desc.type = TypeRecord{base, nullptr, name, "", classID, 8, kUndefinedRuntimeTypeIndex, 0, 0, 0, 0};
        desc.storage = &storage;
        desc.initialize = initialize;
        desc.cleanup = cleanup;
        m_Registry.RegisterType(desc);
        return &storage;
    }

    TypeRegistry m_Registry;
    // A deque because emplace_back leaves the addresses of earlier elements valid; a vector could
    // move records whose pointers are already in use.
    std::deque<TypeRecord> m_Storage;
};

// A global, because the callbacks are lambdas without captures or arguments and have no other way
// to reach a log.
std::vector<int> g_CallbackLog;
} // namespace

// The later class takes over the ID, but both remain reachable by name.
TEST_F(TypeRegistryTest, ConflictingClassIDIsReportedOnceAndTheLaterClassWins)
{
    LogCapture log;
    TypeRecord* first = Register("First", 40, nullptr);
    TypeRecord* second = Register("Second", 40, nullptr);
    EXPECT_EQ(log.CountContaining("ClassID 40 (Second) conflicts with that of another class (First). Please resolve the conflict.",
                                  kLogTypeError),
              1u);
    // Together with the check above this means that the conflict is the sole message.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(m_Registry.TypeRecordForClassID(40), second);
    EXPECT_EQ(m_Registry.TypeRecordForName("First", false), first);
    EXPECT_EQ(m_Registry.TypeRecordForName("Second", false), second);
}

// The opposite of the ID rule: for a repeated name the earlier class stays, and the later one is
// still found by its ID.
TEST_F(TypeRegistryTest, NameLookupKeepsTheFirstClassOfAName)
{
    TypeRecord* first = Register("Twin", 41, nullptr);
    TypeRecord* second = Register("Twin", 42, nullptr);
    EXPECT_EQ(m_Registry.TypeRecordForName("Twin", false), first);
    EXPECT_EQ(m_Registry.TypeRecordForClassID(42), second);
    EXPECT_EQ(m_Registry.TypeRecordForName("twin", true), first);
    // Ignoring case does not mean accepting a prefix.
    EXPECT_EQ(m_Registry.TypeRecordForName("Twi", true), nullptr);
    EXPECT_EQ(m_Registry.TypeRecordForName(nullptr, true), nullptr);
    EXPECT_EQ(m_Registry.GetHighestClassID(), 42);
}

// One record has a usable ID but a null name, the other a name but the ID -1. Both must log a
// message and leave nothing to look up.
TEST_F(TypeRegistryTest, RegistrationsWithoutNameOrWithTheEmptyKeyAreRefused)
{
    LogCapture log;
    TypeRecord storage = {};
    TypeRegistrationDesc desc = {};
    desc.type = TypeRecord{nullptr, nullptr, nullptr, "", 12, 8, kUndefinedRuntimeTypeIndex, 0, 0, 0, 0};
    desc.storage = &storage;
    m_Registry.RegisterType(desc);
    Register("MinusOne", -1, nullptr);
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(m_Registry.TypeRecordForClassID(12), nullptr);
    EXPECT_EQ(m_Registry.TypeRecordForName("MinusOne", false), nullptr);
}

TEST_F(TypeRegistryTest, NumbersRootsAndOrphanBasesWithoutLosingAClass)
{
    TypeRecord* root = Register("Root", 0, nullptr);
    // Registered before Apple on purpose of the check: the order must come from the names, giving
    // Root 0, Apple 1, Pear 2, Zebra 3.
    TypeRecord* zebra = Register("Zebra", 3, root);
    TypeRecord* apple = Register("Apple", 4, root);
    TypeRecord* pear = Register("Pear", 5, apple);
    TypeRecord* pseudo = Register("pseudo", 100000, nullptr);
    TypeRecord unregisteredBase = {}; // a base nobody registered: reported, numbered as a root
    TypeRecord* orphan = Register("Orphan", 6, &unregisteredBase);

    LogCapture log;
    m_Registry.InitializeAllTypes();
    EXPECT_EQ(log.CountContaining("The base class of Orphan was never registered."), 1u);
    EXPECT_EQ(root->runtimeTypeIndex, 0);
    EXPECT_EQ(root->descendantCount, 4);
    EXPECT_EQ(apple->runtimeTypeIndex, 1);
    EXPECT_EQ(pear->runtimeTypeIndex, 2);
    EXPECT_EQ(zebra->runtimeTypeIndex, 3);
    EXPECT_EQ(apple->descendantCount, 2);
    // The other roots must follow Root's block of four; their order among themselves is left open.
    EXPECT_GE(pseudo->runtimeTypeIndex, 4);
    EXPECT_GE(orphan->runtimeTypeIndex, 4);
    // Six classes were registered; the seventh is the unregistered base, which gets a number as
    // well.
    EXPECT_EQ(m_Registry.GetNumberedTypeCount(), 7);
    EXPECT_TRUE(IsDerivedFrom(orphan, &unregisteredBase));
    EXPECT_FALSE(IsDerivedFrom(orphan, root));

    // Numbering again gives the same result.
    m_Registry.InitializeAllTypes();
    EXPECT_EQ(pear->runtimeTypeIndex, 2);
    EXPECT_EQ(m_Registry.GetNumberingForClassID(100000).runtimeTypeIndex, pseudo->runtimeTypeIndex);
    EXPECT_EQ(m_Registry.GetNumberingForClassID(5).descendantCount, 1);
}

// Late is registered first but has the higher ID, so it must be initialized second. Early has no
// cleanup callback and Silent has none at all, which leaves 2, 30, -30.
TEST_F(TypeRegistryTest, ClassCallbacksRunByClassIDAndFlagsAreStored)
{
    // Entries from an earlier run in the same process would spoil the comparison.
    g_CallbackLog.clear();
    Register("Late", 30, nullptr, [] { g_CallbackLog.push_back(30); }, [] { g_CallbackLog.push_back(-30); });
    Register("Early", 2, nullptr, [] { g_CallbackLog.push_back(2); });
    Register("Silent", 5, nullptr);
    m_Registry.CallInitializeCallbacks();
    m_Registry.CallPostInitializeCallbacks();
    m_Registry.CallCleanupCallbacks();
    EXPECT_EQ(g_CallbackLog, (std::vector<int>{2, 30, -30}));

    LogCapture log;
    m_Registry.SetTypeFlag(5);
    EXPECT_EQ(m_Registry.TypeRecordForClassID(5)->moduleFlag, 1);
    EXPECT_EQ(m_Registry.TypeRecordForClassID(30)->moduleFlag, 0);
    m_Registry.SetTypeFlag(99);
    EXPECT_EQ(log.CountContaining("SetTypeFlag: no class has the ClassID 99."), 1u);
}

TEST_F(TypeRegistryTest, PlaceholderIsMadeOnceEvenWhenManyThreadsAskFirst)
{
    const TypeRecord* placeholder = m_Registry.PlaceholderTypeRecordForClassID(777);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_STREQ(placeholder->className, "[UNREGISTERED]");
    EXPECT_STREQ(placeholder->classNamespace, "");
    EXPECT_EQ(placeholder->classID, 777);
    EXPECT_EQ(placeholder->size, -1);
    EXPECT_EQ(placeholder->factory, nullptr);
    EXPECT_EQ(placeholder->base, nullptr);
    EXPECT_EQ(placeholder->runtimeTypeIndex, kUndefinedRuntimeTypeIndex);
    EXPECT_EQ(m_Registry.PlaceholderTypeRecordForClassID(777), placeholder);
    // A placeholder must not make the ID look registered.
    EXPECT_EQ(m_Registry.TypeRecordForClassID(777), nullptr);
    EXPECT_EQ(m_Registry.PlaceholderTypeRecordForClassID(-1), nullptr);

    constexpr int kThreads = 6;
    constexpr int kIds = 50;
    // Sized before the threads start, so each thread appends to a vector of its own and the outer
    // one does not move.
    std::vector<std::vector<const TypeRecord*>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Holds the threads back until all have been created, so that their first requests for
            // an ID are likely to collide.
            while (!go.load())
            {
            }
            for (int id = 0; id < kIds; ++id)
                seen[t].push_back(m_Registry.PlaceholderTypeRecordForClassID(1000 + id));
        });
    }
    go.store(true);
    // After the joins, the vectors can be read without further locking.
    for (std::thread& thread : threads)
        thread.join();
    for (int id = 0; id < kIds; ++id)
    {
        const TypeRecord* kept = m_Registry.PlaceholderTypeRecordForClassID(1000 + id);
        EXPECT_EQ(kept->classID, 1000 + id);
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(seen[t][static_cast<size_t>(id)], kept);
    }
}
