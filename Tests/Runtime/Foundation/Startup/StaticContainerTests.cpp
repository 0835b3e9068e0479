/*
 * Registers containers with static storage under the three creation modes and follows each from
 * registration through the init pass to cleanup. Registration adds an entry to the process-wide
 * InitCleanupRegistry with the container's record as its user data, and the helpers use that
 * address to find it. Construction and destruction are counted in two globals that SetUp resets.
 * The tests call one record's cleanup directly, because a full cleanup pass would also reach
 * entries that belong to others.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Foundation/Startup/StaticContainer.h"

namespace
{
int g_Constructed = 0;
int g_Destroyed = 0;

// A container type that counts its lifetime; it takes no allocator.
struct CountingContainer
{
    CountingContainer() { ++g_Constructed; }
    ~CountingContainer() { ++g_Destroyed; }
    int value = 5;
};

using LabelledMap = std::map<int, int, std::less<int>, LabelAllocator<std::pair<const int, int>>>;

// The registrations live in the process registry for good, so each test uses its own records.
constinit StaticContainer<CountingContainer> s_CreatedNow = {{nullptr, MemoryLabel::Utility, 64}};
// The last number is the alignment: 16 here, while s_CreatedNow asks for 64 and has its address
// checked against that. With constinit the record is ready before dynamic initialisation starts,
// so it can be registered at any time.
constinit StaticContainer<CountingContainer> s_CreatedAtInit = {{nullptr, MemoryLabel::Utility, 16}};
constinit StaticContainer<CountingContainer> s_CreatedByOwner = {{nullptr, MemoryLabel::Utility, 16}};
constinit StaticContainer<LabelledMap> s_Map = {{nullptr, MemoryLabel::Physics, 16}};

// Runs the cleanup callback registered for the record, as shutdown would.
bool RunRegisteredCleanup(StaticContainerRecord& record)
{
    InitCleanupRegistry& registry = InitCleanupRegistry::Global();
    for (int i = 0; i < registry.GetCount(); ++i)
    {
        const InitCleanupEntry& entry = registry.GetEntry(i);
        // Entries without a cleanup are passed over, and false means that none was found. A
        // cleanup that finds nothing to destroy still answers true.
        if (entry.userData == &record && entry.cleanup != nullptr)
        {
            entry.cleanup(entry.userData);
            return true;
        }
    }
    return false;
}

// Answers null if the record was never registered, so callers check the result before reading the
// entry.
const InitCleanupEntry* FindEntry(const StaticContainerRecord& record)
{
    InitCleanupRegistry& registry = InitCleanupRegistry::Global();
    for (int i = 0; i < registry.GetCount(); ++i)
    {
        if (registry.GetEntry(i).userData == &record)
            return &registry.GetEntry(i);
    }
    return nullptr;
}

class StaticContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Constructed = 0;
        g_Destroyed = 0;
    }
};

TEST_F(StaticContainerTest, CreateNowBuildsAtRegistrationAlignedAndCleanupDestroys)
{
    // The instance exists as soon as this returns, so the entry needs only a cleanup and its init
    // stays null.
    RegisterStaticContainer(s_CreatedNow, "Now", "Area", kStaticContainerCreateNow, 0);
    ASSERT_NE(s_CreatedNow.Get(), nullptr);
    EXPECT_EQ(g_Constructed, 1);
    EXPECT_EQ(s_CreatedNow.Get()->value, 5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s_CreatedNow.Get()) % 64, 0u);
    EXPECT_STREQ(s_CreatedNow.record.name, "Now");
    EXPECT_STREQ(s_CreatedNow.record.areaName, "Area");

    const InitCleanupEntry* entry = FindEntry(s_CreatedNow.record);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->init, nullptr);

    ASSERT_TRUE(RunRegisteredCleanup(s_CreatedNow.record));
    // Cleanup resets the pointer as well as destroying the object, which is what lets a repeated
    // cleanup see that there is nothing left to do.
    EXPECT_EQ(s_CreatedNow.Get(), nullptr);
    EXPECT_EQ(g_Destroyed, 1);
    // A second cleanup of a destroyed container does nothing.
    ASSERT_TRUE(RunRegisteredCleanup(s_CreatedNow.record));
    EXPECT_EQ(g_Destroyed, 1);
}

TEST_F(StaticContainerTest, CreateAtInitWaitsForTheInitPassAndKeepsAnExistingInstance)
{
    const char* longName = "AnAreaNameThatIsFarLongerThanThirtyOneCharacters";
    RegisterStaticContainer(s_CreatedAtInit, "AtInit", longName, kStaticContainerCreateAtInit, 1);
    EXPECT_EQ(s_CreatedAtInit.Get(), nullptr);
    // The area name is cut to 31 characters. Building a std::string from it relies on the
    // terminator that follows them.
    EXPECT_EQ(std::string(s_CreatedAtInit.record.areaName), std::string(longName, 31));

    const InitCleanupEntry* entry = FindEntry(s_CreatedAtInit.record);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->order, 1);

    // The owner gets in before the init pass. The pass must keep this instance: a second
    // construction would raise g_Constructed to 2 and lose the first object.
    CountingContainer* early = CreateStaticContainer(s_CreatedAtInit);
    // Runs the whole process registry, not just this record's entry.
    RunInitCallbacks();
    EXPECT_EQ(s_CreatedAtInit.Get(), early);
    EXPECT_EQ(g_Constructed, 1);

    ASSERT_TRUE(RunRegisteredCleanup(s_CreatedAtInit.record));
    EXPECT_EQ(g_Destroyed, 1);
}

TEST_F(StaticContainerTest, CreateOnFirstUseIsLeftToTheOwner)
{
    RegisterStaticContainer(s_CreatedByOwner, "ByOwner", "", kStaticContainerCreateOnFirstUse, 0);
    // The entry has no init callback, so the pass leaves the container uncreated.
    RunInitCallbacks();
    EXPECT_EQ(s_CreatedByOwner.Get(), nullptr);
    const InitCleanupEntry* entry = FindEntry(s_CreatedByOwner.record);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->init, nullptr);

    CountingContainer* created = CreateStaticContainer(s_CreatedByOwner);
    // Creating again hands back the existing instance, so an owner may call this on each use
    // without checking first.
    EXPECT_EQ(CreateStaticContainer(s_CreatedByOwner), created);
    EXPECT_EQ(g_Constructed, 1);
    ASSERT_TRUE(RunRegisteredCleanup(s_CreatedByOwner.record));
    EXPECT_EQ(g_Destroyed, 1);
}

TEST_F(StaticContainerTest, StandardContainerAllocatesItsNodesUnderTheRecordLabel)
{
    RegisterStaticContainer(s_Map, "Map", "", kStaticContainerCreateNow, 0);
    ASSERT_NE(s_Map.Get(), nullptr);
    // The map is built with an allocator that carries the record's label, and its nodes are
    // allocated through that same allocator.
    EXPECT_EQ(s_Map.Get()->get_allocator().GetLabel(), MemoryLabel::Physics);
    for (int i = 0; i < 100; ++i)
        (*s_Map.Get())[i] = i * i;
    EXPECT_EQ(s_Map.Get()->at(9), 81);
    // Destroying the map also gives back its 100 nodes, so the map must not be touched after this.
    ASSERT_TRUE(RunRegisteredCleanup(s_Map.record));
    EXPECT_EQ(s_Map.Get(), nullptr);
}
}
