/*
 * Checks that FixedCallbackList calls its entries in order, finds them again by function and user
 * data, and stops at a fixed capacity. The callbacks append to g_Calls, so one comparison shows
 * which ran, how often and in what order. The tests share that vector, so each clears it before
 * invoking.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Tests/Common/LogCapture.h"

namespace
{
std::vector<int> g_Calls;
void First() { g_Calls.push_back(1); }
void Second() { g_Calls.push_back(2); }
void WithData(void* userData) { g_Calls.push_back(*static_cast<int*>(userData)); }
void WithArgument(int value) { g_Calls.push_back(value * 10); }
void WithDataAndArgument(void* userData, int value) { g_Calls.push_back(*static_cast<int*>(userData) + value); }
}

TEST(FixedCallbackList, InvokesInRegistrationOrderAndUnregistersKeepingOrder)
{
    g_Calls.clear();
    int data = 7;
    FixedCallbackList list;
    list.Register(&First, nullptr, nullptr);
    // A callback that wants user data goes in the second slot, a plain one in the first, and the
    // other slot is null.
    list.Register(nullptr, &WithData, &data);
    list.Register(&Second, nullptr, nullptr);
    list.Invoke();
    EXPECT_EQ(g_Calls, (std::vector<int>{1, 7, 2}));

    g_Calls.clear();
    list.Unregister(&WithData, &data);
    list.Invoke();
    EXPECT_EQ(g_Calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.GetCount(), 2u);

    // An unknown callback changes nothing.
    list.Unregister(&WithData, &data);
    EXPECT_EQ(list.GetCount(), 2u);
}

TEST(FixedCallbackList, PassesArgumentsAfterTheUserData)
{
    g_Calls.clear();
    int data = 100;
    FixedCallbackList list;
    list.Register(&WithArgument, nullptr, nullptr);
    list.Register(nullptr, &WithDataAndArgument, &data);
    list.Invoke(3);
    EXPECT_EQ(g_Calls, (std::vector<int>{30, 103}));
}

TEST(FixedCallbackList, RefusesTheSixtyFifthEntry)
{
    g_Calls.clear();
    FixedCallbackList list;
    for (int i = 0; i < FixedCallbackList::kMaxCallback; ++i)
        ASSERT_TRUE(list.Register(&First, nullptr, nullptr));
    LogCapture log;
    EXPECT_FALSE(list.Register(&Second, nullptr, nullptr));
    EXPECT_EQ(log.CountContaining("Callback registration failed. Increase kMaxCallback.", kLogTypeError), 1u);
    EXPECT_EQ(list.GetCount(), 64u);
    list.Invoke();
    // Sixty-four ones and no 2: the refused callback left no entry behind.
    EXPECT_EQ(g_Calls, std::vector<int>(64, 1));
}
