#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/EngineCallbackTable.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace
{
std::vector<int> g_Calls;
void First() { g_Calls.push_back(1); }
void Second() { g_Calls.push_back(2); }
} // namespace

TEST(EngineCallbackTable, EachPositionIsAListOfItsOwn)
{
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    ASSERT_EQ(&table, &EngineCallbackTable::Instance());
    constexpr int kPosition = 7;
    uint32_t countsBefore[EngineCallbackTable::kListCount];
    for (int i = 0; i < EngineCallbackTable::kListCount; ++i)
        countsBefore[i] = table.GetList(i).GetCount();

    g_Calls.clear();
    table.GetList(kPosition).Register(&First, nullptr, nullptr);
    table.GetList(kPosition).Register(&Second, nullptr, nullptr);
    for (int i = 0; i < EngineCallbackTable::kListCount; ++i)
        EXPECT_EQ(table.GetList(i).GetCount(), countsBefore[i] + (i == kPosition ? 2u : 0u)) << "position " << i;
    table.GetList(kPosition).Invoke();
    EXPECT_EQ(g_Calls, (std::vector<int>{1, 2}));

    table.GetList(kPosition).Unregister(&First, nullptr);
    table.GetList(kPosition).Unregister(&Second, nullptr);
    EXPECT_EQ(table.GetList(kPosition).GetCount(), countsBefore[kPosition]);
}

// The test run installs no player-loop hooks of its own, so the table is as the static start left it,
// but for the physics step slots (38 and 42) that the class start-up of this suite's environment fills.
TEST(EngineCallbackTable, StaticStartLeavesThePlayerLoopHookTableEmpty)
{
    constexpr int kPhysicsSimulateSlot = 38;
    constexpr int kPhysicsPostFixedSlot = 42;
    for (int slot = 0; slot < PlayerLoopCallbacks::kEntryCount; ++slot)
    {
        if (slot != kPhysicsSimulateSlot && slot != kPhysicsPostFixedSlot)
        {
            EXPECT_EQ(GetPlayerLoopCallbacks().entries[slot], nullptr) << slot;
        }
    }
}
